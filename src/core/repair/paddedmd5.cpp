/*
 * Feeds MD5 in pieces, first the real bytes and then blocks from one zero buffer, so the padding
 * needs no copy of the slice.
 */
#include "core/repair/paddedmd5.h"

#include <algorithm>

TMD5Digest PaddedMd5(const std::uint8_t* bytes, std::uint64_t count, std::uint64_t size)
{
    static constexpr std::uint8_t zeros[4096] = {};
    TMD5 md5;
    md5.Init();
    for (std::uint64_t done = 0; done < count;) {
        // Update takes a 32-bit count, so a piece is at most 1 GiB.
        const auto n = static_cast<std::int32_t>(std::min<std::uint64_t>(count - done, 1u << 30));
        md5.Update(bytes + done, n);
        done += static_cast<std::uint64_t>(n);
    }
    for (std::uint64_t done = count; done < size;) {
        const auto n = std::min<std::uint64_t>(size - done, sizeof zeros);
        md5.Update(zeros, static_cast<std::int32_t>(n));
        done += n;
    }
    return RawDigest(md5);
}
