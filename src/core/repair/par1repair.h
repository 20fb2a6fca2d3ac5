#pragma once
// Repair of a PAR 1.0 set: its volumes (NAME.p01 on, sharing the index's
// header and listing the recovery set's files) hold, at every byte
// position, sums over GF(2^8) of the bytes of the recovery set's files; one
// intact volume stands in for one lost file.
//
// Volume v holds the sum over the recovery set's files i = 1..N (list order)
// of i^(v-1) times file i's byte, the files padded with zeros to the
// largest. Some choices of lost files and volumes make a singular system; a
// volume the others already give is passed over for the next, so a wrong
// file is never written. The verdict a check shows comes from the same plan
// the repair follows.

#include "core/lists/parfile.h"
#include "core/platform/fileio.h"
#include "core/repair/setrepair.h"
#include "recovery/gausssolver.h"
#include "recovery/gf8.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SafeReplace;

class Par1Repair final : public SetRepair {
public:
    // The format numbers files and volumes with the elements of GF(2^8).
    static constexpr std::size_t MaxFiles = 255;
    static constexpr std::uint64_t MaxVolumes = 255;

    // list: the PAR file the rows come from (the index or a volume);
    // folder: its folder with its separator, where the set's files and
    // volumes are.
    Par1Repair(const std::string& list, std::string folder);
    ~Par1Repair() override;

    // The entries of the list, one per row, in order.
    std::size_t Entries() const { return files_.size(); }
    void SetFound(std::size_t entry, std::string path, bool intact) override;
    // Reads the set's volumes (their control hashes, jobs at once) and
    // weighs them against the files lost; false when stopped.
    bool Scan(const GoOn& goOn, int jobs = 1) override;

    // "2 files damaged or missing, 3 volumes available: repairable".
    std::string Verdict() const override;
    std::string Plan() const override;
    std::string Recovering() const override { return "recovering lost files"; }

    Outcome Repair(const Options& options, const GoOn& goOn) override;

private:
    struct File {
        ParEntry entry;
        std::string path; // where the check found it
        fileio::FileInfo seen; // what was there when the volumes were weighed
        bool intact = false;
        std::uint8_t number = 0; // in the recovery set, from 1; 0: outside it
    };
    struct Volume {
        std::string path;
        std::uint64_t number = 0, dataStart = 0;
    };
    struct Target;

    void analyse();
    Outcome failed(std::string why);
    // Every file to rebuild, written to its temporary file and checked;
    // Repaired when all are.
    Outcome rebuild(
        const Options& options, const GoOn& goOn, SafeReplace& place, std::vector<Target>& targets);
    // Computes the lost files' bytes into the targets, in passes over them;
    // false when stopped or failed (then Error says why).
    bool solveLost(const Options& options, const GoOn& goOn, std::vector<Target>& targets);

    std::string list_, folder_;
    std::vector<File> files_;
    std::string listProblem_; // why the list itself cannot lead a repair
    TMD5Digest setHash_ {};
    std::size_t members_ = 0; // files in the recovery set
    std::uint64_t largest_ = 0; // of their sizes: a volume's data
    std::vector<Volume> volumes_; // intact, by number
    std::vector<std::size_t> lost_; // files of the recovery set with bytes to solve for
    std::unique_ptr<recovery::GaussSolver<recovery::Gf8>> solver_;
};
