#pragma once
// The bytes of a PAR2 repair: every file to rebuild written into its
// temporary file from its intact slices and its lost ones, the lost ones
// computed from the chosen recovery slices and every intact input slice.
//
// Every intact slice is read once: the same bytes are added into the sums
// and, when its file is being rebuilt, written there and checked against
// the slice's CRC-32 (the search found it by its MD5; a change since shows
// there and in the file's MD5 read back); a rebuilt slice is checked
// against its CRC-32 and MD5 as it is written. Batches of slices are
// shared among the jobs, each job adding a piece of every slice of the
// batch into the same piece of every sum, so that piece stays in the
// processor's caches. What does not fit in the memory given takes passes
// over a range of every slice's bytes at a time; then the slices are
// checked when the files are read back.

#include "core/lists/par2set.h"
#include "core/repair/slicefinder.h"
#include "recovery/gausssolver.h"
#include "recovery/gf16.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class RandomFile;

class SliceRebuild final {
public:
    // A file being rebuilt.
    struct Target {
        const Par2File* Listed = nullptr;
        std::uint64_t FirstInput = 0; // its first input slice
        RandomFile* Out = nullptr; // its temporary file
        std::string Path, Temp; // where it goes and its temporary file, for errors
    };
    // A chosen recovery slice: the right-hand side of a row of the solver.
    struct Row {
        SliceSource Source;
        std::uint32_t Exponent = 0;
    };
    // What is being done (a file's name, or empty for the arithmetic), work
    // done of the work it takes; false stops.
    using GoOn
        = std::function<bool(const std::string& what, std::uint64_t done, std::uint64_t total)>;

    // found: where each input slice of the recovery set is (none: lost).
    SliceRebuild(std::uint64_t sliceSize, const std::vector<std::optional<SliceSource>>& found,
        std::vector<Target> targets);

    // Writes every target's slices: the intact ones copied, the lost ones
    // (lost[u] is unknown u of the solver, which chose among rows; null
    // when nothing is lost) computed. False when stopped or failed (then Error says why).
    bool Rebuild(const std::vector<std::uint64_t>& lost, const std::vector<Row>& rows,
        const recovery::GaussSolver<recovery::Gf16>* solver, std::uint64_t memory, int jobs,
        const GoOn& goOn);
    // Reads every target back whole: its MD5 and, where Rebuild could not
    // check them, every slice; meanwhile flushes them to the disk. False
    // when stopped or failed.
    bool Check(int jobs, const GoOn& goOn);
    const std::string& Error() const { return error_; }

private:
    class Crew;
    struct Slot;

    // The target an input slice belongs to, or -1.
    int targetOf(std::uint64_t input) const;
    // Records why it failed, keeping the reason of the lowest rank.
    void fail(std::size_t rank, std::string why);
    std::string mismatch(std::size_t target) const;

    std::uint64_t sliceSize_;
    const std::vector<std::optional<SliceSource>>& found_;
    std::vector<Target> targets_;
    bool slicesChecked_ = false;
    std::mutex errorMutex_;
    std::string error_;
    std::size_t errorRank_ = ~std::size_t(0);
};
