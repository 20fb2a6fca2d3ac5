#pragma once

#include <QWidget>

// Registers the program as the handler of .sfv and .par files. At most one.
class TfrmRegExt final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRegExt)

public:
    // The open window, or a new one owned by owner; not yet shown.
    static TfrmRegExt* Instance(QWidget* owner);

private:
    explicit TfrmRegExt(QWidget* owner);
};
