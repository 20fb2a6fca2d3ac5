/*
 * Makes checksum lists from files in a temporary folder and checks both the sums and the behaviour
 * around them. A ListMaker is given files with Add, then Read computes the sums and reports
 * progress to a callback that can stop it; only after that do Files, Errors and Text hold results
 * to look at. The last test goes one step further and hands those results to a Checker that has
 * loaded the finished list, so that its rows are marked without another read.
 */
#include "core/make/listmaker.h"
#include "core/make/listmaking.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"

#include "recordingview.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ListMaker, ProgressGoesThroughEveryByteInListOrderAndAStopEndsTheRead)
{
    TempDir dir;
    dir.Write("a", "abc");
    dir.Write("b", std::string(100000, 'b'));
    dir.Write("c", "");
    // One job and two must report alike: files read side by side may not mix up the order of the
    // progress.
    for (const int jobs : {1, 2}) {
        ListMaker maker(DigestKind::SHA256, ListForm::Gnu, dir.Path("set.sha256"));
        maker.Add(dir.Dir(), false);
        // 3 + 100000 + 0 bytes, known from Add before anything is read.
        EXPECT_EQ(maker.Bytes(), 100003);
        std::vector<std::string> order;
        std::int64_t lastDone = 0;
        bool forward = true;
        ASSERT_TRUE(
            maker.Read(jobs, [&](const MadeFile& file, std::int64_t position, std::int64_t done) {
                // Repeated reports on one file collapse into one name. A file that came back after
                // another had begun would appear twice, and the empty "c" must still be reported
                // to appear at all.
                if (order.empty() || order.back() != file.Name)
                    order.push_back(file.Name);
                forward = forward && done >= lastDone && position <= file.Size;
                lastDone = done;
                return true;
            }));
        EXPECT_EQ(order, (std::vector<std::string> {"a", "b", "c"})) << jobs;
        EXPECT_TRUE(forward) << jobs;
        EXPECT_EQ(lastDone, 100003) << jobs;
        EXPECT_EQ(maker.Files()[0].Sum,
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");

        ListMaker stopped(DigestKind::SHA256, ListForm::Gnu, dir.Path("set.sha256"));
        stopped.Add(dir.Dir(), false);
        int calls = 0;
        EXPECT_FALSE(stopped.Read(jobs, [&](const MadeFile&, std::int64_t, std::int64_t) {
            // Goes on after the first call and stops at the second. Read must then return false
            // and make no third call, with two jobs as well.
            return ++calls < 2;
        })) << jobs;
        EXPECT_EQ(calls, 2) << jobs;
    }
}

TEST(ListMaker, AFileThatChangesWhileItIsReadIsReadAgainOrLeftOut)
{
    TempDir dir;
    const std::string path = dir.Write("f", std::string(100000, 'a'));
    const auto sumOf = [&](int changes, MadeFile& made) {
        ListMaker maker(DigestKind::MD5, ListForm::Gnu, dir.Path("set.md5"));
        maker.Add(path, false);
        int changed = 0;
        // Rewritten shorter in the middle of its read, as often as given.
        EXPECT_TRUE(maker.Read(1, [&](const MadeFile&, std::int64_t position, std::int64_t) {
            // Relies on progress being reported at exactly 32768 bytes. The new sizes alternate,
            // 50004 after the first change and 50000 after the second, so one rewrite differs from
            // the next in length; both exceed 32768, so a repeated read comes past this point
            // again.
            if (position == 32768 && changed < changes)
                dir.Write("f", std::string(50000 + 4 * (++changed % 2), 'b'));
            return true;
        }));
        made = maker.Files().at(0);
        return maker.Errors();
    };
    MadeFile once, still, always;
    EXPECT_EQ(sumOf(1, once), 0);
    // Must follow the call above: it reads, undisturbed, the file which that call left behind, and
    // so gives the sum the repeated read should have reached.
    EXPECT_EQ(sumOf(0, still), 0);
    EXPECT_EQ(once.Sum, still.Sum);
    EXPECT_EQ(once.Size, 50004);
    // With a change during every attempt Read gives up on the file, counts one error and still
    // returns true.
    EXPECT_EQ(sumOf(1000, always), 1);
    EXPECT_EQ(always.Error, path + " changed while it was read");
}

TEST(ListMaker, ListJustMadeLoadsWithEveryRowOfItsFilesCheckedGood)
{
    TempDir dir;
    dir.Write("a", "abc");
    dir.Write("b", "");
    ListMaker maker(DigestKind::CRC32, ListForm::Sfv, dir.Path("set.sfv"));
    maker.Add(dir.Path("a"), false);
    maker.Add(dir.Path("b"), false);
    ASSERT_TRUE(maker.Read(1, [](const MadeFile&, std::int64_t, std::int64_t) { return true; }));
    // Written after the read and never added, so the maker has no result for it. The second list
    // below gives it the checksum 00000000, which is that of the empty "b".
    dir.Write("x", "not read");

    const struct {
        const char* what;
        std::string list;
        std::array<int, 4> totals; // OK, not OK, missing, left
    } cases[] = {
        {"as made", maker.Text("Quorvin"), {2, 0, 0, 0}},
        // A row of another name than its file's is not taken for it, even
        // where that file's checksum is the row's.
        {"other name", "a 352441C2\r\nx 00000000\r\n", {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const std::string list = dir.Path(std::string(c.what) + ".sfv");
        ASSERT_TRUE(fileio::CreateNewFile(list, c.list));
        RecordingView view;
        Checker checker(view);
        ASSERT_TRUE(checker.Load(list));
        // Load has to come first, since it creates the rows that are matched with the maker's
        // files. In the second list "a" is taken over as good while "x" stays among those left to
        // check.
        ListMaking(maker, {}).TakeMade(checker);
        EXPECT_EQ(view.totals, c.totals) << c.what;
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK") << c.what;
        EXPECT_EQ(checker.Items[0].Actual, "352441C2") << c.what;
        EXPECT_EQ(checker.Items[0].SizeText(), "3") << c.what;
    }
    // Written a moment before they were read: vouched for by nothing, so not
    // cached, where other programs would trust them.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("as made.FAC")));
}

} // namespace
