/*
 * Turns what a check found of a set's files into a plan and carries it out. The constructor
 * numbers the slices of the recoverable files in one continuous run, and that numbering indexes
 * the wanted slices, the finder's results and the columns of the solver. The found files must be
 * told before the scan, which fills the finder and then derives the plan; the verdict and the
 * repair only read that plan. The repair writes temporary files, checks them and installs them
 * together at the end.
 */
#include "core/repair/par2repair.h"

#include "core/platform/fileio.h"
#include "core/platform/randomfile.h"
#include "core/repair/safereplace.h"
#include "core/repair/shareout.h"
#include "core/repair/slicerebuild.h"
#include "core/text/counted.h"
#include "recovery/par2code.h"

#include <algorithm>
#include <atomic>
#include <map>

// Kept in the same order as the set's own file list, so one index serves both.
struct Par2Repair::File {
    std::string path; // where the check found it
    fileio::FileInfo seen; // what was there when its slices were looked for
    bool intact = false;
    std::uint64_t slices = 0;
    std::uint64_t firstInput = 0; // of the recovery set's files
};

// The set is held by reference and the rows point into its recovery slices, so it must outlive
// this object unchanged.
Par2Repair::Par2Repair(const Par2Set& set, std::string folder)
    : set_(set)
    , folder_(std::move(folder))
{
    const std::uint64_t n = set.SliceSize();
    std::vector<SliceFinder::Wanted> wanted;
    for (const Par2File& f : set.Files()) {
        File file;
        // Rounds up without adding to the length first, which could overflow: length 10 with
        // slices of 4 gives 2 + 1 = 3. A slice size of zero gives no slices and avoids the
        // division.
        file.slices = n == 0 ? 0 : f.Length / n + (f.Length % n != 0);
        // Files outside the recovery set take no input numbers. The room left is found by
        // subtraction, as adding a huge claimed count to inputs_ could wrap past the test.
        if (f.Recoverable) {
            file.firstInput = inputs_;
            // counted without a vector first: a description may claim any length.
            if (file.slices
                > recovery::Par2Code::MaxInputs - std::min(inputs_, recovery::Par2Code::MaxInputs))
                tooMany_ = true;
            else
                inputs_ += file.slices;
        }
        files_.push_back(file);
    }
    // With no inputs the finder gets an empty list, and the later loops skip their work, so no
    // file's firstInput is used as an index.
    if (tooMany_)
        inputs_ = 0;
    wanted.resize(static_cast<std::size_t>(inputs_));
    for (std::size_t i = 0; i < files_.size() && !tooMany_; ++i) {
        const Par2File& f = set.Files()[i];
        if (!f.Recoverable)
            continue;
        for (std::uint64_t s = 0; s < files_[i].slices; ++s) {
            auto& w = wanted[static_cast<std::size_t>(files_[i].firstInput + s)];
            // The last slice may be short: length 10 and slices of 4 give 4, 4 and 2.
            w.Length = std::min(n, f.Length - s * n);
            // Slice checksums of another count belong to no file of this length.
            if (f.Slices.size() == files_[i].slices) {
                w.Known = true;
                w.Crc = f.Slices[static_cast<std::size_t>(s)].Crc;
                w.Hash = f.Slices[static_cast<std::size_t>(s)].Hash;
            }
        }
    }
    finder_ = std::make_unique<SliceFinder>(n, std::move(wanted));
    // Exponents equal modulo the order give one row.
    std::map<std::uint32_t, const Par2Recovery*> byRow;
    // The first slice met for an exponent is kept and later duplicates are ignored. The map also
    // leaves rows_ in ascending order of exponent.
    for (const Par2Recovery& slice : set.Recovery())
        byRow.try_emplace(slice.Exponent % recovery::Par2Code::Order, &slice);
    for (const auto& [exponent, slice] : byRow)
        rows_.push_back({exponent, slice});
}

Par2Repair::~Par2Repair() = default;

void Par2Repair::SetFound(std::size_t file, std::string path, bool intact)
{
    files_[file].path = std::move(path);
    // Tested after the move, on the stored path: a file without a path never counts as intact.
    files_[file].intact = intact && !files_[file].path.empty();
}

std::uint64_t Par2Repair::Slices(std::size_t file) const
{
    return files_[file].slices;
}

// An intact file counts whole without asking the finder, so this holds even before a scan. For
// other files the finder's results count, whichever file a slice was found in.
std::uint64_t Par2Repair::IntactSlices(std::size_t file) const
{
    const File& f = files_[file];
    if (f.intact)
        return f.slices;
    if (!set_.Files()[file].Recoverable || tooMany_)
        return 0;
    std::uint64_t intact = 0;
    for (std::uint64_t s = 0; s < f.slices; ++s)
        intact += finder_->Found()[static_cast<std::size_t>(f.firstInput + s)].has_value();
    return intact;
}

bool Par2Repair::Scan(const GoOn& goOn, int jobs)
{
    const std::uint64_t n = set_.SliceSize();
    std::vector<std::size_t> damaged;
    for (std::size_t i = 0; i < files_.size() && !tooMany_; ++i) {
        File& f = files_[i];
        if (!set_.Files()[i].Recoverable || f.path.empty())
            continue;
        // Taken before the search, so the repair can hand over the state the plan was based on
        // when it creates the replacement.
        fileio::Stat(f.path, f.seen);
        if (!f.intact)
            damaged.push_back(i);
    }
    // Each damaged file is searched on its own; what they found is taken
    // in the files' order after, so it is what one search after another
    // finds.
    std::vector<SliceFinder::Finds> finds(damaged.size());
    // Shared by all jobs: only a call with tells set asks goOn, and the others learn of a stop
    // through this flag at their next progress report.
    std::atomic<bool> stopped {false};
    ShareOut(damaged.size(), jobs, [&](std::size_t k, bool tells) {
        const File& f = files_[damaged[k]];
        const Par2File& listed = set_.Files()[damaged[k]];
        // The count is tested first, as a nonzero count implies a nonzero slice size and so
        // protects the remainder. For length 10 and slices of 4, the tail is the file's third
        // input, expected at offset 8.
        const bool shortTail = f.slices > 0 && listed.Length % n != 0;
        const std::size_t tail
            = shortTail ? static_cast<std::size_t>(f.firstInput + f.slices - 1) : SliceFinder::None;
        finder_->Search(
            f.path, tail, (f.slices - 1) * n,
            [&](std::uint64_t done, std::uint64_t size) {
                if (tells && goOn && !goOn(listed.Name, done, size))
                    stopped = true;
                return !stopped;
            },
            finds[k]);
    });
    if (stopped)
        return false;
    // Walks the results in step with the files, so this loop must pass over just the files that
    // the loop filling damaged passed over; otherwise finds would go to the wrong file or run past
    // the end.
    auto next = finds.begin();
    for (std::size_t i = 0; i < files_.size() && !tooMany_; ++i) {
        const File& f = files_[i];
        const Par2File& listed = set_.Files()[i];
        if (!listed.Recoverable || f.path.empty())
            continue;
        if (!f.intact) {
            finder_->Take(*next++);
            continue;
        }
        // The whole file's hash matched, so its slices are placed at their own offsets without
        // being searched for.
        for (std::uint64_t s = 0; s < f.slices; ++s)
            finder_->Place(static_cast<std::size_t>(f.firstInput + s),
                {f.path, s * n, std::min(n, listed.Length - s * n)});
    }
    analyse();
    return true;
}

// The index comes from the address, so the argument must be an element of files_ itself, not a
// copy.
std::string Par2Repair::writablePath(const File& file) const
{
    const Par2File& listed = set_.Files()[static_cast<std::size_t>(&file - files_.data())];
    return SafeReplace::WritablePath(folder_, listed.Name, file.path);
}

// Starts from a cleared plan, so a repeated scan leaves nothing stale. Obstacles that no further
// recovery slice would remove are tested before the shortage of rows, and the first one met ends
// the analysis.
void Par2Repair::analyse()
{
    rebuild_.clear();
    lostInputs_.clear();
    reason_.clear();
    needed_ = 0;
    lost_ = 0;
    solver_.reset();
    if (tooMany_) {
        // Listed lengths are the set's word: the count stops at its largest.
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (set_.Files()[i].Recoverable && !files_[i].intact)
                lost_
                    = files_[i].slices > UINT64_MAX - lost_ ? UINT64_MAX : lost_ + files_[i].slices;
        // The excess over the rows, or zero: 10 lost with 4 rows needs 6. The format's limit is
        // given as the reason only when the rows would otherwise seem to suffice.
        needed_ = lost_ - std::min<std::uint64_t>(lost_, rows_.size());
        if (needed_ == 0)
            reason_ = "more slices than the PAR 2.0 format allows";
        return;
    }
    if (set_.Undescribed() > 0) {
        reason_ = Counted(static_cast<std::uint64_t>(set_.Undescribed()), "file", "files")
            + " of the set not described";
        return;
    }
    int outside = 0;
    std::string unsafe;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].intact)
            continue;
        // No recovery slice covers such a file, so one that is damaged blocks the plan. The return
        // waits until the lost slices are counted, because the verdict shows that number too.
        if (!set_.Files()[i].Recoverable) {
            ++outside;
            continue;
        }
        rebuild_.push_back(i);
        if (unsafe.empty() && writablePath(files_[i]).empty())
            unsafe = set_.Files()[i].Name;
    }
    // A damaged file whose slices were all found adds nothing here but stays in rebuild_; it is
    // then put together from found slices with no solving.
    for (std::uint64_t input = 0; input < inputs_; ++input)
        if (!finder_->Found()[static_cast<std::size_t>(input)])
            lostInputs_.push_back(input);
    lost_ = lostInputs_.size();
    if (outside > 0) {
        reason_ = Counted(static_cast<std::uint64_t>(outside), "file", "files")
            + " outside the recovery set " + (outside == 1 ? "is" : "are") + " damaged or missing";
        return;
    }
    if (!unsafe.empty()) {
        reason_ = unsafe + " cannot be written safely";
        return;
    }
    if (lost_ > rows_.size()) {
        needed_ = lost_ - rows_.size();
        return;
    }
    if (lost_ == 0)
        return;
    // The rows' factors of the lost slices; a row the others already give
    // is passed over for the next.
    const std::vector<std::uint16_t> logs
        = recovery::Par2Code::InputLogs(static_cast<std::size_t>(inputs_));
    // One unknown per lost slice, in the order of lostInputs_. Rows are offered by their index in
    // rows_, lowest exponent first, until the system is solved.
    solver_ = std::make_unique<recovery::GaussSolver<recovery::Gf16>>(lostInputs_.size());
    std::vector<std::uint16_t> row(lostInputs_.size());
    for (std::size_t r = 0; r < rows_.size() && !solver_->Solved(); ++r) {
        for (std::size_t u = 0; u < lostInputs_.size(); ++u)
            row[u] = recovery::Par2Code::Coefficient(
                logs[static_cast<std::size_t>(lostInputs_[u])], rows_[r].exponent);
        solver_->Offer(row, r);
    }
    // Enough rows by number can still be too few independent ones: 3 lost and 4 rows, of which the
    // solver could use 2, leaves 1 needed.
    if (!solver_->Solved())
        needed_ = lost_ - solver_->Chosen().size();
}

std::string Par2Repair::Verdict() const
{
    std::string line = Counted(lost_, "slice", "slices") + " damaged or missing, "
        + Counted(rows_.size(), "recovery slice", "recovery slices") + " available: ";
    if (!reason_.empty())
        return line + "not repairable: " + reason_;
    if (needed_ > 0)
        return line + "not repairable: " + std::to_string(needed_) + " more needed";
    return line + "repairable";
}

// The lost count stands for the recovery slices used, since each lost slice takes one independent
// row.
std::string Par2Repair::Plan() const
{
    return Counted(rebuild_.size(), "file", "files") + " from "
        + Counted(lost_, "recovery slice", "recovery slices");
}

struct Par2Repair::Target {
    std::size_t file = 0;
    std::string path, temp;
    std::unique_ptr<RandomFile> out;
};

// Creates every temporary file before computing anything, so an unwritable place shows early. Each
// exit before the install closes the files and then discards them.
Par2Repair::Outcome Par2Repair::Repair(const Options& options, const GoOn& goOn)
{
    if (const auto none = refused())
        return *none;
    SafeReplace place(folder_);
    // Closed before place removes them.
    std::vector<Target> targets;
    const auto cleanUp = [&] {
        targets.clear();
        place.Discard();
    };
    const auto fail = [&](std::string why) {
        error_ = std::move(why);
        cleanUp();
        return Outcome::Failed;
    };
    const auto stop = [&] {
        cleanUp();
        return Outcome::Stopped;
    };

    for (const std::size_t i : rebuild_) {
        Target t;
        t.file = i;
        t.path = writablePath(files_[i]);
        if (t.path.empty())
            return fail(set_.Files()[i].Name + " cannot be written safely");
        // The recorded state is passed only when the check found a file; null tells that there was
        // none.
        t.out = place.Create(t.path, files_[i].path.empty() ? nullptr : &files_[i].seen, t.temp);
        if (!t.out)
            return fail(place.Error());
        targets.push_back(std::move(t));
    }
    // These entries borrow the open files and the list entries, so targets must stay in place
    // until the check is done.
    std::vector<SliceRebuild::Target> rebuilding;
    for (auto& t : targets)
        rebuilding.push_back(
            {&set_.Files()[t.file], files_[t.file].firstInput, t.out.get(), t.path, t.temp});
    SliceRebuild rebuild(set_.SliceSize(), finder_->Found(), std::move(rebuilding));
    // False with an empty error means the user stopped; a message means failure. The check below
    // follows the same rule.
    if (!solveLost(options, goOn, rebuild))
        return rebuild.Error().empty() ? stop() : fail(rebuild.Error());
    // Each rebuilt file whole, then read back and flushed.
    for (auto& t : targets)
        if (!t.out->Resize(set_.Files()[t.file].Length))
            return fail("Cannot write file " + t.path);
    if (!rebuild.Check(options.Jobs, goOn))
        return rebuild.Error().empty() ? stop() : fail(rebuild.Error());
    // The handles are closed before the install puts the files in place.
    for (auto& t : targets)
        t.out.reset();
    // The last chance to stop: once the install begins, goOn is no longer asked.
    if (goOn && !goOn({}, 0, 0))
        return stop();

    if (!place.Install(options.Backup))
        return fail(place.Error());
    // Names are recorded only after the install succeeded, so a failed repair reports none as
    // rebuilt.
    for (auto& t : targets)
        rebuilt_.push_back(set_.Files()[t.file].Name);
    kept_ = place.Kept();
    return Outcome::Repaired;
}

// The rows go over in the order of rows_, because the solver refers to them by that index. The
// solver is null when no slice is lost.
bool Par2Repair::solveLost(const Options& options, const GoOn& goOn, SliceRebuild& rebuild)
{
    std::vector<SliceRebuild::Row> rows;
    for (const Row& row : rows_)
        rows.push_back({{row.slice->Path, row.slice->Offset, set_.SliceSize()}, row.exponent});
    return rebuild.Rebuild(lostInputs_, rows, solver_.get(), options.Memory, options.Jobs, goOn);
}
