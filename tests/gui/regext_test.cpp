/*
 * Drives the window that registers file extensions, with a recording registry in place of the
 * system's. The fixture installs a capture that makes a new RecordingRegistry at each opening, and
 * all of them share one RegistryLog, so what one writes the next can read. Tests tick boxes and
 * press buttons or call the click handler, then compare the logged writes, the opened and released
 * counts and the window's state. Closing hides a window at once but deletes it by a posted event,
 * so DeleteClosed must run before the window pointer can be null.
 */
#include "gui/platform/filetyperegistryerror.h"
#include "gui/tfrmregext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Result = FileTypeRegistry::WriteResult;
using Write = std::pair<std::string, std::string>; // key, value

// Everything the window asked of the registries it opened, and what they hold.
struct RegistryLog {
    std::vector<Write> writes;
    std::map<std::string, Result> failing; // key -> what its write returns
    std::map<std::string, std::string> values; // key -> default value
    // Equal counts mean that the window let go of each registry it opened.
    int opened = 0;
    int released = 0;
};

class RecordingRegistry final : public FileTypeRegistry {
public:
    explicit RecordingRegistry(RegistryLog& log)
        : log_(log)
    {
        ++log_.opened;
    }
    ~RecordingRegistry() override { ++log_.released; }

    Result WriteDefault(const std::string& key, const std::string& value) override
    {
        // Logged before the failure is looked up, so a refused write is counted too while values
        // keeps what it held.
        log_.writes.emplace_back(key, value);
        const auto failing = log_.failing.find(key);
        if (failing != log_.failing.end())
            return failing->second;
        log_.values[key] = value;
        return Result::Written;
    }
    std::optional<std::string> ReadDefault(const std::string& key) override
    {
        // Keys match by exact spelling here, so a test must write them just as the window does.
        const auto value = log_.values.find(key);
        return value == log_.values.end() ? std::nullopt : std::optional(value->second);
    }

private:
    RegistryLog& log_;
};

std::string Program()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
}

std::string Command()
{
    return "\"" + Program() + "\" \"%1\"";
}

// Lists the writes in the order the window makes them. The extension key comes twice: first with
// its own name, which the description then replaces.
std::vector<Write> TypeWrites(const std::string& ext)
{
    const std::string icon = "\"" + Program() + "\"";
    const std::string command = Command();
    return {{ext, ext}, {ext, "Quorvin Checker"}, {ext + "\\defaulticon", icon},
        {ext + "\\shell\\open\\command", command}, {ext + "\\shell\\check\\command", command}};
}

void DeleteClosed()
{
    // Deferred deletes wait for an event loop, which no test runs; the null receiver sends them
    // for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class RegExtWindow : public ::testing::Test {
protected:
    RegExtWindow()
    {
        owner->setGeometry(100, 100, 618, 428);
        // Set before Instance, because a new window reads the registry at once to tick its boxes.
        TfrmRegExt::SetRegistryCapture([this] { return std::make_unique<RecordingRegistry>(log); });
        window = TfrmRegExt::Instance(owner.get());
        window->show();
    }
    ~RegExtWindow() override
    {
        // The owner deletes the window, its child, while log still exists; left to the members,
        // log would be destroyed first, as it is declared last.
        owner.reset();
        // The capture holds this fixture, so it must not stay behind for the next test.
        TfrmRegExt::SetRegistryCapture(nullptr);
    }

    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    // Becomes null when the window is deleted, which is how the tests see a deletion.
    QPointer<TfrmRegExt> window;
    RegistryLog log;
};

TEST_F(RegExtWindow, ControlsAreAtTheirPlaces)
{
    EXPECT_EQ(window->windowTitle(), "Register Extensions");
    // Two boxes below the first three; the buttons moved down below them.
    EXPECT_EQ(window->size(), QSize(228, 195));
    // Centred on the owner: 100 + 390 / 2 = 295 across, and 100 + 233 / 2 = 216 down, the half
    // pixel dropped.
    EXPECT_EQ(window->pos(), QPoint(100 + (618 - 228) / 2, 100 + (428 - 195) / 2));
    EXPECT_EQ(window->parentWidget(), owner.get());
    struct Control {
        QAbstractButton* button;
        const char* caption;
        QRect place;
    };
    const Control controls[] = {
        {window->chkbxSFV, "SFV", {8, 8, 49, 17}},
        {window->chkbxPAR, "PAR", {8, 32, 57, 17}},
        {window->CheckBox3, "CHK", {8, 56, 49, 17}},
        {window->chkbxPAR2, "PAR2", {8, 80, 57, 17}},
        {window->chkbxSums, "Checksum files", {8, 104, 113, 17}},
        {window->btnOK, "Register", {136, 160, 75, 25}},
        {window->btnCancel, "Cancel", {16, 160, 75, 25}},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->geometry(), c.place);
        EXPECT_FALSE(c.button->isChecked());
    }
    EXPECT_FALSE(window->CheckBox3->isEnabled());
    // The disabled box keeps its place in the chain, though Tab passes over it.
    EXPECT_EQ(window->chkbxSFV->nextInFocusChain(), window->chkbxPAR);
    EXPECT_EQ(window->chkbxPAR->nextInFocusChain(), window->CheckBox3);
    EXPECT_EQ(window->CheckBox3->nextInFocusChain(), window->chkbxPAR2);
    EXPECT_EQ(window->chkbxPAR2->nextInFocusChain(), window->chkbxSums);
    EXPECT_EQ(window->chkbxSums->nextInFocusChain(), window->btnOK);
    EXPECT_EQ(window->btnOK->nextInFocusChain(), window->btnCancel);
}

TEST_F(RegExtWindow, TheDisabledBoxCannotBeTicked)
{
    QTest::mouseClick(window->CheckBox3, Qt::LeftButton);
    EXPECT_FALSE(window->CheckBox3->isChecked());
}

TEST_F(RegExtWindow, EnterAndEscapePressNoButton)
{
    window->chkbxSFV->setChecked(true);
    for (QWidget* focus :
        {static_cast<QWidget*>(window->btnOK), static_cast<QWidget*>(window->btnCancel)}) {
        focus->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(focus, key);
    }
    // Had a key closed the window, this would delete it and the next line would catch it; the
    // ticked box would show a press of Register as writes.
    DeleteClosed();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(log.writes.empty());
}

TEST_F(RegExtWindow, RegisterWritesTheTickedTypesInOrderThenCloses)
{
    const std::vector<std::string> sums {
        ".MD5", ".SHA1", ".SHA224", ".SHA256", ".SHA384", ".SHA512", ".B2"};
    struct Case {
        const char* name;
        bool sfv, par, par2, sums;
        std::vector<std::string> types;
    };
    std::vector<std::string> all {".SFV", ".PAR", ".PAR2"};
    all.insert(all.end(), sums.begin(), sums.end());
    const Case cases[] = {
        {"none", false, false, false, false, {}},
        {"sfv", true, false, false, false, {".SFV"}},
        {"par", false, true, false, false, {".PAR"}},
        {"both_sfvFirst", true, true, false, false, {".SFV", ".PAR"}},
        {"par2", false, false, true, false, {".PAR2"}},
        {"checksumFiles_everyExtension", false, false, false, true, sums},
        {"all_inTheBoxesOrder", true, true, true, true, all},
    };
    // Each case opens a window of its own.
    window->close();
    DeleteClosed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in place, so the capture's reference stays good. The values go too, or the next
        // window would open with the last case's boxes ticked.
        log = {};
        window = TfrmRegExt::Instance(owner.get());
        window->show();
        window->chkbxSFV->setChecked(c.sfv);
        window->chkbxPAR->setChecked(c.par);
        window->chkbxPAR2->setChecked(c.par2);
        window->chkbxSums->setChecked(c.sums);
        QTest::mouseClick(window->btnOK, Qt::LeftButton);

        // With all boxes ticked, ten types make fifty writes and eleven openings.
        std::vector<Write> expected;
        for (const std::string& type : c.types) {
            const std::vector<Write> writes = TypeWrites(type);
            expected.insert(expected.end(), writes.begin(), writes.end());
        }
        EXPECT_EQ(log.writes, expected);
        // One to see what is registered, then one per type.
        EXPECT_EQ(log.opened, 1 + static_cast<int>(c.types.size()));
        EXPECT_EQ(log.released, log.opened);
        EXPECT_FALSE(window->isVisible());
        DeleteClosed();
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(RegExtWindow, AFailedWriteThrowsItsMessageAndKeepsEarlierWritesAndTheWindow)
{
    struct Case {
        const char* name;
        std::string failingKey;
        Result result;
        const char* message;
        std::size_t writesMade; // including the failing one
    };
    // writesMade is the failing key's position in TypeWrites: the icon is third because the
    // extension key is written twice before it, then open is fourth and check fifth.
    const Case cases[] = {
        {"extensionKey", ".SFV", Result::KeyNotCreated, "Failed to create key .SFV", 1},
        {"iconKey", ".SFV\\defaulticon", Result::KeyNotCreated,
            "Failed to create key .SFV\\defaulticon", 3},
        {"checkKey", ".SFV\\shell\\check\\command", Result::KeyNotCreated,
            "Failed to create key .SFV\\shell\\check\\command", 5},
        {"openValue", ".SFV\\shell\\open\\command", Result::DataNotSet, "Failed to set data for ''",
            4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same window serves all cases, and it has been open since before this reset, so
        // opened counts just what the click opens.
        log = {};
        log.failing[c.failingKey] = c.result;
        window->chkbxSFV->setChecked(true);
        window->chkbxPAR->setChecked(true);
        try {
            // Called directly, since Qt does not support exceptions thrown through its signal and
            // event handling.
            window->btnOKClick();
            ADD_FAILURE() << "no error";
        } catch (const ERegistryException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        const std::vector<Write> all = TypeWrites(".SFV");
        // Nothing after the failure, ".PAR" included.
        EXPECT_EQ(log.writes, std::vector<Write>(all.begin(), all.begin() + c.writesMade));
        EXPECT_EQ(log.released, log.opened);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->chkbxSFV->isChecked());
        EXPECT_TRUE(window->chkbxPAR->isChecked());
        EXPECT_EQ(TfrmRegExt::Instance(owner.get()), window.data());
    }
}

TEST_F(RegExtWindow, AKeyThatCannotBeOpenedIsPassedOverSilently)
{
    // Unlike the other two failures this one throws nothing: the remaining writes follow and the
    // window closes.
    log.failing[".PAR\\defaulticon"] = Result::KeyNotOpened;
    window->chkbxPAR->setChecked(true);
    window->btnOKClick();
    EXPECT_EQ(log.writes, TypeWrites(".PAR"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RegExtWindow, CancelWritesNothingAndCloses)
{
    window->chkbxSFV->setChecked(true);
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    DeleteClosed();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(log.writes.empty());
}

TEST_F(RegExtWindow, TicksTheTypesRegisteredToThisProgramWhenItOpens)
{
    const std::string open = "\\shell\\open\\command";
    // Boxes are set when a window is made, and Instance hands back an open one unchanged, so the
    // old window has to be closed first.
    auto reopened = [&] {
        window->close();
        DeleteClosed();
        window = TfrmRegExt::Instance(owner.get());
    };
    // Another program's SFV, our PAR2, and our checksum files but one.
    log.values[".SFV" + open] = "\"C:\\Other\\other.exe\" \"%1\"";
    log.values[".PAR2" + open] = Command();
    // The seventh extension, .B2, is left out: one box stands for all seven and is ticked when
    // none is missing.
    for (const char* type : {".MD5", ".SHA1", ".SHA224", ".SHA256", ".SHA384", ".SHA512"})
        log.values[type + open] = Command();
    reopened();
    EXPECT_FALSE(window->chkbxSFV->isChecked());
    EXPECT_FALSE(window->chkbxPAR->isChecked());
    EXPECT_FALSE(window->CheckBox3->isChecked());
    EXPECT_TRUE(window->chkbxPAR2->isChecked());
    EXPECT_FALSE(window->chkbxSums->isChecked());

    // What the window registers, it ticks the next time.
    window->chkbxSFV->setChecked(true);
    window->chkbxSums->setChecked(true);
    // Also takes .SFV over from the other program and adds the missing .B2.
    window->btnOKClick();
    DeleteClosed();
    window = TfrmRegExt::Instance(owner.get());
    EXPECT_TRUE(window->chkbxSFV->isChecked());
    EXPECT_FALSE(window->chkbxPAR->isChecked());
    EXPECT_TRUE(window->chkbxPAR2->isChecked());
    EXPECT_TRUE(window->chkbxSums->isChecked());
}

TEST_F(RegExtWindow, OneInstanceTheSameWhileOpenFreshAfterAClose)
{
    window->chkbxPAR->setChecked(true);
    EXPECT_EQ(TfrmRegExt::Instance(owner.get()), window.data());
    EXPECT_TRUE(window->chkbxPAR->isChecked());

    window->close(); // the title bar's close box
    TfrmRegExt* fresh = TfrmRegExt::Instance(owner.get());
    // The closed window is not deleted yet, so two live objects are compared and a reused address
    // cannot mislead.
    EXPECT_NE(fresh, window.data());
    EXPECT_FALSE(fresh->chkbxPAR->isChecked());
    EXPECT_FALSE(fresh->isVisible());
    DeleteClosed();
    EXPECT_TRUE(window.isNull());
    owner.reset(); // the owner takes its windows along
}

} // namespace
