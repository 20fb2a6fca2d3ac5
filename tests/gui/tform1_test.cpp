/*
 * Drives the main window through its real widgets and actions, with lists and data files written
 * to a temporary folder, and checks what the window, the row model, the message boxes and the disk
 * show afterwards. A test writes a list, builds a TForm1 on it or feeds the open dialog a prepared
 * answer, triggers an action by object name and reads the outcome once that call returns. Runs,
 * loads and repairs work inside the triggering call and yield to the event loop, so duringRun
 * plants a timer beforehand to look at or stop them halfway. Enabled states are settled when the
 * loop goes idle, which is why idle() stands before most looks at them. The FormTest fixture
 * shares the folder and the captured message boxes with the tests, and RepairTest adds a damaged
 * PAR2 set to it.
 */
#include "gui/byteprogressbar.h"
#include "gui/checklistmodel.h"
#include "gui/checksumcolumns.h"
#include "gui/messageboxes.h"
#include "gui/opendialog.h"
#include "gui/tform1.h"
#include "gui/tfrmabout.h"
#include "gui/tfrmregext.h"
#include "gui/tfrmreport.h"
#include "quorvinversion.h"

#include "par1setbuilder.h"
#include "par2builder.h"
#include "parbuilder.h"
#include "qtprinters.h"
#include "randombytes.h"
#include "tempdir.h"

#include "core/cache/faccache.h"
#include "core/make/par2maker.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Known CRC-32 values of fixed texts.
const std::string Digits = "123456789"; // CBF43926
const std::string Fox = "The quick brown fox jumps over the lazy dog"; // 414FA339

using Args = std::vector<std::string>;

// Lets the event loop run until it has nothing to do, as between two user
// actions; that is when the window applies its enabling rules.
void idle()
{
    // Work already posted (such as the first run) goes first.
    QCoreApplication::processEvents();
    // The window shows its state when the loop is about to wait: that moment
    // ends the wait, not a time, which a slower system (Wine) can pass
    // before the loop ever waits. The timer only keeps a busy loop going.
    QEventLoop loop;
    // The loop object is the receiver of both connections, so they end with it when idle()
    // returns. A timer still pending from an earlier idle() therefore cannot fire into a loop that
    // no longer exists.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        &loop, &QEventLoop::quit);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls done() before looking at the clock, so a condition that already holds returns at once
// without processing any event. Between polls events run for 5 ms, which is what lets a posted
// activation or a file model make progress. A timeout gives false and records no failure by
// itself: wrap the call in ASSERT_TRUE unless a later check covers it.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Gives null when the form has no action of that name and records nothing. Callers have to test
// the result, as trigger() and expectOthersEnabled() do.
QAction* action(TForm1& form, const char* name)
{
    return form.findChild<QAction*>(name);
}

// Like action(), but for any QObject type, and a missing child is recorded as a test failure with
// its class and name. The failure is not fatal and null is still returned, so a test that goes on
// to use the pointer would crash after the message that explains why.
template <typename T> T* named(const TForm1& form, const char* name)
{
    T* found = form.findChild<T*>(name);
    if (!found)
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " " << name;
    return found;
}

// The window's widgets, menus and actions, found by their object names.
struct FormWidgets {
    // Looks the whole set up anew at each construction, so build it after the form exists. Each
    // initializer depends on the form alone, and a renamed object shows up as one failure naming
    // it.
    explicit FormWidgets(const TForm1& form)
        : CoolBar1(named<QWidget>(form, "CoolBar1"))
        , ToolBar1(named<QToolBar>(form, "ToolBar1"))
        , ToolButton1(named<QToolButton>(form, "ToolButton1"))
        , ToolButton3(named<QToolButton>(form, "ToolButton3"))
        , ToolButton4(named<QToolButton>(form, "ToolButton4"))
        , ToolButton6(named<QToolButton>(form, "ToolButton6"))
        , ToolButton8(named<QToolButton>(form, "ToolButton8"))
        , ToolButton9(named<QToolButton>(form, "ToolButton9"))
        , ToolButton10(named<QToolButton>(form, "ToolButton10"))
        , ToolButton11(named<QToolButton>(form, "ToolButton11"))
        , ListView1(named<QTreeView>(form, "ListView1"))
        , Panel2(named<QWidget>(form, "Panel2"))
        , Label1(named<QLabel>(form, "Label1"))
        , Label2(named<QLabel>(form, "Label2"))
        , Label3(named<QLabel>(form, "Label3"))
        , Label4(named<QLabel>(form, "Label4"))
        , Label5(named<QLabel>(form, "Label5"))
        , Label7(named<QLabel>(form, "Label7"))
        , Label8(named<QLabel>(form, "Label8"))
        , Label9(named<QLabel>(form, "Label9"))
        , lblOK(named<QLabel>(form, "lblOK"))
        , lblNOTOK(named<QLabel>(form, "lblNOTOK"))
        , lblMISSING(named<QLabel>(form, "lblMISSING"))
        , lblLEFT(named<QLabel>(form, "lblLEFT"))
        , Panel1(named<QWidget>(form, "Panel1"))
        , ProgressBar1(named<QProgressBar>(form, "ProgressBar1"))
        , popFile(named<QMenu>(form, "popFile"))
        , popHelp(named<QMenu>(form, "popHelp"))
        , pmListView(named<QMenu>(form, "pmListView"))
        , ActionList1(named<QObject>(form, "ActionList1"))
        , OpenSFV(named<QAction>(form, "OpenSFV"))
        , StopChecking(named<QAction>(form, "StopChecking"))
        , Start(named<QAction>(form, "Start"))
        , ActReportMissing(named<QAction>(form, "ActReportMissing"))
        , actMarkUnchecked(named<QAction>(form, "actMarkUnchecked"))
        , actDeleteAllCrcFailedFiles(named<QAction>(form, "actDeleteAllCrcFailedFiles"))
    {
    }

    // Borrowed pointers: the objects belong to the form's object tree. Tests that destroy the form
    // early with reset() must not touch these afterwards.
    QWidget* CoolBar1;
    QToolBar* ToolBar1;
    QToolButton *ToolButton1, *ToolButton3, *ToolButton4, *ToolButton6, *ToolButton8, *ToolButton9,
        *ToolButton10, *ToolButton11;
    QTreeView* ListView1;
    QWidget* Panel2;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label7, *Label8, *Label9;
    QLabel *lblOK, *lblNOTOK, *lblMISSING, *lblLEFT;
    QWidget* Panel1;
    QProgressBar* ProgressBar1;
    QMenu *popFile, *popHelp, *pmListView;
    QObject* ActionList1;
    QAction *OpenSFV, *StopChecking, *Start, *ActReportMissing, *actMarkUnchecked,
        *actDeleteAllCrcFailedFiles;
};

// Triggers an action by name as a user would: it must exist and be enabled.
testing::AssertionResult trigger(TForm1& form, const char* name)
{
    // QAction::trigger() on a disabled action silently does nothing, so without the two checks a
    // test could pass over an action that never ran. The slots run inside found->trigger(), so a
    // run, load or repair has ended by the time success is returned, and tests read its results on
    // the next line.
    QAction* found = action(form, name);
    if (!found)
        return testing::AssertionFailure() << "no action " << name;
    if (!found->isEnabled())
        return testing::AssertionFailure() << "action " << name << " is disabled";
    found->trigger();
    return testing::AssertionSuccess();
}

std::string label(const QLabel* label)
{
    return label->text().toStdString();
}

// The enabled state of the actions whose rules depend on the run.
struct Enabled {
    // The order matters, because expected values are written as bare braces: {true, false, true,
    // false} reads as open and start enabled, stop and mark unchecked disabled.
    bool open, stop, start, markUnchecked;
    bool operator==(const Enabled&) const = default;
};

// Found by GoogleTest through argument lookup, so a failed comparison prints for example {open 1,
// stop 0, start 1, mark unchecked 0} instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Enabled& e)
{
    return out << "{open " << e.open << ", stop " << e.stop << ", start " << e.start
               << ", mark unchecked " << e.markUnchecked << "}";
}

Enabled enabled(TForm1& form)
{
    // Takes the states as they are at this moment and refreshes nothing. Call idle() first, or
    // form.UpdateActions() from within a run, or the values may belong to an earlier state.
    const FormWidgets w(form);
    return {w.OpenSFV->isEnabled(), w.StopChecking->isEnabled(), w.Start->isEnabled(),
        w.actMarkUnchecked->isEnabled()};
}

// Actions whose rule makes them always enabled.
const char* const AlwaysEnabled[]
    = {"RegExt", "ActReportMissing", "actAbout", "avtExit", "actDeleteAllCrcFailedFiles"};

void expectOthersEnabled(TForm1& form, const char* when)
{
    // The ASSERT needs a function returning void and leaves only this function, so the calling
    // test goes on. The when text tells which of the states asked about, such as running or
    // stopping, a failure belongs to.
    for (const char* name : AlwaysEnabled) {
        ASSERT_NE(action(form, name), nullptr) << name;
        EXPECT_TRUE(action(form, name)->isEnabled()) << name << " " << when;
    }
}

void makeSparseFile(const std::string& path, off_t size)
{
    // ftruncate extends the empty file to the wanted size, and the extension reads back as zero
    // bytes. The file thus takes long to checksum but nothing has to be written for it. O_TRUNC
    // drops old contents first, so the whole file is zeros even if the path existed.
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Base of the window tests. A form is a local of the test body, so it is destroyed before the
// fixture's members and may use the folder and the box list for its whole life.
class FormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Boxes land in the vector in the order they are shown, so a test can assert on their
        // number, icon, title and text. Derived fixtures that override SetUp must call this one,
        // or nothing is captured.
        MessageBoxes::SetCapture([this](const MessageBoxes::Shown& box) { boxes.push_back(box); });
    }

    void TearDown() override
    {
        // The capture holds a pointer to this fixture, so it must be taken away before the fixture
        // is destroyed. Execute() is then called only while an answer is pending: it uses that
        // answer up, whereas without one it would have a dialog to show.
        MessageBoxes::SetCapture(nullptr);
        // An answer a test left unused must not reach the next test.
        if (OpenDialog::AnswerPending())
            OpenDialog(nullptr).Execute();
    }

    // good.bin and fox.bin are good, bad.bin differs, gone.bin is missing,
    // empty.bin is empty and good.
    std::string writeMixedList()
    {
        // Tests rely on the order of the rows: 0 good, 1 bad, 2 gone, 3 fox, 4 empty. After a run
        // the totals are 3 OK, 1 not OK, 1 missing and 0 left; before it they are 4 left and 1
        // missing, because a missing file is already noticed on loading. The lower-case CRC of
        // fox.bin shows that the case of the digits does not matter, and the CRC-32 of no bytes is
        // 0.
        dir.Write("good.bin", Digits);
        dir.Write("fox.bin", Fox);
        dir.Write("bad.bin", Digits + "!");
        dir.Write("empty.bin", "");
        return dir.Write("list.sfv",
            "; made by hand\r\n"
            "good.bin CBF43926\r\n"
            "bad.bin CBF43926\r\n"
            "gone.bin 12345678\r\n"
            "fox.bin 414fa339\r\n"
            "empty.bin 00000000\r\n");
    }

    // A small good file, a 64 MiB file, then another small file.
    std::string writeListWithLargeFile()
    {
        // The large file is 64 << 20 = 67108864 zero bytes. Their CRC-32 is not the listed
        // 00000000, so a completed run ends with that row not OK and the next run reads it again.
        // readingLargeFile() depends on there being three rows with the large one at index 1.
        dir.Write("first.bin", Digits);
        makeSparseFile(dir.Path("large.bin"), off_t(64) << 20);
        dir.Write("last.bin", Fox);
        return dir.Write(
            "large.sfv", "first.bin CBF43926\nlarge.bin 00000000\nlast.bin 414FA339\n");
    }

    // A list of many files, none of them there: its load takes a while.
    std::string writeLongList()
    {
        // None of the names exists, so every loaded row counts as missing and a stopped load can
        // be checked by comparing the missing total with the number of rows.
        std::string sfv;
        for (int i = 0; i < LongListRows; ++i)
            sfv += "gone" + std::to_string(i) + ".bin 00000000\r\n";
        return dir.Write("long.sfv", sfv);
    }
    // Large enough that a load can be caught between 100 rows, the least loading() accepts, and
    // the end. Tests of a stopped load expect fewer rows than this.
    static constexpr int LongListRows = 20000;

    // Holds while a load is under way, has not been asked to stop and already has rows to keep.
    // RunActive() covers loads as well as checks, so the caller must know which of the two it
    // started.
    static bool loading(TForm1& form)
    {
        return form.checker.RunActive() && !form.checker.Stopped()
            && form.checker.Items.Count() >= 100;
    }

    // Runs check while the run processes events, once, the first time
    // ready() holds.
    void duringRun(TForm1& form, std::function<bool()> ready, std::function<void()> check)
    {
        // Yield at every block and row and show every step, so the check finds
        // the moment it waits for.
        form.checker.SetYieldInterval({});
        // These zero intervals stay in force on the form after the check has run. A test that
        // wants later runs without yields has to set its own intervals again.
        form.SetRepaintInterval({});
        // This function returns before the run starts: call it first, then trigger the action. A
        // timer with interval 0 fires whenever the run processes events, and with the form as
        // parent and context it cannot outlive it. The lambda holds copies of ready and check, but
        // what those captured by reference must live until the run has returned. If ready() never
        // holds, check is never called, so give the captured results starting values that fail the
        // later expectations.
        auto* timer = new QTimer(&form);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, &form, [=] {
            if (!ready())
                return;
            // Stopped before check() runs, because check may process events itself or trigger
            // actions, and the timer would otherwise call it a second time from inside the first.
            timer->stop();
            check();
        });
        timer->start();
    }

    // Indent is 1 on the row being read and 0 on the others. A bar value strictly between 0 and
    // the maximum means that at least one block has been counted and that the file is not
    // finished, so a stop asked for now falls inside the file.
    static bool readingLargeFile(TForm1& form)
    {
        const FormWidgets w(form);
        return form.checker.Items.Count() == 3 && form.checker.Items[1].Indent == 1
            && w.ProgressBar1->value() > 0 && w.ProgressBar1->value() < w.ProgressBar1->maximum();
    }

    TempDir dir;
    std::vector<MessageBoxes::Shown> boxes;
};

// Follows one list through the whole start: building the form loads it, the first activation after
// show() checks it, and a second activation must do nothing. The path given as second argument
// does not exist, and the empty box list proves that it was not tried.
TEST_F(FormTest, StartedWithAListTheFirstActivationChecksEveryRowOnce)
{
    const std::string list = writeMixedList();
    TForm1 form({list, dir.Path("second-argument-ignored.sfv")});
    const FormWidgets w(form);

    // Created: loaded but not yet checked.
    EXPECT_EQ(form.windowTitle(), "QUORVIN: list.sfv - CRC32 MODE");
    EXPECT_TRUE(form.checker.Stopped());
    EXPECT_FALSE(form.Activated);
    // Its files were written just now: without a settle time their reads may
    // vouch, and the run caches them.
    form.checker.SetJobs(1, std::chrono::nanoseconds(0));
    // Fatal, because the rows are indexed further down. Of the five rows gone.bin is missing from
    // the start, which leaves 4 to check.
    ASSERT_EQ(form.checker.Items.Count(), 5);
    EXPECT_EQ(w.ListView1->model()->rowCount(), 5);
    EXPECT_EQ(label(w.lblLEFT), "4");
    EXPECT_EQ(label(w.lblMISSING), "1");
    EXPECT_TRUE(w.Label7->text().isEmpty());
    EXPECT_TRUE(boxes.empty());

    form.show();
    form.activateWindow();
    // The activation arrives through the event loop, so the run has to be waited for. Label7 was
    // found empty just above, which makes any text in it the sign that a run has completed.
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    EXPECT_TRUE(form.Activated);
    EXPECT_TRUE(
        QRegularExpression("^Done in \\d{4}\\.\\d{3} Seconds$").match(w.Label7->text()).hasMatch())
        << w.Label7->text().toStdString();

    struct Expected {
        const char* name;
        RowState state;
        const char* actual;
        const char* info;
        const char* size;
    };
    const Expected rows[] = {
        {"good.bin", OK, "CBF43926", "File OK", "9"},
        {"bad.bin", NotOK, "0FAB5BFB", "Error in file", "10"},
        {"gone.bin", Missing, "?", "File Not Found", "?"},
        {"fox.bin", OK, "414FA339", "File OK", "43"},
        {"empty.bin", OK, "00000000", "File OK", "0"},
    };
    // Columns of the model: 0 name, 1 expected checksum, 2 actual checksum, 3 info, 4 folder, 5
    // size. The loop compares them with the row in the checker, so a view that was not refreshed
    // after the run fails here.
    const QAbstractItemModel* model = w.ListView1->model();
    for (int i = 0; i < 5; ++i) {
        const CheckRow& row = form.checker.Items[i];
        EXPECT_EQ(row.Caption, rows[i].name);
        EXPECT_EQ(row.State, rows[i].state) << rows[i].name;
        EXPECT_EQ(row.InfoText(), rows[i].info) << rows[i].name;
        EXPECT_EQ(row.SizeText(), rows[i].size) << rows[i].name;
        EXPECT_EQ(row.Indent, 0) << rows[i].name;
        // What the list view shows is what the row holds.
        EXPECT_EQ(model->index(i, 2).data().toString().toStdString(), row.Actual);
        EXPECT_EQ(model->index(i, 3).data().toString().toStdString(), rows[i].info);
        // The hidden column: the list's folder, every row's own.
        EXPECT_EQ(model->index(i, 4).data().toString().toStdString(), dir.Dir());
        EXPECT_EQ(model->index(i, 5).data().toString().toStdString(), rows[i].size);
        // QIcon has no equality operator. Copies of one icon share its cache key, so equal keys
        // mean the row shows the very image the list holds for its state.
        EXPECT_EQ(model->index(i, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
            form.ImageList1.Icon(rows[i].state).cacheKey())
            << rows[i].name;
        if (rows[i].state != NotOK) {
            EXPECT_EQ(row.Actual, rows[i].actual) << rows[i].name;
        }
    }
    EXPECT_EQ(label(w.lblOK), "3");
    EXPECT_EQ(label(w.lblNOTOK), "1");
    EXPECT_EQ(label(w.lblMISSING), "1");
    EXPECT_EQ(label(w.lblLEFT), "0");
    // The cache file names the good rows only, in list order and each ended by CRLF. bad.bin and
    // gone.bin must not appear.
    EXPECT_EQ(TempDir::Read(dir.Path("list.FAC")), "good.bin\r\nfox.bin\r\nempty.bin\r\n");
    EXPECT_TRUE(boxes.empty());

    // Later activations start nothing.
    w.Label7->clear();
    // A made-up activation delivered straight to the form. sendEvent returns after the handler,
    // and idle() then gives a run that was merely posted the chance to happen. Label7 was cleared
    // before, so such a run would fill it again and be noticed.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    idle();
    EXPECT_TRUE(w.Label7->text().isEmpty());
}

// The load error must already be there when the constructor returns, so the box is checked before
// the window is shown. The first activation still makes its run, over no rows: its seconds read
// 0000 because it takes less than one.
TEST_F(FormTest, StartedWithAnUnreadableListItShowsTheErrorAndStillRunsOnce)
{
    const std::string list = dir.Path("absent.sfv");
    TForm1 form({list});
    const FormWidgets w(form);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, QString::fromStdString("Cannot open file " + list + "."));
    EXPECT_EQ(form.windowTitle(), "QUORVIN");
    EXPECT_EQ(form.checker.Items.Count(), 0);

    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    EXPECT_TRUE(w.Label7->text().startsWith("Done in 0000."));
}

TEST_F(FormTest, ComponentsAreAtTheirPlaces)
{
    TForm1 form({});
    const FormWidgets w(form);
    EXPECT_EQ(form.windowTitle(), "QUORVIN");
    EXPECT_EQ(form.size(), QSize(618, 428));
    EXPECT_EQ(w.CoolBar1->sizeHint().height(), 43);
    EXPECT_EQ(w.Panel2->height(), 43);
    EXPECT_EQ(w.Panel1->height(), 17);
    EXPECT_TRUE(w.Label7->text().isEmpty());
    form.show();
    idle();
    // The heights add up to the window's 428: 43 for the tool bar, 325 for the list, 43 for the
    // totals and 17 for the progress bar. A change to one of them changes the list's rectangle,
    // which takes what the others leave.
    EXPECT_EQ(w.ListView1->geometry(), QRect(0, 43, 618, 325));
    EXPECT_EQ(w.ProgressBar1->geometry(), QRect(0, 0, 618, 17));

    struct Place {
        QLabel* label;
        const char* name;
        const char* text;
        QPoint at;
    };
    const Place places[] = {
        {w.Label1, "Label1", "Statistics", {8, 8}},
        {w.Label2, "Label2", "Files OK", {112, 8}},
        {w.lblOK, "lblOK", "0", {200, 8}},
        {w.Label5, "Label5", "Files Left", {112, 24}},
        {w.lblLEFT, "lblLEFT", "0", {200, 24}},
        {w.Label3, "Label3", "Files Not OK", {256, 8}},
        {w.lblNOTOK, "lblNOTOK", "0", {344, 8}},
        {w.Label4, "Label4", "Files Missing", {256, 24}},
        {w.lblMISSING, "lblMISSING", "0", {344, 24}},
    };
    for (const Place& place : places) {
        EXPECT_EQ(place.label->objectName(), place.name);
        EXPECT_EQ(place.label->parentWidget(), w.Panel2) << place.name;
        EXPECT_EQ(place.label->text(), place.text) << place.name;
        EXPECT_EQ(place.label->pos(), place.at) << place.name;
    }
    // Left edge 432 plus width 177 gives 609, which is 9 short of the window's 618.
    EXPECT_EQ(w.Label7->pos(), QPoint(432, 8));
    EXPECT_EQ(w.Label7->width(), 177);
    EXPECT_TRUE(w.Label7->alignment() & Qt::AlignRight);
    EXPECT_FALSE(w.Label7->isEnabled());
    EXPECT_EQ(w.Label8->text(), "v " QUORVIN_VERSION);
    EXPECT_FALSE(w.Label8->isEnabled());
    // QRect::right() is left + width - 1, the last pixel inside, so 1 is added to get the edge.
    // The same gap of 9 puts that edge at 791 once the window is 800 wide.
    EXPECT_EQ(w.Label8->geometry().right() + 1, 609);

    // Both right-hand labels keep their gap to the right edge.
    form.resize(800, 500);
    idle();
    EXPECT_EQ(w.Label7->geometry().right() + 1, 800 - 9);
    EXPECT_EQ(w.Label8->geometry().right() + 1, 800 - 9);
    EXPECT_EQ(w.Label7->y(), 8);
}

TEST_F(FormTest, TheListHasItsColumnsAndSettings)
{
    TForm1 form({});
    const FormWidgets w(form);
    const QHeaderView* header = w.ListView1->header();
    // The folder column is kept at width 0 rather than hidden, so isSectionHidden() is false for
    // it too. The widths add up to 600 of the window's 618 pixels.
    const std::pair<const char*, int> columns[] = {
        {"FileName", 260},
        {"Expected CRC", 90},
        {"Actual CRC", 80},
        {"Info", 100},
        {"Filename and path", 0},
        {"FileSize", 70},
    };
    ASSERT_EQ(w.ListView1->model()->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w.ListView1->model()->headerData(i, Qt::Horizontal).toString(), columns[i].first);
        EXPECT_EQ(header->sectionSize(i), columns[i].second) << columns[i].first;
        EXPECT_FALSE(header->isSectionHidden(i)) << columns[i].first;
    }
    EXPECT_FALSE(w.ListView1->rootIsDecorated());
    EXPECT_TRUE(w.ListView1->uniformRowHeights());
    EXPECT_FALSE(w.ListView1->isSortingEnabled());
    EXPECT_EQ(w.ListView1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.ListView1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(w.ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(FormTest, TheListShowsNamesDecodedAndTheRowBeingReadIndented)
{
    // Split in two because a hex escape takes every hex digit that follows: written in one piece,
    // the b of byte would become part of \xff. The same goes for \xfc before ck further down,
    // while \x81 may stand before y.
    const std::string odd = "bad\xff"
                            "byte.bin";
#ifdef _WIN32
    // Names are Unicode there: the file is the one named in that reading.
    dir.Write("bad\u00ffbyte.bin", Digits);
#else
    dir.Write(odd, Digits);
#endif
    // Written under its UTF-8 name but listed with the single byte FC. The row can only be found
    // when the name is also tried in UTF-8.
    dir.Write("St\u00fcck.bin", Digits);
    const std::string list = dir.Write("odd.sfv",
        odd
            + " CBF43926\r\n\xc3\xa4rger.bin 12345678\r\nSt\xfc"
              "ck.bin CBF43926\r\n"
            + "x\x81y.bin 12345678\r\n");
    TForm1 form({list});
    const FormWidgets w(form);
    const QAbstractItemModel* model = w.ListView1->model();
    // A name that is not UTF-8 shows in its Windows-1252 reading; a byte
    // that code page leaves undefined is replaced.
    EXPECT_EQ(model->index(0, 0).data().toString(), QString::fromUtf8("bad\u00ffbyte.bin"));
    // The bytes C3 A4 are valid UTF-8 and are shown as such. Read as Windows-1252 they would come
    // out as two characters, so UTF-8 has to be tried before the other reading.
    EXPECT_EQ(model->index(1, 0).data().toString(), QString::fromUtf8("\xc3\xa4rger.bin"));
    EXPECT_EQ(model->index(2, 0).data().toString(), QString::fromUtf8("St\u00fcck.bin"));
    EXPECT_EQ(model->index(3, 0).data().toString(), QString::fromUtf8("x\uFFFDy.bin"));
    // Decoded for display only: the rows keep their bytes, and their files
    // are found, as listed or in UTF-8.
    EXPECT_EQ(form.checker.Items[0].Caption, odd);
    // Unchecked rather than Missing is the proof that the file was found when the list was loaded.
    EXPECT_EQ(form.checker.Items[0].State, Unchecked);
    EXPECT_EQ(form.checker.Items[2].Caption,
        "St\xfc"
        "ck.bin");
    EXPECT_EQ(form.checker.Items[2].State, Unchecked);

    // In MD5 mode the titles stay the same.
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Expected CRC");

    // Filled from inside the run. Should the first row never be caught being read, the vector
    // stays empty and differs from {1, 0}.
    std::vector<int> indents;
    duringRun(
        form, [&] { return form.checker.Items[0].Indent == 1; },
        [&] {
            indents = {model->index(0, 0).data(CheckListModel::IndentRole).toInt(),
                model->index(1, 0).data(CheckListModel::IndentRole).toInt()};
        });
    ASSERT_TRUE(trigger(form, "Start"));
    EXPECT_EQ(indents, (std::vector<int> {1, 0}));
    EXPECT_EQ(model->index(0, 0).data(CheckListModel::IndentRole).toInt(), 0);
    EXPECT_EQ(form.checker.Items[0].State, OK);
    EXPECT_EQ(form.checker.Items[2].State, OK);
}

TEST_F(FormTest, ActionsHaveTheirCaptionsHintsImagesAndOrder)
{
    TForm1 form({});
    const FormWidgets w(form);
    struct ActionCase {
        const char* name;
        const char* caption;
        int image;
    };
    const ActionCase cases[] = {
        {"OpenSFV", "Open SFV", 4},
        {"NewList", "New List...", 11},
        {"StopChecking", "Stop", 5},
        {"Start", "Start", 6},
        {"RegExt", "Register Extensions", 8},
        {"ActReportMissing", "Report Missing", 7},
        {"actAbout", "About", 9},
        {"avtExit", "Exit", 10},
        {"actMarkUnchecked", "Mark Unchecked", 11},
        {"actDeleteAllCrcFailedFiles", "Delete all crcfailed files", 12},
        {"actRepair", "Repair", 13},
    };
    // children() lists objects in the order they were added, so this pins the order in which the
    // actions are created. It is compared after the loop, which builds the expected names from the
    // table.
    QStringList order;
    for (QObject* child : w.ActionList1->children())
        order << child->objectName();
    QStringList expectedOrder;
    for (const ActionCase& c : cases) {
        expectedOrder << c.name;
        QAction* found = action(form, c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->text(), c.caption) << c.name;
        EXPECT_EQ(found->toolTip(), c.caption) << c.name;
        EXPECT_TRUE(found->shortcut().isEmpty()) << c.name;
        EXPECT_EQ(found->icon().cacheKey(), form.ImageList1.Icon(c.image).cacheKey()) << c.name;
    }
    EXPECT_EQ(order, expectedOrder);

    // For a menu this gives the names of its actions, separators included. For a tool bar each
    // action is first turned into the widget the bar made for it, so the button names are compared
    // and not those of the actions behind them.
    auto names = [](const QList<QAction*>& actions, const QToolBar* bar = nullptr) {
        QStringList list;
        for (QAction* a : actions)
            list << (bar ? bar->widgetForAction(a)->objectName() : a->objectName());
        return list;
    };
    EXPECT_EQ(names(w.ToolBar1->actions(), w.ToolBar1),
        QStringList({"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton5",
            "ToolButton6", "ToolButton7", "ToolButton8", "ToolButton11", "ToolButton12",
            "ToolButton13"}));
    // A button's default action supplies its icon, text and enabled state, so these bindings are
    // what makes the tool bar follow the enabling rules of the actions.
    const std::pair<QToolButton*, QAction*> bound[] = {
        {w.ToolButton1, w.OpenSFV},
        {w.ToolButton3, w.StopChecking},
        {w.ToolButton4, w.Start},
        {w.ToolButton6, w.ActReportMissing},
        {w.ToolButton8, w.actMarkUnchecked},
        {w.ToolButton11, w.actDeleteAllCrcFailedFiles},
    };
    for (const auto& [button, bind] : bound)
        EXPECT_EQ(button->defaultAction(), bind) << button->objectName().toStdString();
    EXPECT_EQ(names(w.popFile->actions()),
        QStringList({"OpenSFV", "NewList", "N6", "StopChecking", "Start", "actRepair", "N7",
            "ActReportMissing", "N8", "RegExt", "N9", "avtExit"}));
    EXPECT_EQ(names(w.popHelp->actions()), QStringList({"actAbout"}));
    EXPECT_EQ(names(w.pmListView->actions()), QStringList({"actMarkUnchecked"}));
    EXPECT_EQ(w.ToolButton9->text(), "File");
    EXPECT_EQ(w.ToolButton9->menu(), w.popFile);
    // InstantPopup opens the menu at the press of the button itself. The other popup modes would
    // need a long press or a separate arrow.
    EXPECT_EQ(w.ToolButton9->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(w.ToolButton10->text(), "Help");
    EXPECT_EQ(w.ToolButton10->menu(), w.popHelp);
    EXPECT_EQ(w.ToolButton10->popupMode(), QToolButton::InstantPopup);
}

TEST_F(FormTest, ToolButtonsShowTheHintAsTooltipExceptTheOpenButton)
{
    TForm1 form({});
    const FormWidgets w(form);
    form.show();
    idle();
    // Sends the help event directly, so there is no waiting for the hover delay. The result is
    // empty when no tip is visible, even if an older text is still remembered.
    auto tooltipOf = [](QToolButton* button) {
        const QPoint at(5, 5);
        QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The open button first: a tip once shown fades out only slowly.
    ASSERT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(tooltipOf(w.ToolButton1), "");
    EXPECT_EQ(tooltipOf(w.ToolButton3), "Stop");
    EXPECT_EQ(tooltipOf(w.ToolButton11), "Delete all crcfailed files");
    QToolTip::hideText();
}

// Start is the one action here that depends on there being rows. Stop needs a run and Mark
// Unchecked a selected good row, so both stay disabled in either window.
TEST_F(FormTest, IdleActionsAreEnabledWithAndWithoutRows)
{
    TForm1 empty({});
    idle();
    EXPECT_EQ(enabled(empty), (Enabled {true, false, false, false}));
    expectOthersEnabled(empty, "idle, empty");

    TForm1 loaded({writeMixedList()});
    idle();
    EXPECT_EQ(enabled(loaded), (Enabled {true, false, true, false}));
    expectOthersEnabled(loaded, "idle, with rows");
}

TEST_F(FormTest, StopInTheMiddleOfALargeFileEndsTheRunAfterThatBlock)
{
    TForm1 form({writeListWithLargeFile()});
    const FormWidgets w(form);
    idle();
    // Start from false, so a callback that is never reached fails the expectation on the running
    // state, where stop must be enabled.
    Enabled running {}, stopping {};
    bool openRefused = false;
    duringRun(
        form, [&] { return readingLargeFile(form); },
        [&] {
            running = enabled(form);
            expectOthersEnabled(form, "running");
            ASSERT_TRUE(trigger(form, "StopChecking"));
            // Stopping: the stop was asked for, the run has not returned yet.
            EXPECT_TRUE(form.checker.Stopped());
            // This code runs inside a yield of the run, so the run cannot return before this
            // lambda does. Asking for a stop sets the flag, but the run remains active until
            // control goes back to it.
            EXPECT_TRUE(form.checker.RunActive());
            // The event loop does not go idle in the middle of a run, so the rules are applied by
            // hand before the states are read.
            form.UpdateActions();
            stopping = enabled(form);
            expectOthersEnabled(form, "stopping");
            // Even an action left enabled by a stale state refuses: its rule is
            // applied again right before it runs.
            OpenDialog::SetNextAnswer(QString::fromStdString(dir.Path("large.sfv")));
            w.OpenSFV->setEnabled(true);
            w.OpenSFV->trigger();
            // A refused open never reaches the dialog, so the prepared answer is still waiting. It
            // stays there until TearDown uses it up.
            openRefused = OpenDialog::AnswerPending();
            w.Start->setEnabled(true);
            w.Start->trigger();
        });
    ASSERT_TRUE(trigger(form, "Start"));

    EXPECT_EQ(running, (Enabled {false, true, false, false}));
    EXPECT_EQ(stopping, (Enabled {false, false, false, false}));
    EXPECT_TRUE(openRefused);
    // The run ended inside the large file: it keeps its texts and state, the
    // row after it was not reached, and no elapsed time is shown.
    EXPECT_TRUE(form.checker.Stopped());
    EXPECT_FALSE(form.checker.RunActive());
    EXPECT_EQ(form.checker.Items[0].State, OK);
    const CheckRow& large = form.checker.Items[1];
    EXPECT_EQ(large.State, Unchecked);
    EXPECT_EQ(large.Actual, "?");
    EXPECT_EQ(large.SizeText(), "?");
    EXPECT_EQ(large.Indent, 0);
    EXPECT_EQ(form.checker.Items[2].InfoText(), "Unchecked");
    EXPECT_TRUE(w.Label7->text().isEmpty());
    EXPECT_GT(w.ProgressBar1->value(), 0);
    EXPECT_LT(w.ProgressBar1->value(), w.ProgressBar1->maximum());
    // first.bin is the one good row. The interrupted large file and the untouched last.bin make up
    // the 2 left.
    EXPECT_EQ(label(w.lblOK), "1");
    EXPECT_EQ(label(w.lblLEFT), "2");

    idle();
    EXPECT_EQ(enabled(form), (Enabled {true, false, true, false}));
    EXPECT_EQ(form.checker.Items.Count(), 3);
}

TEST_F(FormTest, StopDuringALoadEndsItWithTheRowsReadSoFarAndStartsNoRun)
{
    TForm1 form({writeMixedList()});
    const FormWidgets w(form);
    form.show();
    // The first list is checked completely, so its totals are 3 OK and 1 not OK with an elapsed
    // time shown. Only then does finding zeros during the next load mean that something was
    // cleared.
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    Enabled whileLoading {};
    std::string totalsWhileLoading;
    duringRun(
        form, [&] { return loading(form); },
        [&] {
            whileLoading = enabled(form);
            // Nothing of the list checked before shows any more.
            totalsWhileLoading = label(w.lblOK) + label(w.lblNOTOK) + label(w.lblLEFT)
                + w.Label7->text().toStdString();
            ASSERT_TRUE(trigger(form, "StopChecking"));
        });
    // trigger() returns when the load has ended, and the callback planted above stops it after at
    // least 100 rows. The missing total is left out of the string taken there, since it grows with
    // every absent row.
    OpenDialog::SetNextAnswer(QString::fromStdString(writeLongList()));
    ASSERT_TRUE(trigger(form, "OpenSFV"));

    EXPECT_EQ(whileLoading, (Enabled {false, true, false, false}));
    EXPECT_EQ(totalsWhileLoading, "000");
    EXPECT_TRUE(form.checker.Stopped());
    EXPECT_FALSE(form.checker.RunActive());
    EXPECT_EQ(form.windowTitle(), "QUORVIN: long.sfv - CRC32 MODE");
    // The number differs from one machine to the next, so it is only bounded. List view, model and
    // missing total must agree on whatever it is.
    const int rows = form.checker.Items.Count();
    EXPECT_GE(rows, 100);
    EXPECT_LT(rows, LongListRows);
    EXPECT_EQ(w.ListView1->model()->rowCount(), rows);
    EXPECT_EQ(label(w.lblMISSING), std::to_string(rows));
    EXPECT_TRUE(w.Label7->text().isEmpty()); // no run
    EXPECT_TRUE(boxes.empty());
    idle();
    EXPECT_EQ(enabled(form), (Enabled {true, false, true, false}));
}

TEST_F(FormTest, OpenLoadsTheChosenListAndChecksIt)
{
    dir.Write("good.bin", Digits);
    const std::string list = dir.Write("other.sfv", "good.bin CBF43926\r\n");
    TForm1 form({writeMixedList()});
    const FormWidgets w(form);
    idle();
    // The form is never shown, so no activation can start a run. The checked row and the elapsed
    // time below come from the run that Open makes by itself.
    OpenDialog::SetNextAnswer(QString::fromStdString(list));
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    EXPECT_FALSE(OpenDialog::AnswerPending());
    EXPECT_EQ(form.windowTitle(), "QUORVIN: other.sfv - CRC32 MODE");
    ASSERT_EQ(form.checker.Items.Count(), 1);
    EXPECT_EQ(form.checker.Items[0].InfoText(), "File OK");
    EXPECT_FALSE(w.Label7->text().isEmpty());
    EXPECT_EQ(form.checker.FacFile(), dir.Path("other.FAC"));
}

TEST_F(FormTest, OpeningAListNamedBeyondAnyOneCodePageLoadsAndChecksIt)
{
    dir.Write("good.bin", Digits);
    const std::string list = dir.Write("\u00e4rger-\u65e5\u672c.sfv", "good.bin CBF43926\r\n");
    TForm1 form({});
    idle();
    OpenDialog::SetNextAnswer(QString::fromStdString(list));
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    // The path must come back byte for byte as the UTF-8 it was given in. A round trip through a
    // single code page would lose either the umlaut or the Japanese characters.
    EXPECT_EQ(form.checker.ListFile(), list);
    ASSERT_EQ(form.checker.Items.Count(), 1);
    EXPECT_EQ(form.checker.Items[0].InfoText(), "File OK");
}

TEST_F(FormTest, OpeningAFileThatCannotBeOpenedShowsTheErrorAndStartsNoRun)
{
    const std::string list = writeMixedList();
    TForm1 form({list});
    const FormWidgets w(form);
    idle();
    const std::string absent = dir.Path("no such list.sfv");
    OpenDialog::SetNextAnswer(QString::fromStdString(absent));
    ASSERT_TRUE(trigger(form, "OpenSFV"));

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, MessageBoxes::Title());
    EXPECT_EQ(boxes[0].text, QString::fromStdString("Cannot open file " + absent + "."));
    // Everything as before, and no row was read.
    EXPECT_EQ(form.windowTitle(), "QUORVIN: list.sfv - CRC32 MODE");
    // A failed open leaves the earlier list in place as a whole: title, path and rows. Row 0 still
    // being unchecked shows that the old list was not run again either.
    EXPECT_EQ(form.checker.ListFile(), list);
    ASSERT_EQ(form.checker.Items.Count(), 5);
    EXPECT_EQ(form.checker.Items[0].InfoText(), "Unchecked");
    EXPECT_TRUE(w.Label7->text().isEmpty());
    EXPECT_TRUE(form.checker.Stopped());
}

TEST_F(FormTest, OpeningAParFileCutShortSaysSoOnceAndChecksTheEntriesItHolds)
{
    dir.Write("abc.txt", "abc");
    const std::string whole = ParBuilder(3)
                                  .Entry(u"abc.txt", ParBuilder::Md5Of("abc"))
                                  .Entry(u"gone.txt", ParBuilder::Md5Of("x"))
                                  .Entry(u"last.txt", ParBuilder::Md5Of("y"))
                                  .Bytes();
    // Ten bytes off the end cut into the third entry while the file still announces three. The
    // first two are read: abc.txt is good, gone.txt does not exist, and last.txt gets no row.
    const std::string par = dir.Write("cut.par", whole.substr(0, whole.size() - 10));
    TForm1 form({});
    const FormWidgets w(form);
    idle();
    OpenDialog::SetNextAnswer(QString::fromStdString(par));
    ASSERT_TRUE(trigger(form, "OpenSFV"));

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(
        boxes[0].text, QString::fromStdString(par + " ends early: 2 of its 3 entries were read."));
    EXPECT_EQ(form.windowTitle(), "QUORVIN: cut.par - MD5 MODE");
    ASSERT_EQ(form.checker.Items.Count(), 2);
    EXPECT_EQ(form.checker.Items[0].InfoText(), "File OK");
    EXPECT_EQ(form.checker.Items[1].InfoText(), "File Not Found");
    EXPECT_FALSE(w.Label7->text().isEmpty());
}

TEST_F(FormTest, AChecksumFileWithLinesThatFitNoFormSaysHowManyOnceAndChecksTheRest)
{
    dir.Write("abc.txt", "abc");
    // The digest is the SHA-256 of abc, so the one valid line must come out good. The other two
    // are counted together into a single box instead of one each.
    const std::string list = dir.Write("sums.sha256",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  abc.txt\n"
        "not a line of any form\n"
        "neither is this\n");
    TForm1 form({});
    const FormWidgets w(form);
    idle();
    OpenDialog::SetNextAnswer(QString::fromStdString(list));
    ASSERT_TRUE(trigger(form, "OpenSFV"));

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, "sums.sha256: 2 lines could not be read.");
    ASSERT_EQ(form.checker.Items.Count(), 1);
    EXPECT_EQ(form.checker.Items[0].InfoText(), "File OK");
}

TEST_F(FormTest, ACancelledOpenChangesNothing)
{
    const std::string list = writeMixedList();
    TForm1 form({list});
    const FormWidgets w(form);
    idle();
    // An empty optional stands for a cancelled dialog. That no answer is pending afterwards shows
    // that the dialog step was reached and not skipped.
    OpenDialog::SetNextAnswer(std::nullopt);
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    EXPECT_FALSE(OpenDialog::AnswerPending());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form.windowTitle(), "QUORVIN: list.sfv - CRC32 MODE");
    EXPECT_EQ(form.checker.FacFile(), dir.Path("list.FAC"));
    ASSERT_EQ(form.checker.Items.Count(), 5);
    EXPECT_EQ(form.checker.Items[0].InfoText(), "Unchecked");
    EXPECT_EQ(label(w.lblLEFT), "4");
    EXPECT_TRUE(w.Label7->text().isEmpty());
}

// Runs inspect while the open dialog is shown, then cancels it.
void whileOpenDialogShown(TForm1& form, std::function<void(QFileDialog*)> inspect)
{
    // Must be queued before the trigger, because that call does not return while the dialog is
    // open: the timer fires in the dialog's own event loop. A dialog still visible after inspect
    // is rejected, or the test would hang there. Results that inspect stores by reference are
    // ready when this function returns.
    QTimer::singleShot(0, &form, [&form, inspect] {
        QFileDialog* dialog = form.OpenDialog1.Dialog();
        ASSERT_NE(dialog, nullptr);
        inspect(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    ASSERT_TRUE(trigger(form, "OpenSFV"));
}

TEST_F(FormTest, TheOpenDialogsFiltersStartOnAllSupportedFiles)
{
    TForm1 form({});
    // Built only when opened, and gone again after.
    EXPECT_EQ(form.OpenDialog1.Dialog(), nullptr);
    EXPECT_EQ(form.findChild<QFileDialog*>(), nullptr);
    whileOpenDialogShown(form, [](QFileDialog* dialog) {
        const QString all = "ALL SUPPORTED FILES (*.SFV *.PAR *.P0? *.P1? *.PAR2 *.MD5 *.SHA1 "
                            "*.SHA224 *.SHA256 *.SHA384 *.SHA512 *.B2 *SUMS *SUMS.TXT)";
        // Checks the order of the filters as well as their texts. The last one is preselected, not
        // the first one as a file dialog would do by default.
        EXPECT_EQ(dialog->nameFilters(),
            QStringList({"SFV FILES (*.SFV)", "PAR FILES (*.PAR *.P0? *.P1?)",
                "Checksum files (*.md5 *.sha1 *.sha224 *.sha256 *.sha384 *.sha512 *.b2 *SUMS "
                "*SUMS.txt)",
                "PAR2 files (*.par2)", all}));
        EXPECT_EQ(dialog->selectedNameFilter(), all);
        // Without the CaseSensitive flag the upper-case patterns also match lower-case file names,
        // on file systems that tell the two apart as well.
        EXPECT_FALSE(dialog->filter() & QDir::CaseSensitive);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->isVisible());
    });
    EXPECT_EQ(form.OpenDialog1.Dialog(), nullptr);
    EXPECT_EQ(form.findChild<QFileDialog*>(), nullptr);
}

TEST_F(FormTest, TheOpenDialogStartsInTheFolderOfTheListGivenOnTheCommandLine)
{
    // Named beyond any one code page, as only Unicode holds it on Windows.
    const std::string folder = dir.Path("\u00e4rger-\u65e5\u672c");
    ASSERT_TRUE(std::filesystem::create_directory(TempDir::Native(folder)));
    const std::string list = dir.Write("\u00e4rger-\u65e5\u672c/list.sfv", "");
    // Guards the test itself: if the folder were also the current one, a dialog that ignores the
    // list's folder would pass.
    ASSERT_NE(QDir::currentPath().toStdString(), folder);
    TForm1 form({list});
    idle();
    QString shown;
    whileOpenDialogShown(
        form, [&](QFileDialog* dialog) { shown = dialog->directory().absolutePath(); });
    EXPECT_EQ(shown, QString::fromStdString(folder));
}

TEST_F(FormTest, EnterOverTheOpenDialogsNameCompleterLeavesNoPopUpBehind)
{
    dir.Write("lower.sfv", "");
    dir.Write("longer.sfv", "");
    // Dir() ends with a separator, while Qt's directory paths do not, so the last character is
    // dropped before the two are compared or indexed.
    const QString folder = QString::fromStdString(dir.Dir()).chopped(1);
    TForm1 form({});
    form.show();
    idle();
    bool suggested = false;
    QTimer::singleShot(0, &form, [&] {
        QFileDialog* dialog = form.OpenDialog1.Dialog();
        dialog->setDirectory(folder);
        const auto* files = dialog->findChild<QFileSystemModel*>();
        // QFileSystemModel fills in the background. Typing before both files are listed would
        // leave the completer with nothing to offer.
        waitFor([&] { return files->rowCount(files->index(folder)) >= 2; }, 3000);
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        dialog->activateWindow();
        edit->setFocus();
        // Both lower.sfv and longer.sfv begin with these letters, so the pop-up has something to
        // suggest. The rest of the name is typed while it is open, so Return arrives with the
        // pop-up possibly still showing.
        QTest::keyClicks(edit, "lo");
        suggested = waitFor([&] { return edit->completer()->popup()->isVisible(); }, 3000);
        // The keys go to the name box, which keeps the keyboard as on screen.
        QTest::keyClicks(edit, "wer.sfv");
        QTest::keyClick(edit, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject(); // not accepted: fail below rather than hang
    });
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    EXPECT_TRUE(suggested);
    EXPECT_EQ(form.checker.ListFile(), dir.Path("lower.sfv"));
    idle();
    // A completer's list is a top-level window of its own. One that stayed visible after its
    // dialog had gone would be found among these.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->windowType() == Qt::Popup)
            << window->metaObject()->className();
}

TEST_F(FormTest, TheOpenDialogMatchesAnyCaseAndKeepsTheLastFolderFilterAndFile)
{
    dir.Write("lower.sfv", "lower.sfv 00000000\n");
    dir.Write("UPPER.SFV", "");
    dir.Write("set.p01", "");
    dir.Write("notes.txt", "");
    const QString folder = QString::fromStdString(dir.Dir()).chopped(1);
    TForm1 form({});
    idle();

    QStringList shown;
    QTimer::singleShot(0, &form, [&] {
        QFileDialog* dialog = form.OpenDialog1.Dialog();
        dialog->setDirectory(folder);
        const auto* files = dialog->findChild<QFileSystemModel*>();
        auto names = [&] {
            QStringList list;
            const QModelIndex root = files->index(folder);
            for (int row = 0; row < files->rowCount(root); ++row)
                list << files->index(row, 0, root).data().toString();
            list.sort();
            return list;
        };
        // Waits for the three names that the starting filter lets through. notes.txt matches none
        // of its patterns and must not appear. In the sorted list upper case comes before lower
        // case.
        waitFor([&] { return names().size() >= 3; }, 3000);
        shown = names();
        // Differs from the filter a new dialog starts with, so finding it again at the next use
        // proves that the choice was kept.
        dialog->selectNameFilter("SFV FILES (*.SFV)");
        // Typed, as a user would; the name box has the focus.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("lower.sfv");
        // accept() is virtual, so the call through the base class still runs QFileDialog's own
        // version with its handling of the typed name.
        static_cast<QDialog*>(dialog)->accept(); // public there
        if (dialog->isVisible())
            dialog->reject(); // not accepted: fail below rather than hang
    });
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    EXPECT_EQ(shown, QStringList({"UPPER.SFV", "lower.sfv", "set.p01"}));
    EXPECT_EQ(form.checker.ListFile(), dir.Path("lower.sfv"));

    // The next use starts where the last one ended.
    QString folderShown, filterShown, nameShown;
    whileOpenDialogShown(form, [&](QFileDialog* dialog) {
        folderShown = dialog->directory().absolutePath();
        filterShown = dialog->selectedNameFilter();
        nameShown = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
    });
    EXPECT_EQ(folderShown, folder);
    EXPECT_EQ(filterShown, "SFV FILES (*.SFV)");
    EXPECT_EQ(nameShown, "lower.sfv");
    EXPECT_EQ(form.checker.ListFile(), dir.Path("lower.sfv"));
}

TEST_F(FormTest, MarkUncheckedIsEnabledOnlyForASelectedGoodRow)
{
    const std::string list = writeMixedList();
    TForm1 form({list});
    const FormWidgets w(form);
    // One job, and no time that a file must have been left alone before its reading counts. The
    // files were written a moment ago, and without the 0 they might not get into the cache file
    // compared below.
    form.checker.SetJobs(1, std::chrono::nanoseconds(0));
    ASSERT_TRUE(trigger(form, "Start"));
    ASSERT_EQ(form.checker.Items[0].State, OK);
    ASSERT_EQ(TempDir::Read(dir.Path("list.FAC")), "good.bin\r\nfox.bin\r\nempty.bin\r\n");

    // Any column will do, since whole rows are selected; a negative row clears the selection. The
    // idle() is part of it, because the enabled state follows only when the loop has nothing left
    // to do.
    auto select = [&](int row) {
        if (row < 0)
            w.ListView1->selectionModel()->clearSelection();
        else
            w.ListView1->setCurrentIndex(w.ListView1->model()->index(row, 1));
        idle();
    };
    // Row 1 is bad and row 2 missing, rows 3 and 0 are good. Row 0 must stay last: the trigger
    // after the loop acts on whatever is selected then, and the checks below it look at row 0.
    const std::pair<int, bool> cases[]
        = {{-1, false}, {1, false}, {2, false}, {3, true}, {0, true}};
    for (const auto& [row, expected] : cases) {
        select(row);
        EXPECT_EQ(w.actMarkUnchecked->isEnabled(), expected) << "row " << row;
    }

    ASSERT_TRUE(trigger(form, "actMarkUnchecked"));
    const CheckRow& row = form.checker.Items[0];
    EXPECT_EQ(row.State, Unchecked);
    EXPECT_EQ(row.InfoText(), "Unchecked");
    EXPECT_EQ(row.Actual, "?");
    // Marking takes back the verdict and the actual checksum but keeps the size of 9 bytes already
    // known. The name also leaves the cache file, and the totals move by one from 3 OK and 0 left
    // to 2 and 1.
    EXPECT_EQ(row.SizeText(), "9");
    EXPECT_EQ(TempDir::Read(dir.Path("list.FAC")), "fox.bin\r\nempty.bin\r\n");
    EXPECT_EQ(label(w.lblOK), "2");
    EXPECT_EQ(label(w.lblLEFT), "1");
    idle();
    EXPECT_FALSE(w.actMarkUnchecked->isEnabled());
}

TEST_F(FormTest, ANewListSelectsNoRow)
{
    TForm1 form({writeMixedList()});
    const FormWidgets w(form);
    form.show();
    ASSERT_TRUE(trigger(form, "Start"));
    w.ListView1->setCurrentIndex(w.ListView1->model()->index(0, 0));
    idle();
    ASSERT_TRUE(w.actMarkUnchecked->isEnabled());

    // Its first row is good too, but what was selected went with the old rows.
    OpenDialog::SetNextAnswer(
        QString::fromStdString(dir.Write("other.sfv", "good.bin CBF43926\n")));
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    idle();
    ASSERT_EQ(form.checker.Items[0].State, OK);
    EXPECT_FALSE(w.actMarkUnchecked->isEnabled());
    // Emitted directly at a point over the first row. With nothing selected the menu must stay
    // closed even though there is a good row under the pointer.
    emit w.ListView1->customContextMenuRequested(QPoint(20, 5));
    EXPECT_FALSE(w.pmListView->isVisible());
}

TEST_F(FormTest, TheContextMenuOpensOnlyOverASelectedRow)
{
    TForm1 form({writeMixedList()});
    const FormWidgets w(form);
    form.show();
    idle();
    const QPoint point(20, 5);
    emit w.ListView1->customContextMenuRequested(point);
    EXPECT_FALSE(w.pmListView->isVisible());

    w.ListView1->setCurrentIndex(w.ListView1->model()->index(0, 0));
    // The menu pops up without blocking, so it can be looked at on the next line. It is hidden at
    // the end so that no pop-up is left grabbing input when the form goes.
    emit w.ListView1->customContextMenuRequested(point);
    EXPECT_TRUE(w.pmListView->isVisible());
    w.pmListView->hide();
}

TEST_F(FormTest, DeleteAllCrcFailedFilesSaysSoonAndTouchesNothing)
{
    const std::string list = writeMixedList();
    TForm1 form({list});
    const FormWidgets w(form);
    ASSERT_TRUE(trigger(form, "Start"));
    const std::string cache = TempDir::Read(dir.Path("list.FAC"));
    // A copy of the rows taken before the action, so that any change to the live ones shows when
    // they are compared afterwards.
    const std::vector<CheckRow> rows = form.checker.Items.Rows();
    idle();

    ASSERT_TRUE(trigger(form, "actDeleteAllCrcFailedFiles"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes[0].title, MessageBoxes::Title());
    EXPECT_EQ(boxes[0].text, "Soon!");
    EXPECT_EQ(TempDir::Read(dir.Path("list.FAC")), cache);
    EXPECT_EQ(TempDir::Read(dir.Path("bad.bin")), Digits + "!");
    ASSERT_EQ(form.checker.Items.Count(), int(rows.size()));
    for (int i = 0; i < form.checker.Items.Count(); ++i) {
        EXPECT_EQ(form.checker.Items[i].State, rows[size_t(i)].State);
        EXPECT_EQ(form.checker.Items[i].Actual, rows[size_t(i)].Actual);
    }
    idle();
    EXPECT_TRUE(w.actDeleteAllCrcFailedFiles->isEnabled());
}

TEST_F(FormTest, RunScrollsToTheTopThenOneRowPerRowFromTheTenth)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "absent" + std::to_string(i) + ".bin 00000000\n";
    TForm1 form({dir.Write("many.sfv", text)});
    const FormWidgets w(form);
    form.show();
    idle();
    QScrollBar* bar = w.ListView1->verticalScrollBar();
    // Without enough rows outside the view there would be no steps to watch, and the loop over
    // them would prove nothing.
    ASSERT_GT(bar->maximum(), 5);

    // Every step shown as it comes.
    form.checker.SetYieldInterval({});
    form.SetRepaintInterval({});
    // Puts the bar at its end so that the run's jump to the top is a change. QScrollBar emits
    // valueChanged only when the value differs.
    bar->setValue(bar->maximum());
    QSignalSpy moves(bar, &QScrollBar::valueChanged);
    ASSERT_TRUE(trigger(form, "Start"));
    ASSERT_GE(moves.count(), 2);
    EXPECT_EQ(moves.first().first().toInt(), 0);
    // Move 0 is the jump to the top. Row 10 then scrolls to 1, row 11 to 2 and so on, so the i-th
    // move has to carry the value i. Steps past the maximum change nothing and are not recorded.
    for (int i = 1; i < moves.count(); ++i)
        EXPECT_EQ(moves.at(i).first().toInt(), i) << "step " << i;
    // Rows 10 to 40 each scroll one row, as far as the list goes.
    EXPECT_EQ(bar->value(), std::min(31, bar->maximum()));

    // No yield at all within the run: the steps are shown together at its end.
    form.checker.SetYieldInterval(std::chrono::hours(1));
    form.SetRepaintInterval(std::chrono::hours(1));
    bar->setValue(bar->maximum());
    moves.clear();
    ASSERT_TRUE(trigger(form, "Start"));
    // The 31 steps collapse into one: a first move to the top, then a single one to 31 or to the
    // end of the list if that comes earlier.
    ASSERT_EQ(moves.count(), 2);
    EXPECT_EQ(moves.at(0).first().toInt(), 0);
    EXPECT_EQ(moves.at(1).first().toInt(), std::min(31, bar->maximum()));
}

TEST_F(FormTest, RunHandsTheRowsTotalsAndProgressToTheWidgetsAtTheYieldsOnly)
{
    TForm1 form({writeListWithLargeFile()});
    const FormWidgets w(form);
    form.show();
    idle();
    // No yield within the run: the widgets learn of it only at its end.
    form.checker.SetYieldInterval(std::chrono::hours(1));
    QSignalSpy rowUpdates(w.ListView1->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy barMoves(w.ProgressBar1, &QProgressBar::valueChanged);
    ASSERT_TRUE(trigger(form, "Start"));

    // The arguments of dataChanged are the top-left and bottom-right index, so this is a single
    // update spanning rows 0 to 2. One signal per row would make the count 3.
    ASSERT_EQ(rowUpdates.count(), 1);
    EXPECT_EQ(rowUpdates.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(rowUpdates.at(0).at(1).toModelIndex().row(), 2);
    EXPECT_LE(barMoves.count(), 1);
    // And what they show is the state the run ended in.
    EXPECT_EQ(w.ProgressBar1->value(), w.ProgressBar1->maximum());
    // first.bin and last.bin are good. The large file does not match its listed CRC and counts as
    // the one not OK.
    EXPECT_EQ(label(w.lblOK), "2");
    EXPECT_EQ(label(w.lblNOTOK), "1");
    EXPECT_EQ(label(w.lblLEFT), "0");
    EXPECT_EQ(w.ListView1->model()->index(1, 3).data().toString(), "Error in file");
    EXPECT_FALSE(w.Label7->text().isEmpty());
}

TEST_F(FormTest, CaptionsReadAsGivenAndOwnedWindowsStayAboveTheMainWindowWithoutBlockingIt)
{
    // A display name set on the application would be appended to every
    // caption by the platform.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    TForm1 form({});
    form.show();
    idle();
    ASSERT_TRUE(trigger(form, "actAbout"));
    ASSERT_TRUE(trigger(form, "RegExt"));
    idle();
    // Looked up after the two triggers, since the windows need to exist by then. A lookup that
    // failed gives null, which the fatal check in the loop catches.
    const std::pair<QWidget*, const char*> owned[] = {
        {form.findChild<TfrmAbout*>(), "About"},
        {form.findChild<TfrmRegExt*>(), "Register Extensions"},
    };
    for (const auto& [window, caption] : owned) {
        ASSERT_NE(window, nullptr) << caption;
        EXPECT_EQ(window->windowTitle(), caption);
        // A dialog to the platform is what keeps it above its owner.
        EXPECT_EQ(window->windowType(), Qt::Dialog) << caption;
        EXPECT_EQ(window->windowModality(), Qt::NonModal) << caption;
        ASSERT_NE(window->windowHandle(), nullptr) << caption;
        // The owner relation lives on the native windows, so it can be read only after both have
        // been shown.
        EXPECT_EQ(window->windowHandle()->transientParent(), form.windowHandle()) << caption;
    }
    // With no modal widget the main window keeps taking input, which the next trigger confirms
    // while both windows are still open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(trigger(form, "ActReportMissing"));
    for (const auto& [window, caption] : owned)
        window->close();
}

TEST_F(FormTest, ATenDigitSizeFitsCutCellsTellTheirTextAndADividerDoubleClickFits)
{
    const std::string longName = std::string(70, 'n') + ".bin";
    TForm1 form({dir.Write("cells.sfv", longName + " 00000000\n")});
    const FormWidgets w(form);
    // Ten digits, set in the row directly since there is no such file. This is 1.5 GiB, that is
    // 1.5 * 1073741824.
    form.checker.Items.Row(0).Size = 1610612736;
    form.show();
    idle();
    QTreeView* view = w.ListView1;
    QHeaderView* header = view->header();
    const QAbstractItemModel* model = view->model();
    // The width the delegate asks for to draw a cell in the view's font. It is measured and not
    // fixed, so the test holds with whatever font the system supplies.
    auto needed = [&](int column) {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        return view->itemDelegate()->sizeHint(option, model->index(0, column)).width();
    };
    EXPECT_LE(needed(5), header->sectionSize(5)) << "font " << view->font().family().toStdString();

    auto tipOver = [&](int column) {
        // Cells are painted on the viewport, so both the position and the event belong to it and
        // not to the view around it.
        const QPoint at = view->visualRect(model->index(0, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The cell that fits first: a tip once shown fades out only slowly.
    ASSERT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(tipOver(1), "");
    EXPECT_EQ(tipOver(0), QString::fromStdString(longName));
    QToolTip::hideText();

    // Double-clicking the divider right of the name column fits the name.
    const QPoint divider(
        header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    // The point lies on the last pixel of the name section, within the margin where the header
    // takes a click as meant for the divider. A click further in would land on the section itself.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
    EXPECT_GE(header->sectionSize(0), needed(0));
    EXPECT_GT(header->sectionSize(0), 260);
}

TEST_F(FormTest, TheMinimumSizeKeepsEveryStatisticsLabelReadable)
{
    TForm1 form({});
    const FormWidgets w(form);
    form.show();
    for (QLabel* count : {w.lblOK, w.lblNOTOK, w.lblMISSING, w.lblLEFT}) {
        count->setText("123456");
        count->adjustSize();
    }
    w.Label7->setText("Done in 0012.345 Seconds");
    // Deliberately smaller than allowed. The window must end up wider than the 380 asked for, and
    // the labels are then measured at that narrowest width.
    form.resize(380, 260);
    idle();
    EXPECT_GE(form.width(), form.minimumWidth());
    EXPECT_GT(form.width(), 380);

    // Where each label's text is drawn; the elapsed time is right-aligned
    // in its fixed box.
    std::vector<std::pair<QString, QRect>> texts;
    for (QLabel* label : w.Panel2->findChildren<QLabel*>()) {
        QRect drawn = label->geometry();
        if (label == w.Label7) {
            const int width = label->fontMetrics().horizontalAdvance(label->text());
            // Shrinks the fixed box to the text at its right end. The unused left part of the box
            // may lie over a neighbour without anything being drawn there, and would count as an
            // overlap otherwise.
            drawn.setLeft(drawn.right() + 1 - width);
        }
        EXPECT_GE(drawn.left(), 0) << label->objectName().toStdString();
        EXPECT_LE(drawn.right(), w.Panel2->width()) << label->objectName().toStdString();
        texts.emplace_back(label->objectName(), drawn);
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].second.intersects(texts[j].second))
                << texts[i].first.toStdString() << " and " << texts[j].first.toStdString();
    EXPECT_GE(w.ListView1->height(), w.ListView1->header()->height());
}

// Contrast of two colours as the accessibility guidelines define it.
double contrastOf(const QColor& a, const QColor& b)
{
    // Each channel is made linear before weighting, and the weights add up to 1, so white gives 1
    // and black 0. With the 0.05 added to both, black on white is 1.05 / 0.05 = 21 and a colour on
    // itself is 1. Taking the larger over the smaller makes the order of the arguments irrelevant.
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

TEST_F(FormTest, GreyedLabelsStayGreyedButReadable)
{
    TForm1 form({});
    const FormWidgets w(form);
    form.show();
    w.Label7->setText("Done in 0012.345 Seconds");
    idle();
    const QColor background = w.Panel2->palette().color(QPalette::Window);
    for (QLabel* label : {w.Label7, w.Label8}) {
        const QPalette palette = label->palette();
        // The Disabled group is what a disabled label is painted with. It has to keep a contrast
        // of at least 3 and yet stay below the normal text, or the label would no longer look
        // greyed.
        const QColor greyed = palette.color(QPalette::Disabled, QPalette::WindowText);
        const QColor normal = palette.color(QPalette::Active, QPalette::WindowText);
        EXPECT_GE(contrastOf(greyed, background), 3.0) << label->objectName().toStdString();
        EXPECT_LT(contrastOf(greyed, background), contrastOf(normal, background))
            << label->objectName().toStdString();

        // And that is what is drawn: its darkest pixel stands out as much.
        const QImage image = label->grab().toImage();
        // The best pixel is taken because smoothed glyph edges blend into the background, so an
        // average would say little about the colour of the text.
        double best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, contrastOf(image.pixelColor(x, y), background));
        EXPECT_GE(best, 3.0) << label->objectName().toStdString();
    }
}

TEST_F(FormTest, TheListShowsItsCurrentRowAndTheMenuKeyOffersItsItem)
{
    TForm1 form({writeMixedList()});
    const FormWidgets w(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    QTreeView* view = w.ListView1;

    // Dark pixels along the top edge of the first row.
    auto frameDots = [&] {
        // Looks at a single line of pixels, the top edge of the cell in column 1, and adds 1 for
        // each that contrasts with white by more than 4.5. A drawn frame gives many of them there,
        // a plain row none.
        const QImage image = view->viewport()->grab().toImage();
        const QRect row = view->visualRect(view->model()->index(0, 1));
        int dots = 0;
        for (int x = row.left(); x <= row.right(); ++x)
            dots += contrastOf(image.pixelColor(x, row.top()), Qt::white) > 4.5;
        return dots;
    };
    // Moves the focus away from the list first, to have a count without a frame to compare with.
    // The tab reason is given because focus marks may depend on how the focus arrived.
    w.ToolButton1->setFocus(Qt::TabFocusReason);
    idle();
    EXPECT_EQ(frameDots(), 0);
    view->setFocus(Qt::TabFocusReason);
    idle();
    ASSERT_TRUE(view->hasFocus());
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_GT(frameDots(), 10);

    // The Menu key (or Shift+F10) over the selected good row: its item is
    // highlighted, so Return chooses it.
    view->setCurrentIndex(view->model()->index(0, 0));
    idle();
    ASSERT_EQ(form.checker.Items[0].State, OK);
    // The keyboard reason tells the view that no pointer position is meant. The event goes to the
    // view itself, which has the focus, and not to the viewport.
    QContextMenuEvent menuKey(
        QContextMenuEvent::Keyboard, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &menuKey);
    ASSERT_TRUE(w.pmListView->isVisible());
    EXPECT_EQ(w.pmListView->activeAction(), w.actMarkUnchecked);
    QTest::keyClick(w.pmListView, Qt::Key_Return);
    idle();
    EXPECT_FALSE(w.pmListView->isVisible());
    EXPECT_EQ(form.checker.Items[0].State, Unchecked);
}

// Closing asks the run to stop; the window closes once the run has returned.
class CloseDuringRunTest : public FormTest, public testing::WithParamInterface<const char*> { };

TEST_P(CloseDuringRunTest, StopsTheRunThenCloses)
{
    // Held by pointer so that the form can be destroyed at a chosen point, after the events left
    // from closing have been processed. The widgets in w go with it.
    auto form = std::make_unique<TForm1>(Args {writeListWithLargeFile()});
    const FormWidgets w(*form);
    form->show();
    // The first run finds the large file bad, so the next run reads it again.
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    ASSERT_EQ(form->checker.Items[1].State, NotOK);
    // Kept from the completed run: a second reading that is cut off halfway must leave this
    // earlier checksum in the row.
    const std::string actual = form->checker.Items[1].Actual;
    w.Label7->clear();
    idle();

    bool refused = false, visibleDuringRun = false;
    duringRun(
        *form, [&] { return readingLargeFile(*form); },
        [&] {
            // Compared as a string, since two char pointers would compare addresses. close()
            // returns false when the window refuses for now; an action has no result, so for
            // avtExit the window still being visible stands for the refusal.
            if (std::string(GetParam()) == "close")
                refused = !form->close();
            else
                refused = trigger(*form, "avtExit") && form->isVisible();
            visibleDuringRun = form->isVisible();
        });
    ASSERT_TRUE(trigger(*form, "Start"));

    EXPECT_TRUE(refused);
    EXPECT_TRUE(visibleDuringRun);
    // The close that was refused during the run is carried out once the run has returned, without
    // the user asking a second time.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->checker.Stopped());
    EXPECT_FALSE(form->checker.RunActive());
    EXPECT_EQ(form->checker.Items[1].Actual, actual);
    EXPECT_TRUE(w.Label7->text().isEmpty());
    idle();
    form.reset();
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringRunTest, testing::Values("close", "avtExit"));

// Closing during a load stops it; the window closes once it has returned,
// and no run starts.
TEST_F(FormTest, CloseDuringALoadStopsTheLoadThenCloses)
{
    auto form = std::make_unique<TForm1>(Args {});
    const FormWidgets w(*form);
    form->show();
    idle(); // the first activation's run over no rows
    w.Label7->clear();
    bool refused = false, visibleWhileLoading = false;
    duringRun(
        *form, [&] { return loading(*form); },
        [&] {
            refused = !form->close();
            visibleWhileLoading = form->isVisible();
        });
    // The load runs within the trigger below, and the callback closes the window in its middle.
    // Label7 was cleared before, so a run following the load would leave its time there.
    OpenDialog::SetNextAnswer(QString::fromStdString(writeLongList()));
    ASSERT_TRUE(trigger(*form, "OpenSFV"));

    EXPECT_TRUE(refused);
    EXPECT_TRUE(visibleWhileLoading);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->checker.RunActive());
    EXPECT_LT(form->checker.Items.Count(), LongListRows);
    EXPECT_TRUE(w.Label7->text().isEmpty());
    idle();
    form.reset();
}

} // namespace

TEST_F(FormTest, Par2RepairsShowUnderTheTotalsAndInTheReport)
{
    // Slices of bytes of their own: a copy of the damaged slice elsewhere
    // would stand in for it.
    std::string one(256, '1');
    // The bytes count from 0 to 255, so no two of the four 64-byte slices are alike.
    for (std::size_t i = 0; i < one.size(); ++i)
        one[i] = static_cast<char>(i);
    const std::string two(100, '2');
    Par2Builder set(64);
    set.AddFile("one", one).AddFile("two", two);
    std::string damaged = one;
    // Byte 200 lies in slice 200 / 64 = 3, the last of four, so three stay intact. One slice to
    // rebuild with two recovery slices in the set makes it repairable.
    damaged[200] = 'x';
    dir.Write("one", damaged);
    dir.Write("two", two);
    TForm1 form({dir.Write("set.par2", set.Index({0, 1}))});
    const FormWidgets w(form);
    EXPECT_EQ(form.windowTitle(), "QUORVIN: set.par2 - MD5 MODE");
    EXPECT_FALSE(w.Label9->isVisible());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    idle();
    const QString line = "1 slice damaged or missing, 2 recovery slices available: repairable";
    // The line says what Repair will do; the verdict behind it is in its tip.
    const QString plan = "Repair: 1 file from 1 recovery slice";
    EXPECT_TRUE(w.Label9->isVisible());
    EXPECT_EQ(w.Label9->text().toStdString(), plan.toStdString());
    EXPECT_EQ(w.Label9->toolTip().toStdString(),
        ("one: 3 of 4 slices intact\n" + line + "\n" + plan).toStdString());
    // The panel grows from 43 to 59, the 16 pixels from one line to the next, so that the new line
    // at y = 40 follows the ones at 8 and 24.
    EXPECT_EQ(w.Label9->pos(), QPoint(112, 40));
    EXPECT_EQ(w.Panel2->height(), 59);
    // Nothing of it overlaps the counts above it.
    EXPECT_GE(w.Label9->y(), w.lblLEFT->geometry().bottom());

    EXPECT_TRUE(trigger(form, "ActReportMissing"));
    TfrmReport* report = form.findChild<TfrmReport*>();
    ASSERT_NE(report, nullptr);
    // The damaged file is listed as missing although it is there, because it is not usable as it
    // is. The slice details and the verdict follow the names, while the repair plan stands only in
    // the window.
    EXPECT_EQ(report->Memo1->toPlainText(),
        "i'm missing the following files \none\none: 3 of 4 slices intact\n" + line);
    report->close();

    // Another list takes it away again.
    OpenDialog::SetNextAnswer(QString::fromStdString(writeMixedList()));
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    ASSERT_TRUE(waitFor([&] { return form.windowTitle() == "QUORVIN: list.sfv - CRC32 MODE"; }));
    idle();
    EXPECT_FALSE(w.Label9->isVisible());
    EXPECT_EQ(w.Panel2->height(), 43);
}

TEST_F(FormTest, AChecksumFilesCaptionNamesItsKindAndItsRowsAreChecked)
{
    dir.Write("a", "abc");
    // The kind is told by the file's name, which has no extension here. Both lines carry the same
    // valid digest, but only the file a exists, which gives one good and one missing row.
    const std::string list = dir.Write("SHA256SUMS",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a\n"
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  gone\n");
    TForm1 form({list});
    const FormWidgets w(form);
    EXPECT_EQ(form.windowTitle(), "QUORVIN: SHA256SUMS - SHA256 MODE");
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    idle();
    EXPECT_EQ(label(w.lblOK), "1");
    EXPECT_EQ(label(w.lblMISSING), "1");
    EXPECT_FALSE(w.Label9->isVisible());
}

TEST_F(FormTest, TheProgressBarTellsItsPercentageAndInItsTipTheFileBytesSpeedAndTimeLeft)
{
    TForm1 form({writeListWithLargeFile()});
    const FormWidgets w(form);
    // Nothing to tell before a file is read.
    EXPECT_FALSE(w.ProgressBar1->isTextVisible());
    idle();
    QString text, tip;
    double shown = 0;
    duringRun(
        form, [&] { return readingLargeFile(form); },
        [&] {
            text = w.ProgressBar1->text();
            tip = w.ProgressBar1->toolTip();
            // Taken in the same callback as the text, so both describe one moment. The comparison
            // below allows 1 percent for rounding.
            shown = double(w.ProgressBar1->value()) / w.ProgressBar1->maximum();
            form.checker.Stop();
        });
    ASSERT_TRUE(trigger(form, "Start"));

    EXPECT_TRUE(w.ProgressBar1->isTextVisible());
    // The percentage of the bytes, as the bar shows them.
    const QRegularExpressionMatch percent = QRegularExpression("^(\\d+)%$").match(text);
    ASSERT_TRUE(percent.hasMatch()) << text.toStdString();
    EXPECT_NEAR(percent.captured(1).toInt(), shown * 100, 1);
    const QStringList lines = tip.split('\n');
    ASSERT_EQ(lines.size(), 4) << tip.toStdString();
    EXPECT_EQ(lines[0], "large.bin");
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d / 64\\.0 MiB$").match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d MiB/s$").match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_TRUE(QRegularExpression("^(\\d+:\\d\\d|\\?:\\?\\?) left$").match(lines[3]).hasMatch())
        << lines[3].toStdString();

    // Told at the yields only: a run without one tells the last file once,
    // at its end.
    form.checker.SetYieldInterval(std::chrono::hours(1));
    // Rows already good are not read again. first.bin became good in the stopped run, so with the
    // large file marked by hand last.bin is the only one left to tell about.
    form.checker.Items.Row(1).State = OK; // the large file is not read again
    ASSERT_TRUE(trigger(form, "Start"));
    EXPECT_EQ(w.ProgressBar1->text(), "100%");
    EXPECT_TRUE(w.ProgressBar1->toolTip().startsWith("last.bin\n"))
        << w.ProgressBar1->toolTip().toStdString();
}

TEST_F(FormTest, ChecksumColumnsFitLongChecksumsBeyondSfvAndParWhileSfvListsKeepTheirWidths)
{
    dir.Write("a", "abc");
    // The second digest, of the same length, is the wider one in most fonts.
    const std::string sha256 = dir.Write("SHA256SUMS",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a\n"
        "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225  b\n");
    // A digest of 128 digits, twice as long as SHA-256, which is more than two columns can show in
    // full at the window width used for it.
    const std::string sha512 = dir.Write("SHA512SUMS", std::string(128, '0') + "  a\n");
    TForm1 form({sha256});
    const FormWidgets w(form);
    form.resize(1260, 600);
    form.show();
    idle();
    const QHeaderView* header = w.ListView1->header();
    const QAbstractItemModel* model = w.ListView1->model();
    // Width needed by one cell, measured with the view's own delegate and font. Digests of equal
    // length differ in width in a proportional font, so both rows are asked.
    auto needed = [&](int row, int column) {
        QStyleOptionViewItem option;
        option.initFrom(w.ListView1);
        option.font = w.ListView1->font();
        return w.ListView1->itemDelegate()->sizeHint(option, model->index(row, column)).width();
    };
    auto sum = [&] {
        int total = 0;
        for (int column = 0; column < CheckListModel::ColumnCount; ++column)
            total += header->sectionSize(column);
        return total;
    };
    // The whole digest shows, in both columns; the name takes the rest.
    EXPECT_GE(header->sectionSize(1), needed(0, 1));
    EXPECT_GE(header->sectionSize(1), needed(1, 1));
    EXPECT_EQ(header->sectionSize(2), header->sectionSize(1));
    EXPECT_GE(header->sectionSize(0), ChecksumColumns::NameMinimum);
    // The columns fill the view exactly: the name column gets what the two checksum columns and
    // the fixed 100 and 70 leave, but not less than its minimum.
    EXPECT_EQ(sum(), w.ListView1->viewport()->width());
    EXPECT_EQ(header->sectionSize(3), 100);
    EXPECT_EQ(header->sectionSize(5), 70);

    // Too long for the window: the columns share its width, the name keeps room.
    OpenDialog::SetNextAnswer(QString::fromStdString(sha512));
    form.resize(640, 480);
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    idle();
    EXPECT_LT(header->sectionSize(1), needed(0, 1));
    EXPECT_GE(header->sectionSize(0), ChecksumColumns::NameMinimum);
    EXPECT_LE(sum(), w.ListView1->viewport()->width());

    // A width the user chose stays when the window is resized.
    w.ListView1->header()->resizeSection(0, 300);
    form.resize(900, 480);
    idle();
    EXPECT_EQ(header->sectionSize(0), 300);

    // An SFV list has the columns' usual widths again.
    OpenDialog::SetNextAnswer(QString::fromStdString(writeMixedList()));
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    idle();
    const int usual[] = {260, 90, 80, 100, 0, 70};
    for (int column = 0; column < CheckListModel::ColumnCount; ++column)
        EXPECT_EQ(header->sectionSize(column), usual[column]) << column;
}

TEST_F(FormTest, AFileThatIsNoListOrEndsAtANulSaysSoOnceUnderTheTotalsAndKeepsItsRows)
{
    // The start of a picture: lines, but none ending in a CRC.
    const std::string start = "\x89PNG\r\n\x1a\n";
    // The length is passed because the literal contains NUL bytes, at which the constructor taking
    // only a pointer would end the string. The first of them is where reading the list stops.
    const std::string picture = start + std::string("\0\0\0\rIHDR\0\0\0\x10 x\xff\n", 17);
    const std::string path = dir.Write("picture.sfv", picture);
    TForm1 form({path});
    const FormWidgets w(form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    idle();
    EXPECT_GT(form.checker.Items.Count(), 0);
    const QString said
        = "picture.sfv does not look like a checksum list: no CRC of 8 hex digits in it";
    EXPECT_TRUE(w.Label9->isVisible());
    EXPECT_EQ(w.Label9->text(), said);
    // Said there only, as is the NUL that ended the text (in the line's
    // tip), both still there after the run: no box holds up the check.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(
        w.Label9->toolTip().contains("ends early at a NUL byte: 1 line after it was not read"))
        << w.Label9->toolTip().toStdString();

    // A list with one CRC among lines of junk is a list.
    OpenDialog::SetNextAnswer(
        QString::fromStdString(dir.Write("mostly.sfv", start + "good.bin CBF43926\r\n")));
    // good.bin was never written in this test, so its row is missing. The notice depends on
    // whether any line carries a CRC, not on whether the files are there.
    ASSERT_TRUE(trigger(form, "OpenSFV"));
    idle();
    EXPECT_FALSE(w.Label9->isVisible());
}

// A PAR2 set of a.bin (20 slices of 1 KiB) and c.bin (one), with 8
// recovery slices, made here; then a slice of a.bin damaged and c.bin gone.
class RepairTest : public FormTest {
protected:
    // The base class comes first, for the message box capture. A fatal failure here makes
    // GoogleTest skip the test body, so no repair is tried on a set that was not made.
    void SetUp() override
    {
        FormTest::SetUp();
        dir.Write("a.bin", a);
        dir.Write("c.bin", c);
        Par2Maker::Settings settings;
        // At 1024 bytes a slice, a.bin with 20480 bytes has 20 slices and c.bin with 500 bytes has
        // one, 21 together. The 8 recovery slices can therefore replace any 8 of them, but not a
        // whole a.bin.
        settings.SliceSize = 1024;
        settings.RecoverySlices = 8;
        Par2Maker maker(dir.Path("set.par2"), settings);
        maker.Add(dir.Path("a.bin"), false);
        maker.Add(dir.Path("c.bin"), false);
        ASSERT_EQ(
            maker.Make([](const MadeFile&, std::int64_t, std::int64_t) { return true; }, "test"),
            Par2Maker::Outcome::Made);
        damaged = a;
        // Inverting the byte changes it whatever its random value was. Byte 5000 lies in slice
        // 5000 / 1024 = 4, so just one slice is damaged, and with the one of c.bin two have to be
        // rebuilt.
        damaged[5000] = static_cast<char>(~damaged[5000]);
        dir.Write("a.bin", damaged);
        std::filesystem::remove(dir.Path("c.bin"));
    }

    // The window started with the set, after its first run.
    void checked(TForm1& form)
    {
        // A failed ASSERT in here returns to the test, which goes on. The closing idle() is needed
        // before asking whether Repair is enabled.
        const FormWidgets w(form);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
        idle();
    }

    // The intact contents. SetUp writes them and makes the recovery data from them, and the repair
    // tests compare the rebuilt files with them.
    const std::string a = RandomBytes(20 * 1024, 1), c = RandomBytes(500, 2);
    std::string damaged;
};

TEST_F(RepairTest, RepairRebuildsWhatTheRecoverySlicesCoverKeepsTheDamagedFileAndChecksAgain)
{
    TForm1 form({dir.Path("set.par2")});
    const FormWidgets w(form);
    checked(form);
    EXPECT_EQ(w.Label9->text(), "Repair: 2 files from 2 recovery slices");
    EXPECT_EQ(named<QToolButton>(form, "ToolButton13")->defaultAction(), action(form, "actRepair"));

    ASSERT_TRUE(trigger(form, "actRepair"));
    idle();
    // Compared whole, not shown: the bytes are random.
    EXPECT_TRUE(TempDir::Read(dir.Path("a.bin")) == a);
    // c.bin did not exist before the repair, so it is rebuilt from recovery data and needs no
    // backup. a.bin was replaced, and its damaged version is kept under the name with .1 added.
    EXPECT_TRUE(TempDir::Read(dir.Path("c.bin")) == c);
    EXPECT_TRUE(TempDir::Read(dir.Path("a.bin.1")) == damaged);
    // The rows are those of a check made after the repair.
    ASSERT_EQ(form.checker.Items.Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(form.checker.Items[i].InfoText(), "File OK") << i;
    // With every row good there is nothing left to repair, so the action is disabled again by the
    // check that follows the repair.
    EXPECT_FALSE(action(form, "actRepair")->isEnabled());
    EXPECT_FALSE(w.Label9->text().startsWith("Repair:")) << w.Label9->text().toStdString();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RepairTest, AStoppedRepairLeavesEveryFileAsItWasAndTooMuchDamageKeepsRepairDisabled)
{
    TForm1 form({dir.Path("set.par2")});
    const FormWidgets w(form);
    checked(form);
    // Stop as soon as the repair lets the window offer it.
    duringRun(
        form, [&] { return form.checker.RunActive() && w.StopChecking->isEnabled(); },
        [&] { ASSERT_TRUE(trigger(form, "StopChecking")); });
    // The stop asked for in the callback ends the repair before this returns. The outcome is told
    // in one box, and the files must be exactly those that were there before.
    ASSERT_TRUE(trigger(form, "actRepair"));
    idle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Stopped: every file is as it was.");
    EXPECT_TRUE(TempDir::Read(dir.Path("a.bin")) == damaged);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("c.bin")));
    // Neither a backup nor a temporary file left behind.
    std::vector<std::string> others;
    // Skips the files of the set and collects the rest. c.bin was already gone and a.bin keeps its
    // damage, so a.bin alone may remain; a backup or a temporary file would show up as a second
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        if (entry.path().extension() != ".par2")
            others.push_back(entry.path().filename().string());
    EXPECT_EQ(others, std::vector<std::string> {"a.bin"});
    // Checked again: still to be repaired.
    EXPECT_TRUE(action(form, "actRepair")->isEnabled());

    // More slices lost than the set has recovery slices.
    std::filesystem::remove(dir.Path("a.bin"));
    // Now all 20 slices of a.bin and the one of c.bin are lost: 21 needed against 8 in the set
    // makes 13 more.
    ASSERT_TRUE(trigger(form, "Start"));
    idle();
    EXPECT_FALSE(action(form, "actRepair")->isEnabled());
    EXPECT_TRUE(w.Label9->text().contains("not repairable: 13 more needed"))
        << w.Label9->text().toStdString();
}

TEST_F(FormTest, APar1SetItsVolumesCoverIsRepairedAndTooMuchDamageKeepsRepairDisabled)
{
    const std::string a = RandomBytes(3000, 1), c = RandomBytes(500, 2);
    Par1SetBuilder set;
    set.AddFile("a.bin", a).AddFile("c.bin", c);
    // c.bin is part of the set but is never written, so it is missing from the start. In a PAR 1
    // set one volume makes up for one whole file, whatever its size, and there is one volume.
    dir.Write("a.bin", a);
    dir.Write("set.p01", set.Volume(1));
    TForm1 form({dir.Write("set.par", set.Index())});
    const FormWidgets w(form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !w.Label7->text().isEmpty(); }));
    idle();
    EXPECT_EQ(w.Label9->text(), "Repair: 1 file from 1 volume");
    EXPECT_EQ(w.Label9->toolTip(),
        "1 file damaged or missing, 1 volume available: repairable\nRepair: 1 file from 1 volume");
    ASSERT_TRUE(trigger(form, "actRepair"));
    idle();
    EXPECT_TRUE(TempDir::Read(dir.Path("c.bin")) == c);
    ASSERT_EQ(form.checker.Items.Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(form.checker.Items[i].InfoText(), "File OK") << i;
    EXPECT_FALSE(action(form, "actRepair")->isEnabled());
    // For this set the line goes away completely after the repair, and the panel shows the totals
    // alone.
    EXPECT_FALSE(w.Label9->isVisible());
    EXPECT_TRUE(boxes.empty());

    std::filesystem::remove(dir.Path("a.bin"));
    std::filesystem::remove(dir.Path("c.bin"));
    // Both files are gone and one volume is left, so one more would be needed. Start only checks
    // again: it brings the verdict up to date and leaves Repair disabled.
    ASSERT_TRUE(trigger(form, "Start"));
    idle();
    EXPECT_FALSE(action(form, "actRepair")->isEnabled());
    EXPECT_EQ(w.Label9->text(),
        "2 files damaged or missing, 1 volume available: not repairable: 1 more volume needed");
}
