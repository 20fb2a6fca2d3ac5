// The folder of records does not grow for ever, and keeps what may still count.
#include "core/cache/recordpruning.h"
#include "core/cache/verifiedrecords.h"
#include "core/platform/fileio.h"

#include "tempdir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Sets the write time back by the given hours, so that a test can have old files without waiting.
// The file must exist, as last_write_time throws otherwise.
void age(const std::string& path, std::chrono::hours by)
{
    fs::last_write_time(TempDir::Native(path), fs::file_time_type::clock::now() - by);
}

} // namespace

TEST(RecordPruning, RecordsOfCachesGoneGoOnlyOnceSurelyGoneAndAtMostDaily)
{
    TempDir dir;
    const std::string folder = dir.Path("records");
    fs::create_directory(folder);
    fs::create_directory(dir.Path("set"));
    // The one cache that really exists. The other paths in the table are only names: those under
    // "set" lack just the file, while "disk" and "gone" are never created, so there the whole
    // folder is missing.
    const std::string kept = dir.Write("set/kept.FAC", "a\r\n");
    using std::chrono::hours;
    // The ages lie on both sides of the limits: a cache missing from a folder still there loses
    // its records at 48 hours but not at 1, while an index or a missing folder keeps them at 48
    // hours but no longer at 24 * 190, which is 190 days.
    const struct {
        const char* name;
        std::string cache; // the cache the record file names; empty: an older record file
        hours old;
        bool indexed; // a list's index leads to the records
        bool pruned;
    } cases[] = {
        {"cache there", kept, hours(48), true, false},
        {"cache deleted from its folder", dir.Path("set/deleted.FAC"), hours(48), false, true},
        {"cache deleted an hour ago", dir.Path("set/fresh.FAC"), hours(1), false, false},
        // Its list's index still leads to them: the set may have moved.
        {"set moved out of its folder", dir.Path("set/moved.FAC"), hours(48), true, false},
        {"set moved half a year ago", dir.Path("set/long.FAC"), hours(24 * 190), true, true},
        {"folder gone, as an unmounted disk's", dir.Path("disk/set.FAC"), hours(48), false, false},
        {"folder gone for half a year", dir.Path("gone/set.FAC"), hours(24 * 190), false, true},
        {"older format, naming no cache", "", hours(48), true, false},
    };
    for (const auto& c : cases) {
        const std::string base = folder + "/" + c.name;
        dir.Write("records/" + std::string(c.name) + ".rec",
            c.cache.empty() ? "A\t1\t1\t\t\r\n" : VerifiedRecords::HeaderFor(c.cache) + "\r\n");
        dir.Write("records/" + std::string(c.name) + ".lock", "");
        if (c.indexed)
            dir.Write("records/" + std::string(c.name) + ".set", std::string(c.name) + ".rec\r\n");
        // Aged only after all three are written, since writing sets the time to now. Cases without
        // an index have no .set file to age.
        for (const char* kind : {".rec", ".lock", ".set"})
            if (fs::exists(base + kind))
                age(base + kind, c.old);
    }
    // One pass judges all the cases together; a pass for each would be stopped by the daily limit
    // after the first.
    recordpruning::PruneIfDue(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = folder + "/" + c.name;
        EXPECT_EQ(fs::exists(base + ".rec"), !c.pruned);
        EXPECT_EQ(fs::exists(base + ".lock"), !c.pruned);
        EXPECT_EQ(fs::exists(base + ".set"), c.indexed && !c.pruned);
    }

    // Pruned a moment ago: not again today.
    dir.Write("records/later.rec", VerifiedRecords::HeaderFor(dir.Path("set/later.FAC")) + "\r\n");
    // Old enough to go, in a folder that exists and with no index, so only the daily limit can
    // keep it.
    age(folder + "/later.rec", hours(48));
    recordpruning::PruneIfDue(folder);
    EXPECT_TRUE(fs::exists(folder + "/later.rec"));
    // The first pass left this file, and its write time tells when that was; 25 hours is just over
    // a day.
    age(folder + "/pruned", hours(25));
    recordpruning::PruneIfDue(folder);
    EXPECT_FALSE(fs::exists(folder + "/later.rec"));
}

TEST(RecordPruning, RecordHeldByARunStays)
{
    TempDir dir;
    const std::string folder = dir.Path("records");
    fs::create_directory(folder);
    const std::string record
        = dir.Write("records/x.rec", VerifiedRecords::HeaderFor(dir.Path("deleted.FAC")) + "\r\n");
    // Without the lock this record would go: its cache is missing from an existing folder, and 48
    // hours were enough above.
    age(record, std::chrono::hours(48));
    // Held until the end of the test, so the pass meets a lock in use.
    fileio::FileLock run;
    ASSERT_TRUE(run.Acquire(folder + "/x.lock", std::chrono::seconds(1)));
    recordpruning::PruneIfDue(folder);
    EXPECT_TRUE(fs::exists(record));
    EXPECT_TRUE(fs::exists(folder + "/x.lock"));
}
