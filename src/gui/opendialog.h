#pragma once

#include <QFileDialog>

#include <optional>

// The list-opening dialog. It lives as long as its window, so each use
// starts in the folder and with the filter of the last one. Tests answer it
// in advance instead of facing a modal dialog.
class OpenDialog final : public QFileDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenDialog)

public:
    explicit OpenDialog(QWidget* parent);

    // The chosen path, or nothing when the user cancels.
    std::optional<QString> Execute();

    // The next Execute answers this without showing anything; nullopt cancels.
    static void SetNextAnswer(std::optional<QString> answer);
    // True while an answer set in advance has not been used.
    static bool AnswerPending();
};
