// The library's digests through Windows' CNG. CNG has neither SHA-224 nor
// BLAKE2b: our own routines stand in for those two.

#include "digest/blake2b.h"
#include "digest/hasher.h"
#include "digest/sha224.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// NTSTATUS is signed: success and informational codes are zero or above, warnings and errors have
// the top bit set and so come out negative.
bool succeeded(NTSTATUS status)
{
    return status >= 0;
}

// Opened once and kept: opening a provider is the costly step.
BCRYPT_ALG_HANDLE provider(DigestKind kind)
{
    // Filled on the first call, once even if threads race for it, and kept until the process ends.
    // A kind's numeric value is its slot, so every kind must stay below 8. A slot whose provider
    // did not open stays null, which New turns into an exception.
    static const std::array<BCRYPT_ALG_HANDLE, 8> providers = [] {
        std::array<BCRYPT_ALG_HANDLE, 8> all {};
        const auto open = [&all](DigestKind kind, LPCWSTR name) {
            BCRYPT_ALG_HANDLE handle = nullptr;
            if (succeeded(BCryptOpenAlgorithmProvider(&handle, name, nullptr, 0)))
                all[static_cast<std::size_t>(kind)] = handle;
        };
        open(DigestKind::SHA1, BCRYPT_SHA1_ALGORITHM);
        open(DigestKind::SHA256, BCRYPT_SHA256_ALGORITHM);
        open(DigestKind::SHA384, BCRYPT_SHA384_ALGORITHM);
        open(DigestKind::SHA512, BCRYPT_SHA512_ALGORITHM);
        return all;
    }();
    return providers[static_cast<std::size_t>(kind)];
}

class LibraryHasher final : public Hasher {
public:
    // The size must be the algorithm's own digest length, which New has checked by then.
    LibraryHasher(BCRYPT_ALG_HANDLE algorithm, std::size_t size)
        : size_(static_cast<ULONG>(size))
    {
        // With no object buffer given, CNG allocates the hash object's memory itself and frees it
        // in BCryptDestroyHash.
        if (!succeeded(BCryptCreateHash(algorithm, &hash_, nullptr, 0, nullptr, 0, 0)))
            fail();
    }
    ~LibraryHasher() override { BCryptDestroyHash(hash_); }
    LibraryHasher(const LibraryHasher&) = delete;
    LibraryHasher& operator=(const LibraryHasher&) = delete;

    void Update(const std::uint8_t* data, std::size_t length) override
    {
        // CNG takes at most 4 GiB - 1 bytes a call.
        while (length > 0) {
            // The minimum is taken in size_t, before narrowing: a length of exactly 4 GiB cast
            // first would become 0 and the loop would never end. 2.5 GiB goes in as 1, 1 and 0.5
            // GiB.
            const auto n = static_cast<ULONG>(std::min<std::size_t>(length, 0x40000000));
            if (!succeeded(BCryptHashData(hash_, const_cast<PUCHAR>(data), n, 0)))
                fail();
            data += n;
            length -= n;
        }
    }
    void Final(std::uint8_t* digest) override
    {
        // A finished CNG hash takes no more data, so a LibraryHasher gives one digest and then
        // only waits to be destroyed.
        if (!succeeded(BCryptFinishHash(hash_, digest, size_, 0)))
            fail();
    }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("The digest library failed"); }

    BCRYPT_HASH_HANDLE hash_ = nullptr;
    ULONG size_;
};

} // namespace

std::unique_ptr<Hasher> Hasher::New(DigestKind kind, std::size_t size)
{
    if (kind == DigestKind::CRC32 || kind == DigestKind::MD5)
        throw std::invalid_argument("CRC-32 and MD5 are not taken from the library");
    // This comes before the size check because BLAKE2b digests vary in length; the size is handed
    // on as asked.
    if (kind == DigestKind::BLAKE2b)
        return std::make_unique<Blake2b>(size);
    if (size != DigestSize(kind))
        throw std::invalid_argument("No such digest in the library");
    if (kind == DigestKind::SHA224)
        return std::make_unique<Sha224>();
    const BCRYPT_ALG_HANDLE algorithm = provider(kind);
    if (!algorithm)
        throw std::runtime_error("The digest library failed");
    return std::make_unique<LibraryHasher>(algorithm, size);
}
