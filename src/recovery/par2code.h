#pragma once
// The Reed-Solomon code of the PAR 2.0 format over GF(2^16): input slice i
// (the slices of the recovery set's files, file after file in the main
// packet's order) has the constant 2^InputLogs()[i]; recovery slice e holds
// the sum over i of constant_i^e times input slice i.
//
// Only powers of 2 whose exponent shares no factor with 65535 (3, 5, 17,
// 257) are constants: their order is the whole group, so no two recovery
// exponents below 65535 give one row, and exponents equal modulo 65535 do.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recovery {

class Par2Code final {
public:
    // There are this many constants: sets have at most as many input slices.
    static constexpr std::size_t MaxInputs = 32768;
    // The order of every constant.
    static constexpr std::uint32_t Order = 65535;

    // The logarithms (base 2) of the first count constants.
    static std::vector<std::uint16_t> InputLogs(std::size_t count);
    // The factor of the input with the constant 2^inputLog in the recovery
    // slice with that exponent.
    static std::uint16_t Coefficient(std::uint16_t inputLog, std::uint32_t exponent);
};

} // namespace recovery
