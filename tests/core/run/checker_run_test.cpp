/*
 * Runs a Checker over real files and checks the path from Load through Checkit to the rows, the
 * totals, the reports to the view and the set.FAC cache beside the list. Good files enter that
 * cache, so a later run can show "FAC OK" without reading them; tests that need a file read must
 * give it a new name or a wrong checksum. The handler in view.onMessages is called when the run
 * yields, and the tests use it to stop the run, to call back into the Checker or to throw.
 */
#include "core/platform/openerror.h"
#include "core/run/checker.h"

#include "parbuilder.h"
#include "recordsvouch.h"
#include "runfixture.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace {

// Makes the same bytes for the same size on each call, so a checksum taken from one call fits a
// file written with another. Each byte is bits 3 to 10 of i * 7919: i = 1 gives 989, which is 221
// after the cast to 8 bits. The pattern therefore repeats every 2048 bytes.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

class RunTest : public RunFixture {
protected:
    // Refers to the live row, so the same call shows new values after the next run or refresh.
    const CheckRow& row(int i) const { return checker.Items[i]; }
};

} // namespace

TEST_F(RunTest, RunMarksGoodBadAndMissingAndRemembersGoodFiles)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    dir.Write("good.txt", "123456789");
    dir.Write("bad.txt", "abc");
    dir.Write("empty.txt", "");
    // CBF43926 is the CRC32 of "123456789", listed in lower case to show that case does not
    // matter. The CRC32 of no bytes is 0, so 00000000 is right for empty.txt and wrong for
    // bad.txt.
    checker.Load(dir.Write("set.sfv",
        "good.txt cbf43926\r\nbad.txt 00000000\r\n"
        "gone.txt 00000000\r\nempty.txt 00000000\r\n"));
    checker.Checkit();

    EXPECT_EQ(row(0).Actual, "CBF43926");
    EXPECT_EQ(row(0).SizeText(), "9");
    EXPECT_EQ(row(0).InfoText(), "File OK");
    EXPECT_EQ(row(0).State, OK);
    EXPECT_EQ(row(1).Actual, "352441C2");
    EXPECT_EQ(row(1).InfoText(), "Error in file");
    EXPECT_EQ(row(1).State, NotOK);
    EXPECT_EQ(row(2).InfoText(), "File Not Found");
    EXPECT_EQ(row(2).Actual, "?");
    EXPECT_EQ(row(3).SizeText(), "0");
    EXPECT_EQ(row(3).State, OK);
    EXPECT_EQ(view.totals, (std::array<int, 4> {2, 1, 1, 0}));
    // Stopped() is also true after a run that reached its end. It does not tell a finished run
    // from an interrupted one; the "Done in" text does.
    EXPECT_TRUE(checker.Stopped());
    EXPECT_FALSE(checker.RunActive());
    EXPECT_TRUE(std::regex_match(view.elapsed, std::regex("Done in \\d{4}\\.\\d{3} Seconds")));
    // Only the good files are listed, in the order of their rows.
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "good.txt\r\nempty.txt\r\n");

    // The next run trusts the cache and reads only the bad file again.
    view.progress.clear();
    checker.Checkit();
    EXPECT_EQ(row(0).InfoText(), "FAC OK");
    EXPECT_EQ(row(1).State, NotOK);
    EXPECT_EQ(view.progress.size(), 2u); // bad.txt: its start and its one block
}

TEST_F(RunTest, Md5ModeVerifiesParEntries)
{
    // 100000 bytes take four reads, three of 32768 and one of 1696, so the MD5 has to be carried
    // on from block to block.
    const std::string content = pattern(100000);
    dir.Write("data.bin", content);
    dir.Write("other.bin", "changed");
    checker.Load(dir.Write("other.par",
        ParBuilder(2)
            .Entry(u"data.bin", ParBuilder::Md5Of(content))
            .Entry(u"other.bin", ParBuilder::Md5Of("original"))
            .Bytes()));
    checker.Checkit();
    EXPECT_EQ(row(0).State, OK);
    EXPECT_EQ(row(0).Actual, row(0).Expected);
    EXPECT_EQ(row(0).SizeText(), "100000");
    EXPECT_EQ(row(1).State, NotOK);
    // A bad file still shows the checksum it really has, which for MD5 is 32 hex digits.
    EXPECT_EQ(row(1).Actual.size(), 32u);
}

TEST_F(RunTest, FilesAreReadInBlocksOf32768Bytes)
{
    // The second number of a report is the file's size, the third the bytes read so far. A file
    // gives one report at its start and one for each block, so 32769 bytes give three. An empty
    // file has only the first. The messages are the blocks plus one for the row: 2 + 1 = 3 for
    // 32769 bytes.
    const struct {
        std::size_t size;
        std::vector<std::array<std::int64_t, 3>> progress;
        int messages;
    } cases[] = {
        {0, {{0, 0, 0}}, 1},
        {32768, {{0, 32768, 0}, {0, 32768, 32768}}, 2},
        {32769, {{0, 32769, 0}, {0, 32769, 32768}, {0, 32769, 32769}}, 3},
    };
    for (const auto& c : cases) {
        const std::string name = "f" + std::to_string(c.size); // the cache must not know it
        dir.Write(name, pattern(c.size));
        checker.Load(dir.Write("set.sfv", name + " 00000000\r\n"));
        // The load has its own effect on the view, so both records are cleared after it to count
        // the run alone.
        view.progress.clear();
        view.messages = 0;
        checker.Checkit();
        EXPECT_EQ(view.progress, c.progress) << c.size;
        EXPECT_EQ(view.messages, c.messages) << c.size; // each block, then the row
        EXPECT_EQ(row(0).SizeText(), std::to_string(c.size));
    }
}

TEST_F(RunTest, YieldsByTimeNotByBlock)
{
    dir.Write("big.bin", pattern(5 * 32768));
    checker.Load(dir.Write("set.sfv", "big.bin 00000000\r\n"));
    // The run is over long before an hour has passed, so it does not yield once.
    checker.SetYieldInterval(std::chrono::hours(1));
    view.messages = 0;
    checker.Checkit();
    EXPECT_EQ(view.messages, 0);
    EXPECT_EQ(view.progress.size(), 6u); // the front end still hears of every block
    EXPECT_EQ(row(0).State, NotOK);
    // rfind with position 0 matches at the very start only, so this asks whether the text begins
    // with "Done in ".
    EXPECT_EQ(view.elapsed.rfind("Done in ", 0), 0u);
}

TEST_F(RunTest, StopInTheMiddleOfAFileLeavesTheRowAsItWas)
{
    dir.Write("big.bin", pattern(5 * 32768));
    dir.Write("next.bin", "x");
    checker.Load(dir.Write("set.sfv", "big.bin 00000000\r\nnext.bin 00000000\r\n"));
    // The reports are one for the start and one for each block, so the third stands for two
    // blocks. Three of the five are then left unread.
    view.onMessages = [&] {
        if (view.progress.size() == 3) // two blocks read
            checker.Stop();
    };
    checker.Checkit();
    EXPECT_EQ(row(0).Actual, "?");
    EXPECT_EQ(row(0).SizeText(), "?");
    EXPECT_EQ(row(0).State, Unchecked);
    EXPECT_EQ(row(0).Indent, 0);
    EXPECT_EQ(row(1).State, Unchecked); // never reached
    // Only a run that reaches its end reports its time.
    EXPECT_EQ(view.elapsed, "");
    EXPECT_TRUE(checker.Stopped());
    EXPECT_FALSE(checker.RunActive());

    view.onMessages = nullptr;
    checker.Checkit(); // starts again at the top
    EXPECT_EQ(row(0).State, NotOK);
    EXPECT_EQ(row(1).State, NotOK);
}

TEST_F(RunTest, RunStoppedWithoutALookAtLoadStillCountsTheRowsItDidNotReach)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    dir.Write("big.bin", pattern(5 * 32768));
    dir.Write("cached.bin", "x");
    // The first list exists to get cached.bin into set.FAC. The longer list below is written to
    // the same path and so finds the same cache.
    checker.Load(dir.Write("set.sfv", "cached.bin 8CDC1683\r\n"));
    checker.Checkit(); // cached, with its record
    dir.Write("waiting.bin", "y");
    const std::string list = dir.Write("set.sfv",
        "big.bin 00000000\r\ncached.bin 8CDC1683\r\ngone.bin 00000000\r\n"
        "waiting.bin 00000000\r\n");
    // With the look, the load itself finds that gone.bin is missing. Without it the row stays
    // Unchecked until the run, and the stopped run has to make up for it. The totals must agree
    // either way.
    for (const bool look : {true, false}) {
        checker.SetRunFollowsLoad(!look);
        view.onMessages = nullptr; // a stop asked for during the load would end the load
        checker.Load(list);
        EXPECT_EQ(row(2).State, look ? Missing : Unchecked);
        // Stops at the first yield, while big.bin is being read, so the run reaches none of the
        // other three rows by itself.
        view.onMessages = [&] { checker.Stop(); };
        checker.Checkit();
        // Stopped in big.bin: the rest are as a look at them finds them.
        EXPECT_EQ(view.totals, (std::array<int, 4> {1, 0, 1, 2})) << "look on load " << look;
        EXPECT_EQ(row(1).InfoText(), "FAC OK");
        EXPECT_EQ(row(2).InfoText(), "File Not Found");
    }
}

TEST_F(RunTest, NoSecondRunOrLoadWhileARunIsActive)
{
    dir.Write("a.bin", pattern(3 * 32768));
    const std::string list = dir.Write("set.sfv", "a.bin 00000000\r\n");
    checker.Load(list);
    int nested = 0;
    // Nested calls yield to nobody here, but the outer run may yield again, so the counter limits
    // the attempt to the first time.
    view.onMessages = [&] {
        if (nested++ > 0)
            return;
        checker.Stop(); // stopping: the run has not returned yet
        checker.Checkit();
        checker.Load(dir.Write("other.sfv", "x 00000000\r\ny 00000000\r\n"));
    };
    checker.Checkit();
    // The nested load had two rows and another path, so either would show if it had been let
    // through.
    EXPECT_EQ(checker.ListFile(), list);
    EXPECT_EQ(checker.Items.Count(), 1);
    EXPECT_EQ(view.elapsed, "");
}

TEST_F(RunTest, OpenAndReadFailuresShowInTheRowAndTheRunGoesOn)
{
    dir.Write("a.bin", pattern(70000));
    dir.Write("b.bin", "123456789");
    checker.Load(dir.Write("set.sfv", "a.bin 00000000\r\nb.bin CBF43926\r\n"));
    checker.failOpen = true;
    checker.Checkit();
    // The error takes the place of the checksum, and the run goes on to its end, as the elapsed
    // time below shows.
    EXPECT_EQ(row(0).Actual, "Error : Cannot open file " + dir.Path("a.bin"));
    EXPECT_EQ(row(0).State, Unchecked); // until its next refresh
    EXPECT_EQ(row(0).InfoText(), "Unchecked");
    EXPECT_FALSE(view.elapsed.empty());

    checker.failOpen = false;
    // a.bin needs three reads for its 70000 bytes and fails after the first. The 9 bytes of b.bin
    // come in one read, so it still passes although the row before it failed.
    checker.failReadAfter = 1;
    checker.Checkit();
    EXPECT_EQ(row(0).Actual, "Error : Cannot read file " + dir.Path("a.bin"));
    EXPECT_EQ(row(1).State, OK); // one read was enough for it
    // The refresh judges the row by its text, and an error message does not equal the expected
    // CRC, so the row turns NotOK.
    checker.UpdateItem(0);
    EXPECT_EQ(row(0).State, NotOK);
    EXPECT_EQ(row(0).InfoText(), "Error in file");
}

TEST_F(RunTest, RefreshFollowsFilesThatAppearOrVanishAfterLoading)
{
    dir.Write("vanishing.txt", "x");
    checker.Load(dir.Write("set.sfv", "vanishing.txt 00000000\r\nappearing.txt CBF43926\r\n"));
    EXPECT_EQ(row(1).State, Missing);
    std::filesystem::remove(dir.Path("vanishing.txt"));
    dir.Write("appearing.txt", "123456789");
    // The run has to look for the files again and cannot rely on what the load found: one row
    // loses its file and the other gains one.
    checker.Checkit();
    EXPECT_EQ(row(0).State, Missing);
    EXPECT_EQ(row(0).Actual, "?");
    EXPECT_EQ(row(1).State, OK);
    EXPECT_EQ(row(1).InfoText(), "File OK");
}

TEST_F(RunTest, ScrollsToTheTopThenOneRowPerRowFromTheTenth)
{
    std::string list;
    for (int i = 0; i < 20; ++i)
        list += "missing" + std::to_string(i) + " 00000000\r\n";
    checker.Load(dir.Write("set.sfv", list));
    checker.Checkit();
    // Round brackets matter here: this is one element of value 0, the jump to the top. Rows 10 to
    // 20 then scroll by 1 each, which makes 11.
    std::vector<int> expected(1, 0);
    expected.insert(expected.end(), 11, 1);
    EXPECT_EQ(view.scrolls, expected);
}

TEST_F(RunTest, MarkUncheckedPutsAGoodRowBackAndOutOfTheCache)
{
    dir.Write("a.txt", "123456789");
    dir.Write("b.txt", "123456789");
    checker.Load(dir.Write("set.sfv", "a.txt CBF43926\r\nb.txt CBF43926\r\n"));
    checker.Checkit();
    checker.MarkUnchecked(-1); // no row: nothing changes
    EXPECT_EQ(row(0).State, OK);

    // The row's file is still there, so it goes back to Unchecked and keeps its size, but loses
    // its checksum and its line in the cache.
    checker.MarkUnchecked(0);
    EXPECT_EQ(row(0).State, Unchecked);
    EXPECT_EQ(row(0).InfoText(), "Unchecked");
    EXPECT_EQ(row(0).Actual, "?");
    EXPECT_EQ(row(0).SizeText(), "9");
    EXPECT_EQ(view.totals, (std::array<int, 4> {1, 0, 0, 1}));
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "b.txt\r\n");

    std::filesystem::remove(dir.Path("b.txt"));
    // The file is looked for again, so a row that was OK becomes Missing and not Unchecked. Its
    // name leaves the cache as well.
    checker.MarkUnchecked(1);
    EXPECT_EQ(row(1).State, Missing);
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), "");
}

TEST_F(RunTest, CountsFollowEveryChangeOfState)
{
    dir.Write("a.txt", "123456789");
    // One name stands in two rows with different checksums, so only one can be right. "b 0" has
    // just 3 characters, which makes it all CRC with an empty name, and so a Missing row.
    checker.Load(dir.Write("set.sfv", "a.txt CBF43926\r\na.txt 00000000\r\nb 0\r\n"));
    checker.Checkit();
    // Indexed by the number of the state, where 0 is Unchecked. The view's totals put Unchecked
    // last, so the comparison below picks the counts by state.
    std::array<int, 4> recount {};
    for (const auto& r : checker.Items.Rows())
        ++recount[r.State];
    // The cache lists the name, but its record holds the other checksum, so
    // row 1 is read and found bad.
    EXPECT_EQ(recount, (std::array<int, 4> {0, 1, 1, 1}));
    EXPECT_EQ(view.totals,
        (std::array<int, 4> {recount[OK], recount[NotOK], recount[Missing], recount[Unchecked]}));
}

TEST_F(RunTest, ErrorFromTheFrontEndEndsTheRunCleanly)
{
    dir.Write("a.bin", pattern(3 * 32768));
    checker.Load(dir.Write("set.sfv", "a.bin 00000000\r\n"));
    // The exception must pass through Checkit to the caller, and the run must still be marked as
    // over, or later runs and loads would be refused.
    view.onMessages = [] { throw std::runtime_error("from a handler"); };
    EXPECT_THROW(checker.Checkit(), std::runtime_error);
    EXPECT_TRUE(checker.Stopped());
    EXPECT_FALSE(checker.RunActive());
}

TEST_F(RunTest, CacheWrittenByAnotherRunAfterTheLoadIsSeen)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    dir.Write("a.txt", "123456789");
    const std::string list = dir.Write("set.sfv", "a.txt CBF43926\r\n");
    checker.Load(list);
    EXPECT_EQ(row(0).State, Unchecked);
    // A second Checker with its own view, working on the same list and therefore the same set.FAC.
    // The first one has loaded already and knows nothing of its result.
    RecordingView otherView;
    Checker other(otherView);
    other.SetJobs(1, std::chrono::nanoseconds(0));
    other.Load(list);
    other.Checkit();
    ASSERT_EQ(other.Items[0].InfoText(), "File OK");
    // The run must consult the cache file as it is now, not as it was at the load, to show "FAC
    // OK" here.
    checker.Checkit();
    EXPECT_EQ(row(0).InfoText(), "FAC OK");
}

TEST_F(RunTest, StopAsTheLastBlockIsHandedOverLeavesTheRowUnchecked)
{
    dir.Write("a.bin", pattern(2 * 32768));
    checker.Load(dir.Write("set.sfv", "a.bin 00000000\r\n"));
    view.onMessages = [&] {
        // At 65536 bytes the whole file has been read, but its checksum is not in the row yet. A
        // stop at this point still discards the result and writes no cache file.
        if (!view.progress.empty() && view.progress.back()[2] == 2 * 32768)
            checker.Stop();
    };
    checker.Checkit();
    EXPECT_EQ(row(0).Actual, "?");
    EXPECT_EQ(row(0).SizeText(), "?");
    EXPECT_EQ(row(0).State, Unchecked);
    EXPECT_EQ(row(0).InfoText(), "Unchecked");
    EXPECT_FALSE(checker.InFac("a.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("set.FAC")));
}

TEST_F(RunTest, StopAtTheYieldAfterAMissingRowOpensNoFurtherFile)
{
    dir.Write("b.bin", "x");
    checker.Load(dir.Write("set.sfv", "gone.bin 00000000\r\nb.bin 00000000\r\n"));
    // The first yield comes after the missing row, before b.bin is opened. The run has to test for
    // a stop between rows and not only between blocks, or opened would be 1.
    view.onMessages = [&] { checker.Stop(); };
    checker.Checkit();
    EXPECT_EQ(row(0).State, Missing);
    EXPECT_EQ(checker.opened, 0);
    EXPECT_EQ(row(1).State, Unchecked);
    EXPECT_TRUE(view.progress.empty());
}

TEST_F(RunTest, ListsMadeOnWindowsVerifyOnEverySystem)
{
    SKIP_UNLESS_RECORDS_VOUCH_IN(dir.Dir());
    const std::string content = "123456789";
    std::filesystem::create_directories(TempDir::Native(dir.Path("cd1/sub")));
    // The literals here and below are split where the next letter, such as "e" or "c", is a hex
    // digit that the escape before it would swallow.
    const std::string utf8Name = "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe6\x97\xa5\xe6\x9c\xac.txt";
    for (const std::string name : {"cd1/a.bin", "cd1/sub/b.bin", utf8Name.c_str(),
             "St\xc3\xbc"
             "ck.txt",
             "\xe6\x97\xa5.bin"})
        dir.Write(name, content);
    // The names as the list spells them. The last has the single byte FC for a letter that the
    // file on disk has in UTF-8 as C3 BC, so the lookup must convert it.
    const struct {
        std::string listed;
        const char* what;
    } names[] = {
        {"cd1\\a.bin", "backslash between folders"},
        {"cd1/sub\\b.bin", "both separators"},
        {utf8Name, "letters beyond ASCII in UTF-8"},
        {"St\xfc"
         "ck.txt",
            "a Windows-1252 name"},
    };
    std::string sfv;
    for (const auto& name : names)
        sfv += name.listed + " CBF43926\r\n";
    const std::string list = dir.Write("set.sfv", sfv);
    checker.Load(list);
    checker.Checkit();
    // Collects the names byte for byte as listed, since the cache keeps that spelling,
    // Windows-1252 byte and backslashes included, and not the name found on disk.
    std::string cached;
    for (int i = 0; i < checker.Items.Count(); ++i) {
        EXPECT_EQ(row(i).InfoText(), "File OK") << names[i].what;
        EXPECT_EQ(row(i).Caption, names[i].listed) << names[i].what;
        cached += names[i].listed + "\r\n";
    }
    EXPECT_EQ(TempDir::Read(dir.Path("set.FAC")), cached);
    // The second load finds each cached name again by its listed spelling, without a run.
    checker.Load(list);
    for (int i = 0; i < checker.Items.Count(); ++i)
        EXPECT_EQ(row(i).InfoText(), "FAC OK") << names[i].what;

    // A PAR entry's name beyond Windows-1252 is found by its full UTF-16 name.
    const TMD5Digest digest = ParBuilder::Md5Of(content);
    // other.par has its own cache file, other.FAC, so cd1\a.bin is read again here and shows "File
    // OK" and not "FAC OK".
    checker.Load(dir.Write("other.par",
        ParBuilder(2).Entry(u"cd1\\a.bin", digest).Entry(u"\u65e5.bin", digest).Bytes()));
    checker.Checkit();
    EXPECT_EQ(row(0).InfoText(), "File OK");
    EXPECT_EQ(row(1).InfoText(), "File OK");
}
