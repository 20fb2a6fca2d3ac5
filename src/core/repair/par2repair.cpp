#include "core/repair/par2repair.h"

#include "core/platform/fileio.h"
#include "core/platform/randomfile.h"
#include "core/repair/safereplace.h"
#include "core/repair/slicecheck.h"
#include "recovery/muladd.h"
#include "recovery/par2code.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace {

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

struct Par2Repair::File {
    std::string path; // where the check found it
    fileio::FileInfo seen; // what was there when its slices were looked for
    bool intact = false;
    std::uint64_t slices = 0;
    std::uint64_t firstInput = 0; // of the recovery set's files
};

Par2Repair::Par2Repair(const Par2Set& set, std::string folder)
    : set_(set)
    , folder_(std::move(folder))
{
    const std::uint64_t n = set.SliceSize();
    std::vector<SliceFinder::Wanted> wanted;
    for (const Par2File& f : set.Files()) {
        File file;
        file.slices = n == 0 ? 0 : f.Length / n + (f.Length % n != 0);
        if (f.Recoverable) {
            file.firstInput = inputs_;
            // Counted without a vector first: a description may claim any length.
            if (file.slices
                > recovery::Par2Code::MaxInputs - std::min(inputs_, recovery::Par2Code::MaxInputs))
                tooMany_ = true;
            else
                inputs_ += file.slices;
        }
        files_.push_back(file);
    }
    if (tooMany_)
        inputs_ = 0;
    wanted.resize(static_cast<std::size_t>(inputs_));
    for (std::size_t i = 0; i < files_.size() && !tooMany_; ++i) {
        const Par2File& f = set.Files()[i];
        if (!f.Recoverable)
            continue;
        for (std::uint64_t s = 0; s < files_[i].slices; ++s) {
            auto& w = wanted[static_cast<std::size_t>(files_[i].firstInput + s)];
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
    for (const Par2Recovery& slice : set.Recovery())
        byRow.try_emplace(slice.Exponent % recovery::Par2Code::Order, &slice);
    for (const auto& [exponent, slice] : byRow)
        rows_.push_back({exponent, slice});
}

Par2Repair::~Par2Repair() = default;

void Par2Repair::SetFound(std::size_t file, std::string path, bool intact)
{
    files_[file].path = std::move(path);
    files_[file].intact = intact && !files_[file].path.empty();
}

std::uint64_t Par2Repair::Slices(std::size_t file) const
{
    return files_[file].slices;
}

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

bool Par2Repair::Scan(const GoOn& goOn)
{
    const std::uint64_t n = set_.SliceSize();
    for (std::size_t i = 0; i < files_.size() && !tooMany_; ++i) {
        File& f = files_[i];
        const Par2File& listed = set_.Files()[i];
        if (!listed.Recoverable || f.path.empty())
            continue;
        fileio::Stat(f.path, f.seen);
        if (f.intact) {
            for (std::uint64_t s = 0; s < f.slices; ++s)
                finder_->Place(static_cast<std::size_t>(f.firstInput + s),
                    {f.path, s * n, std::min(n, listed.Length - s * n)});
            continue;
        }
        const bool shortTail = f.slices > 0 && listed.Length % n != 0;
        const std::size_t tail
            = shortTail ? static_cast<std::size_t>(f.firstInput + f.slices - 1) : SliceFinder::None;
        const bool going = finder_->Scan(
            f.path, tail, (f.slices - 1) * n, [&](std::uint64_t done, std::uint64_t size) {
                return !goOn || goOn(listed.Name, done, size);
            });
        if (!going)
            return false;
    }
    analyse();
    return true;
}

std::string Par2Repair::writablePath(const File& file) const
{
    const Par2File& listed = set_.Files()[static_cast<std::size_t>(&file - files_.data())];
    return SafeReplace::WritablePath(folder_, listed.Name, file.path);
}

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
        needed_ = lost_ - std::min<std::uint64_t>(lost_, rows_.size());
        if (needed_ == 0)
            reason_ = "more slices than the PAR 2.0 format allows";
        return;
    }
    if (set_.Undescribed() > 0) {
        reason_ = counted(static_cast<std::uint64_t>(set_.Undescribed()), "file", "files")
            + " of the set not described";
        return;
    }
    int outside = 0;
    std::string unsafe;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].intact)
            continue;
        if (!set_.Files()[i].Recoverable) {
            ++outside;
            continue;
        }
        rebuild_.push_back(i);
        if (unsafe.empty() && writablePath(files_[i]).empty())
            unsafe = set_.Files()[i].Name;
    }
    for (std::uint64_t input = 0; input < inputs_; ++input)
        if (!finder_->Found()[static_cast<std::size_t>(input)])
            lostInputs_.push_back(input);
    lost_ = lostInputs_.size();
    if (outside > 0) {
        reason_ = counted(static_cast<std::uint64_t>(outside), "file", "files")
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
    solver_ = std::make_unique<recovery::GaussSolver<recovery::Gf16>>(lostInputs_.size());
    std::vector<std::uint16_t> row(lostInputs_.size());
    for (std::size_t r = 0; r < rows_.size() && !solver_->Solved(); ++r) {
        for (std::size_t u = 0; u < lostInputs_.size(); ++u)
            row[u] = recovery::Par2Code::Coefficient(
                logs[static_cast<std::size_t>(lostInputs_[u])], rows_[r].exponent);
        solver_->Offer(row, r);
    }
    if (!solver_->Solved())
        needed_ = lost_ - solver_->Chosen().size();
}

std::string Par2Repair::Verdict() const
{
    std::string line = counted(lost_, "slice", "slices") + " damaged or missing, "
        + counted(rows_.size(), "recovery slice", "recovery slices") + " available: ";
    if (!reason_.empty())
        return line + "not repairable: " + reason_;
    if (needed_ > 0)
        return line + "not repairable: " + std::to_string(needed_) + " more needed";
    return line + "repairable";
}

std::string Par2Repair::Plan() const
{
    return counted(rebuild_.size(), "file", "files") + " from "
        + counted(lost_, "recovery slice", "recovery slices");
}

namespace {

// Reads slices' bytes, keeping the last file open: slices come file by file.
class SourceReader {
public:
    // count bytes of the slice at source from offset within it: what the
    // source holds, then zeros. False when the source cannot be read.
    bool Read(const SliceSource& source, std::uint64_t from, std::uint8_t* bytes, std::size_t count)
    {
        const std::uint64_t held
            = from < source.Length ? std::min<std::uint64_t>(count, source.Length - from) : 0;
        std::fill(bytes + held, bytes + count, std::uint8_t(0));
        if (held == 0)
            return true;
        if (!file_ || path_ != source.Path) {
            file_ = RandomFile::OpenRead(source.Path);
            path_ = source.Path;
        }
        return file_
            && file_->ReadAt(source.Offset + from, bytes, static_cast<std::size_t>(held))
            == static_cast<std::int64_t>(held);
    }

private:
    std::string path_;
    std::unique_ptr<RandomFile> file_;
};

} // namespace

struct Par2Repair::Target {
    std::size_t file = 0;
    std::string path, temp;
    std::unique_ptr<RandomFile> out;
};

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
        t.out = place.Create(t.path, files_[i].path.empty() ? nullptr : &files_[i].seen, t.temp);
        if (!t.out)
            return fail(place.Error());
        targets.push_back(std::move(t));
    }
    std::map<std::uint64_t, Target*> targetOfInput;
    for (auto& t : targets)
        for (std::uint64_t s = 0; s < files_[t.file].slices; ++s)
            targetOfInput[files_[t.file].firstInput + s] = &t;

    const std::uint64_t n = set_.SliceSize();
    const auto& found = finder_->Found();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1 << 20)));
    SourceReader reader;
    // The intact slices, copied.
    std::uint64_t total = 0, done = 0;
    for (const auto& t : targets)
        total += set_.Files()[t.file].Length;
    for (auto& t : targets) {
        const Par2File& listed = set_.Files()[t.file];
        for (std::uint64_t s = 0; s < files_[t.file].slices; ++s) {
            const auto& source = found[static_cast<std::size_t>(files_[t.file].firstInput + s)];
            if (!source)
                continue;
            const std::uint64_t length = std::min(n, listed.Length - s * n);
            for (std::uint64_t at = 0; at < length; at += buffer.size()) {
                const auto count
                    = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - at));
                if (!reader.Read(*source, at, buffer.data(), count))
                    return fail("Cannot read file " + source->Path);
                if (!t.out->WriteAt(s * n + at, buffer.data(), count))
                    return fail("Cannot write file " + t.path);
            }
            done += length;
            if (goOn && !goOn(listed.Name, done, total))
                return stop();
        }
    }
    if (!solveLost(options, goOn, targetOfInput))
        return error_.empty() ? stop() : fail(error_);

    // Each rebuilt file whole, then read back: its MD5 and every slice.
    for (auto& t : targets) {
        const Par2File& listed = set_.Files()[t.file];
        if (!t.out->Resize(listed.Length) || !t.out->Flush())
            return fail("Cannot write file " + t.path);
        SliceCheck slices(listed, n);
        TMD5 md5;
        md5.Init();
        std::vector<std::uint8_t> block(1 << 20);
        for (std::uint64_t at = 0; at < listed.Length; at += block.size()) {
            const auto count = static_cast<std::size_t>(
                std::min<std::uint64_t>(block.size(), listed.Length - at));
            if (t.out->ReadAt(at, block.data(), count) != static_cast<std::int64_t>(count))
                return fail("Cannot read file " + t.temp);
            md5.Update(block.data(), static_cast<std::int32_t>(count));
            slices.Add(block.data(), count);
            if (goOn && !goOn(listed.Name, at + count, listed.Length))
                return stop();
        }
        if (!slices.Finish(
                [&] { return !goOn || goOn(listed.Name, listed.Length, listed.Length); }))
            return stop();
        const TMD5Digest digest = RawDigest(md5);
        const bool slicesGood
            = listed.Slices.size() != slices.Slices() || slices.Intact() == slices.Slices();
        if (digest != listed.Hash || !slicesGood)
            return fail(listed.Name
                + " rebuilt does not match the set (a file changed during the repair?)");
        t.out.reset();
    }
    if (goOn && !goOn({}, 0, 0))
        return stop();

    if (!place.Install(options.Backup))
        return fail(place.Error());
    for (auto& t : targets)
        rebuilt_.push_back(set_.Files()[t.file].Name);
    kept_ = place.Kept();
    return Outcome::Repaired;
}

bool Par2Repair::solveLost(
    const Options& options, const GoOn& goOn, const std::map<std::uint64_t, Target*>& targetOfInput)
{
    const std::size_t k = lostInputs_.size();
    if (k == 0)
        return true;
    const std::uint64_t n = set_.SliceSize();
    const auto& found = finder_->Found();
    const std::vector<std::uint16_t> logs
        = recovery::Par2Code::InputLogs(static_cast<std::size_t>(inputs_));
    const std::vector<std::size_t>& chosen = solver_->Chosen();
    // A pass takes a range of every slice's bytes: k sums, the input being
    // added and the output, all of that width, within the memory given.
    std::uint64_t width = options.Memory / (k + 2) / 64 * 64;
    width = std::max<std::uint64_t>(width, 64);
    width = std::min(width, n);
    const int jobs = static_cast<int>(
        std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::max(1, options.Jobs)), 1,
            std::max<std::uint64_t>(1, width / 4096)));
    std::atomic<bool> stopped {false}, failed {false};
    std::mutex errorMutex;
    std::string error;
    const std::uint64_t passes = (n + width - 1) / width;
    std::atomic<std::uint64_t> work {0};
    const std::uint64_t totalWork = passes * (inputs_ + k);

    // One thread's part of a pass: bytes [lo, hi) of every slice.
    const auto part = [&](std::uint64_t lo, std::uint64_t hi, bool tells) {
        const auto w = static_cast<std::size_t>(hi - lo);
        if (w == 0)
            return;
        std::vector<std::uint8_t> sums(k * w), in(w);
        SourceReader reader;
        const auto failWith = [&](const std::string& why) {
            const std::lock_guard lock(errorMutex);
            if (error.empty())
                error = why;
            failed = true;
        };
        for (std::size_t r = 0; r < k; ++r) {
            const Par2Recovery& slice = *rows_[chosen[r]].slice;
            if (!reader.Read({slice.Path, slice.Offset, n}, lo, sums.data() + r * w, w))
                return failWith("Cannot read file " + slice.Path);
        }
        for (std::uint64_t i = 0; i < inputs_; ++i) {
            if (stopped || failed)
                return;
            if (tells && goOn && !goOn({}, work, totalWork)) {
                stopped = true;
                return;
            }
            ++work;
            const auto& source = found[static_cast<std::size_t>(i)];
            if (!source || lo >= source->Length)
                continue; // lost, or only zeros here
            if (!reader.Read(*source, lo, in.data(), w))
                return failWith("Cannot read file " + source->Path);
            for (std::size_t r = 0; r < k; ++r)
                recovery::MulAdd16(
                    recovery::Par2Code::Coefficient(
                        logs[static_cast<std::size_t>(i)], rows_[chosen[r]].exponent),
                    in.data(), sums.data() + r * w, w);
        }
        std::vector<std::uint8_t>& out = in;
        for (std::size_t u = 0; u < k; ++u) {
            std::fill(out.begin(), out.end(), std::uint8_t(0));
            for (std::size_t r = 0; r < k; ++r) {
                const std::uint16_t f = solver_->Factor(u, r);
                if (f != 0)
                    recovery::MulAdd16(f, sums.data() + r * w, out.data(), w);
            }
            const std::uint64_t input = lostInputs_[u];
            Target& t = *targetOfInput.at(input);
            const std::uint64_t s = input - files_[t.file].firstInput;
            const std::uint64_t length = std::min(n, set_.Files()[t.file].Length - s * n);
            if (lo >= length)
                continue;
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(w, length - lo));
            if (!t.out->WriteAt(s * n + lo, out.data(), count))
                return failWith("Cannot write file " + t.path);
            ++work;
        }
    };
    for (std::uint64_t a = 0; a < n && !stopped && !failed; a += width) {
        const std::uint64_t end = std::min(n, a + width);
        // Rounded up, so the shares cover the whole range.
        const auto shares = static_cast<std::uint64_t>(jobs);
        const std::uint64_t share = ((end - a + shares - 1) / shares + 63) / 64 * 64;
        std::vector<std::thread> threads;
        for (int j = 1; j < jobs; ++j) {
            const std::uint64_t lo = std::min(end, a + share * static_cast<std::uint64_t>(j));
            const std::uint64_t hi = std::min(end, lo + share);
            threads.emplace_back(part, lo, hi, false);
        }
        part(a, std::min(end, a + share), true);
        for (auto& thread : threads)
            thread.join();
    }
    if (failed) {
        error_ = error;
        return false;
    }
    return !stopped;
}
