// Making a list of four large files against checking the same files by a
// list of the same kind, with one job and with two: the making reads and
// hashes every file once, as a check does, and costs no more.

#include "core/make/listmaker.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"
#include "core/run/hashahead.h"
#include "core/run/silentview.h"

#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Files = 4;

// A folder of four files of random bytes (512 MiB each unless
// QUORVIN_MAKELIST_MIB says otherwise) and beside it a list of each kind
// timed, made by the list maker. Made once per program in the temporary
// folder, removed at its end.
class BigFiles {
public:
    BigFiles()
    {
        const char* mib = std::getenv("QUORVIN_MAKELIST_MIB");
        bytes_ = (mib ? std::atoll(mib) : 512) << 20;
        std::uint64_t state = 0x9E3779B97F4A7C15;
        std::vector<std::uint64_t> block(1 << 17); // 1 MiB
        fileio::MakeFolders(Folder());
        for (int f = 0; f < Files; ++f) {
            std::ofstream out(Folder() + "/big" + std::to_string(f) + ".bin", std::ios::binary);
            for (std::int64_t done = 0; done < bytes_; done += 1 << 20) {
                for (auto& word : block) {
                    state ^= state << 13;
                    state ^= state >> 7;
                    state ^= state << 17;
                    word = state;
                }
                out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
            }
        }
        for (const auto& [kind, form] : {std::pair {DigestKind::CRC32, ListForm::Sfv},
                 {DigestKind::SHA256, ListForm::Gnu}, {DigestKind::BLAKE2b, ListForm::Gnu}}) {
            ListMaker maker(kind, form, List(kind));
            maker.Add(Folder(), false);
            maker.Read(1, [](const MadeFile&, std::int64_t, std::int64_t) { return true; });
            fileio::ReplaceFile(List(kind), maker.Text("Quorvin"));
        }
        // Files changed just before are read again at their turn, by either.
        std::this_thread::sleep_for(HashAhead::SettleTime + std::chrono::milliseconds(100));
    }

    std::string Folder() const { return dir_.Path("data"); }
    std::string List(DigestKind kind) const
    {
        return dir_.Path(std::string("list.") + std::string(ListWriter::NameOf(kind)));
    }
    std::int64_t Bytes() const { return Files * bytes_; }

private:
    TempDir dir_;
    std::int64_t bytes_ = 0;
};

const BigFiles& files()
{
    static const BigFiles made;
    return made;
}

DigestKind kindOf(const benchmark::State& state)
{
    return static_cast<DigestKind>(state.range(0));
}

void BM_MakeList(benchmark::State& state)
{
    const DigestKind kind = kindOf(state);
    const std::string list = files().List(kind) + ".made";
    for (auto _ : state) {
        ListMaker maker(kind, kind == DigestKind::CRC32 ? ListForm::Sfv : ListForm::Gnu, list);
        maker.Add(files().Folder(), false);
        maker.Read(static_cast<int>(state.range(1)),
            [](const MadeFile&, std::int64_t, std::int64_t) { return true; });
        benchmark::DoNotOptimize(maker.Text("Quorvin"));
        if (maker.Errors() != 0 || maker.Files().size() != Files)
            state.SkipWithError("not every file was listed");
    }
    state.SetBytesProcessed(state.iterations() * files().Bytes());
}

void BM_CheckList(benchmark::State& state)
{
    const DigestKind kind = kindOf(state);
    SilentView view;
    for (auto _ : state) {
        Checker checker(view, FacCache::Unkept());
        checker.SetJobs(static_cast<int>(state.range(1)));
        checker.SetRunFollowsLoad(true);
        checker.Load(files().List(kind));
        checker.Checkit();
        if (checker.Items.Counted(OK) != Files)
            state.SkipWithError("not every file was good");
    }
    state.SetBytesProcessed(state.iterations() * files().Bytes());
}

void kindsAndJobs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"kind", "jobs"});
    for (const DigestKind kind : {DigestKind::CRC32, DigestKind::SHA256, DigestKind::BLAKE2b})
        for (const int jobs : {1, 2})
            bench->Args({static_cast<int>(kind), jobs});
    bench->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_MakeList)->Apply(kindsAndJobs);
BENCHMARK(BM_CheckList)->Apply(kindsAndJobs);

} // namespace
