#pragma once
// The intact packets of one file of a PAR2 set, each with an MD5 of its
// own, as the PAR 2.0 format lays them out; packets whose checksum fails or
// that are cut short are counted as damaged.
//
// The file is read once, front to back, and every byte is looked at for
// the start of a packet, so a damaged packet hides none behind it. A packet
// is checked while the bytes stream past, whatever it says its length is:
// at most MaxOpenPackets checks share a byte (the one begun first gives way
// to a new one), so time is linear in the bytes read, and memory is bounded
// by MaxKeptPacket per packet in the making plus what intact packets hold.
// A packet inside an intact one is part of its bytes and is not read.

#include "core/platform/inputfile.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class Par2Packets {
public:
    // Packets larger than this are never kept: the largest the format
    // needs (the slice checksums of a file of 32768 slices) is smaller.
    static constexpr std::uint64_t MaxKeptPacket = std::uint64_t(1) << 20;
    static constexpr int MaxOpenPackets = 8;
    static constexpr std::size_t HeaderSize = 64;

    enum class Type { Main, Description, Slices, Recovery, Creator, Other };
    struct Packet {
        Type Kind = Type::Other;
        // Its checked bytes: the set ID (16 bytes), the type (16), the body;
        // of a recovery packet only the first 36, up to its exponent.
        const std::uint8_t* Bytes = nullptr;
        std::size_t Size = 0;
        std::uint64_t Start = 0, End = 0; // where it lies in the file
    };
    // Told every intact packet, in the order they end, inner ones first.
    using Take = std::function<void(const Packet& packet)>;

    // True when the file starts with a packet's signature.
    static bool Recognizes(InputFile& file);

    // keepReading is asked after every block read: false ends the reading
    // there.
    explicit Par2Packets(std::function<bool()> keepReading = {});

    // Reads file to its end, telling take of its packets; false once
    // keepReading said no.
    bool Read(InputFile& file, const Take& take);
    // Packets that were cut short or whose checksum failed, in every file read.
    int Damaged() const { return damaged_; }

private:
    struct Candidate;

    std::function<bool()> keepReading_;
    int damaged_ = 0;
};
