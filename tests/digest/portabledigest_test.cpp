// Our own BLAKE2b and SHA-224, which stand in where the system's library
// lacks them, against the library here.
#include "digest/blake2b.h"
#include "digest/sha224.h"
#include "testdata.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Feeds the bytes in two updates split at cut, so a block left part full by the first has to be
// carried into the second. A cut of 0 or of the full length makes one of the updates empty.
std::vector<std::uint8_t> Digest(
    Hasher& hasher, const std::vector<std::uint8_t>& bytes, std::size_t cut, std::size_t size)
{
    hasher.Update(bytes.data(), cut);
    hasher.Update(bytes.data() + cut, bytes.size() - cut);
    std::vector<std::uint8_t> digest(size);
    hasher.Final(digest.data());
    return digest;
}

TEST(PortableDigest, AgreesWithTheLibraryOverManyLengthsAndCuts)
{
    std::mt19937 random(TestSeed());
    // Steps by 1 up to 300, across several block lengths of both digests, then by 37: 337, 374 and
    // so on to 1077.
    for (std::size_t n = 0; n <= 1100; n += (n < 300 ? 1 : 37)) {
        const auto bytes = XorshiftBytes(n, 12345 + static_cast<std::uint32_t>(n));
        // The modulus n + 1 lets the cut fall at either end.
        const std::size_t cut = n == 0 ? 0 : random() % (n + 1);
        SCOPED_TRACE(std::to_string(n) + " bytes cut at " + std::to_string(cut) + ", seed "
            + std::to_string(TestSeed()));
        Sha224 sha224;
        EXPECT_EQ(Digest(sha224, bytes, cut, 28),
            Digest(*Hasher::New(DigestKind::SHA224, 28), bytes, cut, 28));
        Blake2b blake2b(64);
        EXPECT_EQ(Digest(blake2b, bytes, cut, 64),
            Digest(*Hasher::New(DigestKind::BLAKE2b, 64), bytes, cut, 64));
    }
}

} // namespace
