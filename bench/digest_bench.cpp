// Throughput of each digest a row may expect, fed in 32 KiB updates as a
// run feeds them: the system library's and, beside them, our BLAKE2b (other
// lengths, and Windows) and SHA-224 (Windows), compiled here too.

#include "core/run/filedigest.h"
#include "digest/blake2b.h"
#include "digest/sha224.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kUpdateSize = 32 * 1024;

std::vector<std::uint8_t> block()
{
    std::vector<std::uint8_t> buffer(kUpdateSize);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return buffer;
}

void BM_FileDigest(benchmark::State& state)
{
    const auto kind = static_cast<DigestKind>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1));
    const auto buffer = block();
    FileDigest digest(kind, bytes);
    for (auto _ : state)
        digest.Add(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(digest.Text());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdateSize));
}

template <class Portable> void BM_Portable(benchmark::State& state)
{
    const auto buffer = block();
    std::unique_ptr<Hasher> hasher;
    if constexpr (std::is_same_v<Portable, Blake2b>)
        hasher = std::make_unique<Blake2b>(64);
    else
        hasher = std::make_unique<Portable>();
    for (auto _ : state)
        hasher->Update(buffer.data(), buffer.size());
    std::uint8_t digest[64];
    hasher->Final(digest);
    benchmark::DoNotOptimize(digest);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUpdateSize));
}

} // namespace

// Kind (as numbered in DigestKind) and digest length.
BENCHMARK(BM_FileDigest)
    ->ArgNames({"kind", "bytes"})
    ->Args({0, 4})
    ->Args({1, 16})
    ->Args({2, 20})
    ->Args({3, 28})
    ->Args({4, 32})
    ->Args({5, 48})
    ->Args({6, 64})
    ->Args({7, 64})
    ->Args({7, 32});
BENCHMARK_TEMPLATE(BM_Portable, Blake2b);
BENCHMARK_TEMPLATE(BM_Portable, Sha224);
