/*
 * Digests the files a ListMaker holds, writes their list and, when the list has a path, loads it
 * into a Checker. The tests build a maker over a temporary folder, hand it to ListMaking and look
 * at the outcome, the list file and the checker's items. A RecordingView is the checker's front
 * end, both to see what is reported and to ask for a stop from inside the run.
 */
#include "core/make/listmaking.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"

#include "recordingview.h"
#include "tempdir.h"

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
    // Only the files found reach the list: "a" and "b" count as OK, while "gone" is left out and
    // not counted as missing.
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
        // With a zero interval the checker need not wait for time to pass before it yields to the
        // view, so a three-byte file is enough for the stop to be asked.
        checker.SetYieldInterval(std::chrono::nanoseconds::zero());
        ListMaking::Options options;
        if (c.stops && c.stopsInShown)
            options.Shown = [](const MadeFile&, std::int64_t, std::int64_t) { return false; };
        // The view's ProcessMessages returns false throughout, so here the stop reaches the run
        // through Stop() alone.
        if (c.stops && !c.stopsInShown)
            view.onMessages = [&checker] { checker.Stop(); };
        EXPECT_EQ(ListMaking(maker, options).Make(checker), c.outcome) << c.what;
        // No list may appear when the run ends early, and one already there must stay.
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
        // The text is kept before the answer is given, so a refused write can still be checked for
        // its contents.
        options.WriteOut = [&](const std::string& text) {
            written = text;
            return writes;
        };
        RecordingView view;
        Checker checker(view);
        EXPECT_EQ(ListMaking(maker, options).Make(checker),
            writes ? ListMaking::Outcome::Made : ListMaking::Outcome::NotWritten);
        // An SFV line is the name, a space and the CRC32, here that of "abc", ended by CR LF. The
        // name depends on the current folder, so only the tail is looked for.
        EXPECT_NE(written.find(" 352441C2\r\n"), std::string::npos) << written;
        EXPECT_EQ(checker.Items.Count(), 0);
    }
}

} // namespace
