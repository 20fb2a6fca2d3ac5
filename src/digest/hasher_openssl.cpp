// The library's digests through libcrypto's EVP interface, which picks the
// processor's SHA instructions where there are any.

#include "digest/blake2b.h"
#include "digest/hasher.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>
#include <string>

namespace {

// Fetched once: a fetch looks the algorithm up among the providers.
const EVP_MD* fetched(DigestKind kind)
{
    // Filled once, even with several threads calling, and never freed, so the pointers handed out
    // stay good for the whole process.
    static const std::array<EVP_MD*, 8> digests = [] {
        std::array<EVP_MD*, 8> all {};
        const auto fetch = [&all](DigestKind kind, const char* name) {
            // A failed fetch returns null and simply leaves the slot empty; New decides what that
            // means for each kind.
            all[static_cast<std::size_t>(kind)] = EVP_MD_fetch(nullptr, name, nullptr);
        };
        fetch(DigestKind::SHA1, "SHA1");
        fetch(DigestKind::SHA224, "SHA224");
        fetch(DigestKind::SHA256, "SHA256");
        fetch(DigestKind::SHA384, "SHA384");
        fetch(DigestKind::SHA512, "SHA512");
        fetch(DigestKind::BLAKE2b, "BLAKE2B-512");
        return all;
    }();
    return digests[static_cast<std::size_t>(kind)];
}

class LibraryHasher final : public Hasher {
public:
    // The digest description is borrowed from the table in fetched; only the context belongs to
    // this object.
    explicit LibraryHasher(const EVP_MD* md)
        : context_(EVP_MD_CTX_new())
    {
        if (!context_ || EVP_DigestInit_ex2(context_, md, nullptr) != 1)
            fail();
    }
    ~LibraryHasher() override { EVP_MD_CTX_free(context_); }
    // A copy would hold the same context pointer, and both destructors would free it.
    LibraryHasher(const LibraryHasher&) = delete;
    LibraryHasher& operator=(const LibraryHasher&) = delete;

    void Update(const std::uint8_t* data, std::size_t length) override
    {
        // The length is a size_t here too, so large inputs need no splitting.
        if (EVP_DigestUpdate(context_, data, length) != 1)
            fail();
    }
    void Final(std::uint8_t* digest) override
    {
        // No length is asked for: the call writes the algorithm's full digest, so the buffer must
        // hold DigestSize(kind) bytes. The context then takes no more data until it is initialised
        // again, which this class does not do.
        if (EVP_DigestFinal_ex(context_, digest, nullptr) != 1)
            fail();
    }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("The digest library failed"); }

    EVP_MD_CTX* context_;
};

} // namespace

std::unique_ptr<Hasher> Hasher::New(DigestKind kind, std::size_t size)
{
    // Refused first, because the table has no entry for these two kinds.
    if (kind == DigestKind::CRC32 || kind == DigestKind::MD5)
        throw std::invalid_argument("CRC-32 and MD5 are not taken from the library");
    const EVP_MD* md = fetched(kind);
    // libcrypto 3.0 makes BLAKE2b of 64 bytes only, and a library limited to
    // approved digests makes none.
    if (kind == DigestKind::BLAKE2b && (size != DigestSize(kind) || !md))
        return std::make_unique<Blake2b>(size);
    // BLAKE2b gets this far only with a fetched digest and its full size, so this turns away just
    // the other kinds, for a failed fetch or a wrong size.
    if (!md || size != DigestSize(kind))
        throw std::invalid_argument("No such digest in the library");
    return std::make_unique<LibraryHasher>(md);
}
