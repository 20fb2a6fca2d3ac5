// The sliding search for displaced slices over a damaged file of 64 MiB: once
// where no slice is found (a rolling CRC-32 step and a quick no for every
// byte, the search's most work per byte), and once where every slice is at
// its place (a CRC-32 and an MD5 of each slice, the jumps from one to the
// next). The file is made once per program in a temporary folder.

#include "core/repair/slicefinder.h"
#include "digest/crc32.h"
#include "digest/md5.h"

#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr std::uint64_t kFileBytes = std::uint64_t(64) << 20;
constexpr std::uint64_t kSliceSize = 536872; // as for 4 x 256 MiB in 2,000 slices

class DamagedFile {
public:
    DamagedFile()
        : bytes_(kFileBytes)
    {
        std::mt19937_64 engine(31);
        for (std::uint8_t& byte : bytes_)
            byte = static_cast<std::uint8_t>(engine());
        std::ofstream(Path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()),
                static_cast<std::streamsize>(bytes_.size()));
    }
    std::string Path() const { return dir_.Path("damaged.bin"); }
    // The file's whole slices as wanted; with foreign, checksums of no slice in it.
    std::vector<SliceFinder::Wanted> Slices(bool foreign) const
    {
        std::vector<SliceFinder::Wanted> wanted;
        for (std::uint64_t at = 0; at + kSliceSize <= bytes_.size(); at += kSliceSize) {
            SliceFinder::Wanted w;
            w.Known = true;
            w.Length = kSliceSize;
            const std::uint8_t* slice = bytes_.data() + at;
            w.Crc
                = CRC32Final(CRC32UpdateBuffer(slice, kSliceSize, CRC32Init())) ^ (foreign ? 1 : 0);
            TMD5 md5;
            md5.Init();
            md5.Update(slice, static_cast<std::int32_t>(kSliceSize));
            w.Hash = RawDigest(md5);
            wanted.push_back(w);
        }
        return wanted;
    }

private:
    TempDir dir_;
    std::vector<std::uint8_t> bytes_;
};

const DamagedFile& File()
{
    static const DamagedFile file;
    return file;
}

void Scan(benchmark::State& state, bool foreign)
{
    const std::vector<SliceFinder::Wanted> wanted = File().Slices(foreign);
    std::size_t found = 0;
    for (auto _ : state) {
        SliceFinder finder(kSliceSize, wanted);
        finder.Scan(File().Path(), SliceFinder::None, 0, {});
        found = 0;
        for (const auto& f : finder.Found())
            found += f.has_value();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    state.counters["found"] = static_cast<double>(found);
}

void BM_SliceSearchFindsNothing(benchmark::State& state)
{
    Scan(state, true);
}
BENCHMARK(BM_SliceSearchFindsNothing)->Unit(benchmark::kMillisecond);

void BM_SliceSearchEverySliceInPlace(benchmark::State& state)
{
    Scan(state, false);
}
BENCHMARK(BM_SliceSearchEverySliceInPlace)->Unit(benchmark::kMillisecond);

} // namespace
