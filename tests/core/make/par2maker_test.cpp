/*
 * Runs Par2Maker over small folders and checks the sets it writes: little memory changes the
 * number of passes but not the bytes, a file altered during reading is dropped, and a stop cleans
 * up. The progress callback is the lever: it records the counts, alters a file in mid-run or
 * returns false to stop. Results are judged from the .par2 files on disk, as raw bytes through
 * setFiles or parsed again with Par2Set.
 */
#include "core/make/par2maker.h"

#include "core/lists/par2set.h"

#include "randombytes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The set's files, by name, with their bytes.
std::map<std::string, std::string> setFiles(const TempDir& dir)
{
    // The map orders the names, so two sets compare equal whatever order the folder is listed in.
    // The data files lie in a subfolder, which this iterator does not enter.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        if (entry.path().extension() == ".par2")
            files[entry.path().filename().string()] = TempDir::Read(entry.path().string());
    return files;
}

Par2Maker::Outcome make(
    const TempDir& dir, Par2Maker::Settings settings,
    const Par2Maker::Progress& progress
    = [](const MadeFile&, std::int64_t, std::int64_t) { return true; })
{
    Par2Maker maker(dir.Path("set.par2"), settings);
    maker.Add(dir.Path("data"), false);
    return maker.Make(progress, "test");
}

TEST(Par2Maker, RecoverySlicesBeyondTheMemoryTakeMorePassesAndMakeTheSameSet)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path("data"));
    dir.Write("data/a", RandomBytes(100000, 1));
    dir.Write("data/b", RandomBytes(54321, 2));
    dir.Write("data/c", RandomBytes(999, 3));
    Par2Maker::Settings settings;
    settings.SliceSize = 1024;
    settings.RecoverySlices = 40;
    settings.Jobs = 2;
    Par2Maker whole(dir.Path("set.par2"), settings);
    whole.Add(dir.Path("data"), false);
    ASSERT_EQ(whole.Make([](const MadeFile&, std::int64_t, std::int64_t) { return true; }, "test"),
        Par2Maker::Outcome::Made);
    EXPECT_EQ(whole.Passes(), 1);
    const std::map<std::string, std::string> once = setFiles(dir);
    EXPECT_EQ(once.size(), 7u); // the index and 1, 2, 4, 8, 16 and 9 slices
    // The first set goes before the second is made, so the comparison below cannot pass on files
    // left over from it.
    for (const auto& [name, bytes] : once)
        std::filesystem::remove(dir.Path(name));

    // Room for no more than a volume at a time, beside the slices read.
    settings.Memory = 1;
    Par2Maker passes(dir.Path("set.par2"), settings);
    passes.Add(dir.Path("data"), false);
    std::int64_t last = 0, total = 0;
    ASSERT_EQ(passes.Make(
                  [&](const MadeFile&, std::int64_t done, std::int64_t all) {
                      last = done;
                      total = all;
                      return true;
                  },
                  "test"),
        Par2Maker::Outcome::Made);
    // The 40 slices fill six volumes, one pass each. Progress counts all 155320 bytes again in
    // each pass, so it runs to 6 * 155320 = 931920.
    EXPECT_EQ(passes.Passes(), 6);
    EXPECT_EQ(total, 6 * (100000 + 54321 + 999));
    EXPECT_EQ(last, total);
    EXPECT_EQ(setFiles(dir), once);
}

TEST(Par2Maker, AFileChangedWhileItIsReadIsLeftOutAndTheSetMadeWithoutIt)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path("data"));
    dir.Write("data/a", RandomBytes(30000, 1));
    dir.Write("data/b", RandomBytes(30000, 2));
    Par2Maker::Settings settings;
    settings.SliceSize = 4096;
    Par2Maker maker(dir.Path("set.par2"), settings);
    maker.Add(dir.Path("data"), false);
    bool changed = false;
    ASSERT_EQ(maker.Make(
                  [&](const MadeFile& file, std::int64_t, std::int64_t) {
                      // The append happens once, at the first report that names data/b. The
                      // temporary stream closes at the end of its statement, so the file has grown
                      // before the maker goes on.
                      if (file.Name == "data/b" && !changed) {
                          std::ofstream(dir.Path("data/b"), std::ios::app) << "more";
                          changed = true;
                      }
                      return true;
                  },
                  "test"),
        Par2Maker::Outcome::Made);
    ASSERT_EQ(maker.Files().size(), 2u);
    // The maker still lists the dropped file, with its error; only the written set lacks it.
    const MadeFile& b = maker.Files()[1];
    EXPECT_EQ(b.Name, "data/b");
    EXPECT_NE(b.Error.find("changed"), std::string::npos) << b.Error;
    EXPECT_EQ(maker.Errors(), 1);

    const Par2Set set(dir.Path("set.par2"));
    ASSERT_TRUE(set.HasMain());
    ASSERT_EQ(set.Files().size(), 1u);
    EXPECT_EQ(set.Files()[0].Name, "data/a");
    // 30000 bytes in slices of 4096 make seven full slices and a part, so 8.
    EXPECT_EQ(set.Files()[0].Slices.size(), 8u);
    EXPECT_EQ(set.RecoverySlices(), 1);
    EXPECT_EQ(set.Creator(), "test");
    EXPECT_EQ(set.DamagedPackets(), 0);
}

TEST(Par2Maker, AStopLeavesNoFileOfTheSet)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path("data"));
    dir.Write("data/a", RandomBytes(300000, 1));
    Par2Maker::Settings settings;
    settings.SliceSize = 1024;
    settings.Memory = 1; // a pass per volume: volumes are written before the stop
    int calls = 0;
    EXPECT_EQ(make(dir, settings,
                  [&](const MadeFile&, std::int64_t done, std::int64_t) {
                      ++calls;
                      // The run goes on through three passes of 300000 bytes and is refused at
                      // 900000, when there are volumes to be removed.
                      return done < 3 * 300000;
                  }),
        Par2Maker::Outcome::Stopped);
    EXPECT_GT(calls, 3);
    EXPECT_TRUE(setFiles(dir).empty());
}

} // namespace
