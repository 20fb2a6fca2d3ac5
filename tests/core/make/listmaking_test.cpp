#include "core/make/listmaking.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"

#include "recordingview.h"
#include "tempdir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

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
    ASSERT_EQ(ListMaking(maker, {}).Make(checker), ListMaking::Outcome::Made);

    EXPECT_EQ(checker.ListFile(), dir.Path("set.sfv"));
    EXPECT_EQ(view.totals, (std::array<int, 4> {2, 0, 0, 0}));
    EXPECT_EQ(checker.Items[0].Actual, "352441C2");
    // Written a moment before they were read: shown good, but vouched for by
    // nothing, so not cached, where other programs would trust them.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("set.FAC")));
    EXPECT_EQ(maker.Errors(), 1);
    // The checker's view saw each file's progress to its end.
    ASSERT_FALSE(view.progress.empty());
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
        std::filesystem::remove(dir.Path("set.sfv"));
        if (c.listThere)
            dir.Write("set.sfv", "kept");
        ListMaker maker = makerOf(dir, c.names);
        RecordingView view;
        Checker checker(view);
        checker.SetYieldInterval(std::chrono::nanoseconds::zero());
        ListMaking::Options options;
        if (c.stops && c.stopsInShown)
            options.Shown = [](const MadeFile&, std::int64_t, std::int64_t) { return false; };
        if (c.stops && !c.stopsInShown)
            view.onMessages = [&checker] { checker.Stop(); };
        EXPECT_EQ(ListMaking(maker, options).Make(checker), c.outcome) << c.what;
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
        ListMaker maker(DigestKind::CRC32, ListForm::Sfv, {});
        maker.Add(dir.Path("a"), false);
        std::string written;
        ListMaking::Options options;
        options.WriteOut = [&](const std::string& text) {
            written = text;
            return writes;
        };
        RecordingView view;
        Checker checker(view);
        EXPECT_EQ(ListMaking(maker, options).Make(checker),
            writes ? ListMaking::Outcome::Made : ListMaking::Outcome::NotWritten);
        EXPECT_NE(written.find(" 352441C2\r\n"), std::string::npos) << written;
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
    ASSERT_EQ(ListMaking(set, options).Make(checker), ListMaking::Outcome::Made);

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
        ListMaking making(set, {});
        EXPECT_EQ(making.Make(checker),
            stops ? ListMaking::Outcome::Stopped : ListMaking::Outcome::NotWritten);
        EXPECT_EQ(making.WhyNotWritten().empty(), stops) << making.WhyNotWritten();
        std::vector<std::string> left;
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

} // namespace
