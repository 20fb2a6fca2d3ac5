// PAR2 sets made by --create par2, read by the PAR2 tool and by ourselves.

#include "cliprocess.h"
#include "randombytes.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Binary mode keeps the bytes exact for comparison. A file that can't be opened reads as an empty
// string, so a missing file shows up as a mismatch, not as an error of its own.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fixture object, and with it a folder, of its own. Runs of our program and of
// the PAR2 tool both start in that folder, which is why the tests name files relative to it.
class CreatePar2Test : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so no test has to look for the
        // tool itself.
        if (!HasTool("par2"))
            GTEST_SKIP() << "par2 is not installed";
    }
    // A file and the folders it is in.
    void write(const std::string& name, const std::string& bytes)
    {
        // Folders that already exist are no error here, so a test may write the same name again to
        // replace its bytes.
        std::filesystem::create_directories(std::filesystem::path(dir.Path(name)).parent_path());
        dir.Write(name, bytes);
    }
    ShellResult shell(const std::string& command)
    {
        // The redirection binds to the last command of the chain: with "cd data && par2 repair" it
        // is par2's error text that joins the output shown on a failure.
        return RunShell("cd " + ShellQuoted(dir.Dir()) + " && " + command + " 2>&1");
    }
    // The set files in the folder, by name.
    std::vector<std::string> setFiles(const std::string& folder = {})
    {
        std::vector<std::string> names;
        // Only the folder itself is listed, not those below it, so a set made inside data does not
        // appear in a listing of the top folder.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path(folder)))
            if (entry.path().extension() == ".par2")
                names.push_back(entry.path().filename().string());
        // Directory iteration has no promised order; sorting lets the tests compare against a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CreatePar2Test, EverySetMadeIsAcceptedByThePar2ToolAndByOurCheck)
{
    // Each row is one set to make. In the second, files of 10 and 3 bytes are far below the slice
    // of 4096, while 100000 bytes take 25 slices, the last one partly filled. The last row asks
    // for 40 recovery slices of 65536 bytes, 2621440 bytes in all, under --memory 1.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::size_t>> files; // name and size
        std::vector<std::string> options;
    } cases[] = {
        {"one file", {{"data/one.bin", 1000000}}, {}},
        {"files smaller than a slice", {{"data/a", 10}, {"data/b", 3}, {"data/c", 100000}},
            {"--slice-size", "4096"}},
        {"empty files among others", {{"data/empty", 0}, {"data/x", 5000}, {"data/also empty", 0}},
            {}},
        {"sub-folders, spaces and non-ASCII names",
            {{"data/top.txt", 70000}, {"data/sub/with space.bin", 33333},
                {"data/sub/deeper/Stück ü.dat", 12345}, {"data/sub/deeper/日本.txt", 999}},
            {"-r", "--recovery", "30"}},
        {"a slice count", {{"data/p", 200000}, {"data/q", 300001}},
            {"--recovery-slices", "37", "--volumes", "3", "-j", "2"}},
        {"one job", {{"data/p", 200000}, {"data/q", 300001}}, {"-j", "1"}},
        {"recovery slices beyond the memory: a pass over the file per volume",
            {{"data/p", 3000000}},
            {"--slice-size", "65536", "--recovery-slices", "40", "--memory", "1", "-j", "2"}},
    };
    for (const auto& c : cases) {
        // The cases share one folder. Files left from the case before would join the next set, as
        // the whole of data is given, and a set.par2 left behind would get the next run refused
        // for want of --force.
        std::filesystem::remove_all(dir.Path("data"));
        for (const auto& path : setFiles())
            std::filesystem::remove(dir.Path(path));
        unsigned seed = 1;
        // The seed goes up with each file, so the files of a case do not share one, and a failing
        // case can be made again with the same seeds.
        for (const auto& [name, size] : c.files) {
            write(name, RandomBytes(size, seed++));
        }
        std::vector<std::string> args {"--create", "par2", "-o", "set.par2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("data");
        const CliResult made = RunCli(args, dir.Dir());
        // Without a set there is nothing to verify, so this ends the test and the cases after it
        // do not run. The two checks below only record a failure, so both readers give their
        // verdict on the same set.
        ASSERT_EQ(made.status, 0) << c.what << made.err;
        const ShellResult verified = shell("par2 verify -q set.par2");
        EXPECT_EQ(verified.status, 0) << c.what << verified.output;
        // Making a set also leaves it in the cache, as a later test shows; --no-cache keeps that
        // from answering for the files.
        const CliResult checked = RunCli({"--no-cache", "set.par2"}, dir.Dir());
        EXPECT_EQ(checked.status, 0) << c.what << checked.out << checked.err;
    }
}

TEST_F(CreatePar2Test, ThreeHundredFilesAreOneSetThePar2ToolAccepts)
{
    // Sizes run from 0 to 299 * 37 = 11063 bytes, so the first file is empty.
    for (int i = 0; i < 300; ++i)
        write("many/f" + std::to_string(i), RandomBytes(static_cast<std::size_t>(i * 37), i));
    const CliResult made = RunCli({"--create", "par2", "-o", "many.par2", "many"}, dir.Dir());
    ASSERT_EQ(made.status, 0) << made.err;
    const ShellResult verified = shell("par2 verify -q many.par2");
    EXPECT_EQ(verified.status, 0) << verified.output;
}

TEST_F(CreatePar2Test, VolumesDoubleAsPar2ToolsLayThemOutAndTheLastTakesTheRest)
{
    write("data/file", RandomBytes(100000, 7));
    ASSERT_EQ(RunCli({"--create", "par2", "--slice-size", "1000", "--recovery-slices", "20", "-o",
                         "set.par2", "data"},
                  dir.Dir())
                  .status,
        0);
    // The names give the first recovery slice and the count. 1 + 2 + 4 + 8 = 15 slices fill four
    // volumes and the fifth takes the 5 left of 20. First slices reach 15 and so are padded to two
    // digits; the counts stay below 10 and have one.
    EXPECT_EQ(setFiles(),
        (std::vector<std::string> {"set.par2", "set.vol00+1.par2", "set.vol01+2.par2",
            "set.vol03+4.par2", "set.vol07+8.par2", "set.vol15+5.par2"}));
    // The next run writes set.par2 again without --force, so the first set has to go.
    for (const auto& name : setFiles())
        std::filesystem::remove(dir.Path(name));
    ASSERT_EQ(RunCli({"--create", "par2", "--slice-size", "1000", "--recovery-slices", "20",
                         "--volumes", "2", "-o", "set.par2", "data"},
                  dir.Dir())
                  .status,
        0);
    // With two volumes the doubling stops after 1 and the last takes 19. Now the counts need two
    // digits and the first slices only one.
    EXPECT_EQ(setFiles(),
        (std::vector<std::string> {"set.par2", "set.vol0+01.par2", "set.vol1+19.par2"}));
    // The default: about 2000 slices for the set, 10 % of them recovery.
    const CliResult made
        = RunCli({"--create", "par2", "-o", "default.par2", "data/file"}, dir.Dir());
    ASSERT_EQ(made.status, 0) << made.err;
    // Run without -q, since the text of the report is what gets compared.
    const ShellResult verified = shell("par2 verify default.par2");
    // 100000 bytes over 2000 slices would be 50 each; PAR2 wants a multiple of 4, hence 52. That
    // makes 1923 full slices, 99996 bytes, and one more for the last 4.
    EXPECT_NE(verified.output.find("The block size used was 52 bytes."), std::string::npos)
        << verified.output;
    EXPECT_NE(verified.output.find("There are a total of 1924 data blocks."), std::string::npos)
        << verified.output;
    // 10 % of them: 192, the last volume taking 65 after 1 + 2 + ... + 64.
    EXPECT_TRUE(std::filesystem::exists(dir.Path("default.vol127+65.par2")));
}

TEST_F(CreatePar2Test, ThePar2ToolRepairsDamageWithinTheRecoveryDataFromOurVolumes)
{
    const std::vector<std::pair<std::string, std::string>> files {
        {"data/a.bin", RandomBytes(400000, 1)}, {"data/b.bin", RandomBytes(123457, 2)},
        {"data/c.bin", RandomBytes(5000, 3)}};
    for (const auto& [name, bytes] : files)
        write(name, bytes);
    // The set is put inside data, beside the files it protects, so the repair below starts in that
    // folder.
    const CliResult made = RunCli(
        {"--create", "par2", "--recovery", "10", "-o", "data/set.par2", "data"}, dir.Dir());
    ASSERT_EQ(made.status, 0) << made.err;
    // Damage within 10 %: a run of bytes overwritten, a small file gone.
    std::string damaged = files[0].second;
    // No byte equals its complement, so all 19000 bytes of the run really change. With the 5000 of
    // the lost file that is 24000 of 528457 bytes, about 4.5 %.
    for (std::size_t i = 1000; i < 20000; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    write("data/a.bin", damaged);
    std::filesystem::remove(dir.Path("data/c.bin"));
    const ShellResult repaired = shell("cd data && par2 repair -q set.par2");
    ASSERT_EQ(repaired.status, 0) << repaired.output;
    // Compared with the bytes kept in memory, so a repair that reports success but restores
    // something else still fails; b.bin, never damaged, must also be unchanged.
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readAll(dir.Path(name)), bytes) << name;
}

TEST_F(CreatePar2Test, NothingIsReplacedWithoutForceAndAFailedSetLeavesNothing)
{
    write("data/file", RandomBytes(5000, 1));
    write("set.par2", "mine");
    const CliResult refused = RunCli({"--create", "par2", "-o", "set.par2", "data"}, dir.Dir());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(readAll(dir.Path("set.par2")), "mine");
    EXPECT_EQ(setFiles(), std::vector<std::string> {"set.par2"});

    // A volume in the way: the index and the other volumes made are taken back.
    std::filesystem::remove(dir.Path("set.par2"));
    // Nine recovery slices are laid out as 1, 2, 4 and the 2 left, so the third volume is
    // set.vol3+4.par2. The name must match that layout exactly: otherwise nothing is in the way
    // and the run succeeds.
    write("set.vol3+4.par2", "in the way");
    const CliResult blocked = RunCli(
        {"--create", "par2", "--recovery-slices", "9", "-o", "set.par2", "data"}, dir.Dir());
    EXPECT_EQ(blocked.status, 2);
    // Only the file that was there before may remain.
    EXPECT_EQ(setFiles(), std::vector<std::string> {"set.vol3+4.par2"});

    const CliResult forced = RunCli(
        {"--create", "par2", "--recovery-slices", "9", "--force", "-o", "set.par2", "data"},
        dir.Dir());
    EXPECT_EQ(forced.status, 0) << forced.err;
    // The blocking file held no PAR2 data, so this also shows that --force left a set the tool
    // accepts.
    EXPECT_EQ(shell("par2 verify -q set.par2").status, 0);
}

TEST_F(CreatePar2Test, TheSetJustMadeIsCachedAsACheckedOne)
{
    write("data/a", RandomBytes(3000, 1));
    write("data/b", RandomBytes(5000, 2));
    // Settled before their read: the read vouches for them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    ASSERT_EQ(RunCli({"--create", "par2", "-o", "set.par2", "data"}, dir.Dir()).status, 0);
    const CliResult afterMaking = RunCli({"set.par2"}, dir.Dir());
    EXPECT_EQ(afterMaking.status, 0) << afterMaking.out;
    // What a check after a check shows: the making left the cache as a
    // check leaves it.
    const CliResult afterCheck = RunCli({"set.par2"}, dir.Dir());
    std::vector<std::string> rows = lines(afterMaking.out), again = lines(afterCheck.out);
    // The comparison below steps three rows from the start, which is only valid when both outputs
    // have that many.
    ASSERT_GE(rows.size(), 3u) << afterMaking.out;
    ASSERT_GE(again.size(), 3u) << afterCheck.out;
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3),
        std::vector<std::string>(again.begin(), again.begin() + 3));
}

TEST_F(CreatePar2Test, EmptyFilesAloneMakeNoSet)
{
    write("data/e1", "");
    write("data/e2", "");
    const CliResult made = RunCli({"--create", "par2", "-o", "set.par2", "data"}, dir.Dir());
    // Empty files are accepted beside others that hold data, as in the first test; here no file
    // has a byte to make a slice from.
    EXPECT_EQ(made.status, 2);
    EXPECT_NE(made.err.find("empty"), std::string::npos) << made.err;
    EXPECT_TRUE(setFiles().empty());
}

TEST_F(CreatePar2Test, AnOlderSetOfTheSameNameIsNotPartOfTheNewOne)
{
    write("data/file", RandomBytes(5000, 1));
    ASSERT_EQ(RunCli({"--create", "par2", "-o", "data/set.par2", "data"}, dir.Dir()).status, 0);
    // New bytes of another size, so the recovery data of the first set no longer fits the file.
    write("data/file", RandomBytes(6000, 2));
    // The older set lies in the very folder given as input, and --force lets its files be replaced
    // during the run.
    const CliResult again
        = RunCli({"--create", "par2", "--force", "-o", "data/set.par2", "data"}, dir.Dir());
    ASSERT_EQ(again.status, 0) << again.err;
    const CliResult checked = RunCli({"--no-cache", "--tsv", "data/set.par2"}, dir.Dir());
    EXPECT_EQ(checked.status, 0) << checked.out;
    // A single row is expected, since data/file is the only file the new set should cover.
    EXPECT_EQ(lines(checked.out).size(), 1u) << checked.out;
}

} // namespace
