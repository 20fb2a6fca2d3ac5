/*
 * Checks the digests made through the Hasher interface against a table of known answers. DigestOf
 * does the work for the tests: it creates a hasher for a kind and size, feeds it the input whole
 * or cut in pieces, and returns the result as hex text. The same table then shows that cutting the
 * input changes nothing and supplies the kinds for the short inputs. Kinds and sizes that cannot
 * be made must be refused on creation.
 */
#include "digest/hasher.h"
#include "digest/hex.h"
#include "testdata.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const std::uint8_t b : bytes)
        AppendHex(text, b);
    return text;
}

// The digest of the bytes, fed in pieces that end at the given offsets.
std::string DigestOf(DigestKind kind, std::size_t size, const std::vector<std::uint8_t>& bytes,
    const std::vector<std::size_t>& cuts = {})
{
    // The offsets must rise, or repeat, and stay within the input, since the subtraction below is
    // unsigned. Cuts {127, 128} give pieces of 127 bytes, 1 byte and the rest; without cuts the
    // last Update takes everything.
    auto hasher = Hasher::New(kind, size);
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        hasher->Update(bytes.data() + at, cut - at);
        at = cut;
    }
    hasher->Update(bytes.data() + at, bytes.size() - at);
    // Final writes the digest into this buffer, which must hold the size given to New.
    std::vector<std::uint8_t> digest(size);
    hasher->Final(digest.data());
    return Hex(digest);
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// One algorithm at one digest size, with its hex digests of three inputs: nothing, "abc" and the
// long reference stream.
struct Known {
    const char* name;
    DigestKind kind;
    // In bytes, half the number of hex digits. For BLAKE2b the size goes into the computation, so
    // a shorter digest is not the start of a longer one: 64 bytes of nothing begin with 786a, 32
    // bytes with 0e57.
    std::size_t size;
    const char* empty;
    const char* abc;
    const char* reference; // of XorshiftBytes(kReferenceSize)
};

// From sha1sum, sha224sum ... sha512sum and b2sum [-l bits].
const Known kKnown[] = {
    {"SHA-1", DigestKind::SHA1, 20, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
        "a9993e364706816aba3e25717850c26c9cd0d89d", "122a7565b664419da6a6f39640bbd0cd232e4334"},
    {"SHA-224", DigestKind::SHA224, 28, "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
        "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
        "833b390c310eab045b9a15711bc7155bbeb28f4301918856d1242ff0"},
    {"SHA-256", DigestKind::SHA256, 32,
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "5a98f13dcf57b5539846a236cf572193c9b1ea25b4a8a0b265ff8a2601e26671"},
    {"SHA-384", DigestKind::SHA384, 48,
        "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14"
        "898b95b",
        "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca13"
        "4c825a7",
        "32842959f101adf3b94e6f4fdaac9bf449ef0908999653298917c96a219eb79a8e81c9ae35e58525c7d0c87dd"
        "7bdb0f3"},
    {"SHA-512", DigestKind::SHA512, 64,
        "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d28"
        "77eec2f63b931bd47417a81a538327af927da3e",
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a"
        "3feebbd454d4423643ce80e2a9ac94fa54ca49f",
        "a809a673daf017e691fb2b7d03e90e2630135e80cd75772055ac4d85093dbe69570c2048e1bf926f230af5402"
        "922db61b9682e971750586d18ce3e84fe20fff3"},
    {"BLAKE2b", DigestKind::BLAKE2b, 64,
        "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444"
        "934eb04b903a685b1448b755d56f701afe9be2ce",
        "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de"
        "4533cc9518d38aa8dbf1925ab92386edd4009923",
        "57a98d4119981b9ca7d44215f407852c37a9daccf3decb7b156856c4cb0575f241108e2988b52e6269bd92de"
        "5c93c477f86caee7248189363ec592d17aafaf47"},
    {"BLAKE2b-256", DigestKind::BLAKE2b, 32,
        "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8",
        "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319",
        "f23717d5f0ec3a8fbdd004b6ce76605bdda750b1f8c31e5de8bb01b40689e0ef"},
    {"BLAKE2b-160", DigestKind::BLAKE2b, 20, "3345524abf6bbe1809449224b5972c41790b6cf2",
        "384264f676f39536840523f284921cdc68b6846b", "d0890a4b6c258bd68dab3312417117394d22f305"},
    {"BLAKE2b-8", DigestKind::BLAKE2b, 1, "2e", "6b", "a1"},
};

TEST(Hasher, KnownAnswers)
{
    const auto reference = XorshiftBytes(kReferenceSize);
    // A new hasher is made for each input, so no state passes from one digest to the next.
    for (const auto& k : kKnown) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(DigestOf(k.kind, k.size, {}), k.empty);
        EXPECT_EQ(DigestOf(k.kind, k.size, Bytes("abc")), k.abc);
        EXPECT_EQ(DigestOf(k.kind, k.size, reference), k.reference);
    }
}

TEST(Hasher, PiecesGiveTheDigestOfOneCall)
{
    // Pieces that end around the 64- and 128-byte blocks and at random places.
    const auto reference = XorshiftBytes(kReferenceSize);
    std::mt19937 random(TestSeed());
    // Lengths just below, at and above a block show mistakes in keeping a part block between
    // calls. With {129, 300, 301, 302} one byte is left over from whole blocks, then a long piece
    // and two single bytes follow.
    std::vector<std::vector<std::size_t>> cutSets
        = {{1}, {63}, {64}, {65}, {127, 128}, {128, 129, 256}, {129, 300, 301, 302}};
    for (int set = 0; set < 8; ++set) {
        std::vector<std::size_t> cuts;
        std::size_t at = 0;
        // Steps run from 0 to 39999. A step of 0 repeats an offset, which also tries an Update of
        // no bytes. The loop ends at the first offset outside the stream, and the last piece takes
        // what remains.
        while ((at += random() % 40000) < reference.size())
            cuts.push_back(at);
        cutSets.push_back(cuts);
    }
    for (const auto& k : kKnown)
        for (const auto& cuts : cutSets)
            EXPECT_EQ(DigestOf(k.kind, k.size, reference, cuts), k.reference)
                << k.name << ", " << cuts.size() << " cuts from " << cuts[0] << ", seed "
                << TestSeed();
}

TEST(Hasher, EveryShortLengthReadsOnlyItsBytes)
{
    // Each input ends where its allocation ends, so a read beyond shows
    // under the address sanitizer; its digests must differ from the one of
    // one byte less, which a routine that drops the last byte would not give.
    for (const auto& k : kKnown) {
        // Starts empty, so the digest of length 0 has nothing real to be compared with and passes.
        std::string previous;
        // Up to 300 goes past two blocks of 128 bytes and four of 64, and so through each fill of
        // the last block.
        for (std::size_t n = 0; n <= 300; ++n) {
            const std::vector<std::uint8_t> bytes(XorshiftBytes(n));
            const std::string digest = DigestOf(k.kind, k.size, bytes);
            // A digest of one byte has only 256 values, so neighbouring lengths may share one by
            // chance. Such a digest is still computed, for the sanitizer's sake.
            if (k.size > 1) {
                EXPECT_NE(digest, previous) << k.name << " of " << n << " bytes";
            }
            previous = digest;
        }
    }
}

TEST(Hasher, RefusesWhatItDoesNotMake)
{
    // Size 4 is right for a CRC-32, as 16 is for MD5 below, so the refusal must come from the
    // kind.
    EXPECT_THROW(Hasher::New(DigestKind::CRC32, 4), std::invalid_argument);
    EXPECT_THROW(Hasher::New(DigestKind::MD5, 16), std::invalid_argument);
    // A SHA kind has one fixed size; 20 bytes belong to SHA-1, not to SHA-256.
    EXPECT_THROW(Hasher::New(DigestKind::SHA256, 20), std::invalid_argument);
    // BLAKE2b takes 1 to 64 bytes. Both ends are in the table above, and 0 and 65 lie just
    // outside.
    EXPECT_THROW(Hasher::New(DigestKind::BLAKE2b, 0), std::invalid_argument);
    EXPECT_THROW(Hasher::New(DigestKind::BLAKE2b, 65), std::invalid_argument);
}

} // namespace
