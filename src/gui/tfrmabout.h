#pragma once

#include <QWidget>

// The About window. At most one.
class TfrmAbout final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAbout)

public:
    // The open window, or a new one owned by owner and centred on it; not yet shown.
    static TfrmAbout* Instance(QWidget* owner);

private:
    explicit TfrmAbout(QWidget* owner);
};
