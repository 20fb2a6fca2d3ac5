// Throughput of MD5 fed in 32 KiB updates.

#include "digest/md5.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Feeds one block repeatedly into a single MD5 state, set up once before the timed loop, so
// neither Init nor final padding is timed.
void BM_MD5Update(benchmark::State& state)
{
    // 512 whole MD5 blocks of 64 bytes: no update leaves a remainder.
    constexpr std::int32_t kUpdateSize = 32 * 1024;
    std::vector<std::uint8_t> buffer(kUpdateSize);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 131 + 7);
    TMD5 md5;
    md5.Init();
    for (auto _ : state) {
        md5.Update(buffer.data(), kUpdateSize);
        benchmark::DoNotOptimize(md5.State);
    }
    state.SetBytesProcessed(state.iterations() * kUpdateSize);
}

} // namespace

BENCHMARK(BM_MD5Update);
