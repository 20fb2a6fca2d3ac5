/*
 * Makes a PAR2 set in rounds: plan() fixes the order of the files, the slices and the passes,
 * attempt() carries them out, and Make starts over when a file had to be left out on the way. In
 * each pass readPass() fills batches of input slices, which Arithmetic adds into the recovery
 * slices on its workers; the first pass also takes the hashes that the critical packets need.
 * order_ and made_ run in parallel and order_ indexes files_, so files_ must keep its size from
 * plan() to the end of the attempt. Paths written are kept in written_, from which a round that
 * did not succeed is removed.
 */
#include "core/make/par2maker.h"

#include "core/lists/par2set.h"
#include "core/platform/inputfile.h"
#include "core/run/hashahead.h"
#include "core/text/paths.h"
#include "digest/crc32.h"
#include "digest/md5.h"
#include "recovery/muladd.h"
#include "recovery/par2code.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <future>

namespace {

constexpr std::uint64_t kMaxSliceSize = std::uint64_t(1) << 30;
// The input slices read ahead while the last ones are added in, twice.
constexpr std::uint64_t kBatchBytes = std::uint64_t(16) << 20;
// Bytes of a slice added in at a time: an output piece stays in the first
// caches while every input slice of the batch is added into it.
constexpr std::size_t kPiece = 32 * 1024;
// plan() hashes this much for the file ID and readPass() hashes it again to compare, so both must
// use the same length.
constexpr std::size_t kHeadSize = 16 * 1024;
constexpr std::int64_t kReadSize = 1 << 20;

// Rounds up: 10 bytes in slices of 4 give (10 + 3) / 4 = 3, and an empty file gives 0. sliceSize
// must not be 0.
std::int64_t slicesOf(std::uint64_t length, std::uint64_t sliceSize)
{
    return static_cast<std::int64_t>((length + sliceSize - 1) / sliceSize);
}

} // namespace

// Adds batches of input slices into the recovery slices of a pass, a batch
// at a time on the workers while the next one is read.
class Par2Maker::Arithmetic {
public:
    // recovery: where each recovery slice of the pass is made.
    Arithmetic(int jobs, std::uint64_t sliceSize, std::uint8_t* const* recovery, const Pass& pass,
        const std::vector<std::uint16_t>& logs)
        : jobs_(std::max(jobs, 1))
        , sliceSize_(sliceSize)
        , recovery_(recovery)
        , pass_(pass)
        , logs_(logs)
    {
    }
    ~Arithmetic() { Wait(); }

    // Adds count slices at input, the first of them input slice first.
    void Start(const std::uint8_t* input, std::size_t count, std::int64_t first)
    {
        // The batch before must be done first: its workers share next_ and units_, and once Start
        // returns the caller refills that batch's buffer.
        Wait();
        if (pass_.Exponents == 0 || count == 0)
            return;
        const std::size_t pieces = (sliceSize_ + kPiece - 1) / kPiece;
        // Few pieces (small slices) share the exponents among the jobs.
        const std::size_t groups
            = pieces >= static_cast<std::size_t>(jobs_) ? 1 : static_cast<std::size_t>(jobs_);
        // A unit is one piece of the slice for one group of exponents. With 8 jobs, a slice of 1
        // MiB has 32 pieces and one group; a slice of 64 KiB has 2 pieces and 8 groups, so 16
        // units, of which unit 5 is piece 1 of group 2.
        units_ = pieces * groups;
        next_ = 0;
        const auto work = [this, input, count, first, pieces, groups] {
            // The atomic increment gives each unit to one worker. Units differ in piece or in
            // exponents, so no two workers write the same bytes and no lock is needed.
            for (std::size_t unit; (unit = next_++) < units_;)
                add(input, count, first, unit % pieces, unit / pieces, groups);
        };
        // With one job the work is done on the calling thread, before Start returns.
        if (jobs_ == 1) {
            work();
            return;
        }
        for (int i = 0; i < jobs_; ++i)
            running_.push_back(std::async(std::launch::async, work));
    }

    void Wait()
    {
        for (auto& job : running_)
            job.wait();
        running_.clear();
    }

private:
    void add(const std::uint8_t* input, std::size_t count, std::int64_t first, std::size_t piece,
        std::size_t group, std::size_t groups) const
    {
        const std::size_t at = piece * kPiece;
        // The last piece may be short: a slice of 40000 bytes has a second piece at 32768 with
        // 7232 bytes.
        const std::size_t bytes = std::min<std::size_t>(kPiece, sliceSize_ - at);
        // A group ends where the next begins, so no exponent is missed or done twice: 10 exponents
        // in 4 groups split at 0, 2, 5, 7 and 10. With fewer exponents than groups some ranges are
        // empty.
        const std::uint32_t from = pass_.Exponents * static_cast<std::uint32_t>(group)
            / static_cast<std::uint32_t>(groups);
        const std::uint32_t to = pass_.Exponents * static_cast<std::uint32_t>(group + 1)
            / static_cast<std::uint32_t>(groups);
        for (std::uint32_t r = from; r < to; ++r) {
            std::uint8_t* out = recovery_[r] + at;
            // r counts within the pass and picks the output; the factor needs the exponent within
            // the whole set.
            const std::uint64_t exponent = pass_.FirstExponent + r;
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint16_t factor = recovery::Par2Code::Coefficient(
                    logs_[static_cast<std::size_t>(first) + k], exponent);
                // Adds to what is in out, so the recovery slices must be zero before the first
                // batch.
                recovery::MulAdd16(factor, input + k * sliceSize_ + at, out, bytes);
            }
        }
    }

    int jobs_;
    std::uint64_t sliceSize_;
    std::uint8_t* const* recovery_;
    Pass pass_;
    const std::vector<std::uint16_t>& logs_;
    std::size_t units_ = 0;
    std::atomic<std::size_t> next_ {0};
    std::vector<std::future<void>> running_;
};

Par2Maker::Par2Maker(std::string index, Settings settings)
    : index_(std::move(index))
    , settings_(settings)
    , lister_(DigestKind::MD5, ListForm::Gnu, index_)
{
}

void Par2Maker::Add(const std::string& argument, bool recursive)
{
    lister_.Add(argument, recursive);
}

int Par2Maker::Errors() const
{
    return static_cast<int>(std::count_if(
        files_.begin(), files_.end(), [](const MadeFile& f) { return !f.Error.empty(); }));
}

std::vector<MadeFile> Par2Maker::InSetOrder() const
{
    std::vector<MadeFile> files;
    for (const std::size_t i : order_)
        files.push_back(files_[i]);
    return files;
}

void Par2Maker::leaveOut(MadeFile& file, const std::string& why)
{
    file.Error = why;
}

// Run again for each round, since a file left out changes the order, the slice count and all that
// follows from them.
bool Par2Maker::plan()
{
    // The heads give the file IDs, whose order gives the input constants.
    made_.clear();
    order_.clear();
    std::vector<std::pair<TMD5Digest, std::size_t>> ids;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        MadeFile& file = files_[i];
        if (!file.Error.empty())
            continue;
        std::string head;
        std::int64_t size = 0;
        if (!InputFile::Head(file.Path, kHeadSize, head, size)) {
            leaveOut(file, "Cannot open file " + file.Path);
            continue;
        }
        file.Size = size;
        // As PAR2 tools do: an empty file has nothing to recover, and they
        // call one in a set damaged.
        if (size == 0)
            continue;
        Par2MadeFile made;
        made.Name = file.Name;
        made.Length = static_cast<std::uint64_t>(size);
        TMD5 md5;
        md5.Init();
        md5.Update(head.data(), static_cast<std::int32_t>(head.size()));
        made.Hash16k = RawDigest(md5);
        // The index is the file's place in made_ and order_ alike, as both grow together just
        // below; after the sort it brings the two into the same new order.
        ids.emplace_back(Par2Writer::FileId(made), made_.size());
        made_.push_back(std::move(made));
        order_.push_back(i);
    }
    if (made_.empty()) {
        problem_ = "no file with bytes to protect: a PAR2 set leaves empty files out";
        return false;
    }
    // Equal IDs are ordered by their index, so the result is settled for them too.
    std::sort(ids.begin(), ids.end());
    std::vector<Par2MadeFile> made;
    std::vector<std::size_t> order;
    for (const auto& [id, i] : ids) {
        made.push_back(std::move(made_[i]));
        order.push_back(order_[i]);
    }
    made_ = std::move(made);
    order_ = std::move(order);

    sliceSize_ = settings_.SliceSize;
    const auto count = [this](std::uint64_t sliceSize) {
        std::int64_t slices = 0;
        for (const Par2MadeFile& file : made_)
            slices += slicesOf(file.Length, sliceSize);
        return slices;
    };
    if (sliceSize_ == 0) {
        // The smallest multiple of 4 that cuts the set into at most the
        // slices aimed at (more only where more files than that have bytes).
        const std::int64_t nonEmpty = std::count_if(
            made_.begin(), made_.end(), [](const Par2MadeFile& file) { return file.Length > 0; });
        const std::int64_t target = std::max(TargetSlices, nonEmpty);
        // Both bounds count units of 4 bytes. At high the largest file fits in one slice, so the
        // count equals the number of files, which is within the target.
        std::uint64_t low = 1, high = 1;
        for (const Par2MadeFile& file : made_)
            high = std::max(high, (file.Length + 3) / 4);
        // Larger slices never raise the count, so halving finds the smallest that fits. One file
        // of 1000000 bytes ends at low = 125: slices of 500 bytes give 2000, while 496 would give
        // 2017.
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (count(middle * 4) <= target)
                high = middle;
            else
                low = middle + 1;
        }
        sliceSize_ = low * 4;
    }
    if (sliceSize_ % 4 != 0 || sliceSize_ > kMaxSliceSize) {
        problem_ = "the slice size must be a multiple of 4 from 4 to "
            + std::to_string(kMaxSliceSize) + " bytes";
        return false;
    }
    // Checked for a chosen size as well, because each file takes at least one slice: 40000 small
    // files are too many at any size.
    inputSlices_ = count(sliceSize_);
    if (inputSlices_ > MaxInputSlices) {
        problem_ = std::to_string(inputSlices_) + " slices of " + std::to_string(sliceSize_)
            + " bytes are more than a PAR2 set holds (" + std::to_string(MaxInputSlices)
            + "): choose larger slices";
        return false;
    }
    // The percentage is rounded to the nearest: 10% of 45 slices is 500 / 100 = 5, of 44 it is 490
    // / 100 = 4.
    recoverySlices_ = settings_.RecoverySlices >= 0
        ? settings_.RecoverySlices
        : (inputSlices_ * settings_.RecoveryPercent + 50) / 100;
    // A small set would round to nothing, as 10% of 3 slices does (80 / 100 = 0), so a percentage
    // above 0 gives at least one recovery slice.
    if (settings_.RecoverySlices < 0 && settings_.RecoveryPercent > 0 && inputSlices_ > 0)
        recoverySlices_ = std::max<std::int64_t>(recoverySlices_, 1);
    if (inputSlices_ == 0)
        recoverySlices_ = 0;
    if (recoverySlices_ > MaxRecoverySlices) {
        problem_ = std::to_string(recoverySlices_)
            + " recovery slices are more than a PAR2 set holds ("
            + std::to_string(MaxRecoverySlices) + ")";
        return false;
    }
    volumes_ = Par2Writer::Volumes(static_cast<std::uint32_t>(recoverySlices_), settings_.Volumes);

    // Volumes after volume while their slices fit beside the batches read,
    // which take an eighth of the memory at most.
    batchSlices_ = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(std::min(kBatchBytes, settings_.Memory / 16) / sliceSize_, 1,
            static_cast<std::uint64_t>(std::max<std::int64_t>(inputSlices_, 1))));
    const std::uint64_t batches = 2 * batchSlices_ * sliceSize_;
    const std::uint64_t room = settings_.Memory > batches ? settings_.Memory - batches : 0;
    passes_.clear();
    Pass pass;
    for (std::uint32_t v = 0; v < volumes_.size(); ++v) {
        // A pass takes its first volume whatever its size, so a volume larger than the room gets a
        // pass of its own. With room for 224 slices, volumes of 1, 2, 4 and so on to 64 share a
        // pass (127 slices), and one of 128 begins the next.
        if (pass.Volumes > 0
            && (pass.Exponents + std::uint64_t(volumes_[v].Count)) * sliceSize_ > room) {
            passes_.push_back(pass);
            pass = Pass {v, 0, volumes_[v].First, 0};
        }
        ++pass.Volumes;
        pass.Exponents += volumes_[v].Count;
    }
    // Pushed even without any volume: the files still have to be read once for their hashes.
    passes_.push_back(pass);
    return true;
}

Par2Maker::Outcome Par2Maker::Make(const Progress& progress, std::string_view creator)
{
    files_ = lister_.Files();
    // An older set of the same name is never part of the new one.
    const std::string base = Par2Set::BaseName(paths::ExtractFileName(index_));
    // Erased, not left out with an error, so such files are not reported. Only names without a
    // folder are compared; a file of the same base name in a subfolder stays.
    for (auto file = files_.begin(); file != files_.end();)
        if (file->Error.empty() && file->Name.find('/') == std::string::npos
            && Par2Set::BaseName(file->Name) == base)
            file = files_.erase(file);
        else
            ++file;
    // This ends because each round that sets changed also gives one more file an error, and plan()
    // skips files with one.
    for (;;) {
        if (Errors() == static_cast<int>(files_.size()))
            return Outcome::NoFiles;
        if (!plan())
            return Outcome::Failed;
        bool changed = false;
        const Outcome outcome = attempt(progress, creator, changed);
        // A change may show only in a later pass, when volumes of earlier passes are already
        // written with hashes that no longer hold.
        if (outcome != Outcome::Made || changed)
            removeWritten();
        if (!changed)
            return outcome;
    }
}

Par2Maker::Outcome Par2Maker::attempt(
    const Progress& progress, std::string_view creator, bool& changed)
{
    std::int64_t done = 0;
    std::unique_ptr<Par2Writer> writer;
    // The sizes of the packets, which the slices' checksums (not known
    // before the first pass) do not change: a writer of the set's shape.
    std::vector<Par2MadeFile> shape = made_;
    for (Par2MadeFile& file : shape)
        file.Slices.resize(static_cast<std::size_t>(slicesOf(file.Length, sliceSize_)));
    const Par2Writer shaped(sliceSize_, shape, creator);
    const std::size_t critical = shaped.CriticalPackets().size();
    // A packet made from a blank slice gives the size. The slice's bytes end the packet, so what
    // remains without them is the offset at which they start.
    const std::size_t packet = recoverySlices_ == 0
        ? 0
        : shaped.RecoveryPacket(0, std::vector<std::uint8_t>(sliceSize_).data()).size();
    const std::size_t head = packet == 0 ? 0 : packet - sliceSize_;
    for (const Pass& pass : passes_) {
        // Each volume of the pass made where it is written from: its
        // slices are added into their packets' places, so no second copy
        // of them is held.
        std::vector<std::string> images(pass.Volumes);
        std::vector<std::uint8_t*> slices;
        for (std::uint32_t v = 0; v < pass.Volumes; ++v) {
            const Par2Writer::Volume& volume = volumes_[pass.FirstVolume + v];
            // Room for the critical packets is reserved now, so that appending them later does not
            // copy the whole image.
            images[v].reserve(volume.Count * packet + critical);
            // resize fills with zeros, which the adding in relies on. The image must not grow
            // until the pass is read, since the pointers taken below lead into it.
            images[v].resize(volume.Count * packet);
            for (std::uint32_t e = 0; e < volume.Count; ++e)
                slices.push_back(
                    reinterpret_cast<std::uint8_t*>(images[v].data()) + e * packet + head);
        }
        const Outcome read = readPass(pass, slices.data(), progress, done, changed);
        // Left before anything of this pass is written; changed matters even when the outcome says
        // Made.
        if (read != Outcome::Made || changed)
            return read;
        // The slices' checksums are in made_ only after the first pass. Later passes leave made_
        // as it is, so one writer serves them all.
        if (!writer)
            writer = std::make_unique<Par2Writer>(sliceSize_, made_, creator);
        for (std::uint32_t v = 0; v < pass.Volumes; ++v) {
            const Par2Writer::Volume& volume = volumes_[pass.FirstVolume + v];
            std::string& bytes = images[v];
            // Each finished packet replaces its own place with the same number of bytes, so the
            // offsets of the packets after it still hold.
            for (std::uint32_t e = 0; e < volume.Count; ++e)
                bytes.replace(e * packet, packet,
                    writer->RecoveryPacket(volume.First + e,
                        reinterpret_cast<const std::uint8_t*>(bytes.data()) + e * packet + head));
            bytes += writer->CriticalPackets();
            if (!write(Par2Writer::VolumeName(index_, volume, volumes_), bytes))
                return Outcome::Failed;
            // Frees the image before the next volume is written.
            bytes = std::string();
        }
    }
    // The index is written last, once all volumes are there. passes_ holds at least one pass, so
    // writer is set.
    if (!write(index_, writer->CriticalPackets()))
        return Outcome::Failed;
    // Brings the index to the front: volume 1, volume 2, index becomes index, volume 1, volume 2.
    std::rotate(written_.begin(), written_.end() - 1, written_.end());
    return Outcome::Made;
}

Par2Maker::Outcome Par2Maker::readPass(const Pass& pass, std::uint8_t* const* recovery,
    const Progress& progress, std::int64_t& done, bool& changed)
{
    // Told by address, so pass must be the element of passes_ itself and not a copy.
    const bool first = &pass == &passes_.front();
    std::int64_t total = 0;
    for (const Par2MadeFile& file : made_)
        total += static_cast<std::int64_t>(file.Length);
    total *= static_cast<std::int64_t>(passes_.size());
    const std::vector<std::uint16_t> logs
        = recovery::Par2Code::InputLogs(static_cast<std::size_t>(inputSlices_));
    std::vector<std::uint8_t> batches[2];
    // Two buffers take turns: one is filled from the files while the workers read the other.
    for (auto& batch : batches)
        batch.resize(batchSlices_ * sliceSize_);
    int current = 0;
    std::size_t filled = 0; // slices in the current batch
    std::int64_t next = 0; // the input slice the next one read is
    // Declared after the batches and logs, so that on an early return its destructor waits for the
    // workers before those are freed.
    Arithmetic arithmetic(settings_.Jobs, sliceSize_, recovery, pass, logs);
    const auto flush = [&] {
        // filled slices end at next, so the first is next - filled: a last batch of 4 after 20
        // slices starts at slice 16. Start has waited for the other buffer's work, so that buffer
        // is free to fill.
        arithmetic.Start(batches[current].data(), filled, next - static_cast<std::int64_t>(filled));
        current ^= 1;
        filled = 0;
    };

    for (std::size_t f = 0; f < made_.size(); ++f) {
        Par2MadeFile& made = made_[f];
        MadeFile& file = files_[order_[f]];
        const std::unique_ptr<InputFile> input = InputFile::Open(file.Path);
        if (!input) {
            leaveOut(file, "Cannot open file " + file.Path);
            changed = true;
            // Made says only that nobody asked for a stop; changed tells the callers to begin
            // again without this file.
            return Outcome::Made;
        }
        if (!progress(file, done, total))
            return Outcome::Stopped;
        TMD5 whole, head;
        whole.Init();
        head.Init();
        if (first)
            made.Slices.clear();
        // Taken from the planned length, so a file that has grown cannot push later files off
        // their slice numbers.
        const std::int64_t slices = slicesOf(made.Length, sliceSize_);
        std::uint64_t position = 0;
        for (std::int64_t s = 0; s < slices; ++s) {
            std::uint8_t* slice = batches[current].data() + filled * sliceSize_;
            std::uint64_t got = 0;
            // A read may bring less than asked. The limit on a read also lets progress, and with
            // it a stop, come several times within a large slice.
            while (got < sliceSize_) {
                const std::int64_t read = input->Read(slice + got,
                    static_cast<std::int64_t>(
                        std::min<std::uint64_t>(sliceSize_ - got, kReadSize)));
                if (read < 0) {
                    leaveOut(file, "Cannot read file " + file.Path);
                    changed = true;
                    return Outcome::Made;
                }
                if (read == 0)
                    break;
                if (first) {
                    whole.Update(slice + got, static_cast<std::int32_t>(read));
                    // position + got is the offset in the file. With slices of 10000 bytes the
                    // second read adds only 6384 bytes to the head's hash.
                    if (position + got < kHeadSize)
                        head.Update(slice + got,
                            static_cast<std::int32_t>(std::min<std::uint64_t>(
                                static_cast<std::uint64_t>(read), kHeadSize - position - got)));
                }
                got += static_cast<std::uint64_t>(read);
                done += read;
                if (!progress(file, done, total))
                    return Outcome::Stopped;
            }
            position += got;
            // A short slice is expected only at the file's end; one before the planned length
            // means the file has shrunk.
            if (got < sliceSize_ && position < made.Length) {
                leaveOut(file, file.Path + " changed while it was read");
                changed = true;
                return Outcome::Made;
            }
            // The format counts a file's last slice as filled up with zeros, and the buffer may
            // still hold bytes of an earlier batch. The slice's checksums below include this
            // filling; the whole file's MD5 does not.
            std::memset(slice + got, 0, sliceSize_ - got);
            if (first) {
                TMD5 md5;
                md5.Init();
                md5.Update(slice, static_cast<std::int32_t>(sliceSize_));
                made.Slices.push_back({RawDigest(md5),
                    CRC32Final(CRC32UpdateBuffer(slice, sliceSize_, CRC32Init()))});
            }
            ++filled;
            ++next;
            // A batch runs on across the end of a file, so small files share one.
            if (filled == batchSlices_)
                flush();
        }
        std::uint8_t extra;
        fileio::FileInfo now;
        // A byte beyond the planned length shows that the file grew. The look at the path, besides
        // the open file, also notices another file put under that name with a different size or
        // time.
        const bool same = input->Read(&extra, 1) == 0 && position == made.Length
            && fileio::Stat(file.Path, now) && now.size == input->InfoAtOpen().size
            && now.modified == input->InfoAtOpen().modified;
        if (first) {
            made.Hash = RawDigest(whole);
            // As a check's digest gives it: upper-case hex.
            file.Sum = RawDigestHex(made.Hash);
            std::transform(file.Sum.begin(), file.Sum.end(), file.Sum.begin(),
                [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // Kept from the first pass; the check below compares later passes with it to notice a
            // change between two passes.
            file.Modified = input->ModifiedAtOpen();
            file.Read = VerifiedFile::OfRead(
                input->InfoAtOpen(), input->OpenedAt(), input->InfoNow(), HashAhead::SettleTime);
        }
        // The file's ID and place in the set rest on the head plan() read, so a head that differs
        // now makes the plan wrong.
        if (!same || (first && RawDigest(head) != made.Hash16k)
            || file.Modified != input->ModifiedAtOpen()) {
            leaveOut(file, file.Path + " changed while it was read");
            changed = true;
            return Outcome::Made;
        }
    }
    // Adds the last, partly filled batch; with none filled it only waits for the one before. The
    // recovery slices are complete only after Wait.
    flush();
    arithmetic.Wait();
    return Outcome::Made;
}

bool Par2Maker::write(const std::string& path, const std::string& bytes)
{
    if (!(settings_.Replace ? fileio::ReplaceFile(path, bytes)
                            : fileio::CreateNewFile(path, bytes))) {
        problem_ = "cannot write " + path;
        return false;
    }
    // Only a path that was really written is noted, so removeWritten does not delete a file that
    // was there before and made CreateNewFile fail.
    written_.push_back(path);
    return true;
}

void Par2Maker::removeWritten()
{
    for (const std::string& path : written_)
        fileio::RemoveFile(path);
    // The next round then notes only its own files.
    written_.clear();
}
