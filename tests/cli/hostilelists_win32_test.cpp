// A list on standard input as Windows keeps it, through the built
// quorvin-check.exe.
#include "cliprocess.h"
#include "tempdir.h"
#include "userenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

TEST(HostileListsCli, AListOnStandardInputLeavesNoCopyBehindWhenEndedFromOutside)
{
    TempDir dir, temporary;
    const std::string before = GetEnv("TMP");
    SetEnv("TMP", temporary.Dir());
    // The harness keeps its own files there too ("qct...").
    const auto files = [&] {
        int copies = 0;
        for (const auto& entry : fs::directory_iterator(temporary.Dir()))
            copies += !entry.path().filename().string().starts_with("qct");
        return copies;
    };
    {
        CliProcess endless({"-"}, dir.Dir(), CliProcess::EndlessInput {});
        // Here the copy has a name while input comes.
        for (int i = 0; i < 500 && files() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(files(), 1);
        EXPECT_EQ(endless.EndFromOutside(), 137);
    }
    EXPECT_EQ(files(), 0);
    SetEnv("TMP", before);
}
