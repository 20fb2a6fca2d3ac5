/*
 * Asks for files or a folder, a kind of list and a place to save it, then makes that list and
 * reports what went wrong. Run drives it all: it shows the dialog, moves the answers into a
 * ListMaker or a Par2Maker, lets the dialog go and hands the maker to ListMaking. Within the
 * dialog, changes of the chosen paths or the kind meet in followChoices, which renews the default
 * name and the OK button. Accepted choices stay in a static record for the rest of the program's
 * run, where the next dialog's constructor picks them up.
 */
#include "newlistdialog.h"

#include "filenames.h"
#include "messageboxes.h"

#include "core/lists/listkinds.h"
#include "core/lists/par2set.h"
#include "core/make/listmaking.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <algorithm>

namespace {

// Told in full up to this many; the rest counted.
constexpr int UnreadShown = 10;
// The kind's name that stands for a PAR2 set, as on the command line.
constexpr char SetKind[] = "par2";

// The choices the last accepted dialog had, for the next one.
struct Choices {
    int kind = 0;
    int form = 0;
    bool recursive = true;
    int recovery = Par2Maker::Settings().RecoveryPercent;
};

// Made on first use and shared by all dialogs; assigning {} to it brings back the defaults written
// in Choices.
Choices& lastChoices()
{
    static Choices choices;
    return choices;
}

QPushButton* makeButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1StringView(name));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter could then press one
    // of these instead of Make List.
    button->setAutoDefault(false);
    return button;
}

} // namespace

NewListDialog::NewListDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("NewListDialog"));
    setWindowTitle(QStringLiteral("New List"));

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstChosen"));
    list_->setMinimumWidth(360);
    list_->setMaximumHeight(90);
    auto* files = makeButton("btnFiles", QStringLiteral("Files..."), this);
    auto* folder = makeButton("btnFolder", QStringLiteral("Folder..."), this);
    recursive_ = new QCheckBox(QStringLiteral("Sub-folders too"), this);
    recursive_->setObjectName(QStringLiteral("chkRecursive"));
    recursive_->setChecked(true);
    recursive_->setEnabled(false);

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("cmbKind"));
    // The caption is what the user sees; the name stored as the item's data is what Kind() and
    // MakesSet() read. The lengths are passed along because the captions and names carry their own
    // size.
    for (const DigestKindName& kind : ListKinds::Digests())
        kind_->addItem(QString::fromLatin1(kind.Caption.data(), std::ssize(kind.Caption)),
            QString::fromLatin1(kind.Name.data(), std::ssize(kind.Name)));
    kind_->addItem(QStringLiteral("PAR2 recovery"), QString::fromLatin1(SetKind));
    form_ = new QComboBox(this);
    form_->setObjectName(QStringLiteral("cmbForm"));
    form_->addItem(QStringLiteral("digest  name (as md5sum writes it)"));
    form_->addItem(QStringLiteral("KIND (name) = digest (as md5sum --tag writes it)"));
    form_->setEnabled(false);
    recovery_ = new QSpinBox(this);
    recovery_->setObjectName(QStringLiteral("spnRecovery"));
    recovery_->setRange(1, 100);
    recovery_->setSuffix(QStringLiteral(" %"));
    recovery_->setToolTip(QStringLiteral("Recovery data as a share of the files' data"));
    recovery_->setEnabled(false);

    saveAs_ = new QLineEdit(this);
    saveAs_->setObjectName(QStringLiteral("edtSaveAs"));
    auto* browse = makeButton("btnBrowse", QStringLiteral("Browse..."), this);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("buttons"));
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Make List"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Files or folder:"), this), 0, 0, Qt::AlignTop);
    // The list spans three grid rows so that the Files and Folder buttons can stand one above the
    // other beside it.
    grid->addWidget(list_, 0, 1, 3, 1);
    grid->addWidget(files, 0, 2);
    grid->addWidget(folder, 1, 2);
    grid->addWidget(recursive_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kind:"), this), 4, 0);
    grid->addWidget(kind_, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Form:"), this), 5, 0);
    grid->addWidget(form_, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Recovery:"), this), 6, 0);
    grid->addWidget(recovery_, 6, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Save as:"), this), 7, 0);
    grid->addWidget(saveAs_, 7, 1);
    grid->addWidget(browse, 7, 2);
    grid->addWidget(buttons_, 8, 0, 1, 3);

    connect(files, &QPushButton::clicked, this, &NewListDialog::chooseFiles);
    connect(folder, &QPushButton::clicked, this, &NewListDialog::chooseFolder);
    connect(browse, &QPushButton::clicked, this, &NewListDialog::browse);
    // Connected before the last choices are restored below, so that restoring another kind also
    // enables the fields it needs. Index 0 is current already and restoring it sends no signal;
    // form and recovery then stay disabled as they were built.
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] {
        form_->setEnabled(!MakesSet() && Kind() != DigestKind::CRC32);
        recovery_->setEnabled(MakesSet());
        followChoices();
    });
    // textEdited comes from the user's typing and not from setText, so the default name written by
    // followChoices does not count as an edit.
    connect(saveAs_, &QLineEdit::textEdited, this, [this] {
        nameEdited_ = true;
        updateButtons();
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &NewListDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &NewListDialog::reject);
    // Nothing is chosen yet, so a kind restored here writes no default name; that waits for
    // SetChosen.
    const Choices& last = lastChoices();
    kind_->setCurrentIndex(last.kind);
    form_->setCurrentIndex(last.form);
    recursive_->setChecked(last.recursive);
    recovery_->setValue(last.recovery);
    updateButtons();
}

void NewListDialog::SetChosen(const QStringList& paths)
{
    chosen_ = paths;
    list_->clear();
    for (const QString& path : paths)
        list_->addItem(QDir::toNativeSeparators(path));
    // Sub-folders make sense for a single folder alone; the tick itself is kept while the box is
    // disabled.
    recursive_->setEnabled(paths.size() == 1 && QFileInfo(paths.front()).isDir());
    followChoices();
}

void NewListDialog::ForgetChoices()
{
    lastChoices() = {};
}

bool NewListDialog::Recursive() const
{
    // A disabled box may still be ticked, as it is when files are chosen, and must then count as
    // no.
    return recursive_->isEnabled() && recursive_->isChecked();
}

bool NewListDialog::MakesSet() const
{
    // The set's entry is told by its data, not its position, so kinds can be added before it.
    return kind_->currentData().toString() == QLatin1StringView(SetKind);
}

DigestKind NewListDialog::Kind() const
{
    if (MakesSet())
        return DigestKind::MD5;
    return ListKinds::Named(kind_->currentData().toString().toStdString())
        .value_or(DigestKind::CRC32);
}

// The form box keeps its index while disabled, so a CRC32 list must be sorted out before that
// index is looked at.
ListForm NewListDialog::Form() const
{
    if (Kind() == DigestKind::CRC32)
        return ListForm::Sfv;
    return form_->currentIndex() == 1 ? ListForm::Bsd : ListForm::Gnu;
}

int NewListDialog::RecoveryPercent() const
{
    return recovery_->value();
}

QString NewListDialog::ListPath() const
{
    return saveAs_->text();
}

// Both a folder /data/photos and a file /data/photos/a.jpg give /data/photos/photos.par2 for a
// set. Of several paths the first decides the folder. Once nameEdited_ is set, neither a new
// choice nor another kind touches the name again in this dialog.
void NewListDialog::followChoices()
{
    if (!nameEdited_ && !chosen_.isEmpty()) {
        const QFileInfo first(chosen_.front());
        const QString folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
        QString name = QFileInfo(folder).fileName();
        if (name.isEmpty())
            name = QStringLiteral("list"); // a root has no name
        saveAs_->setText(QDir(folder).filePath(name + '.'
            + (MakesSet() ? QString::fromLatin1(SetKind)
                          : QString::fromLatin1(ListKinds::Of(Kind()).Name.data()))));
    }
    // Needed even when the name stays as it is, since the choice may have gone from empty to
    // filled.
    updateButtons();
}

void NewListDialog::updateButtons()
{
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(!chosen_.isEmpty() && !saveAs_->text().isEmpty());
}

void NewListDialog::chooseFiles()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Files to list"), {}, {}, nullptr, QFileDialog::DontUseNativeDialog);
    // A cancelled file dialog gives an empty list, and the earlier choice stays.
    if (!files.isEmpty())
        SetChosen(files);
}

void NewListDialog::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder to list"),
        {}, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!folder.isEmpty())
        SetChosen({folder});
}

void NewListDialog::browse()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the list as"),
        ListPath(), {}, nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    saveAs_->setText(path);
    // setText does not send textEdited, so what its handler does is done by hand here.
    nameEdited_ = true;
    updateButtons();
}

// Checks the name, then its folder, and asks about replacing last, so the user is not asked about
// a path that would be refused anyway. Each early return leaves the dialog open with its answers
// in place.
void NewListDialog::accept()
{
    const QString path = ListPath();
    std::string problem;
    // This writer serves for the name check alone; Run makes the one that does the work. An empty
    // text means no problem.
    if (!MakesSet())
        problem = ListWriter(Kind(), Form()).NameProblem(filenames::ToCore(path));
    else if (Par2Set::BaseName(filenames::ToCore(QFileInfo(path).fileName())).empty())
        problem = "A PAR2 set's name ends in .par2: " + filenames::ToCore(path);
    if (!problem.empty()) {
        MessageBoxes::ShowError(problem);
        return;
    }
    const QFileInfo list(path);
    if (!list.absoluteDir().exists()) {
        MessageBoxes::ShowError("There is no folder " + filenames::ToCore(list.absolutePath()));
        return;
    }
    // exists() follows a link and is false when its target is gone, so a link is asked about
    // separately. The flag is worked out afresh on each attempt, so a No here does not linger.
    replaces_ = list.exists() || list.isSymLink();
    if (replaces_
        && QMessageBox::question(this, windowTitle(),
               QDir::toNativeSeparators(path) + QStringLiteral(" is there already. Replace it?"))
            != QMessageBox::Yes)
        return;
    // Reached after all checks have passed, so a cancelled or refused dialog leaves the record
    // alone. The tick is stored as it stands, even if the box is disabled, unlike what Recursive()
    // reports.
    lastChoices() = {
        kind_->currentIndex(), form_->currentIndex(), recursive_->isChecked(), recovery_->value()};
    QDialog::accept();
}

bool NewListDialog::Run(QWidget* owner, Checker& checker)
{
    // Declared outside the block below because they are used after the dialog is gone. One of
    // maker and set is filled, and set being null is what tells a plain list from a PAR2 set from
    // here on.
    std::string list;
    std::unique_ptr<ListMaker> maker;
    std::unique_ptr<Par2Maker> set;
    ListMaking::Options options;
    {
        NewListDialog dialog(owner);
        // Cancelling is not a stop, so it gives true, as the reported failures further down do.
        if (dialog.exec() != QDialog::Accepted)
            return true;
        list = filenames::ToCore(dialog.ListPath());
        options.Replaces = dialog.Replaces();
        options.ShowsRows = true;
        if (dialog.MakesSet()) {
            Par2Maker::Settings settings;
            settings.RecoveryPercent = dialog.RecoveryPercent();
            // At least one job, whatever the thread count comes back as.
            settings.Jobs = std::max(1, QThread::idealThreadCount());
            settings.Replace = dialog.Replaces();
            set = std::make_unique<Par2Maker>(list, settings);
        } else {
            maker = std::make_unique<ListMaker>(dialog.Kind(), dialog.Form(), list);
        }
        for (const QString& path : dialog.Chosen()) {
            if (set)
                set->Add(filenames::ToCore(path), dialog.Recursive());
            else
                maker->Add(filenames::ToCore(path), dialog.Recursive());
        }
    }
    // One branch alone is evaluated, so options is moved from once.
    ListMaking making
        = set ? ListMaking(*set, list, std::move(options)) : ListMaking(*maker, std::move(options));
    const ListMaking::Outcome outcome = making.Make(checker);
    // A stop leaves nothing behind.
    if (outcome == ListMaking::Outcome::Stopped)
        return false;
    const int errors = making.Errors();
    std::string unread;
    int told = 0;
    for (const MadeFile& file : making.Files())
        if (!file.Error.empty() && told++ < UnreadShown)
            unread += '\n' + file.Error;
    if (errors > UnreadShown)
        unread += "\nand " + std::to_string(errors - UnreadShown) + " more";
    if (outcome == ListMaking::Outcome::NothingToList) {
        // The unread files follow, as they may be why nothing was left to list.
        MessageBoxes::ShowError("No file to list in what was chosen" + unread);
        return true;
    }
    if (outcome == ListMaking::Outcome::NotWritten) {
        MessageBoxes::ShowError(
            set ? "No PAR2 set was made: " + making.WhyNotWritten() : "Cannot write " + list);
        return true;
    }
    // The list or set has been made by now; this tells what it lacks and does not change the
    // result.
    if (errors > 0)
        MessageBoxes::ShowError(std::to_string(errors) + (errors == 1 ? " file" : " files")
            + " could not be read and " + (errors == 1 ? "is" : "are") + " not listed:" + unread);
    return true;
}
