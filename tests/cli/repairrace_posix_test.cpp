// Two repairs of the same set at once, in two processes: whichever wins,
// no file is left worse than it was and no temporary file is left.
#include "cliprocess.h"
#include "foldersnapshot.h"
#include "randombytes.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

TEST(RepairRaceTest, TwoRepairsOfOneSetAtOnceLeaveNoFileWorseAndNoTemporaryFile)
{
    if (!HasTool("par2"))
        GTEST_SKIP() << "par2 is not installed";
    TempDir dir;
    const std::map<std::string, std::string> files {
        {"a.bin", RandomBytes(300000, 1)}, {"b.bin", RandomBytes(40000, 2)}};
    for (const auto& [name, bytes] : files)
        dir.Write(name, bytes);
    const auto made = RunShell("cd " + ShellQuoted(dir.Dir())
        + " && par2 create -q -q -s4096 -r30 set.par2 a.bin b.bin 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    std::string damaged = files.at("a.bin");
    for (std::size_t at = 0; at < damaged.size(); at += 30000)
        damaged[at] ^= 1;
    // Each round starts from the damage, the names the last one kept gone.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto& entry : fs::directory_iterator(TempDir::Native(dir.Dir())))
            if (entry.path().extension() != ".par2")
                fs::remove(entry.path());
        dir.Write("a.bin", damaged);
        const auto before = FolderSnapshot(TempDir::Native(dir.Dir()));

        std::unique_ptr<CliProcess> repairs[2];
        for (auto& repair : repairs)
            repair = std::make_unique<CliProcess>(
                std::vector<std::string> {"--repair", "--no-cache", "set.par2"}, dir.Dir());
        bool repaired = false;
        for (auto& repair : repairs) {
            const int status = repair->Wait();
            // 2: the repair failed and left every file as it was. 1: its
            // check came between the other's two renames, found a.bin
            // missing, and the set has too few slices for all of it.
            const bool sawItMissing
                = repair->Out().find("File Not Found  a.bin") != std::string::npos
                && repair->Out().find("not repairable") != std::string::npos;
            EXPECT_TRUE(status == 0 || status == 2 || (status == 1 && sawItMissing))
                << status << "\n"
                << repair->Out() << repair->Err();
            repaired = repaired || status == 0;
        }

        // The set's files whole, or as they were; the damaged file kept
        // as it was, or a copy of the other's repair; nothing else.
        const auto after = FolderSnapshot(TempDir::Native(dir.Dir()));
        for (const auto& [name, bytes] : after) {
            if (before.count(name) && before.at(name) == bytes)
                continue;
            const std::string file = name.substr(0, name.find(".bin") + 4);
            ASSERT_TRUE(files.count(file)) << name << " left";
            EXPECT_TRUE(
                bytes == files.at(file) || (file == "a.bin" && name != file && bytes == damaged))
                << name << " is neither the file nor as it was";
        }
        for (const auto& [name, bytes] : files) {
            if (repaired) {
                EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
            }
        }
        // And the set can still be repaired, or is whole.
        const CliResult again
            = RunCli({"--repair", "--no-cache", "--no-backup", "set.par2"}, dir.Dir());
        EXPECT_EQ(again.status, 0) << again.out << again.err;
    }
}

} // namespace
