// Lists of hostile size: an SFV list of 1,000,000 lines and a PAR file of
// 200,000 entries, none of whose files exist; 1,400,000 lines of base64
// text (100 MB of garbage read as an SFV list); and a list of 100,000 names
// that each send the lookup through folders that differ in letter case, to
// find nothing at their end. Time and memory are reported: the peak of the
// process, and per row the heap a load keeps and the most it held on the
// way, both less the row's name itself. Loads marked NoLook leave the look
// at each file to the run, as the command line's do: their time is the
// load's own; the look alone is timed over the million missing names.

#include "core/run/checker.h"
#include "core/run/silentview.h"

#include "parbuilder.h"
#include "peakmemory.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <random>
#include <string>

namespace {

// Every C++ allocation of this program is counted, with the word the
// allocator keeps in front of each block.
std::atomic<std::int64_t> heapHeld {0};
std::atomic<std::int64_t> heapPeak {0};

std::int64_t blockBytes(void* block)
{
    return static_cast<std::int64_t>(malloc_usable_size(block) + sizeof(std::size_t));
}

} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    const std::int64_t held = heapHeld.fetch_add(blockBytes(block)) + blockBytes(block);
    for (std::int64_t peak = heapPeak.load(); held > peak;)
        if (heapPeak.compare_exchange_weak(peak, held))
            break;
    return block;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    if (!block)
        return;
    heapHeld -= blockBytes(block);
    std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

constexpr int SfvLines = 1000000;
constexpr int ParEntries = 200000;
constexpr int GarbageLines = 1400000;
constexpr int LookedUpRows = 100000;
constexpr int Folders = 100;
constexpr int FilesPerFolder = 100;

// The folder of the lists below, removed at the end of the program.
const TempDir& folder()
{
    static const TempDir made;
    return made;
}

// Each list is made once, when first wanted, and written a line at a time,
// so making it adds nothing to the peak the loads report.
template <typename Write> std::string made(const std::string& name, Write write)
{
    const std::string path = folder().Path(name);
    std::ofstream out(TempDir::Native(path), std::ios::binary);
    write(out);
    return path;
}

const std::string& sfvList()
{
    static const std::string path = made("huge.sfv", [](std::ostream& out) {
        for (int i = 0; i < SfvLines; ++i)
            out << "missing" << i << ".bin 0000ABCD\r\n";
    });
    return path;
}

const std::string& parList()
{
    static const std::string path = made("huge.par", [](std::ostream& out) {
        ParBuilder par(ParEntries);
        for (int i = 0; i < ParEntries; ++i) {
            const std::string name = "missing" + std::to_string(i) + ".bin";
            par.Entry(std::u16string(name.begin(), name.end()), TMD5Digest {});
        }
        out << par.Bytes();
    });
    return path;
}

// Lines of 76 base64 characters, as the base64 tool wraps them; the same
// text on every run.
const std::string& garbageList()
{
    static const std::string path = made("garbage.txt", [](std::ostream& out) {
        static constexpr char Digits[]
            = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::mt19937 random(19);
        std::string line(77, '\n');
        for (int i = 0; i < GarbageLines; ++i) {
            for (int c = 0; c < 76; ++c)
                line[static_cast<std::size_t>(c)] = Digits[random() % 64];
            out << line;
        }
    });
    return path;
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

enum class Look { AtLoad, ByTheRun };

// Each load starts from a checker of its own, so what an earlier one holds
// does not count.
void loadList(benchmark::State& state, const std::string& list, int rows, Look look)
{
    SilentView view;
    std::int64_t kept = 0, peak = 0, names = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto checker = std::make_unique<Checker>(view);
        checker->SetRunFollowsLoad(look == Look::ByTheRun);
        const std::int64_t before = heapHeld;
        heapPeak = before;
        state.ResumeTiming();
        checker->Load(list);
        state.PauseTiming();
        kept = heapHeld - before;
        peak = heapPeak - before;
        names = 0;
        for (const CheckRow& row : checker->Items.Rows())
            names += static_cast<std::int64_t>(row.Caption.size());
        const RowState expected = look == Look::AtLoad ? Missing : Unchecked;
        if (checker->Items.Count() != rows || checker->Items.Counted(expected) != rows)
            state.SkipWithError("not every row was read");
        checker.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["s_per_line"] = benchmark::Counter(static_cast<double>(rows),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["kept_B_per_row"] = static_cast<double>(kept - names) / rows;
    state.counters["peak_B_per_row"] = static_cast<double>(peak - names) / rows;
    state.counters["name_B_per_row"] = static_cast<double>(names) / rows;
    state.counters["peak_MiB"] = PeakMiB();
}

void BM_LoadSfvMillionLines(benchmark::State& state)
{
    loadList(state, sfvList(), SfvLines, Look::AtLoad);
}
BENCHMARK(BM_LoadSfvMillionLines)->Unit(benchmark::kMillisecond);

void BM_LoadSfvMillionLinesNoLook(benchmark::State& state)
{
    loadList(state, sfvList(), SfvLines, Look::ByTheRun);
}
BENCHMARK(BM_LoadSfvMillionLinesNoLook)->Unit(benchmark::kMillisecond);

// The look at each file alone, as a load makes it for every row: what
// the loads above cost beyond it is theirs.
void BM_LookAtMillionMissingFiles(benchmark::State& state)
{
    SilentView view;
    Checker checker(view);
    checker.SetRunFollowsLoad(true);
    checker.Load(sfvList());
    fileio::FileInfo info;
    int found = 0;
    for (auto _ : state)
        for (int i = 0; i < SfvLines; ++i)
            found += checker.RowFile(i, info) ? 1 : 0;
    if (found != 0)
        state.SkipWithError("a file was found");
    state.counters["s_per_line"] = benchmark::Counter(
        SfvLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LookAtMillionMissingFiles)->Unit(benchmark::kMillisecond);

void BM_LoadGarbage1400kLines(benchmark::State& state)
{
    loadList(state, garbageList(), GarbageLines, Look::AtLoad);
}
BENCHMARK(BM_LoadGarbage1400kLines)->Unit(benchmark::kMillisecond);

void BM_LoadGarbage1400kLinesNoLook(benchmark::State& state)
{
    loadList(state, garbageList(), GarbageLines, Look::ByTheRun);
}
BENCHMARK(BM_LoadGarbage1400kLinesNoLook)->Unit(benchmark::kMillisecond);

void BM_LoadPar200kEntries(benchmark::State& state)
{
    loadList(state, parList(), ParEntries, Look::AtLoad);
}
BENCHMARK(BM_LoadPar200kEntries)->Unit(benchmark::kMillisecond);

void BM_LoadSfv100kMissingLookedUp(benchmark::State& state)
{
    static const CaseFolders folders;
    loadList(state, folders.Sfv(), LookedUpRows, Look::AtLoad);
}
BENCHMARK(BM_LoadSfv100kMissingLookedUp)->Unit(benchmark::kMillisecond);

// A stop asked for 200 ms into the load of the garbage list, as Stop in the
// window or Ctrl-C at the command line: the time until the load returns.
// A load that never yields runs to its end.
class StopAfter : public SilentView {
public:
    explicit StopAfter(std::chrono::steady_clock::time_point when)
        : when_(when)
    {
    }
    bool ProcessMessages() override { return std::chrono::steady_clock::now() >= when_; }

private:
    std::chrono::steady_clock::time_point when_;
};

void BM_StopGarbageLoadAfter200ms(benchmark::State& state)
{
    const std::string list = garbageList();
    double latency = 0;
    for (auto _ : state) {
        const auto asked = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        StopAfter view(asked);
        Checker checker(view);
        checker.SetRunFollowsLoad(true);
        checker.Load(list);
        latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        state.counters["rows_loaded"] = checker.Items.Count();
    }
    state.counters["stop_s"] = latency;
}
BENCHMARK(BM_StopGarbageLoadAfter200ms)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
