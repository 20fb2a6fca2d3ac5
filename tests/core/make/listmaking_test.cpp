/*
 * Drives ListMaking with a real Checker in a temporary folder and checks what is on disk, in the
 * checker and in the view afterwards. A ListMaker or a Par2Maker is given its files by Add, Make
 * reads them and returns an Outcome, and a list made at a path is then the one the checker holds.
 * The options steer this on the way: Shown is called as files are read and stops the making by
 * returning false, WriteOut takes the text of a list without a path, and ShowsRows puts the rows
 * into the checker while they are made. RecordingView keeps the totals, progress and caption; its
 * totals start with the good files, then the bad ones, and end with those left to read.
 */
#include "core/make/listmaking.h"
#include "core/platform/fileio.h"
#include "core/repair/setrepair.h"
#include "core/run/checker.h"

#include "par1setbuilder.h"
#include "recordingview.h"
#include "tempdir.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// A name without a file is added like the others, so a case can ask for one that is missing; what
// comes of it shows only in the maker's errors and in the outcome.
ListMaker makerOf(const TempDir& dir, const std::vector<std::string>& names)
{
    ListMaker maker(DigestKind::CRC32, ListForm::Sfv, dir.Path("set.sfv"));
    for (const auto& name : names)
        maker.Add(dir.Path(name), false);
    return maker;
}

TEST(ListMaking, MakesWritesAndLoadsTheListWithItsFilesGoodThroughTheChecker)
{
    TempDir dir;
    dir.Write("a", "abc");
    dir.Write("b", std::string(70000, 'x'));
    ListMaker maker = makerOf(dir, {"a", "b", "gone"});
    RecordingView view;
    Checker checker(view);
    // The missing file does not keep the list from being made. The rest indexes the checker's
    // rows, so the test ends here if there are none.
    ASSERT_EQ(ListMaking(maker, {}).Make(checker), ListMaking::Outcome::Made);

    EXPECT_EQ(checker.ListFile(), dir.Path("set.sfv"));
    // Two good and none missing: "gone" was left out of the list, not written into it as a file
    // that the load would then fail to find.
    EXPECT_EQ(view.totals, (std::array<int, 4> {2, 0, 0, 0}));
    EXPECT_EQ(checker.Items[0].Actual, "352441C2");
    // Written a moment before they were read: shown good, but vouched for by
    // nothing, so not cached, where other programs would trust them.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("set.FAC")));
    // The one error is "gone".
    EXPECT_EQ(maker.Errors(), 1);
    // The checker's view saw each file's progress to its end.
    ASSERT_FALSE(view.progress.empty());
    // Minimum, maximum and position: the last report is for b, the last file read, standing at its
    // 70000th byte.
    EXPECT_EQ(view.progress.back(), (std::array<std::int64_t, 3> {0, 70000, 70000}));
    EXPECT_FALSE(checker.RunActive());
}

TEST(ListMaking, WritesNothingWhenStoppedWhenNothingIsListedOrWhenTheListIsThere)
{
    TempDir dir;
    dir.Write("a", "abc");
    const struct {
        const char* what;
        std::vector<std::string> names;
        bool stopsInShown; // else the checker's view asks for the stop
        bool stops;
        bool listThere;
        ListMaking::Outcome outcome;
    } cases[] = {
        {"stopped by the front end", {"a"}, true, true, false, ListMaking::Outcome::Stopped},
        {"stopped through the view", {"a"}, false, true, false, ListMaking::Outcome::Stopped},
        {"no file found", {"gone"}, false, false, false, ListMaking::Outcome::NothingToList},
        {"none at all", {}, false, false, false, ListMaking::Outcome::NothingToList},
        {"list there", {"a"}, false, false, true, ListMaking::Outcome::NotWritten},
    };
    for (const auto& c : cases) {
        // Each case starts without a list, whatever the one before left; removing a file that is
        // not there is no error.
        std::filesystem::remove(dir.Path("set.sfv"));
        if (c.listThere)
            dir.Write("set.sfv", "kept");
        ListMaker maker = makerOf(dir, c.names);
        RecordingView view;
        Checker checker(view);
        // With no interval to wait out, the view gets its turn even during a file of 3 bytes, so
        // that the stop it asks for comes before the making is over.
        checker.SetYieldInterval(std::chrono::nanoseconds::zero());
        ListMaking::Options options;
        if (c.stops && c.stopsInShown)
            options.Shown = [](const MadeFile&, std::int64_t, std::int64_t) { return false; };
        if (c.stops && !c.stopsInShown)
            view.onMessages = [&checker] { checker.Stop(); };
        EXPECT_EQ(ListMaking(maker, options).Make(checker), c.outcome) << c.what;
        // The list is there afterwards exactly when it was there before: a stopped making leaves
        // no part of one, and an existing one is not replaced.
        EXPECT_EQ(std::filesystem::exists(dir.Path("set.sfv")), c.listThere) << c.what;
        if (c.listThere) {
            EXPECT_EQ(TempDir::Read(dir.Path("set.sfv")), "kept") << c.what;
        }
        EXPECT_EQ(checker.Items.Count(), 0) << c.what;
        EXPECT_FALSE(checker.RunActive()) << c.what;
    }
}

TEST(ListMaking, AListWithoutAPathGoesToTheWriterGivenAndIsNotLoaded)
{
    TempDir dir;
    dir.Write("a", "abc");
    // Names on standard output are relative to the current folder.
    if (std::filesystem::relative(dir.Path("a"), std::filesystem::current_path()).empty())
        GTEST_SKIP() << "no relative path leads to another drive";
    for (const bool writes : {true, false}) {
        // The empty path is what sends the text to WriteOut.
        ListMaker maker(DigestKind::CRC32, ListForm::Sfv, {});
        maker.Add(dir.Path("a"), false);
        std::string written;
        ListMaking::Options options;
        // The writer's answer decides the outcome: true gives Made, false NotWritten, though the
        // text handed over is the same.
        options.WriteOut = [&](const std::string& text) {
            written = text;
            return writes;
        };
        RecordingView view;
        Checker checker(view);
        EXPECT_EQ(ListMaking(maker, options).Make(checker),
            writes ? ListMaking::Outcome::Made : ListMaking::Outcome::NotWritten);
        // Only the end of the line is looked for, since the name before it depends on the folder
        // the tests run in.
        EXPECT_NE(written.find(" 352441C2\r\n"), std::string::npos) << written;
        // Even when the outcome is Made there is no file to load, so the checker stays empty.
        EXPECT_EQ(checker.Items.Count(), 0);
    }
}

TEST(ListMaking, APar2SetIsMadeThroughTheSameDriverAndLoadedWithItsFilesGood)
{
    TempDir dir;
    dir.Write("a", "abc");
    dir.Write("b", std::string(70000, 'x'));
    dir.Write("empty", "");
    Par2Maker set(dir.Path("set.par2"), {});
    for (const char* name : {"a", "b", "empty"})
        set.Add(dir.Path(name), false);
    RecordingView view;
    Checker checker(view);
    std::int64_t shownTotal = 0;
    ListMaking::Options options;
    options.Shown = [&](const MadeFile&, std::int64_t done, std::int64_t total) {
        EXPECT_LE(done, total);
        shownTotal = total;
        return true;
    };
    // The path of the index goes to the driver as well as to the maker, and has to be the same in
    // both, as it is the one loaded afterwards.
    ASSERT_EQ(
        ListMaking(set, dir.Path("set.par2"), options).Make(checker), ListMaking::Outcome::Made);

    // The total spans all files added: 3 + 70000 + 0 bytes.
    EXPECT_EQ(shownTotal, 70003);
    EXPECT_EQ(checker.ListFile(), dir.Path("set.par2"));
    EXPECT_EQ(checker.Format, ListKind::Par2);
    // The empty file has nothing to recover and is no file of the set.
    ASSERT_EQ(checker.Items.Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(checker.Items[i].InfoText(), "File OK") << i;
    EXPECT_EQ(view.totals, (std::array<int, 4> {2, 0, 0, 0}));
    // Each file's own progress, never beyond its end.
    ASSERT_FALSE(view.progress.empty());
    for (const auto& [minimum, maximum, position] : view.progress)
        EXPECT_LE(position, maximum);
    EXPECT_FALSE(checker.RunActive());
}

TEST(ListMaking, ASetStoppedOrNotWrittenLeavesNoFileOfItAndTellsWhy)
{
    TempDir dir;
    dir.Write("a", std::string(100000, 'a'));
    for (const bool stops : {true, false}) {
        // A name for each case, so that the listing of the second would also show an index left by
        // the first.
        const std::string index = dir.Path(stops ? "stopped.par2" : "there.par2");
        if (!stops)
            dir.Write("there.par2", "kept");
        Par2Maker set(index, {});
        set.Add(dir.Path("a"), false);
        RecordingView view;
        Checker checker(view);
        checker.SetYieldInterval(std::chrono::nanoseconds::zero());
        if (stops)
            view.onMessages = [&checker] { checker.Stop(); };
        ListMaking making(set, index, {});
        EXPECT_EQ(making.Make(checker),
            stops ? ListMaking::Outcome::Stopped : ListMaking::Outcome::NotWritten);
        // There is a reason to tell only when writing failed; a stop leaves it empty.
        EXPECT_EQ(making.WhyNotWritten().empty(), stops) << making.WhyNotWritten();
        std::vector<std::string> left;
        // The whole folder is compared, so a volume or a temporary file left behind fails the test
        // too. The iterator gives entries in no set order, hence the sort.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expected
            = stops ? std::vector<std::string> {"a"} : std::vector<std::string> {"a", "there.par2"};
        EXPECT_EQ(left, expected);
        if (!stops) {
            EXPECT_EQ(TempDir::Read(index), "kept");
        }
        EXPECT_EQ(checker.Items.Count(), 0);
        EXPECT_FALSE(checker.RunActive());
    }
}

TEST(ListMaking, ShownRowsComeAsTheirFilesAreReadAndTheListBeforeComesBackUnlessOneIsMade)
{
    TempDir dir;
    dir.Write("a", "abc");
    dir.Write("b", std::string(70000, 'x'));
    // The list before: its row found bad by a run, which a load would not show.
    dir.Write("x", "abc");
    // The CRC32 of "abc" is 352441C2, so the run finds x bad.
    dir.Write("old.sfv", "x 00000000\r\n");
    const struct {
        const char* what;
        bool stops; // while b is read
        bool listThere;
        std::vector<std::string> names;
        ListMaking::Outcome outcome;
    } cases[] = {
        {"made", false, false, {"a", "b"}, ListMaking::Outcome::Made},
        {"stopped", true, false, {"a", "b"}, ListMaking::Outcome::Stopped},
        {"not written", false, true, {"a", "b"}, ListMaking::Outcome::NotWritten},
        {"nothing to list", false, false, {"gone"}, ListMaking::Outcome::NothingToList},
    };
    for (const auto& c : cases) {
        // The first case makes this list; left there, it would turn the later ones into
        // NotWritten.
        std::filesystem::remove(dir.Path("set.sha1"));
        if (c.listThere)
            dir.Write("set.sha1", "kept");
        RecordingView view;
        Checker checker(view);
        ASSERT_TRUE(checker.Load(dir.Path("old.sfv")));
        checker.Checkit();
        ASSERT_EQ(checker.Items[0].State, NotOK);
        ListMaker maker(DigestKind::SHA1, ListForm::Gnu, dir.Path("set.sha1"));
        for (const auto& name : c.names)
            maker.Add(dir.Path(name), false);
        ListMaking::Options options;
        options.ShowsRows = true;
        std::string caption;
        std::vector<std::string> rowsWhileB;
        std::array<int, 4> totalsWhileB {};
        // Takes its picture once, at the first call for b, when a is done; the rows it gathers
        // keep later calls out. The values are copied because the view and the rows change again
        // before Make returns.
        options.Shown = [&](const MadeFile& file, std::int64_t, std::int64_t) {
            if (file.Name != "b" || !rowsWhileB.empty())
                return true;
            caption = view.caption;
            totalsWhileB = view.totals;
            // A row of a list being made has no cache to leave.
            checker.MarkUnchecked(0);
            for (int i = 0; i < checker.Items.Count(); ++i) {
                const CheckRow& row = checker.Items[i];
                // Caption, info, expected sum and indent, parted by blanks. The row of b has no
                // sum yet, which leaves two blanks in a row: "b ?  1".
                rowsWhileB.push_back(row.Caption + ' ' + std::string(row.InfoText()) + ' '
                    + std::string(row.Expected) + ' ' + std::to_string(row.Indent));
            }
            return !c.stops;
        };
        EXPECT_EQ(ListMaking(maker, options).Make(checker), c.outcome) << c.what;

        // Where the only file is missing, Shown never comes to b and there is no picture to
        // compare.
        if (!c.names.front().starts_with("gone")) {
            EXPECT_EQ(caption, "QUORVIN: set.sha1 - SHA1 MODE") << c.what;
            EXPECT_EQ(rowsWhileB,
                (std::vector<std::string> {
                    "a File OK A9993E364706816ABA3E25717850C26C9CD0D89D 0", "b ?  1"}))
                << c.what;
            // b is still to be read to its end.
            EXPECT_EQ(totalsWhileB, (std::array<int, 4> {1, 0, 0, 1})) << c.what;
        }
        if (c.outcome == ListMaking::Outcome::Made) {
            EXPECT_EQ(checker.ListFile(), dir.Path("set.sha1")) << c.what;
            EXPECT_EQ(checker.Items.Count(), 2) << c.what;
            EXPECT_EQ(view.totals, (std::array<int, 4> {2, 0, 0, 0})) << c.what;
            continue;
        }
        // The list before, as it was.
        EXPECT_EQ(checker.ListFile(), dir.Path("old.sfv")) << c.what;
        EXPECT_EQ(checker.Format, ListKind::Sfv) << c.what;
        ASSERT_EQ(checker.Items.Count(), 1) << c.what;
        EXPECT_EQ(checker.Items[0].Caption, "x") << c.what;
        EXPECT_EQ(checker.Items[0].State, NotOK) << c.what;
        // One bad file again, as after the run: loading old.sfv anew would have given x as not yet
        // checked.
        EXPECT_EQ(view.totals, (std::array<int, 4> {0, 1, 0, 0})) << c.what;
        EXPECT_FALSE(checker.ShowsMaking()) << c.what;
    }
}

TEST(ListMaking, TheRepairOfTheListBeforeIsSetAsideWithItsRowsAndComesBackWithThem)
{
    // A PAR 1.0 set whose run found a file missing: its repair is the one
    // a Repair makes, but not while another list is shown.
    TempDir dir;
    Par1SetBuilder set;
    // The set lists y, but only x is written to the folder, so the run finds y missing and the one
    // volume is enough to rebuild it.
    set.AddFile("x", "abc").AddFile("y", "defg");
    dir.Write("x", "abc");
    dir.Write("set.p01", set.Volume(1));
    dir.Write("a", "abc");
    RecordingView view;
    Checker checker(view);
    ASSERT_TRUE(checker.Load(dir.Write("set.par", set.Index())));
    checker.Checkit();
    // Kept as a pointer to compare at the end: the same object has to come back, not an equal one
    // worked out again.
    const SetRepair* before = checker.ListRepair();
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->Repairable());
    ListMaker maker(DigestKind::SHA1, ListForm::Gnu, dir.Path("made.sha1"));
    maker.Add(dir.Path("a"), false);
    ListMaking::Options options;
    options.ShowsRows = true;
    // Starts false, so the test also fails if Shown is never called.
    bool shownWithout = false;
    options.Shown = [&](const MadeFile&, std::int64_t, std::int64_t) {
        shownWithout = checker.ListRepair() == nullptr;
        return false;
    };
    EXPECT_EQ(ListMaking(maker, options).Make(checker), ListMaking::Outcome::Stopped);
    EXPECT_TRUE(shownWithout);
    EXPECT_EQ(checker.ListRepair(), before);
}

TEST(ListMaking, ASetReadInPassesShowsEachFileOnceItsProgressWithinTheFileAndLeftPerPass)
{
    TempDir dir;
    dir.Write("a", std::string(100000, 'a'));
    dir.Write("b", std::string(5000, 'b'));
    Par2Maker::Settings settings;
    settings.SliceSize = 1024;
    settings.RecoverySlices = 40;
    // Room for no more than a volume at a time: several passes.
    settings.Memory = 1;
    Par2Maker set(dir.Path("set.par2"), settings);
    set.Add(dir.Path("a"), false);
    set.Add(dir.Path("b"), false);
    RecordingView view;
    Checker checker(view);
    ListMaking::Options options;
    options.ShowsRows = true;
    int most = 0;
    std::set<int> left;
    options.Shown = [&](const MadeFile&, std::int64_t, std::int64_t) {
        most = std::max(most, checker.Items.Count());
        // The last total is the number of files left: 2 while a is read, 1 while b is. A count
        // running on over the passes would add other numbers to the set.
        left.insert(view.totals[3]);
        return true;
    };
    ASSERT_EQ(
        ListMaking(set, dir.Path("set.par2"), options).Make(checker), ListMaking::Outcome::Made);
    // With a single pass the checks below would hold without showing anything about a file read
    // again.
    ASSERT_GT(set.Passes(), 1);
    // Two rows at the most: a later pass uses the rows of the first and adds none.
    EXPECT_EQ(most, 2);
    // Two files to read, then one, in every pass.
    EXPECT_EQ(left, (std::set<int> {1, 2}));
    for (const auto& [minimum, maximum, position] : view.progress)
        EXPECT_LE(position, maximum);
    ASSERT_EQ(checker.Items.Count(), 2);
    EXPECT_EQ(view.totals, (std::array<int, 4> {2, 0, 0, 0}));
}

} // namespace
