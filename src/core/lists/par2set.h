#pragma once
// A PAR2 set as the PAR 2.0 format lays it out: packets, each with an MD5 of
// its own, spread over the file given and the other "*.par2" files beside it
// with the same base name ("name.par2", "name.vol00+01.par2", ...). Packets
// whose checksum fails are skipped; of several recovery sets, the one of the
// file given counts.
//
// Every file is read once, front to back, and every byte is looked at for
// the start of a packet, so a damaged packet hides none behind it. A packet
// is checked while the bytes stream past, whatever it says its length is:
// at most MaxOpenPackets checks share a byte (the one begun first gives way
// to a new one), so time is linear in the bytes read, and memory is bounded
// by MaxKeptPacket per packet in the making plus what intact packets hold.
// A packet inside an intact one is part of its bytes and is not read.

#include "core/platform/inputfile.h"
#include "digest/md5.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Par2Slice {
    TMD5Digest Hash {};
    std::uint32_t Crc = 0; // CRC-32, as the slice's checksum packet gives it
};

struct Par2File {
    std::string Name; // as the description gives it, "/" between folders
    TMD5Digest Hash {}; // of the whole file
    std::uint64_t Length = 0;
    bool Recoverable = true; // in the recovery set, not the non-recovery set
    // Of each slice, the last one padded with zeros; empty when no intact
    // slice checksum packet of the file was found.
    std::vector<Par2Slice> Slices;
};

class Par2Set {
public:
    // Packets larger than this are never kept: the largest the format
    // needs (the slice checksums of a file of 32768 slices) is smaller.
    static constexpr std::uint64_t MaxKeptPacket = std::uint64_t(1) << 20;
    static constexpr int MaxOpenPackets = 8;

    // True when the file starts with a packet's signature.
    static bool Recognizes(InputFile& file);
    // The base name a set file's name shares with the rest of its set:
    // "name" of "name.par2" and of "name.vol07+08.par2"; empty for a name
    // not ending in ".par2" (letter case aside).
    static std::string BaseName(std::string_view fileName);

    // Reads the set of the file at path: that file and the other set files
    // beside it; with a source, only the source's bytes, read as the file
    // at path. Throws EFOpenError when the file given cannot be opened.
    // keepReading is asked after every block read: false ends the reading
    // there, and the set is what was read so far.
    explicit Par2Set(const std::string& path, const std::string& source = {},
        std::function<bool()> keepReading = {});

    // Whether an intact main packet of the set was found: without one, no
    // file is listed.
    bool HasMain() const { return hasMain_; }
    std::uint64_t SliceSize() const { return sliceSize_; }
    // The files the main packet names and an intact description describes,
    // in the main packet's order: the recovery set, then the others.
    const std::vector<Par2File>& Files() const { return files_; }
    // Files the main packet names that no intact description describes.
    int Undescribed() const { return undescribed_; }
    // Intact recovery slices of the set, each exponent counted once (those
    // equal modulo 65535 make the same slice).
    int RecoverySlices() const { return recoverySlices_; }
    // Packets that were cut short or whose checksum failed.
    int DamagedPackets() const { return damaged_; }
    // The creator packet's text, which names the program that made the set.
    const std::string& Creator() const { return creator_; }
    // The set's files that were read, the file given first.
    const std::vector<std::string>& SetFiles() const { return setFiles_; }

private:
    using Id = std::array<std::uint8_t, 16>;
    struct Description {
        TMD5Digest hash;
        std::uint64_t length;
        std::string name;
    };
    // What the intact packets of one recovery set say; the first copy of each counts.
    struct Packets {
        bool hasMain = false;
        std::uint64_t sliceSize = 0;
        std::vector<Id> recoverable, others;
        std::map<Id, Description> descriptions;
        std::map<Id, std::vector<Par2Slice>> slices;
        std::map<std::uint32_t, std::uint64_t> recovery; // the size of each exponent's slice
        std::string creator;
    };
    struct Candidate;

    // False once keepReading said no.
    bool readFile(InputFile& file, bool given);
    void accept(const Candidate& packet);
    void finish();

    std::function<bool()> keepReading_;
    std::map<Id, Packets> sets_;
    bool haveGivenSet_ = false;
    Id givenSet_ {};
    bool givenSetByMain_ = false;
    bool haveMainSet_ = false;
    Id firstMainSet_ {}; // the first set whose main packet was read
    int damaged_ = 0;

    bool hasMain_ = false;
    std::uint64_t sliceSize_ = 0;
    std::vector<Par2File> files_;
    int undescribed_ = 0;
    int recoverySlices_ = 0;
    std::string creator_;
    std::vector<std::string> setFiles_;
};
