/*
 * Forwards each multiply-add and split call to a single kernel, picked on first use and kept from
 * then on.
 */
#include "recovery/muladd.h"

#include "recovery/mulkernel.h"

namespace recovery {

namespace {

const MulKernel& Chosen()
{
    static const MulKernel& kernel = MulKernels().back();
    return kernel;
}

} // namespace

void MulAdd16(std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    Chosen().mulAdd16(factor, in, out, bytes);
}

bool HasSplit16()
{
    // The three split calls below need this to be true, since their pointers are null otherwise. A
    // processor with avx2 that also has avx512bw gets false, as the later kernel brings no split
    // functions.
    return Chosen().mulAdd16Split != nullptr;
}

void ToSplit16(std::uint8_t* bytes, std::size_t count)
{
    Chosen().toSplit16(bytes, count);
}

void FromSplit16(std::uint8_t* bytes, std::size_t count)
{
    Chosen().fromSplit16(bytes, count);
}

void MulAdd16Split(
    std::uint16_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    Chosen().mulAdd16Split(factor, in, out, bytes);
}

void MulAdd8(std::uint8_t factor, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    Chosen().mulAdd8(factor, in, out, bytes);
}

} // namespace recovery
