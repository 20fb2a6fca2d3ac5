// Throughput of each CRC-32 buffer routine on a 32 KiB buffer.

#include "digest/crc32.h"
#include "digest/crc32_impl.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Every routine goes through RunBuffer, which hands it the same pseudo-random bytes and passes
// each result back in as the next register, so the iterations form one long CRC. The
// byte-at-a-time loop gives the figure to hold the others against. The two Clmul routines are
// compiled for x86-64 only and ask the processor before they run.
constexpr std::size_t kBufferSize = 32 * 1024;

std::vector<std::uint8_t> MakeBuffer()
{
    std::vector<std::uint8_t> buffer(kBufferSize);
    std::uint32_t seed = 12345;
    for (auto& b : buffer) {
        // The product wraps modulo 2^32, where the low bits repeat soonest (the lowest byte after
        // 256 steps), so the top byte is taken.
        seed = seed * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return buffer;
}

template <typename Routine> void RunBuffer(benchmark::State& state, Routine routine)
{
    const std::vector<std::uint8_t> buffer = MakeBuffer();
    std::uint32_t r = CRC32Init();
    for (auto _ : state) {
        r = routine(buffer.data(), buffer.size(), r);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

std::uint32_t ByteLoop(const std::uint8_t* data, std::size_t length, std::uint32_t r)
{
    for (std::size_t i = 0; i < length; ++i)
        r = CRC32Update(data[i], r);
    return r;
}

void BM_CRC32ByteLoop(benchmark::State& state)
{
    RunBuffer(state, ByteLoop);
}

void BM_CRC32Sliced(benchmark::State& state)
{
    RunBuffer(state, CRC32UpdateSliced);
}

#if defined(__x86_64__)
void BM_CRC32Clmul(benchmark::State& state)
{
    // Asked first, since an instruction the processor lacks would end the whole program; a skip
    // only marks this benchmark.
    if (!CRC32HasClmul())
        state.SkipWithError("no pclmulqdq on this processor");
    else
        RunBuffer(state, CRC32UpdateClmul);
}

void BM_CRC32WideClmul(benchmark::State& state)
{
    if (!CRC32HasWideClmul())
        state.SkipWithError("no vpclmulqdq with avx512f on this processor");
    else
        RunBuffer(state, CRC32UpdateWideClmul);
}

#endif

void BM_CRC32UpdateBuffer(benchmark::State& state)
{
    RunBuffer(state, CRC32UpdateBuffer);
}

} // namespace

BENCHMARK(BM_CRC32ByteLoop);
BENCHMARK(BM_CRC32Sliced);
#if defined(__x86_64__)
BENCHMARK(BM_CRC32Clmul);
BENCHMARK(BM_CRC32WideClmul);
#endif
BENCHMARK(BM_CRC32UpdateBuffer);
