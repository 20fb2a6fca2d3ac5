// Lists of hostile size: an SFV list of 1,000,000 lines and a PAR file of
// 200,000 entries, none of whose files exist; and a list of 100,000 names
// that each send the lookup through folders that differ in letter case,
// to find nothing at their end. Time and the memory the process holds
// afterwards are reported.

#include "core/checker.h"
#include "core/silentview.h"

#include "parbuilder.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int SfvLines = 1000000;
constexpr int ParEntries = 200000;
constexpr int LookedUpRows = 100000;
constexpr int Folders = 100;
constexpr int FilesPerFolder = 100;

class HugeLists {
public:
    HugeLists()
    {
        std::string sfv;
        for (int i = 0; i < SfvLines; ++i)
            sfv += "missing" + std::to_string(i) + ".bin 0000ABCD\r\n";
        dir_.Write("huge.sfv", sfv);
        ParBuilder par(ParEntries);
        for (int i = 0; i < ParEntries; ++i) {
            const std::string name = "missing" + std::to_string(i) + ".bin";
            par.Entry(std::u16string(name.begin(), name.end()), TMD5Digest {});
        }
        dir_.Write("huge.par", par.Bytes());
    }

    std::string Sfv() const { return dir_.Path("huge.sfv"); }
    std::string Par() const { return dir_.Path("huge.par"); }

private:
    TempDir dir_;
};

const HugeLists& lists()
{
    static const HugeLists made;
    return made;
}

// Folders "Sub0" to "Sub99" of 100 files each, listed as "sub0\MISSING0.BIN"
// and so on: no name is there as listed, every row lists its folder's
// parent and its folder by letter case, and finds no file in it.
class CaseFolders {
public:
    CaseFolders()
    {
        for (int f = 0; f < Folders; ++f) {
            const std::string folder = "Sub" + std::to_string(f);
            std::filesystem::create_directory(dir_.Path(folder));
            for (int i = 0; i < FilesPerFolder; ++i)
                dir_.Write(folder + "/file" + std::to_string(i) + ".bin", "");
        }
        std::string sfv;
        for (int i = 0; i < LookedUpRows; ++i)
            sfv += "sub" + std::to_string(i % Folders) + "\\MISSING" + std::to_string(i)
                + ".BIN 0000ABCD\r\n";
        dir_.Write("lookup.sfv", sfv);
    }

    std::string Sfv() const { return dir_.Path("lookup.sfv"); }

private:
    TempDir dir_;
};

double peakMiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void loadList(benchmark::State& state, const std::string& list, int rows)
{
    SilentView view;
    Checker checker(view);
    for (auto _ : state) {
        checker.Load(list);
        benchmark::DoNotOptimize(checker.Items.Count());
    }
    if (checker.Items.Counted(Missing) != rows)
        state.SkipWithError("not every row was read");
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["peak_MiB"] = peakMiB();
}

void BM_LoadSfvMillionLines(benchmark::State& state)
{
    loadList(state, lists().Sfv(), SfvLines);
}
BENCHMARK(BM_LoadSfvMillionLines)->Unit(benchmark::kMillisecond);

void BM_LoadPar200kEntries(benchmark::State& state)
{
    loadList(state, lists().Par(), ParEntries);
}
BENCHMARK(BM_LoadPar200kEntries)->Unit(benchmark::kMillisecond);

void BM_LoadSfv100kMissingLookedUp(benchmark::State& state)
{
    static const CaseFolders folders;
    loadList(state, folders.Sfv(), LookedUpRows);
}
BENCHMARK(BM_LoadSfv100kMissingLookedUp)->Unit(benchmark::kMillisecond);

} // namespace
