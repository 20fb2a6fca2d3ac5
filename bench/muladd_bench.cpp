// The GF(2^16) and GF(2^8) multiply-add of every kernel this processor runs, beside memcpy of the
// same bytes: one input buffer added into one output buffer, a repair's piece (8 KiB), small
// enough for the caches (64 KiB) and too large for them (32 MiB).

#include "recovery/mulkernel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Run times an operation of the form (in, out, bytes), with both buffers allocated and filled
// before the loop starts. The copy is registered by the macro, the kernels by the initialiser of a
// namespace constant, as their list is only known at run time. Both take the same two sizes, so a
// kernel's rate can be set beside the copy's.
std::vector<std::uint8_t> RandomBuffer(std::size_t bytes)
{
    std::vector<std::uint8_t> buffer(bytes);
    std::mt19937 engine(12345);
    for (std::uint8_t& byte : buffer)
        byte = static_cast<std::uint8_t>(engine());
    return buffer;
}

template <typename Operation> void Run(benchmark::State& state, Operation operation)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> in = RandomBuffer(bytes);
    std::vector<std::uint8_t> out(bytes, 0x5A);
    for (auto _ : state) {
        operation(in.data(), out.data(), bytes);
        // A compiler barrier, so that writes to the output are not put off or merged from one
        // iteration to the next.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Memcpy(benchmark::State& state)
{
    Run(state, [](const std::uint8_t* in, std::uint8_t* out, std::size_t bytes) {
        std::memcpy(out, in, bytes);
    });
}
BENCHMARK(BM_Memcpy)->Arg(8 << 10)->Arg(64 << 10)->Arg(32 << 20);

// A kernel's multiply-add by one factor, at every size.
template <typename Function, typename Factor>
void Register(const std::string& name, Function function, Factor factor)
{
    benchmark::RegisterBenchmark(name.c_str(),
        [function, factor](benchmark::State& state) {
            Run(state,
                [function, factor](const std::uint8_t* in, std::uint8_t* out, std::size_t bytes) {
                    function(factor, in, out, bytes);
                });
        })
        ->Arg(8 << 10)
        ->Arg(64 << 10)
        ->Arg(32 << 20);
}

const bool registered = [] {
    for (const recovery::MulKernel& kernel : recovery::MulKernels()) {
        Register(std::string("BM_MulAdd16/") + kernel.name, kernel.mulAdd16, std::uint16_t(0xBEEF));
        // The split form, in and out split already, as a repair adds a slice into many sums.
        if (kernel.mulAdd16Split)
            Register(std::string("BM_MulAdd16/") + kernel.name + "_split", kernel.mulAdd16Split,
                std::uint16_t(0xBEEF));
        Register(std::string("BM_MulAdd8/") + kernel.name, kernel.mulAdd8, std::uint8_t(0xA7));
    }
    return true;
}();

} // namespace
