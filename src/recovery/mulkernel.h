#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace recovery {

using MulAdd16Function
    = void (*)(std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
using MulAdd8Function
    = void (*)(std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes);
using SplitFunction = void (*)(std::uint8_t* bytes, std::size_t count);

// One instruction set's multiply-add, for the tests that prove it and the benchmarks that time it.
// Kernels that gain from it also take their words split (see muladd.h); the others have none.
struct MulKernel {
    const char* name;
    MulAdd16Function mulAdd16;
    MulAdd8Function mulAdd8;
    MulAdd16Function mulAdd16Split = nullptr;
    SplitFunction toSplit16 = nullptr;
    SplitFunction fromSplit16 = nullptr;
};

// The kernels this processor can run, the portable one first and the fastest last.
std::span<const MulKernel> MulKernels();

// The products of factor and each power of two up to 2^15: the columns of the linear map that
// multiplication by factor is over GF(2).
void MulColumns16(std::uint16_t factor, std::uint16_t (&columns)[16]);
void MulColumns8(std::uint8_t factor, std::uint8_t (&columns)[8]);

} // namespace recovery
