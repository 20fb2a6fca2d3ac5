#pragma once
// The packets of a PAR2 set as the PAR 2.0 format lays them out, for the
// set maker: the critical packets (main, a description and the slice
// checksums of each file, the creator) and recovery slice packets, and the
// names of the set's volumes.

#include "core/lists/par2set.h"
#include "digest/md5.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Par2MadeFile {
    std::string Name; // "/" between folders
    TMD5Digest Hash {}; // of the whole file
    TMD5Digest Hash16k {}; // of its first 16 KiB
    std::uint64_t Length = 0;
    std::vector<Par2Slice> Slices; // the last one padded with zeros
};

class Par2Writer {
public:
    // A volume: recovery slices First to First + Count - 1.
    struct Volume {
        std::uint32_t First = 0;
        std::uint32_t Count = 0;
    };

    static TMD5Digest FileId(const Par2MadeFile& file);
    // The volumes of count recovery slices: 1, 2, 4, ... slices, the last
    // taking the rest; with volumes > 0 at most that many.
    static std::vector<Volume> Volumes(std::uint32_t count, std::uint32_t volumes);
    // "NAME.volA+B.par2" of the index "NAME.par2": every A of a set with
    // the digits of the largest, every B alike.
    static std::string VolumeName(
        std::string_view index, const Volume& volume, const std::vector<Volume>& all);

    // files: the recovery set's, in any order (the main packet sorts them).
    Par2Writer(std::uint64_t sliceSize, std::vector<Par2MadeFile> files, std::string_view creator);

    // The files in the main packet's order, whose slices take the input
    // constants in turn.
    const std::vector<Par2MadeFile>& Files() const { return files_; }
    const TMD5Digest& SetId() const { return setId_; }
    // Every packet but the recovery slices, as the index holds them.
    const std::string& CriticalPackets() const { return critical_; }
    // The packet of the recovery slice with that exponent (SliceSize bytes).
    std::string RecoveryPacket(std::uint32_t exponent, const std::uint8_t* data) const;

private:
    std::string packet(std::string_view type, std::string_view body) const;

    std::uint64_t sliceSize_;
    std::vector<Par2MadeFile> files_;
    TMD5Digest setId_ {};
    std::string critical_;
};
