#pragma once

#include <QWidget>

#include <string>
#include <vector>

class CheckList;
class QPlainTextEdit;

// A snapshot of the bad and missing files as a short request text.
class TfrmReport final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmReport)

public:
    explicit TfrmReport(QWidget* owner);

    // Opens a new report window over the given rows, or none when no row is
    // bad or missing; returns the window or nullptr. Lines that say more
    // (what a PAR2 set's recovery slices can repair) follow the request.
    static TfrmReport* ShowReport(
        QWidget* owner, const CheckList& items, const std::vector<std::string>& more = {});

    QPlainTextEdit* Memo1 = nullptr;
};
