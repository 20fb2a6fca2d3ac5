#pragma once
// Makes a PAR2 set from files and folders, found as ListMaker finds them:
// the index NAME.par2 (the critical packets and no recovery slice) and the
// volumes NAME.volA+B.par2 (recovery slices, then the critical packets
// again, so that any one of them describes the set).
//
// Every byte is read once for its whole-file MD5, its slice's MD5 and CRC-32
// and its share in every recovery slice; recovery slices that do not fit in
// the memory given take further passes over the files, a run of volumes per
// pass (a volume's slices are made in one pass: at least the largest
// volume is held). A file that changes while it is read is left out and the set made
// again without it. Empty files are left out, as PAR2 tools leave them out:
// they have nothing to recover.

#include "core/lists/par2writer.h"
#include "core/make/listmaker.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Par2Maker {
public:
    struct Settings {
        int RecoveryPercent = 10;
        std::int64_t RecoverySlices = -1; // when not negative, in place of the percentage
        std::uint64_t SliceSize = 0; // 0: about TargetSlices slices for the set
        std::uint32_t Volumes = 0; // 0: as many as the doubling sizes need
        int Jobs = 1;
        std::uint64_t Memory = std::uint64_t(256) << 20;
        bool Replace = false; // files of the set that are there already are replaced
    };
    // What PAR2 tools aim at when they choose the slice size.
    static constexpr std::int64_t TargetSlices = 2000;
    // The format's limits: input constants and recovery exponents.
    static constexpr std::int64_t MaxInputSlices = 32768;
    static constexpr std::int64_t MaxRecoverySlices = 65535;

    // Told while files are read: the file, the bytes read of all passes and
    // the bytes all passes read. False asks for a stop.
    using Progress
        = std::function<bool(const MadeFile& file, std::int64_t done, std::int64_t total)>;

    enum class Outcome { Made, Stopped, Failed, NoFiles };

    Par2Maker(std::string index, Settings settings);

    bool HasFolder() const { return lister_.HasFolder(); }
    void Add(const std::string& argument, bool recursive);

    // Reads the files and writes the set. Stopped or failed, nothing of the
    // set is left; Failed leaves its reason in Problem(). NoFiles: not one
    // file could be found, and no set is made.
    Outcome Make(const Progress& progress, std::string_view creator);
    // The set's shape, once made.
    std::uint64_t SliceSize() const { return sliceSize_; }
    std::int64_t InputSlices() const { return inputSlices_; }
    std::int64_t RecoverySlices() const { return recoverySlices_; }
    int Passes() const { return static_cast<int>(passes_.size()); }
    const std::string& Problem() const { return problem_; }
    // The files found, with the sum (the whole file's MD5) and what the read
    // saw of each listed, in the set's order; those left out with an error.
    const std::vector<MadeFile>& Files() const { return files_; }
    int Errors() const;
    // The files of the set made, in the main packet's order, as its rows
    // come.
    std::vector<MadeFile> InSetOrder() const;
    // The set's files written, the index first.
    const std::vector<std::string>& Written() const { return written_; }

private:
    struct Pass {
        std::uint32_t FirstVolume = 0, Volumes = 0;
        std::uint32_t FirstExponent = 0, Exponents = 0;
    };
    class Arithmetic;

    // Reads the head of every file left and chooses the slices, the volumes
    // and the passes; false with the reason in problem_.
    bool plan();
    // One try at the set; changed tells that a file changed meanwhile.
    Outcome attempt(const Progress& progress, std::string_view creator, bool& changed);
    // Reads the files once, adding into the pass's recovery slices.
    Outcome readPass(const Pass& pass, std::uint8_t* const* recovery, const Progress& progress,
        std::int64_t& done, bool& changed);
    bool write(const std::string& path, const std::string& bytes);
    void leaveOut(MadeFile& file, const std::string& why);
    void removeWritten();

    std::string index_;
    Settings settings_;
    ListMaker lister_;
    std::vector<MadeFile> files_;
    // The recovery set in the main packet's order: files_ indices, and what
    // the packets say of each.
    std::vector<std::size_t> order_;
    std::vector<Par2MadeFile> made_;
    std::uint64_t sliceSize_ = 0;
    std::int64_t inputSlices_ = 0;
    std::int64_t recoverySlices_ = 0;
    std::vector<Par2Writer::Volume> volumes_;
    std::vector<Pass> passes_;
    std::size_t batchSlices_ = 1;
    std::string problem_;
    std::vector<std::string> written_;
};
