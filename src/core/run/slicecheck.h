#pragma once

#include "core/lists/par2set.h"
#include "digest/md5.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Which slices of a PAR2 set's file are intact: the file's bytes, fed in
// order, cut where its slices lie, each checked against its CRC-32 and MD5
// (the last one padded with zeros, as the set's maker padded it). Damage
// that moved bytes shows as damage from there on: slices are looked for at
// their own places only.
class SliceCheck {
public:
    SliceCheck(const Par2File& file, std::uint64_t sliceSize);

    // The slices the file has, by its listed length.
    std::uint64_t Slices() const { return slices_; }
    // Bytes of the file from where the last call ended.
    void Add(const std::uint8_t* bytes, std::size_t count);
    // True once every slice has had its bytes: the rest of a file longer
    // than listed is of no slice.
    bool Done() const { return at_ == length_; }
    // The file ended: its last slice read is padded and checked. goingOn is
    // asked between pieces of the padding; false when it said no.
    bool Finish(const std::function<bool()>& goingOn);
    std::uint64_t Intact() const { return intact_; }

private:
    void endSlice();

    const Par2File& file_;
    std::uint64_t sliceSize_;
    std::uint64_t length_;
    std::uint64_t slices_;
    std::uint64_t at_ = 0; // bytes of the file taken in
    std::uint64_t inSlice_ = 0; // of them, in the slice being read
    std::uint64_t slice_ = 0; // its index
    std::uint32_t crc_;
    TMD5 md5_;
    std::uint64_t intact_ = 0;
};
