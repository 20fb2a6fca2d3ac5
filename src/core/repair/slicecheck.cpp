/*
 * Counts, as a file's bytes stream through, how many of its listed slices match in both CRC-32 and
 * MD5. Add takes the bytes in file order, in blocks of any size; endSlice compares at each slice's
 * end and starts afresh; Finish, called after the last Add, settles a short last slice.
 */
#include "core/repair/slicecheck.h"

#include "digest/crc32.h"

#include <algorithm>

SliceCheck::SliceCheck(const Par2File& file, std::uint64_t sliceSize)
    : file_(file)
    , sliceSize_(sliceSize)
    , length_(file.Length)
    , slices_(sliceSize == 0 ? 0 : file.Length / sliceSize + (file.Length % sliceSize != 0))
    , crc_(CRC32Init())
{
    md5_.Init();
}

void SliceCheck::Add(const std::uint8_t* bytes, std::size_t count)
{
    // Bytes past the listed length are ignored, so at_ never passes length_ and this difference
    // cannot wrap.
    std::uint64_t left = std::min<std::uint64_t>(count, length_ - at_);
    while (left > 0) {
        // Blocks are cut at slice ends: with slices of 4 bytes and 3 already in, 6 more go in as
        // 1, 4 and 1.
        const auto n = static_cast<std::size_t>(std::min(left, sliceSize_ - inSlice_));
        crc_ = CRC32UpdateBuffer(bytes, n, crc_);
        md5_.Update(bytes, static_cast<std::int32_t>(n));
        bytes += n;
        left -= n;
        at_ += n;
        inSlice_ += n;
        if (inSlice_ == sliceSize_)
            endSlice();
    }
}

bool SliceCheck::Finish(const std::function<bool()>& goingOn)
{
    if (inSlice_ == 0)
        return true;
    static constexpr std::uint8_t zeros[65536] = {};
    // Only the listed file's last slice is padded; a file cut short keeps
    // the slice it ends in unchecked, which padding would not make whole.
    if (at_ < length_) {
        inSlice_ = 0;
        return true;
    }
    while (inSlice_ < sliceSize_) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(sizeof zeros, sliceSize_ - inSlice_));
        crc_ = CRC32UpdateBuffer(zeros, n, crc_);
        md5_.Update(zeros, static_cast<std::int32_t>(n));
        inSlice_ += n;
        if (!goingOn())
            return false;
    }
    endSlice();
    return true;
}

void SliceCheck::endSlice()
{
    if (slice_ < file_.Slices.size()) {
        const Par2Slice& expected = file_.Slices[slice_];
        if (CRC32Final(crc_) == expected.Crc) {
            intact_ += RawDigest(md5_) == expected.Hash;
        }
    }
    ++slice_;
    inSlice_ = 0;
    crc_ = CRC32Init();
    md5_.Init();
}
