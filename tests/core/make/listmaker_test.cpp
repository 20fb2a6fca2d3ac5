#include "core/make/listmaker.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"

#include "recordingview.h"
#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

TEST(ListMaker, ProgressGoesThroughEveryByteInListOrderAndAStopEndsTheRead)
{
    TempDir dir;
    dir.Write("a", "abc");
    dir.Write("b", std::string(100000, 'b'));
    dir.Write("c", "");
    for (const int jobs : {1, 2}) {
        ListMaker maker(DigestKind::SHA256, ListForm::Gnu, dir.Path("set.sha256"));
        maker.Add(dir.Dir(), false);
        EXPECT_EQ(maker.Bytes(), 100003);
        std::vector<std::string> order;
        std::int64_t lastDone = 0;
        bool forward = true;
        ASSERT_TRUE(
            maker.Read(jobs, [&](const MadeFile& file, std::int64_t position, std::int64_t done) {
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
            return ++calls < 2;
        })) << jobs;
        EXPECT_EQ(calls, 2) << jobs;
    }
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
        checker.TakeMade(maker);
        EXPECT_EQ(view.totals, c.totals) << c.what;
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK") << c.what;
        EXPECT_EQ(checker.Items[0].Actual, "352441C2") << c.what;
        EXPECT_EQ(checker.Items[0].SizeText(), "3") << c.what;
    }
    EXPECT_EQ(TempDir::Read(dir.Path("as made.FAC")), "a\r\nb\r\n");
}

TEST(ListMaker, TheCheckerShowsTheListBeingMadeRowByRowThenTheRowsItShowedBefore)
{
    TempDir dir;
    dir.Write("a", "abc");
    dir.Write("b", "");
    dir.Write("c", "abc");
    for (const bool stop : {false, true}) {
        RecordingView view;
        Checker checker(view);
        checker.SetYieldInterval({});
        ASSERT_TRUE(checker.Load(dir.Write("old.sfv", "x 00000000\r\n")));
        ListMaker maker(DigestKind::SHA256, ListForm::Gnu, dir.Path("new.sha256"));
        for (const char* name : {"a", "b", "c"})
            maker.Add(dir.Path(name), false);
        // What the view is shown at each yield: the caption, each row's
        // name and Info text, "*" for the one being read, and the totals.
        std::vector<std::string> seen;
        view.onMessages = [&] {
            std::string shown = view.caption + ":";
            for (const CheckRow& row : checker.Items.Rows())
                shown += ' ' + row.Caption + '=' + std::string(row.InfoText())
                    + (row.Indent != 0 ? "*" : "");
            for (const int count : view.totals)
                shown += ' ' + std::to_string(count);
            if (seen.empty() || seen.back() != shown)
                seen.push_back(shown);
            if (stop)
                checker.Stop();
        };

        EXPECT_EQ(checker.Make(maker), !stop);

        const std::string caption = "QUORVIN: new.sha256 - SHA256 MODE:";
        std::vector<std::string> expected {caption + " a=Unchecked* 0 0 0 1"};
        if (!stop) {
            expected.push_back(caption + " a=File OK b=Unchecked* 1 0 0 1");
            expected.push_back(caption + " a=File OK b=File OK c=Unchecked* 2 0 0 1");
        }
        EXPECT_EQ(seen, expected) << stop;
        EXPECT_EQ(view.added, stop ? std::vector<int> {0} : (std::vector<int> {0, 1, 2}));
        // The list loaded before is back as it was.
        EXPECT_EQ(view.caption, "QUORVIN: old.sfv - CRC32 MODE");
        ASSERT_EQ(checker.Items.Count(), 1);
        EXPECT_EQ(checker.Items[0].Caption, "x");
        EXPECT_EQ(view.totals, (std::array<int, 4> {0, 0, 1, 0}));
        EXPECT_FALSE(checker.RunActive());
    }
}

} // namespace
