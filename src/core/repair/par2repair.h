#pragma once
// Repair of a PAR2 set: which of its slices are intact (in place or moved,
// see SliceFinder), whether the recovery slices can stand in for the rest,
// and the rebuild of every damaged or missing file of the recovery set.
//
// The verdict a check shows comes from the same plan the repair follows, so
// "repairable" holds exactly when a repair succeeds. Nothing is written but
// temporary files beside the files to rebuild, each checked in full (MD5 and
// every slice) before any of them is renamed into place; a stop or a failure
// removes them and leaves every file as it was.

#include "core/lists/par2set.h"
#include "core/repair/setrepair.h"
#include "core/repair/slicefinder.h"
#include "recovery/gausssolver.h"
#include "recovery/gf16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SliceRebuild;

class Par2Repair final : public SetRepair {
public:
    // folder: the list's folder with its separator; every name is under it.
    Par2Repair(const Par2Set& set, std::string folder);
    ~Par2Repair() override;

    // What a check found of the set's file i: where it is (empty: nowhere)
    // and whether its whole MD5 matched. Files not told are missing.
    void SetFound(std::size_t file, std::string path, bool intact) override;
    // Looks for the intact slices of every damaged file of the recovery set
    // and weighs the recovery slices against the rest, up to jobs files at
    // once; false when stopped.
    bool Scan(const GoOn& goOn, int jobs = 1) override;

    // The set's file i: its slices, and how many of them are intact,
    // wherever they were found.
    std::uint64_t Slices(std::size_t file) const;
    std::uint64_t IntactSlices(std::size_t file) const;
    // After Scan.
    std::uint64_t Lost() const { return lost_; }
    std::uint64_t Available() const { return rows_.size(); }
    // "N slices damaged or missing, M recovery slices available: repairable",
    // or what stands in the way.
    std::string Verdict() const override;
    // "2 files from 14 recovery slices".
    std::string Plan() const override;
    std::string Recovering() const override { return "recovering lost slices"; }

    // Rebuilds every damaged or missing file of the recovery set.
    Outcome Repair(const Options& options, const GoOn& goOn) override;

private:
    struct File;
    struct Row {
        std::uint32_t exponent;
        const Par2Recovery* slice;
    };
    struct Target;

    void analyse();
    // Writes the targets' slices, the lost ones computed; false when
    // stopped or failed (then rebuild's Error says why).
    bool solveLost(const Options& options, const GoOn& goOn, SliceRebuild& rebuild);
    // The file's path for writing when it passes the name rules; empty else.
    std::string writablePath(const File& file) const;

    const Par2Set& set_;
    std::string folder_;
    std::vector<File> files_;
    std::uint64_t inputs_ = 0;
    bool tooMany_ = false; // more slices than the code has constants
    std::unique_ptr<SliceFinder> finder_;
    std::vector<Row> rows_; // one per exponent modulo the code's order
    std::vector<std::uint64_t> lostInputs_;
    std::uint64_t lost_ = 0;
    std::unique_ptr<recovery::GaussSolver<recovery::Gf16>> solver_;
};
