#include "core/repair/par2repair.h"

#include "core/platform/fileio.h"
#include "core/platform/randomfile.h"
#include "core/repair/slicerebuild.h"
#include "recovery/par2code.h"

#include <algorithm>
#include <map>
#include <random>

namespace {

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::vector<std::string> components(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = name.find('/', from);
        parts.push_back(name.substr(from, slash - from));
        if (slash == std::string::npos)
            return parts;
        from = slash + 1;
    }
}

// A name that stays in the list's folder: relative, no "." or ".." part;
// on Windows nothing its paths read as a separator or a drive.
bool staysInside(const std::string& name)
{
    if (name.empty())
        return false;
#ifdef _WIN32
    if (name.find_first_of("\\:") != std::string::npos)
        return false;
#endif
    for (const auto& part : components(name))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

struct Par2Repair::File {
    std::string path; // where the check found it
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
        const File& f = files_[i];
        const Par2File& listed = set_.Files()[i];
        if (!listed.Recoverable || f.path.empty())
            continue;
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
    if (!staysInside(listed.Name))
        return {};
    // A file the check found under another spelling is written where it is.
    const std::string path = file.path.empty() ? folder_ + listed.Name : file.path;
    if (path.compare(0, folder_.size(), folder_) != 0 || !staysInside(path.substr(folder_.size())))
        return {};
    // Never through a link: none of its folders under the list's, nor the name.
    std::string at = folder_;
    for (const auto& part : components(path.substr(folder_.size()))) {
        at += part;
        if (RandomFile::IsLink(at))
            return {};
        at += '/';
    }
    return path;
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

namespace {

std::string randomSuffix()
{
    static std::mt19937_64 random(std::random_device {}());
    static constexpr char hex[] = "0123456789abcdef";
    std::string suffix = ".repair-";
    std::uint64_t value = random();
    for (int i = 0; i < 12; ++i, value >>= 4)
        suffix += hex[value & 15];
    return suffix;
}

} // namespace

struct Par2Repair::Target {
    std::size_t file = 0;
    std::string path, temp, kept;
    std::unique_ptr<RandomFile> out;
    bool renamedIn = false;
};

Par2Repair::Outcome Par2Repair::Repair(const Options& options, const GoOn& goOn)
{
    error_.clear();
    rebuilt_.clear();
    kept_.clear();
    if (!NeedsRepair())
        return Outcome::Nothing;
    if (!Repairable())
        return Outcome::NotRepairable;
    std::vector<Target> targets;
    std::vector<std::string> madeFolders;
    const auto cleanUp = [&] {
        for (auto& t : targets) {
            t.out.reset();
            if (!t.temp.empty())
                fileio::RemoveFile(t.temp);
        }
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
            RandomFile::RemoveFolder(*it);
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
        // Folders a missing file needs are made, and go again on failure.
        for (std::size_t slash = t.path.find('/', folder_.size()); slash != std::string::npos;
             slash = t.path.find('/', slash + 1)) {
            const std::string folder = t.path.substr(0, slash);
            if (!RandomFile::Exists(folder)) {
                if (!RandomFile::MakeFolder(folder))
                    return fail("Cannot create folder " + folder);
                madeFolders.push_back(folder);
            }
        }
        for (int attempt = 0; attempt < 8 && !t.out; ++attempt) {
            t.temp = t.path + randomSuffix();
            t.out = RandomFile::CreateNew(t.temp);
        }
        if (!t.out) {
            const std::string beside = t.path;
            t.temp.clear();
            targets.push_back(std::move(t));
            return fail("Cannot create a file beside " + beside);
        }
        targets.push_back(std::move(t));
    }
    std::vector<SliceRebuild::Target> rebuilding;
    for (auto& t : targets)
        rebuilding.push_back(
            {&set_.Files()[t.file], files_[t.file].firstInput, t.out.get(), t.path, t.temp});
    SliceRebuild rebuild(set_.SliceSize(), finder_->Found(), std::move(rebuilding));
    if (!solveLost(options, goOn, rebuild))
        return rebuild.Error().empty() ? stop() : fail(rebuild.Error());
    // Each rebuilt file whole, then read back and flushed.
    for (auto& t : targets)
        if (!t.out->Resize(set_.Files()[t.file].Length))
            return fail("Cannot write file " + t.path);
    if (!rebuild.Check(options.Jobs, goOn))
        return rebuild.Error().empty() ? stop() : fail(rebuild.Error());
    for (auto& t : targets)
        t.out.reset();
    if (goOn && !goOn({}, 0, 0))
        return stop();

    // Into place: the damaged file aside first, so a failure can put it back.
    const auto rollBack = [&] {
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
            if (it->renamedIn && RandomFile::Rename(it->path, it->temp, false))
                it->renamedIn = false;
            if (!it->kept.empty() && !it->renamedIn
                && RandomFile::Rename(it->kept, it->path, false))
                it->kept.clear();
        }
    };
    for (auto& t : targets) {
        if (RandomFile::IsLink(t.path)) {
            rollBack();
            return fail(set_.Files()[t.file].Name + " cannot be written safely");
        }
        if (RandomFile::Exists(t.path)) {
            for (int k = 1; k < 1000 && t.kept.empty(); ++k) {
                const std::string kept
                    = options.Backup ? t.path + "." + std::to_string(k) : t.path + randomSuffix();
                if (!RandomFile::Exists(kept) && RandomFile::Rename(t.path, kept, false))
                    t.kept = kept;
            }
            if (t.kept.empty()) {
                rollBack();
                return fail("Cannot rename file " + t.path);
            }
        }
        if (!RandomFile::Rename(t.temp, t.path, false)) {
            rollBack();
            return fail("Cannot rename file " + t.temp);
        }
        t.renamedIn = true;
    }
    for (auto& t : targets) {
        rebuilt_.push_back(set_.Files()[t.file].Name);
        if (t.kept.empty())
            continue;
        if (options.Backup)
            kept_.push_back(t.kept);
        else
            fileio::RemoveFile(t.kept);
    }
    return Outcome::Repaired;
}

bool Par2Repair::solveLost(const Options& options, const GoOn& goOn, SliceRebuild& rebuild)
{
    std::vector<SliceRebuild::Row> rows;
    for (const Row& row : rows_)
        rows.push_back({{row.slice->Path, row.slice->Offset, set_.SliceSize()}, row.exponent});
    return rebuild.Rebuild(lostInputs_, rows, solver_.get(), options.Memory, options.Jobs, goOn);
}
