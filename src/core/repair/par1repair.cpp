/*
 * Rebuilds the lost files of a PAR 1.0 set from its volumes by solving linear equations over
 * GF(2^8) for every byte position. The constructor reads the list and numbers the files in the
 * recovery set; SetFound then records what was found of an entry, and Scan gathers the intact
 * volumes and has analyse decide what is lost and whether it can be solved. Repair works from
 * those results, so it needs a finished Scan: rebuild creates temporary files, solveLost fills
 * them, and each is read back against its listed digest before Install puts them in place.
 */
#include "core/repair/par1repair.h"

#include "core/platform/fileio.h"
#include "core/platform/inputfile.h"
#include "core/platform/randomfile.h"
#include "core/repair/safereplace.h"
#include "core/repair/shareout.h"
#include "core/text/counted.h"
#include "recovery/muladd.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

TMD5Digest md5Of(const void* bytes, std::size_t count)
{
    TMD5 md5;
    md5.Init();
    md5.Update(bytes, static_cast<std::int32_t>(count));
    return RawDigest(md5);
}

// Whether the file's bytes from offset 32 to its end give its control hash;
// going is told the bytes read of the file's size, and false from it ends
// the read with false.
bool controlHashGood(InputFile& file, const ParHeader& header,
    const std::function<bool(std::uint64_t done, std::uint64_t size)>& going)
{
    // The constructor hands over a file that ParFile has already read from, so the position must
    // go back first.
    if (!file.Rewind())
        return false;
    TMD5 md5;
    md5.Init();
    std::vector<std::uint8_t> block(1 << 20);
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(file.SizeAtOpen(), 0));
    std::uint64_t at = 0;
    for (;;) {
        const std::int64_t got = file.Read(block.data(), static_cast<std::int64_t>(block.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const auto count = static_cast<std::uint64_t>(got);
        // The first 32 bytes stay out of the hash however the reads fall: a first read of 20 bytes
        // adds nothing, and the next one, at 20, skips 12 more.
        if (at + count > 32) {
            const std::uint64_t skip = at >= 32 ? 0 : 32 - at;
            md5.Update(block.data() + skip, static_cast<std::int32_t>(count - skip));
        }
        at += count;
        // The file may grow while it is read, so the progress told is capped at the size it had
        // when opened.
        if (going && !going(std::min(at, size), size))
            return false;
    }
    return at >= 32 && RawDigest(md5) == header.ControlHash;
}

// The extensions volume number may have: .p01 to .p99, then .q00 as the
// format has it, or .p100 as some makers write it.
std::vector<std::string> volumeExtensions(std::uint64_t number, bool upper)
{
    const char p = upper ? 'P' : 'p';
    // Adding 1000 keeps leading zeros: 5 becomes 1005 and gives "05", 123 becomes 1123 and gives
    // "23".
    const std::string digits = std::to_string(number + 1000).substr(2);
    if (number < 100)
        return {std::string(".") + p + digits};
    // Volume 123 gives .q23, the letter moved on by one for the hundred, and .p123.
    return {std::string(".") + static_cast<char>(p + number / 100) + digits,
        std::string(".") + p + std::to_string(number)};
}

} // namespace

// One file being rebuilt: its index in files_, its final path, and the temporary file that takes
// the bytes until the install.
struct Par1Repair::Target {
    std::size_t file = 0;
    std::string path, temp;
    std::unique_ptr<RandomFile> out;
};

// A list that cannot be used does not throw: the problem is kept in listProblem_, and analyse
// makes it the reason against a repair.
Par1Repair::Par1Repair(const std::string& list, std::string folder)
    : list_(list)
    , folder_(std::move(folder))
{
    const std::unique_ptr<InputFile> file = InputFile::Open(list);
    if (!file) {
        listProblem_ = "the list cannot be read again";
        return;
    }
    ParFile par(*file);
    ParEntry entry;
    while (par.Next(entry))
        files_.push_back({entry, {}, {}, false, 0});
    if (par.Ended() != ParFile::Whole)
        listProblem_ = "the list ends early";
    else if (!controlHashGood(*file, par.Header(), {}))
        listProblem_ = "the list is damaged (its control hash does not match)";
    std::string hashes;
    for (auto& f : files_) {
        // Entries without this bit are outside the recovery set. They keep number 0, which the
        // rest of the code tests, and no volume can bring them back.
        if ((f.entry.Status & 1) == 0)
            continue;
        ++members_;
        // Members are numbered from 1 in list order, and the number is the base of the file's
        // factors. It is capped before the narrowing cast; analyse turns down a longer list before
        // any shared number reaches the solver.
        f.number = static_cast<std::uint8_t>(std::min(members_, MaxFiles));
        largest_ = std::max(largest_, f.entry.Size);
        hashes.append(reinterpret_cast<const char*>(f.entry.Digest.data()), f.entry.Digest.size());
    }
    // The hash over the members' digests in list order identifies the set; Scan takes only volumes
    // whose header carries the same one.
    setHash_ = md5Of(hashes.data(), hashes.size());
}

Par1Repair::~Par1Repair() = default;

// Belongs before Scan, which looks at the paths set here. An entry without a path is never intact,
// whatever the caller says.
void Par1Repair::SetFound(std::size_t entry, std::string path, bool intact)
{
    files_[entry].path = std::move(path);
    files_[entry].intact = intact && !files_[entry].path.empty();
}

// False only when goOn asked to stop. Then volumes_ is empty and analyse has not run, so the
// verdict's fields are not those of this scan.
bool Par1Repair::Scan(const GoOn& goOn, int jobs)
{
    volumes_.clear();
    for (File& f : files_)
        if (!f.path.empty())
            fileio::Stat(f.path, f.seen);
    if (!listProblem_.empty()) {
        analyse();
        return true;
    }
    // The volumes share the list's name but for the extension, and the case
    // of its letter. Those of the set whose data is all there are read for
    // their control hashes.
    std::string base = list_.substr(std::min(list_.size(), folder_.size()));
    // folder_ must be the start of list_ and end in its separator, as the names are joined without
    // one. With folder "a/" and list "a/set.PAR" the base becomes "set", and the capital P makes
    // the search try "set.P01".
    const std::size_t dot = base.rfind('.');
    const bool upper = dot != std::string::npos && dot + 1 < base.size() && base[dot + 1] >= 'A'
        && base[dot + 1] <= 'Z';
    if (dot != std::string::npos)
        base.resize(dot);
    // Volumes are picked by header first, which is cheap, and only those that fit are read whole
    // for their control hash.
    struct Candidate {
        std::string name;
        ParHeader header;
        bool good = false;
    };
    std::vector<Candidate> candidates;
    for (std::uint64_t v = 1; v <= MaxVolumes; ++v)
        for (const auto& extension : volumeExtensions(v, upper)) {
            const std::unique_ptr<InputFile> file = InputFile::Open(folder_ + base + extension);
            if (!file || !ParFile::Recognizes(*file) || !file->Rewind())
                continue;
            const ParHeader header = ParFile(*file).Header();
            const auto size
                = static_cast<std::uint64_t>(std::max<std::int64_t>(file->SizeAtOpen(), 0));
            // The header must agree with the number in the name and with the largest member's
            // size. The room for the data is checked by subtraction, after DataStart is known to
            // lie within the file, so a damaged header cannot overflow a sum.
            if (header.SetHash == setHash_ && header.Volume == v && header.DataSize == largest_
                && header.DataStart <= size && size - header.DataStart >= header.DataSize)
                candidates.push_back({base + extension, header});
        }
    std::atomic<bool> stopped {false};
    // Each call writes only its own candidate, so no lock is needed. Only a call that tells asks
    // goOn; the others see stopped after their next block and end too.
    ShareOut(candidates.size(), jobs, [&](std::size_t i, bool tells) {
        Candidate& c = candidates[i];
        const std::unique_ptr<InputFile> file = InputFile::Open(folder_ + c.name);
        c.good
            = file && controlHashGood(*file, c.header, [&](std::uint64_t done, std::uint64_t size) {
                  if (tells && goOn && !goOn(c.name, done, size))
                      stopped = true;
                  return !stopped;
              });
    });
    if (stopped)
        return false;
    // A number once, its first intact volume.
    for (const Candidate& c : candidates)
        if (c.good && std::none_of(volumes_.begin(), volumes_.end(), [&](const Volume& v) {
                // Volume 100 may be there both as .q00 and as .p100; a second copy would raise the
                // count of volumes without adding an equation.
                return v.number == c.header.Volume;
            }))
            volumes_.push_back({folder_ + c.name, c.header.Volume, c.header.DataStart});
    analyse();
    return true;
}

// Leaves one of three results: a reason_ that rules a repair out, a needed_ above zero when
// volumes are short, or neither when the set can be repaired. Everything derived is reset first,
// so it can run again after a new scan.
void Par1Repair::analyse()
{
    lost_.clear();
    rebuild_.clear();
    reason_.clear();
    needed_ = 0;
    solver_.reset();
    int outside = 0;
    std::string unsafe, misfit;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // Its bytes go into the sums as long as the list says: a list that
        // lies about an intact file's size cannot lead a repair.
        if (files_[i].intact && files_[i].number != 0 && misfit.empty()
            && static_cast<std::uint64_t>(files_[i].seen.size) != files_[i].entry.Size)
            misfit = files_[i].entry.Name;
        if (files_[i].intact)
            continue;
        if (files_[i].number == 0) {
            ++outside;
            continue;
        }
        // rebuild_ holds every member to be written, lost_ only those that need an equation. With
        // a 0-byte and a 5-byte file missing, rebuild_ has two entries and lost_ one.
        rebuild_.push_back(i);
        // An empty file is known without a volume.
        if (files_[i].entry.Size > 0)
            lost_.push_back(i);
        // Asked already here so that the verdict refuses an unwritable name before any work
        // starts; rebuild asks again for the path itself.
        if (unsafe.empty()
            && SafeReplace::WritablePath(folder_, files_[i].entry.Name, files_[i].path).empty())
            unsafe = files_[i].entry.Name;
    }
    if (rebuild_.empty() && outside == 0)
        return;
    if (!listProblem_.empty())
        reason_ = listProblem_;
    else if (members_ > MaxFiles)
        reason_ = "more files than the PAR 1.0 format allows";
    else if (outside > 0)
        reason_ = Counted(static_cast<std::uint64_t>(outside), "file", "files")
            + " outside the recovery set " + (outside == 1 ? "is" : "are") + " damaged or missing";
    else if (!unsafe.empty())
        reason_ = unsafe + " cannot be written safely";
    else if (!misfit.empty())
        reason_ = misfit + " is not of the size the list gives";
    // With only empty files to rebuild there is nothing to solve: solver_ stays null, and
    // solveLost returns before using it.
    if (!reason_.empty() || lost_.empty())
        return;
    // Each lost file is an unknown and each volume one equation: three lost files and two volumes
    // leave one more volume needed.
    if (lost_.size() > volumes_.size()) {
        needed_ = lost_.size() - volumes_.size();
        return;
    }
    // Volume v's factor of file i is i^(v-1).
    solver_ = std::make_unique<recovery::GaussSolver<recovery::Gf8>>(lost_.size());
    std::vector<std::uint8_t> row(lost_.size());
    // The first volumes need not be enough even when their number is, since rows of such powers
    // can depend on each other in this field. Further volumes are offered until the system is
    // solved, each under its index in volumes_, which Chosen gives back.
    for (std::size_t r = 0; r < volumes_.size() && !solver_->Solved(); ++r) {
        // Volume 1 has factor 1 for every file, a plain XOR. For file 3, volume 3 has 3 squared,
        // which is 5 in this field, not 9.
        for (std::size_t u = 0; u < lost_.size(); ++u)
            row[u] = recovery::Gf8::Power(
                files_[lost_[u]].number, static_cast<std::uint32_t>(volumes_[r].number - 1));
        solver_->Offer(row, r);
    }
    if (!solver_->Solved())
        needed_ = lost_.size() - solver_->Chosen().size();
}

// The count covers members of the recovery set only; damaged files outside it show up in the
// reason.
std::string Par1Repair::Verdict() const
{
    std::string line = Counted(rebuild_.size(), "file", "files") + " damaged or missing, "
        + Counted(volumes_.size(), "volume", "volumes") + " available: ";
    if (!reason_.empty())
        return line + "not repairable: " + reason_;
    if (needed_ > 0)
        return line + "not repairable: " + Counted(needed_, "more volume", "more volumes")
            + " needed";
    return line + "repairable";
}

// Every lost file with bytes uses up one volume, so the size of lost_ is also the number of
// volumes read.
std::string Par1Repair::Plan() const
{
    return Counted(rebuild_.size(), "file", "files") + " from "
        + Counted(lost_.size(), "volume", "volumes");
}

Par1Repair::Outcome Par1Repair::Repair(const Options& options, const GoOn& goOn)
{
    if (const auto none = refused())
        return *none;
    SafeReplace place(folder_);
    std::vector<Target> targets;
    Outcome outcome = rebuild(options, goOn, place, targets);
    // Closed, to be renamed, or removed as place goes.
    targets.clear();
    // Reached only when every target was written and matched its digest, so a stop or an error
    // before this leaves the install undone.
    if (outcome == Outcome::Repaired && !place.Install(options.Backup))
        outcome = failed(place.Error());
    if (outcome != Outcome::Repaired)
        return outcome;
    for (const std::size_t i : rebuild_)
        rebuilt_.push_back(files_[i].entry.Name);
    kept_ = place.Kept();
    return outcome;
}

// For code outside the worker threads: it sets error_ without a lock, while the workers keep the
// first message under a mutex.
Par1Repair::Outcome Par1Repair::failed(std::string why)
{
    error_ = std::move(why);
    return Outcome::Failed;
}

Par1Repair::Outcome Par1Repair::rebuild(
    const Options& options, const GoOn& goOn, SafeReplace& place, std::vector<Target>& targets)
{
    // All temporary files are created before any sum is computed, so a folder that cannot be
    // written to fails before the long work.
    for (const std::size_t i : rebuild_) {
        Target t;
        t.file = i;
        t.path = SafeReplace::WritablePath(folder_, files_[i].entry.Name, files_[i].path);
        if (t.path.empty())
            return failed(files_[i].entry.Name + " cannot be written safely");
        t.out = place.Create(t.path, files_[i].path.empty() ? nullptr : &files_[i].seen, t.temp);
        if (!t.out)
            return failed(place.Error());
        targets.push_back(std::move(t));
    }
    // False stands for a stop as well as a failure; only an error_ that was set tells them apart.
    if (!solveLost(options, goOn, targets))
        return error_.empty() ? Outcome::Stopped : Outcome::Failed;

    // Each rebuilt file at its listed size, on the disk, then read back.
    std::atomic<bool> stopped {false};
    std::mutex errorMutex;
    ShareOut(targets.size(), options.Jobs, [&](std::size_t i, bool tells) {
        Target& t = targets[i];
        const ParEntry& listed = files_[t.file].entry;
        const auto fails = [&](std::string why) {
            const std::lock_guard lock(errorMutex);
            if (error_.empty())
                error_ = std::move(why);
            stopped = true;
        };
        // For an empty file this is all the writing there is, as solveLost passes it over. The
        // size must be set before reading back, where a short read counts as an error.
        if (!t.out->Resize(listed.Size) || !t.out->Flush())
            return fails("Cannot write file " + t.path);
        TMD5 md5;
        md5.Init();
        std::vector<std::uint8_t> block(1 << 20);
        for (std::uint64_t at = 0; at < listed.Size && !stopped; at += block.size()) {
            const auto count
                = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), listed.Size - at));
            if (t.out->ReadAt(at, block.data(), count) != static_cast<std::int64_t>(count))
                return fails("Cannot read file " + t.temp);
            md5.Update(block.data(), static_cast<std::int32_t>(count));
            if (tells && goOn && !goOn(listed.Name, at + count, listed.Size))
                stopped = true;
        }
        // After a stop the hash covers only part of the file, so it is not compared.
        if (!stopped && RawDigest(md5) != listed.Digest)
            fails(listed.Name
                + " rebuilt does not match the set (a file changed during the repair?)");
    });
    if (stopped)
        return error_.empty() ? Outcome::Stopped : Outcome::Failed;
    // The last chance to stop before the files are put in place, asked with an empty name and
    // zeros.
    if (goOn && !goOn({}, 0, 0))
        return Outcome::Stopped;
    return Outcome::Repaired;
}

// A volume's byte is the sum of every member's byte at that position times its factor, shorter
// files counting as zeros. Adding the intact files' shares again cancels them, which leaves k
// equations in the k lost files; the solver's factors then give each lost byte.
bool Par1Repair::solveLost(const Options& options, const GoOn& goOn, std::vector<Target>& targets)
{
    const std::size_t k = lost_.size();
    if (k == 0)
        return true;
    std::vector<Target*> targetOf(files_.size());
    for (auto& t : targets)
        targetOf[t.file] = &t;
    const std::vector<std::size_t>& chosen = solver_->Chosen();
    // The intact files with bytes, and each chosen volume's factor of them.
    std::vector<std::size_t> intact;
    std::vector<std::uint8_t> factors;
    // Empty files add only zeros and are left out. The factors lie file by file, k to each, so
    // that of intact file j in chosen volume r is at j * k + r.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].number == 0 || !files_[i].intact || files_[i].entry.Size == 0)
            continue;
        intact.push_back(i);
        for (std::size_t r = 0; r < k; ++r)
            factors.push_back(recovery::Gf8::Power(
                files_[i].number, static_cast<std::uint32_t>(volumes_[chosen[r]].number - 1)));
    }
    // A pass takes a range of every file's bytes: k sums and the file
    // being added (or the file being solved), within the memory given.
    std::uint64_t width = options.Memory / (k + 1) / 64 * 64;
    // With 64 MiB and three lost files, each of the four buffers gets 16 MiB, and a largest file
    // of 40 MiB takes passes of 16, 16 and 8 MiB. The lower bound of 64 keeps the width above zero
    // when little memory is given.
    width = std::min(std::max<std::uint64_t>(width, 64), largest_);
    // At most one thread for each full 4096 bytes of a pass: a width of 10000 gives two threads,
    // however many are asked for.
    const int jobs = static_cast<int>(
        std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::max(1, options.Jobs)), 1,
            std::max<std::uint64_t>(1, width / 4096)));
    const std::uint64_t passes = (largest_ + width - 1) / width;
    const std::uint64_t total = passes * (intact.size() + k);
    std::atomic<std::uint64_t> done {0};
    std::atomic<bool> stopped {false};
    std::mutex errorMutex;

    // Bytes [lo, hi) of every file, a thread's share of a pass; the one
    // that tells asks goOn.
    const auto share = [&](std::uint64_t lo, std::uint64_t hi, bool tells) {
        if (lo >= hi)
            return;
        const auto count = static_cast<std::size_t>(hi - lo);
        std::vector<std::uint8_t> sums(k * count), bytes(count);
        // count bytes of the file at path from offset: what it holds (held),
        // then zeros.
        const auto read = [&](const std::string& path, std::uint64_t offset, std::uint64_t held,
                              std::uint8_t* into) {
            const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(held, count));
            std::fill(into + got, into + count, std::uint8_t(0));
            const auto file = got == 0 ? nullptr : RandomFile::OpenRead(path);
            if (got == 0
                || (file && file->ReadAt(offset, into, got) == static_cast<std::int64_t>(got)))
                return true;
            const std::lock_guard lock(errorMutex);
            if (error_.empty())
                error_ = "Cannot read file " + path;
            stopped = true;
            return false;
        };
        const auto goesOn = [&] {
            ++done;
            if (tells && goOn && !goOn({}, done, total))
                stopped = true;
            return !stopped;
        };
        for (std::size_t r = 0; r < k; ++r) {
            const Volume& v = volumes_[chosen[r]];
            if (!read(v.path, v.dataStart + lo, largest_ - lo, sums.data() + r * count))
                return;
        }
        // What the intact files put in, taken out.
        for (std::size_t j = 0; j < intact.size(); ++j) {
            const File& f = files_[intact[j]];
            if (!goesOn())
                return;
            // The file ends before this range and counts as zeros here, so there is nothing to
            // take out.
            if (lo >= f.entry.Size)
                continue;
            if (!read(f.path, lo, f.entry.Size - lo, bytes.data()))
                return;
            // Addition in GF(2^8) is XOR and its own inverse, so adding the product again removes
            // it from the sum.
            for (std::size_t r = 0; r < k; ++r)
                recovery::MulAdd8(factors[j * k + r], bytes.data(), sums.data() + r * count, count);
        }
        for (std::size_t u = 0; u < k; ++u) {
            const std::uint64_t size = files_[lost_[u]].entry.Size;
            if (!goesOn())
                return;
            if (lo >= size)
                continue;
            std::fill(bytes.begin(), bytes.end(), std::uint8_t(0));
            for (std::size_t r = 0; r < k; ++r)
                if (const std::uint8_t f = solver_->Factor(u, r); f != 0)
                    recovery::MulAdd8(f, sums.data() + r * count, bytes.data(), count);
            Target& t = *targetOf[lost_[u]];
            // The bytes past the file's own end are padding and are not written: for a size of
            // 100, the 64 bytes from offset 64 are cut to 36.
            if (!t.out->WriteAt(lo, bytes.data(),
                    static_cast<std::size_t>(std::min<std::uint64_t>(count, size - lo)))) {
                const std::lock_guard lock(errorMutex);
                if (error_.empty())
                    error_ = "Cannot write file " + t.path;
                stopped = true;
                return;
            }
        }
    };
    for (std::uint64_t at = 0; at < largest_ && !stopped; at += width) {
        const std::uint64_t end = std::min(largest_, at + width);
        // Rounded up, so the shares cover the whole range.
        const auto shares = static_cast<std::uint64_t>(jobs);
        // Rounded up to 64 bytes too: 1000000 bytes for three threads give parts of 333376, 333376
        // and 333248. The rounding can leave a last thread with an empty range, which share
        // returns from at once.
        const std::uint64_t part = ((end - at + shares - 1) / shares + 63) / 64 * 64;
        std::vector<std::thread> threads;
        for (int j = 1; j < jobs; ++j) {
            const std::uint64_t lo = std::min(end, at + part * static_cast<std::uint64_t>(j));
            threads.emplace_back(share, lo, std::min(end, lo + part), false);
        }
        // The calling thread takes the first share and is the only one that tells, so goOn runs on
        // the caller's own thread. All are joined before the next pass, which keeps the buffers to
        // one pass at a time.
        share(at, std::min(end, at + part), true);
        for (auto& thread : threads)
            thread.join();
    }
    return !stopped;
}
