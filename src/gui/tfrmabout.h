#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class TURLLabel;

// The About window. At most one.
class TfrmAbout final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAbout)

public:
    // The open window, or a new one owned by owner and centred on it; not yet shown.
    static TfrmAbout* Instance(QWidget* owner);

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TURLLabel* URLLabel1 = nullptr;
    TURLLabel* URLLabel2 = nullptr;
    TURLLabel* URLLabel3 = nullptr;

protected:
    // The next request builds a fresh window once this one closes.
    void closeEvent(QCloseEvent* event) override;

private:
    explicit TfrmAbout(QWidget* owner);
};
