#pragma once
// What the front ends see of a repair, whatever the kind of set: the
// verdict a check shows, what the repair will do, and the repair itself.
// "Repairable" holds exactly when Repair then succeeds; a repair writes
// through SafeReplace, so whatever stops it leaves every file as it was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class SetRepair {
public:
    struct Options {
        bool Backup = true; // a damaged file is kept as NAME.1 (the next free number)
        std::uint64_t Memory = std::uint64_t(256) << 20; // bytes for the arithmetic
        int Jobs = 1; // threads for the arithmetic
    };
    enum class Outcome { Nothing, Repaired, NotRepairable, Failed, Stopped };
    // What is being done (a file's name; empty: the arithmetic), bytes done
    // of the bytes it takes; false stops.
    using GoOn
        = std::function<bool(const std::string& what, std::uint64_t done, std::uint64_t total)>;

    virtual ~SetRepair() = default;

    // What a check found of the set's file i (its row): where it is (empty:
    // nowhere) and whether its MD5 matched. Files not told are missing.
    virtual void SetFound(std::size_t file, std::string path, bool intact) = 0;
    // Weighs what was found against the set's recovery data, reading what it
    // needs with jobs threads; false when stopped.
    virtual bool Scan(const GoOn& goOn, int jobs) = 0;

    // After the plan is made: whether a file is to be written, or something
    // stands in the way; and whether nothing does.
    bool NeedsRepair() const { return !rebuild_.empty() || !reason_.empty(); }
    bool Repairable() const { return reason_.empty() && needed_ == 0; }
    // "N slices damaged or missing, M recovery slices available: repairable",
    // or what stands in the way, in the set's own units.
    virtual std::string Verdict() const = 0;
    // What a repair will do: "2 files from 14 recovery slices".
    virtual std::string Plan() const = 0;
    // What its arithmetic does, in the set's own units: "recovering lost
    // slices".
    virtual std::string Recovering() const = 0;

    // Rebuilds every damaged or missing file of the recovery set.
    virtual Outcome Repair(const Options& options, const GoOn& goOn) = 0;
    // Why a repair failed.
    const std::string& Error() const { return error_; }
    // The names rebuilt, and where the damaged files were kept.
    const std::vector<std::string>& Rebuilt() const { return rebuilt_; }
    const std::vector<std::string>& Kept() const { return kept_; }

protected:
    // At the start of Repair: forgets the last one's results, and says
    // Nothing or NotRepairable when there is no repair to make.
    std::optional<Outcome> refused()
    {
        error_.clear();
        rebuilt_.clear();
        kept_.clear();
        if (!NeedsRepair())
            return Outcome::Nothing;
        if (!Repairable())
            return Outcome::NotRepairable;
        return std::nullopt;
    }

    // The plan: the files to write (by the set's own numbering), how many
    // more recovery blocks it lacks, and what else stands in the way.
    std::vector<std::size_t> rebuild_;
    std::uint64_t needed_ = 0;
    std::string reason_;

    std::string error_;
    std::vector<std::string> rebuilt_, kept_;
};
