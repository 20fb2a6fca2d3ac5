#pragma once

#include "core/lists/listwriter.h"

#include <QDialog>
#include <QStringList>

class Checker;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

// "New List": asks what to list (files, or a folder), the kind and form of
// the list, or a PAR2 set and its share of recovery data, and where to save
// it; by default the folder's name with the kind's extension, in that
// folder. Each dialog starts with the kind, form, sub-folder choice and
// recovery share the last one was accepted with.
class NewListDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewListDialog)

public:
    explicit NewListDialog(QWidget* owner);

    // Asks, then makes the list or set as a run goes (its progress shown,
    // Stop ends it, and then nothing is written) and loads it into the
    // checker, every row checked. Files that could not be read are told and
    // left out. False when a stop ended it.
    static bool Run(QWidget* owner, Checker& checker);

    // What to list, as the buttons choose it: files, or a folder.
    void SetChosen(const QStringList& paths);
    const QStringList& Chosen() const { return chosen_; }
    bool Recursive() const;
    // A PAR2 set, not a list; its rows are MD5 (Kind()).
    bool MakesSet() const;
    DigestKind Kind() const;
    ListForm Form() const;
    // Of a set: its recovery slices as a share of its slices.
    int RecoveryPercent() const;
    QString ListPath() const;
    // The list's file is there and the user agreed to replace it.
    bool Replaces() const { return replaces_; }

    // The next dialog starts with the first dialog's choices again.
    static void ForgetChoices();

    // Takes the answers only when a list can be made of them.
    void accept() override;

private:
    void chooseFiles();
    void chooseFolder();
    void browse();
    // The default name follows the choices until the user edits it.
    void followChoices();
    void updateButtons();

    QListWidget* list_ = nullptr;
    QCheckBox* recursive_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* form_ = nullptr;
    QSpinBox* recovery_ = nullptr;
    QLineEdit* saveAs_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QStringList chosen_;
    bool nameEdited_ = false;
    bool replaces_ = false;
};
