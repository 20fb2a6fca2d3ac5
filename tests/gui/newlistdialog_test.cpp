/*
 * Drives the dialog that makes checksum lists and PAR2 sets, both on its own and through the main
 * window's NewList action. That action holds the test until the dialog and the making are over, so
 * answers are queued as timers beforehand and run inside the event loops the action opens. They
 * pick files, kind and form, press Make, and may stop the work midway. The tests then look at the
 * files on disk, the window's labels and rows, and the captured message boxes. Kind, form,
 * sub-folder choice and recovery share outlive a dialog, so the fixture clears them around each
 * test.
 */
#include "gui/checklistmodel.h"
#include "gui/messageboxes.h"
#include "gui/newlistdialog.h"
#include "gui/tform1.h"

#include "core/lists/par2set.h"

#include "tempdir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

// Holes read back as zeros: a file this long is stopped in the middle of.
// The standard library's Windows side sizes files below 2 GiB only.
#ifdef _WIN32
constexpr std::uintmax_t Huge = std::uintmax_t(1) << 30;
#else
// Takes far longer to read than a few timer ticks of 20 ms, so a stop triggered from a timer comes
// well before the end.
constexpr std::uintmax_t Huge = std::uintmax_t(64) << 30;
#endif

// The SHA-256 digest of "abc", the content the SHA-256 tests give the files they list.
const std::string AbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// fromStdString reads the bytes as UTF-8, so names beyond ASCII reach the dialog unchanged.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Runs answer on the dialog once the window has shown it.
void whenShown(std::function<void(NewListDialog&)> answer)
{
    // Must be called before the action is triggered. A timer of 0 ms fires once an event loop
    // runs, and the next one to run is the modal dialog's own; after the trigger it would be too
    // late, as the dialog would already have waited for an answer. The callback is copied into the
    // timer because whenShown returns long before it runs.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<NewListDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, not the test that queued it.
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
        // Make closes the dialog when it is accepted, so one still visible here was refused or
        // never answered.
        if (dialog->isVisible())
            dialog->reject(); // not accepted: fail in the test rather than hang
    });
}

// Answers the question box the dialog asks, once shown.
void answerQuestion(QMessageBox::StandardButton button, QString* asked)
{
    // Queued before the press that raises the question: the click does not return while the box is
    // open, so the answer has to come from the box's own event loop. By then the box, not the
    // dialog beneath it, is the active modal widget.
    QTimer::singleShot(0, [button, asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *asked = box->text();
        // The text is stored before the click, since the click closes the box.
        box->button(button)->click();
    });
}

void pressMake(NewListDialog& dialog)
{
    // Clicks synchronously: the checks on the name, and a question if one is asked, are over when
    // this returns. Qt ignores a click on a disabled button, so without chosen files nothing
    // happens.
    dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
}

void chooseKind(NewListDialog& dialog, const char* kind)
{
    auto* kinds = dialog.findChild<QComboBox*>("cmbKind");
    // Finds the entry by its data, the kind's extension, not by the text shown. An unknown kind
    // gives index -1, which leaves the box without a choice.
    kinds->setCurrentIndex(kinds->findData(QString::fromLatin1(kind)));
}

// Tells whether the action could be triggered, so it serves both as a check and as a poll: a timer
// may call it again until StopChecking becomes enabled. For NewList it returns when the dialog has
// closed and the list is made, loaded or stopped.
bool triggered(TForm1& form, const char* name)
{
    QAction* action = form.findChild<QAction*>(name);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

class NewListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Boxes with a message are recorded instead of shown, as nobody is there to close them.
        // The question about replacing a list is a real QMessageBox and goes through
        // answerQuestion.
        MessageBoxes::SetCapture([this](const MessageBoxes::Shown& box) { boxes.push_back(box); });
        NewListDialog::ForgetChoices();
    }
    void TearDown() override
    {
        // The capture holds a pointer to this fixture, so it has to go before the fixture does.
        MessageBoxes::SetCapture(nullptr);
        NewListDialog::ForgetChoices();
    }

    TempDir dir;
    std::vector<MessageBoxes::Shown> boxes;
};

TEST_F(NewListTest, DefaultNameIsTheFoldersWithTheKindsExtensionUntilEdited)
{
    std::filesystem::create_directories(dir.Path("Album/CD2"));
    dir.Write("Album/a.flac", "abc");
    NewListDialog dialog(nullptr);
    dialog.show();
    auto* saveAs = dialog.findChild<QLineEdit*>("edtSaveAs");
    auto* form = dialog.findChild<QComboBox*>("cmbForm");
    auto* recursive = dialog.findChild<QCheckBox*>("chkRecursive");
    auto* make = dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(make->isEnabled());

    dialog.SetChosen({qs(dir.Path("Album"))});
    // A chosen folder gives its own name to the list and holds it: Album becomes Album/Album.sfv.
    EXPECT_EQ(saveAs->text(), qs(dir.Path("Album/Album.sfv")));
    EXPECT_TRUE(make->isEnabled());
    EXPECT_TRUE(recursive->isEnabled());
    // An SFV list has one form, so there is none to choose; for b2 below the box opens up, and its
    // index 1 is the BSD form.
    EXPECT_FALSE(form->isEnabled());
    EXPECT_EQ(dialog.Form(), ListForm::Sfv);
    chooseKind(dialog, "b2");
    EXPECT_EQ(saveAs->text(), qs(dir.Path("Album/Album.b2")));
    EXPECT_TRUE(form->isEnabled());
    form->setCurrentIndex(1);
    EXPECT_EQ(dialog.Kind(), DigestKind::BLAKE2b);
    EXPECT_EQ(dialog.Form(), ListForm::Bsd);

    // Files: their folder's name, in their folder; sub-folders do not apply.
    dialog.SetChosen({qs(dir.Path("Album/CD2/x")), qs(dir.Path("Album/a.flac"))});
    // The first path decides: Album/CD2/x gives folder CD2 and so CD2/CD2.b2, though the second
    // file lies one folder higher.
    EXPECT_EQ(saveAs->text(), qs(dir.Path("Album/CD2/CD2.b2")));
    EXPECT_FALSE(recursive->isEnabled());
    EXPECT_FALSE(dialog.Recursive());

    // Key events make the line edit report an edit by the user, which setText does not. From here
    // the name is the user's: the change to md5 leaves CD2.b2x as typed.
    QTest::keyClicks(saveAs, "x");
    chooseKind(dialog, "md5");
    EXPECT_EQ(saveAs->text(), qs(dir.Path("Album/CD2/CD2.b2x")));
    saveAs->selectAll();
    QTest::keyClick(saveAs, Qt::Key_Delete);
    // With files chosen but no name for the list, Make is off again.
    EXPECT_FALSE(make->isEnabled());
}

TEST_F(NewListTest, NameReadAsAnotherKindIsRefusedAndTheDialogStays)
{
    dir.Write("a", "abc");
    NewListDialog dialog(nullptr);
    dialog.SetChosen({qs(dir.Path("a"))});
    chooseKind(dialog, "sha256");
    // Set after the kind, because a change of kind rewrites a name the user has not edited.
    dialog.findChild<QLineEdit*>("edtSaveAs")->setText(qs(dir.Path("set.sfv")));
    // Unlike exec, open returns at once, so the button can be pressed from here and the dialog
    // looked at afterwards.
    dialog.open();
    pressMake(dialog);

    EXPECT_TRUE(dialog.isVisible());
    // Rejected is also the result of a dialog nobody has closed; together with isVisible it shows
    // that the press did not accept it.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("would be read as another kind than sha256"))
        << boxes[0].text.toStdString();
}

TEST_F(NewListTest, ListOfAFolderIsMadeThenLoadedWithEveryRowFileOk)
{
    std::filesystem::create_directories(dir.Path("Album/sub"));
    dir.Write("Album/a b.txt", "abc");
    dir.Write("Album/sub/c", "abc");
    dir.Write("other.sfv", "x 00000000\r\n");
    TForm1 form({dir.Path("other.sfv")});

    whenShown([&](NewListDialog& dialog) {
        dialog.SetChosen({qs(dir.Path("Album"))});
        chooseKind(dialog, "sha256");
        pressMake(dialog);
    });
    ASSERT_TRUE(triggered(form, "NewList"));

    EXPECT_TRUE(boxes.empty());
    // The exact text fixes three things: names are relative to the list's folder, sub-folders are
    // included by default, and the new list does not name itself.
    EXPECT_EQ(TempDir::Read(dir.Path("Album/Album.sha256")),
        AbcSha256 + "  a b.txt\n" + AbcSha256 + "  sub/c\n");
    EXPECT_EQ(form.windowTitle(), "QUORVIN: Album.sha256 - SHA256 MODE");
    ASSERT_EQ(form.checker.Items.Count(), 2);
    // The test presses no Start: the rows must already stand at OK when the NewList action
    // returns.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(form.checker.Items[i].InfoText(), "File OK") << i;
        EXPECT_EQ(form.checker.Items[i].State, OK) << i;
    }
    EXPECT_EQ(form.findChild<QLabel*>("lblOK")->text(), "2");
    EXPECT_TRUE(form.findChild<QAction*>("NewList")->isEnabled());
}

TEST_F(NewListTest, ListOfAFolderNamedBeyondAnyOneCodePageIsMadeAndLoaded)
{
    // Only Unicode holds such names on Windows, whose 8-bit page loses them.
    const std::string folder = "\u00c4rger-\u65e5\u672c";
    // The standard library needs the path in the platform's own form here, while the TempDir calls
    // and the dialog take it as UTF-8.
    std::filesystem::create_directories(TempDir::Native(dir.Path(folder)));
    dir.Write(folder + "/\u00e4.txt", "abc");
    TForm1 form({});

    whenShown([&](NewListDialog& dialog) {
        dialog.SetChosen({qs(dir.Path(folder))});
        chooseKind(dialog, "sha256");
        pressMake(dialog);
    });
    ASSERT_TRUE(triggered(form, "NewList"));

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(
        TempDir::Read(dir.Path(folder + "/" + folder + ".sha256")), AbcSha256 + "  \u00e4.txt\n");
    ASSERT_EQ(form.checker.Items.Count(), 1);
    EXPECT_EQ(form.checker.Items[0].InfoText(), "File OK");
}

TEST_F(NewListTest, ExistingListIsReplacedOnlyWhenTheUserAgrees)
{
    dir.Write("a", "abc");
    dir.Write("set.sha256", "old\n");
    TForm1 form({});
    QString asked;
    bool stayed = false;

    whenShown([&](NewListDialog& dialog) {
        dialog.SetChosen({qs(dir.Path("a"))});
        chooseKind(dialog, "sha256");
        dialog.findChild<QLineEdit*>("edtSaveAs")->setText(qs(dir.Path("set.sha256")));
        // One answer serves one question, so a new one is queued before the second press. After No
        // the dialog must stay open, or there would be nothing left to press.
        answerQuestion(QMessageBox::No, &asked);
        pressMake(dialog);
        stayed = dialog.isVisible();
        answerQuestion(QMessageBox::Yes, &asked);
        pressMake(dialog);
    });
    ASSERT_TRUE(triggered(form, "NewList"));

    EXPECT_TRUE(stayed);
    // Holds the text of the second question, which overwrote the first.
    EXPECT_TRUE(asked.endsWith("set.sha256 is there already. Replace it?")) << asked.toStdString();
    EXPECT_EQ(TempDir::Read(dir.Path("set.sha256")), AbcSha256 + "  a\n");
    EXPECT_EQ(form.checker.Items.Count(), 1);
}

TEST_F(NewListTest, StopWhileTheListIsMadeWritesNoneSaysSoAndLeavesTheRowsAsTheyWere)
{
    std::filesystem::create_directories(dir.Path("big"));
    std::filesystem::resize_file(dir.Write("big/huge.bin", ""), Huge);
    dir.Write("other.sfv", "x 00000000\r\n");
    // With no list before, the window is as empty as it was: no list exists.
    for (const bool listBefore : {true, false}) {
        boxes.clear();
        TForm1 form(listBefore ? std::vector<std::string> {dir.Path("other.sfv")}
                               : std::vector<std::string> {});
        const QString caption = form.windowTitle();
        bool stopped = false;

        whenShown([&](NewListDialog& dialog) {
            dialog.SetChosen({qs(dir.Path("big"))});
            // Once the read is under way, as a user would see it.
            auto* stop = new QTimer(&form);
            // The timer's pointer is captured by value, as it is a local of the answer and may be
            // gone when the timer fires. The other captures live in the loop body, which waits in
            // triggered.
            QObject::connect(stop, &QTimer::timeout, [&form, &stopped, stop] {
                // RunActive is asked first, so that the stop meets a read under way; if the action
                // is not enabled yet, the next tick tries again.
                if (form.checker.RunActive() && triggered(form, "StopChecking")) {
                    stopped = true;
                    stop->stop();
                }
            });
            // Started before the press, so the polling is in place whenever the making begins.
            stop->start(20);
            pressMake(dialog);
        });
        ASSERT_TRUE(triggered(form, "NewList"));

        EXPECT_TRUE(stopped);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Stopped: no list was written.");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path("big")))
            left.push_back(entry.path().filename().string());
        // Neither a partial list nor a temporary file may stay behind.
        EXPECT_EQ(left, std::vector<std::string> {"huge.bin"});
        EXPECT_EQ(
            form.windowTitle(), listBefore ? QString("QUORVIN: other.sfv - CRC32 MODE") : caption);
        EXPECT_EQ(form.checker.Items.Count(), listBefore ? 1 : 0);
        EXPECT_EQ(form.findChild<QTreeView*>("ListView1")->model()->rowCount(),
            form.checker.Items.Count());
        // The list before names x, which does not exist, so its one row counts as missing again.
        EXPECT_EQ(form.findChild<QLabel*>("lblMISSING")->text(), listBefore ? "1" : "0");
        EXPECT_EQ(form.findChild<QAction*>("Start")->isEnabled(), listBefore);
        EXPECT_FALSE(form.checker.RunActive());
        EXPECT_TRUE(form.findChild<QAction*>("NewList")->isEnabled());
    }
}

TEST_F(NewListTest, TheNextDialogStartsWithTheLastKindFormAndSubFolderChoice)
{
    std::filesystem::create_directories(dir.Path("Album"));
    dir.Write("Album/a", "abc");
    TForm1 form({});
    whenShown([&](NewListDialog& dialog) {
        dialog.SetChosen({qs(dir.Path("Album"))});
        chooseKind(dialog, "sha256");
        dialog.findChild<QComboBox*>("cmbForm")->setCurrentIndex(1);
        dialog.findChild<QCheckBox*>("chkRecursive")->setChecked(false);
        pressMake(dialog);
    });
    ASSERT_TRUE(triggered(form, "NewList"));
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(TempDir::Read(dir.Path("Album/Album.sha256")), "SHA256 (a) = " + AbcSha256 + "\n");

    NewListDialog next(nullptr);
    EXPECT_EQ(next.Kind(), DigestKind::SHA256);
    EXPECT_EQ(next.Form(), ListForm::Bsd);
    // The form box must be enabled from the start, without a change of kind: the kept sha256 has
    // forms to choose from.
    EXPECT_TRUE(next.findChild<QComboBox*>("cmbForm")->isEnabled());
    EXPECT_FALSE(next.findChild<QCheckBox*>("chkRecursive")->isChecked());
    // The name follows the kind kept.
    next.SetChosen({qs(dir.Path("Album"))});
    EXPECT_EQ(next.ListPath(), qs(dir.Path("Album/Album.sha256")));
    // A folder is chosen this time, so the answer comes from the kept, unchecked box and not from
    // sub-folders being out of place.
    EXPECT_FALSE(next.Recursive());

    // A cancelled dialog changes nothing of them.
    whenShown([&](NewListDialog& dialog) {
        chooseKind(dialog, "md5");
        dialog.reject();
    });
    ASSERT_TRUE(triggered(form, "NewList"));
    // A fresh dialog reads the kept choices: still sha256, not the md5 picked before the cancel.
    EXPECT_EQ(NewListDialog(nullptr).Kind(), DigestKind::SHA256);
}

TEST_F(NewListTest, Par2RecoveryOffersItsShareOfTenPercentAndNamesTheSetsIndex)
{
    std::filesystem::create_directories(dir.Path("Album"));
    NewListDialog dialog(nullptr);
    auto* recovery = dialog.findChild<QSpinBox*>("spnRecovery");
    auto* form = dialog.findChild<QComboBox*>("cmbForm");
    ASSERT_NE(recovery, nullptr);
    EXPECT_EQ(recovery->value(), 10);
    EXPECT_FALSE(recovery->isEnabled());
    EXPECT_FALSE(dialog.MakesSet());

    dialog.SetChosen({qs(dir.Path("Album"))});
    // A kind with forms comes first, so that the disabled form box below is the work of par2 and
    // not left over from the SFV default.
    chooseKind(dialog, "sha1");
    EXPECT_TRUE(form->isEnabled());
    chooseKind(dialog, "par2");
    EXPECT_TRUE(dialog.MakesSet());
    EXPECT_TRUE(recovery->isEnabled());
    EXPECT_FALSE(form->isEnabled());
    // A set's rows are checked by MD5, so Kind alone cannot tell a set from an md5 list; MakesSet
    // does.
    EXPECT_EQ(dialog.Kind(), DigestKind::MD5);
    EXPECT_EQ(dialog.ListPath(), qs(dir.Path("Album/Album.par2")));

    // A set's index is known by its name alone.
    dialog.findChild<QLineEdit*>("edtSaveAs")->setText(qs(dir.Path("Album/Album.md5")));
    dialog.open();
    pressMake(dialog);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("A PAR2 set's name ends in .par2"))
        << boxes[0].text.toStdString();
}

TEST_F(NewListTest, Par2RecoveryMakesTheSetWithItsShareLoadsItWithEveryRowFileOkAndIsKept)
{
    std::filesystem::create_directories(dir.Path("Album"));
    dir.Write("Album/a b.flac", std::string(40000, 'a'));
    dir.Write("Album/c.flac", "abc");
    dir.Write("other.sfv", "x 00000000\r\n");
    TForm1 form({dir.Path("other.sfv")});

    whenShown([&](NewListDialog& dialog) {
        dialog.SetChosen({qs(dir.Path("Album"))});
        chooseKind(dialog, "par2");
        dialog.findChild<QSpinBox*>("spnRecovery")->setValue(20);
        pressMake(dialog);
    });
    ASSERT_TRUE(triggered(form, "NewList"));

    EXPECT_TRUE(boxes.empty());
    // The volumes' names count their recovery slices: a fifth of the set's.
    std::int64_t recovery = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("Album"))) {
        const std::string name = entry.path().filename().string();
        // Album.vol3+4.par2 would count 4: the text after the plus is "4.par2", and stoll stops at
        // the dot. The index Album.par2 has no .vol and is skipped.
        if (const auto plus = name.find('+');
            name.starts_with("Album.vol") && plus != std::string::npos)
            recovery += std::stoll(name.substr(plus + 1));
    }
    Par2Set set(dir.Path("Album/Album.par2"));
    // The slice size is read from the set, not assumed. The 40,000 bytes are rounded up to whole
    // slices, and the 3-byte file adds one, since files do not share a slice.
    const std::int64_t slices = (40000 + set.SliceSize() - 1) / set.SliceSize() + 1;
    // Rounds to the nearest whole slice: 13 slices at 20 % would give (260 + 50) / 100 = 3, for
    // 2.6.
    EXPECT_EQ(recovery, (slices * 20 + 50) / 100);
    EXPECT_EQ(form.windowTitle(), "QUORVIN: Album.par2 - MD5 MODE");
    EXPECT_EQ(form.checker.Format, ListKind::Par2);
    ASSERT_EQ(form.checker.Items.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(form.checker.Items[i].InfoText(), "File OK") << i;
        EXPECT_EQ(form.checker.Items[i].State, OK) << i;
    }
    EXPECT_EQ(form.findChild<QLabel*>("lblOK")->text(), "2");
    NewListDialog next(nullptr);
    EXPECT_TRUE(next.MakesSet());
    EXPECT_EQ(next.RecoveryPercent(), 20);
    EXPECT_TRUE(next.findChild<QSpinBox*>("spnRecovery")->isEnabled());
    EXPECT_FALSE(next.findChild<QComboBox*>("cmbForm")->isEnabled());
}

// Notes how the window looks with the old list, takes a second set of values from a timer while
// the large file is read, stops the making, and compares the window with the first notes.
TEST_F(NewListTest, WhileAListOrSetIsMadeTheWindowShowsItAsARunShowsAListAndAfterStopTheListBefore)
{
    const struct {
        const char* kind;
        std::uintmax_t size;
        std::string caption;
    } cases[] = {
        {"sha256", Huge, "QUORVIN: big.sha256 - SHA256 MODE"},
        // A share of 1 % keeps the recovery slices of a set this large small.
        {"par2", std::uintmax_t(1) << 30, "QUORVIN: big.par2 - MD5 MODE"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        std::filesystem::remove_all(dir.Path("big"));
        std::filesystem::create_directories(dir.Path("big"));
        // Read over several yields: its row shows before its checksum.
        std::filesystem::resize_file(dir.Write("big/a.bin", ""), std::uintmax_t(64) << 20);
        std::filesystem::resize_file(dir.Write("big/huge.bin", ""), c.size);
        // The list before: one row found bad, which a load again would not show.
        dir.Write("x", "abc");
        dir.Write("other.sfv", "x 00000000\r\n");
        TForm1 form({dir.Path("other.sfv")});
        // With an interval of zero no repaint is held back, so the labels and the bar are up to
        // date whenever the timer looks.
        form.SetRepaintInterval({});
        form.show();
        // Both conditions are needed: the row turns bad before its run is over, and the elapsed
        // time and the bar noted below must be final.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form.checker.Items[0].State == NotOK && !form.checker.RunActive(); }));
        auto* view = form.findChild<QTreeView*>("ListView1");
        auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
        auto* elapsed = form.findChild<QLabel*>("Label7");
        const QString before[]
            = {form.windowTitle(), elapsed->text(), bar->format(), bar->toolTip()};
        const int value = bar->value();

        QString title, ok, left, tip;
        // Starting values that cannot pass: had the timer never caught the large file, rows would
        // be -1 where okRows + 1 gives 0.
        int rows = -1, indent = -1, okRows = -1, checksumWidth = -1;
        whenShown([&](NewListDialog& dialog) {
            dialog.SetChosen({qs(dir.Path("big"))});
            chooseKind(dialog, c.kind);
            if (std::string(c.kind) == "par2")
                dialog.findChild<QSpinBox*>("spnRecovery")->setValue(1);
            // Once the large file is being read, as a user would see it.
            auto* look = new QTimer(&form);
            QObject::connect(look, &QTimer::timeout, [&, look] {
                const QAbstractItemModel* model = view->model();
                for (int i = 0; i < model->rowCount(); ++i) {
                    const QModelIndex cell = model->index(i, 0);
                    if (cell.data().toString() != "huge.bin")
                        continue;
                    // The row may show before its read has begun. Returning leaves all values to a
                    // later tick, so they stem from the same moment.
                    if (cell.data(CheckListModel::IndentRole).toInt() != 1
                        || !bar->toolTip().startsWith("huge.bin"))
                        return;
                    title = form.windowTitle();
                    rows = model->rowCount();
                    indent = cell.data(CheckListModel::IndentRole).toInt();
                    okRows = i; // those read before it
                    checksumWidth = view->header()->sectionSize(1);
                    ok = form.findChild<QLabel*>("lblOK")->text();
                    left = form.findChild<QLabel*>("lblLEFT")->text();
                    tip = bar->toolTip();
                    // Comes after the values are taken, since a stop changes the window. While the
                    // action is disabled, the next tick takes them afresh.
                    if (triggered(form, "StopChecking"))
                        look->stop();
                }
            });
            look->start(20);
            pressMake(dialog);
        });
        ASSERT_TRUE(triggered(form, "NewList")) << c.kind;

        EXPECT_EQ(title, QString::fromStdString(c.caption));
        // The rows read, and the one being read, indented.
        EXPECT_EQ(rows, okRows + 1) << c.kind;
        EXPECT_EQ(indent, 1) << c.kind;
        // The order of the files is not assumed. With huge.bin in row 1 there are 2 rows, 1 OK and
        // 1 left; in row 0 there is 1 row, 0 OK and 2 left.
        EXPECT_EQ(ok, QString::number(okRows)) << c.kind;
        // The checksum read fits the columns, as a load of the list would.
        if (okRows > 0) {
            EXPECT_GT(checksumWidth, CheckListModel::ColumnWidth(1)) << c.kind;
        }
        EXPECT_EQ(left, QString::number(2 - okRows)) << c.kind;
        EXPECT_TRUE(tip.contains(" / ")) << tip.toStdString();
        ASSERT_EQ(boxes.size(), 1u) << c.kind;
        EXPECT_EQ(boxes[0].text, "Stopped: no list was written.");
        std::vector<std::string> there;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path("big")))
            there.push_back(entry.path().filename().string());
        // A directory is listed in no particular order.
        std::sort(there.begin(), there.end());
        EXPECT_EQ(there, (std::vector<std::string> {"a.bin", "huge.bin"})) << c.kind;
        // The list before is back as it was, its run's result too.
        const QString after[]
            = {form.windowTitle(), elapsed->text(), bar->format(), bar->toolTip()};
        for (std::size_t i = 0; i < std::size(before); ++i)
            EXPECT_EQ(after[i], before[i]) << c.kind << ' ' << i;
        EXPECT_EQ(bar->value(), value);
        EXPECT_EQ(form.checker.ListFile(), dir.Path("other.sfv"));
        ASSERT_EQ(view->model()->rowCount(), 1);
        EXPECT_EQ(view->model()->index(0, 0).data().toString(), "x");
        EXPECT_EQ(form.checker.Items[0].State, NotOK);
        EXPECT_EQ(form.findChild<QLabel*>("lblNOTOK")->text(), "1");
        EXPECT_EQ(form.findChild<QLabel*>("lblOK")->text(), "0");
        EXPECT_TRUE(form.findChild<QAction*>("Start")->isEnabled());
        // The choices stand after a stop too.
        NewListDialog next(nullptr);
        EXPECT_EQ(next.MakesSet(), std::string(c.kind) == "par2") << c.kind;
        EXPECT_EQ(
            next.Kind(), std::string(c.kind) == "par2" ? DigestKind::MD5 : DigestKind::SHA256);
        // The SHA-256 case never touches the share, so it keeps the default of 10.
        EXPECT_EQ(next.RecoveryPercent(), std::string(c.kind) == "par2" ? 1 : 10) << c.kind;
        // Clears the choices between the cases too, so the second does not start from those of the
        // first.
        NewListDialog::ForgetChoices();
    }
}

} // namespace
