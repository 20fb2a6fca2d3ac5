#pragma once
// Finds the intact slices of a PAR2 set in files, wherever they lie: at
// their own place, or moved by bytes inserted, removed or appended before
// them. A window as wide as a slice slides over the file a byte at a time;
// where its rolling CRC-32 is one of a wanted slice, the window's MD5
// confirms it, and the search goes on after it.
//
// A file's last slice, when shorter, is checked where its file would have it,
// at the end of the file scanned and right after the slice before it
// (padded with zeros, as its checksums were taken): bytes appended leave it
// at its place, bytes inserted or removed before it at the end, both after
// the slice before it.

#include "digest/md5.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RandomFile;

// Where the bytes of a slice can be read: Length bytes at Offset, the rest
// of the slice zeros.
struct SliceSource {
    std::string Path;
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
};

class SliceFinder final {
public:
    struct Wanted {
        bool Known = false; // whether its checksums are known
        std::uint32_t Crc = 0;
        TMD5Digest Hash {};
        std::uint64_t Length = 0; // its file's bytes in it
    };
    static constexpr std::size_t None = ~std::size_t(0);
    // Told the bytes scanned and the file's size; false stops the scan.
    using GoOn = std::function<bool(std::uint64_t done, std::uint64_t size)>;

    // What a search of one file found, in the order found; Take records it.
    struct Finds {
        std::string Path;
        // The short last slice not found at its place nor at the end, which
        // may lie right after the slice before it: Take looks there.
        std::size_t Tail = None;
        std::uint64_t Size = 0; // of the file when searched
        std::vector<std::pair<std::size_t, SliceSource>> Slices;
    };

    SliceFinder(std::uint64_t sliceSize, std::vector<Wanted> wanted);

    // A slice known to be at a place, without a look.
    void Place(std::size_t slice, SliceSource source);
    // Searches the file at path (nothing there finds nothing). tail, if not
    // None, is the short last slice of the file listed there, which it
    // holds at tailOffset. Only reads what the finder was made with, so
    // several files can be searched at once. False when goOn stopped it.
    bool Search(const std::string& path, std::size_t tail, std::uint64_t tailOffset,
        const GoOn& goOn, Finds& finds) const;
    // Records what a search found and was not found before: searches taken
    // in the order of their files find what one file after another would.
    void Take(const Finds& finds);
    // Search and Take of one file.
    bool Scan(
        const std::string& path, std::size_t tail, std::uint64_t tailOffset, const GoOn& goOn);
    // Of each wanted slice, where it was found.
    const std::vector<std::optional<SliceSource>>& Found() const { return found_; }

private:
    // Whether the bytes at window are those of one or more wanted slices of
    // the full size with this CRC; adds those not in finds yet (seen).
    bool matchFull(std::uint32_t crc, const std::uint8_t* window, std::uint64_t offset,
        Finds& finds, std::vector<bool>& seen) const;
    // Whether the file of size holds the short slice tail at offset at.
    bool tailAt(RandomFile& file, std::uint64_t size, std::size_t tail, std::uint64_t at) const;
    // A bit for each value of a CRC's top 20 bits: small enough to stay in
    // the processor's second cache, as it is looked at for every byte.
    bool mayBe(std::uint32_t crc) const { return bits_[crc >> 18] >> (crc >> 12 & 63) & 1; }

    std::uint64_t sliceSize_;
    std::vector<Wanted> wanted_;
    std::vector<std::optional<SliceSource>> found_;
    // The full-size wanted slices by CRC, and a bit per CRC for a quick no.
    std::vector<std::pair<std::uint32_t, std::size_t>> byCrc_;
    std::vector<std::uint64_t> bits_;
    // What the final step of a CRC-32 adds to its register, so the search
    // compares registers without a call for every byte.
    std::uint32_t finalXor_;
};
