// Costs of the core that grow with the size of a list: loading 100,000 rows
// against a cache of as many names (written by another program, and written
// by us, with a record of every file), and a run's bookkeeping over 100,000
// rows without reading any file.

#include "core/cache/verifiedrecords.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"
#include "core/run/silentview.h"
#include "core/text/paths.h"

#include "peakmemory.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int Rows = 100000;

// Points the records at a cache folder of the benchmark's own, and opens the
// record file of a cache with its first line written.
std::ofstream recordsOf(const TempDir& home, const std::string& cache)
{
    ::setenv("XDG_CACHE_HOME", home.Dir().c_str(), 1);
    const std::string folder = home.Path("quorvin");
    fileio::MakeFolders(folder);
    const std::string cachePath = fileio::CanonicalPath(cache);
    std::ofstream records(folder + "/" + VerifiedRecords::FileNameFor(cachePath), std::ios::binary);
    records << VerifiedRecords::HeaderFor(cachePath) << "\r\n";
    return records;
}

// A folder with 100,000 empty files, two SFV lists naming them (one cache
// without records, one with a record of every file), and a list of as many
// names that do not exist. Made once per program, removed at its end; the
// records go to a cache folder of its own.
class ListFolder {
public:
    ListFolder()
    {
        std::ofstream present(Present(), std::ios::binary);
        std::ofstream recorded(Recorded(), std::ios::binary);
        std::ofstream cache(dir_.Path("present.FAC"), std::ios::binary);
        std::ofstream recordedCache(dir_.Path("recorded.FAC"), std::ios::binary);
        std::ofstream records = recordsOf(home_, dir_.Path("recorded.FAC"));
        std::ofstream absent(Absent(), std::ios::binary);
        char name[32];
        for (int i = 0; i < Rows; ++i) {
            std::snprintf(name, sizeof name, "file%06d.bin", i);
            std::ofstream(dir_.Path(name));
            present << name << " 0000ABCD\r\n";
            recorded << name << " 0000ABCD\r\n";
            cache << name << "\r\n";
            recordedCache << name << "\r\n";
            fileio::FileInfo file;
            fileio::Stat(dir_.Path(name), file);
            records << name << "\t0\t" << file.modified << '\t' << file.changed << '\t'
                    << file.inode << "\t0:0000ABCD\r\n";
            absent << "gone" << name << " 0000ABCD\r\n";
        }
    }

    std::string Present() const { return dir_.Path("present.sfv"); }
    std::string Recorded() const { return dir_.Path("recorded.sfv"); }
    std::string Absent() const { return dir_.Path("absent.sfv"); }

private:
    TempDir dir_, home_;
};

const ListFolder& folder()
{
    static const ListFolder made;
    return made;
}

void loadCached(benchmark::State& state, const std::string& list)
{
    SilentView view;
    Checker checker(view);
    checker.SetJobs(1, std::chrono::nanoseconds(0));
    for (auto _ : state) {
        checker.Load(list);
        benchmark::DoNotOptimize(checker.Items.Counted(OK));
    }
    if (checker.Items.Counted(OK) != Rows)
        state.SkipWithError("the cache did not vouch for every row");
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_LoadSfv100kRowsWithCache(benchmark::State& state)
{
    loadCached(state, folder().Present());
}
BENCHMARK(BM_LoadSfv100kRowsWithCache)->Unit(benchmark::kMillisecond);

void BM_LoadSfv100kRowsWithCacheAndRecords(benchmark::State& state)
{
    loadCached(state, folder().Recorded());
}
BENCHMARK(BM_LoadSfv100kRowsWithCacheAndRecords)->Unit(benchmark::kMillisecond);

// A list of ten files against a cache of a million names, each with its
// record, as a large set verified before leaves it: what the cache costs a
// load that reads nothing.
class MillionNameCache {
public:
    MillionNameCache()
    {
        std::ofstream list(List(), std::ios::binary);
        std::ofstream cache(dir_.Path("big.FAC"), std::ios::binary);
        std::ofstream records = recordsOf(home_, dir_.Path("big.FAC"));
        char name[48];
        fileio::FileInfo file;
        for (int i = 0; i < 1000000; ++i) {
            std::snprintf(name, sizeof name, "some/folder/file%07d.bin", i);
            if (i % 100000 == 0) {
                fileio::MakeFolders(dir_.Path("some/folder"));
                std::ofstream(dir_.Path(name));
                fileio::Stat(dir_.Path(name), file);
                list << name << " 0000ABCD\r\n";
            }
            cache << name << "\r\n";
            records << name << "\t0\t" << file.modified << '\t' << file.changed << '\t'
                    << file.inode << "\t0:0000ABCD\r\n";
        }
    }
    std::string List() const { return dir_.Path("big.sfv"); }

private:
    TempDir dir_, home_;
};

void BM_LoadAgainstCacheOfAMillionNames(benchmark::State& state)
{
    static const MillionNameCache made;
    SilentView view;
    for (auto _ : state) {
        // A new checker each time, as a new run of the command line is.
        Checker checker(view);
        checker.Load(made.List());
        if (checker.Items.Counted(OK) != 10)
            state.SkipWithError("the cache did not vouch for every row");
    }
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_LoadAgainstCacheOfAMillionNames)->Unit(benchmark::kMillisecond);

void BM_Checkit100kMissingRows(benchmark::State& state)
{
    SilentView view;
    Checker checker(view);
    checker.Load(folder().Absent());
    for (auto _ : state) {
        checker.Checkit();
        benchmark::DoNotOptimize(checker.Items.Counted(Missing));
    }
    if (checker.Items.Counted(Missing) != Rows)
        state.SkipWithError("not every row was missing");
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Checkit100kMissingRows)->Unit(benchmark::kMillisecond);

} // namespace
