#pragma once
// A PAR2 set as the PAR 2.0 format lays it out: packets (read by
// Par2Packets) spread over the file given and the other "*.par2" files
// beside it with the same base name ("name.par2", "name.vol00+01.par2",
// ...). Packets whose checksum fails are skipped; of several recovery sets,
// the one of the file given counts.

#include "core/lists/par2packets.h"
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

// Where an intact recovery slice of the set's size lies.
struct Par2Recovery {
    std::uint32_t Exponent = 0;
    std::string Path; // the set file holding it
    std::uint64_t Offset = 0; // of its data in that file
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
    static constexpr std::uint64_t MaxKeptPacket = Par2Packets::MaxKeptPacket;
    static constexpr int MaxOpenPackets = Par2Packets::MaxOpenPackets;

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
    // Those slices, by exponent.
    const std::vector<Par2Recovery>& Recovery() const { return recovery_; }
    // Files of the recovery set among the undescribed: while there is one,
    // the slices of the files after it cannot be placed in the code.
    int UndescribedRecoverable() const { return undescribedRecoverable_; }
    // Packets that were cut short or whose checksum failed.
    int DamagedPackets() const { return packets_.Damaged(); }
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
        struct Slice {
            std::uint64_t size;
            std::string path;
            std::uint64_t offset;
        };
        std::map<std::uint32_t, Slice> recovery; // by exponent
        std::string creator;
    };
    // False once keepReading said no.
    bool readFile(InputFile& file, const std::string& path, bool given);
    void accept(const Par2Packets::Packet& packet, const std::string& path);
    void finish();

    Par2Packets packets_;
    std::map<Id, Packets> sets_;
    bool haveGivenSet_ = false;
    Id givenSet_ {};
    bool givenSetByMain_ = false;
    bool haveMainSet_ = false;
    Id firstMainSet_ {}; // the first set whose main packet was read

    bool hasMain_ = false;
    std::uint64_t sliceSize_ = 0;
    std::vector<Par2File> files_;
    int undescribed_ = 0;
    int undescribedRecoverable_ = 0;
    int recoverySlices_ = 0;
    std::vector<Par2Recovery> recovery_;
    std::string creator_;
    std::vector<std::string> setFiles_;
};
