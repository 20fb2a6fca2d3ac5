#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

// The list-opening dialog. The file dialog itself exists only while it is
// open: kept, its file-system model would watch its folder, and every name
// a run adds to a cache there would make it read the folder again. Each use
// starts in the folder, with the filter and on the file the last one ended
// with. Tests answer it in advance instead of facing a modal dialog.
class OpenDialog final {
public:
    explicit OpenDialog(QWidget* owner);

    // The chosen path, or nothing when the user cancels.
    std::optional<QString> Execute();

    // The folder the next use starts in, with no file chosen.
    void SetDirectory(const QString& folder)
    {
        directory_ = folder;
        chosen_.clear();
    }
    // The file dialog while it is open, else null.
    QFileDialog* Dialog() const { return open_; }

    // The next Execute answers this without showing anything; nullopt cancels.
    static void SetNextAnswer(std::optional<QString> answer);
    // True while an answer set in advance has not been used.
    static bool AnswerPending();

private:
    QWidget* owner_;
    QString directory_;
    QString filter_;
    QString chosen_; // the file chosen last
    QFileDialog* open_ = nullptr;
};
