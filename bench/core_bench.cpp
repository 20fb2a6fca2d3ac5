// Costs of the core that grow with the size of a list: loading 100,000 rows
// against a cache of as many names, and a run's bookkeeping over 100,000 rows
// without reading any file.

#include "core/checker.h"
#include "core/silentview.h"
#include "core/tempdir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int Rows = 100000;

// A folder with 100,000 empty files, the SFV list naming them, a cache file
// listing every name, and a list of as many names that do not exist. Made
// once per program, removed at its end.
class ListFolder {
public:
    ListFolder()
    {
        std::ofstream present(Present(), std::ios::binary);
        std::ofstream cache(dir_.Path("present.FAC"), std::ios::binary);
        std::ofstream absent(Absent(), std::ios::binary);
        char name[32];
        for (int i = 0; i < Rows; ++i) {
            std::snprintf(name, sizeof name, "file%06d.bin", i);
            std::ofstream(dir_.Path(name));
            present << name << " 0000ABCD\r\n";
            cache << name << "\r\n";
            absent << "gone" << name << " 0000ABCD\r\n";
        }
    }

    std::string Present() const { return dir_.Path("present.sfv"); }
    std::string Absent() const { return dir_.Path("absent.sfv"); }

private:
    TempDir dir_;
};

const ListFolder& folder()
{
    static const ListFolder made;
    return made;
}

void BM_LoadSfv100kRowsWithCache(benchmark::State& state)
{
    const std::string list = folder().Present();
    SilentView view;
    Checker checker(view);
    for (auto _ : state) {
        checker.Load(list);
        benchmark::DoNotOptimize(checker.Items.Counted(OK));
    }
    if (checker.Items.Counted(OK) != Rows)
        state.SkipWithError("the cache did not vouch for every row");
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_LoadSfv100kRowsWithCache)->Unit(benchmark::kMillisecond);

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
