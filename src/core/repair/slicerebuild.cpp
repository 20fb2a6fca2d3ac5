/*
 * Writes damaged files anew from their intact slices and the lost slices solved from recovery
 * data, then reads them back against the set. Rebuild takes a range of every slice's bytes at a
 * time, as wide as the memory allows: intact slices are copied to their files and added into one
 * sum per lost slice, and the solver's factors turn the sums into the lost slices. Check must come
 * after it, as it leaves out the slice checksums when Rebuild worked on whole slices. Both share
 * their units among a Crew of threads, and of several errors the one of lowest rank is kept.
 */
#include "core/repair/slicerebuild.h"

#include "core/platform/randomfile.h"
#include "core/repair/paddedmd5.h"
#include "core/repair/slicecheck.h"
#include "digest/crc32.h"
#include "digest/md5.h"
#include "recovery/muladd.h"
#include "recovery/par2code.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>

namespace {

// The input slices read ahead while the last ones are added in, twice.
constexpr std::uint64_t kBatchBytes = std::uint64_t(16) << 20;
// Bytes of a slice added in at a time: the pieces of a batch's slices stay
// in the second cache and a sum's piece in the first while each is added in.
constexpr std::uint64_t kPiece = 32 * 1024;
// Each file being checked holds one block of this size, well within the 32-bit count the MD5 is
// given.
constexpr std::size_t kReadBack = 1 << 20;

// Reads slices' bytes, keeping the last file open: slices come file by file.
class SourceReader {
public:
    // count bytes of the slice at source from offset within it: what the
    // source holds, then zeros. False when the source cannot be read.
    bool Read(const SliceSource& source, std::uint64_t from, std::uint8_t* bytes, std::size_t count)
    {
        // From 64 bytes into a slice whose source holds 100, a request for 64 gives 36 bytes read
        // and 28 zeros; from 100 on it is all zeros and no file is opened.
        const std::uint64_t held
            = from < source.Length ? std::min<std::uint64_t>(count, source.Length - from) : 0;
        std::fill(bytes + held, bytes + count, std::uint8_t(0));
        if (held == 0)
            return true;
        // A file that failed to open leaves file_ null, so the next read tries again even under
        // the same path.
        if (!file_ || path_ != source.Path) {
            file_ = RandomFile::OpenRead(source.Path);
            path_ = source.Path;
        }
        // A short read fails as well, so a source that shrank is not taken for one ending in
        // zeros.
        return file_
            && file_->ReadAt(source.Offset + from, bytes, static_cast<std::size_t>(held))
            == static_cast<std::int64_t>(held);
    }

private:
    std::string path_;
    std::unique_ptr<RandomFile> file_;
};

// A slice's bytes against its checksums: the CRC-32 alone, or with the MD5.
bool SliceMatches(
    const std::uint8_t* bytes, std::uint64_t count, const Par2Slice& expected, bool md5Too)
{
    // The CRC-32 goes first, so bytes that fail it cost no MD5.
    if (CRC32Final(CRC32UpdateBuffer(bytes, static_cast<std::size_t>(count), CRC32Init()))
        != expected.Crc)
        return false;
    // The bytes are a whole slice with its zeros in place, so the MD5 has no padding left to add.
    return !md5Too || PaddedMd5(bytes, count, count) == expected.Hash;
}

} // namespace

// The jobs: each step's units shared among them, the calling thread one of
// them, and the step over once every unit is done.
class SliceRebuild::Crew {
public:
    using Work = std::function<void(std::size_t unit, int job)>;

    // The threads start in the body, once the mutex and counters they use exist. They are jobs 1
    // to jobs - 1, the caller being job 0: 4 jobs start 3 threads, 1 starts none.
    explicit Crew(int jobs)
    {
        for (int job = 1; job < jobs; ++job)
            threads_.emplace_back([this, job] { serve(job); });
    }
    // A thread still joinable when threads_ is destroyed would end the program. quit_ is set under
    // the mutex so that no thread misses it between its test and its wait.
    ~Crew()
    {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_)
            thread.join();
    }
    int Jobs() const { return static_cast<int>(threads_.size()) + 1; }

    // Returns once every thread has been through the step, even one that found no unit left. After
    // that nothing uses work, a reference to the caller's function, and the fields can be set for
    // the next step with no thread still drawing units. A unit must not call Run itself.
    void Run(std::size_t units, const Work& work)
    {
        {
            const std::lock_guard lock(mutex_);
            work_ = &work;
            units_ = units;
            next_ = 0;
            busy_ = threads_.size();
            ++step_;
        }
        wake_.notify_all();
        drain(0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    void drain(int job)
    {
        // next_ runs past units_ by one for each thread that finds nothing left: 3 units and 4
        // threads end it at 7, so Run sets it back to 0.
        for (std::size_t unit; (unit = next_++) < units_;)
            (*work_)(unit, job);
    }
    void serve(int job)
    {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                // Comparing step_ tells a new step from a spurious wake, and lets a thread that
                // was not yet waiting when Run notified still take part.
                wake_.wait(lock, [&] { return quit_ || step_ != seen; });
                if (quit_)
                    return;
                seen = step_;
            }
            drain(job);
            const std::lock_guard lock(mutex_);
            // busy_ falls under the mutex, so the caller cannot test it and go to sleep between
            // the change and the notice.
            if (--busy_ == 0)
                done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const Work* work_ = nullptr;
    std::size_t units_ = 0;
    std::atomic<std::size_t> next_ {0};
    std::size_t busy_ = 0;
    std::uint64_t step_ = 0;
    bool quit_ = false;
};

// An input slice of a batch.
struct SliceRebuild::Slot {
    // The slice's number among all input slices of the set, which is its index in found_.
    std::uint64_t input = 0;
    // Index in targets_ of the rebuilt file the slice belongs to, -1 when it belongs to none of
    // them.
    int target = -1;
    // Points into found_, which must not change while Rebuild runs.
    const SliceSource* source = nullptr;
};

SliceRebuild::SliceRebuild(std::uint64_t sliceSize,
    const std::vector<std::optional<SliceSource>>& found, std::vector<Target> targets)
    : sliceSize_(sliceSize)
    , found_(found)
    , targets_(std::move(targets))
{
}

// The target whose slices include this input, or -1. With FirstInput 5, 2500 bytes and slices of
// 1000, (2500 + 999) / 1000 = 3 slices cover inputs 5 to 7; an empty file covers none. Testing
// input >= first before subtracting keeps the difference from wrapping.
int SliceRebuild::targetOf(std::uint64_t input) const
{
    for (std::size_t t = 0; t < targets_.size(); ++t) {
        const std::uint64_t first = targets_[t].FirstInput;
        const std::uint64_t length = targets_[t].Listed->Length;
        if (input >= first && input - first < (length + sliceSize_ - 1) / sliceSize_)
            return static_cast<int>(t);
    }
    return -1;
}

// Called from several threads at once. The lowest rank wins whichever thread comes first, and of
// equal ranks the first told stays. Rebuild gives reading and writing errors rank 0, ahead of
// mismatches at 1 + target.
void SliceRebuild::fail(std::size_t rank, std::string why)
{
    const std::lock_guard lock(errorMutex_);
    if (rank < errorRank_) {
        errorRank_ = rank;
        error_ = std::move(why);
    }
}

std::string SliceRebuild::mismatch(std::size_t target) const
{
    return targets_[target].Listed->Name
        + " rebuilt does not match the set (a file changed during the repair?)";
}

// The solver picks k of the rows for the k lost slices. Sum r starts as the r-th recovery slice
// picked, and each intact slice is added in times its coefficient; addition in GF(2^16) is its own
// inverse, so this takes the slice's part out and leaves those of the lost ones. With nothing lost
// the solver is not used and may be null.
bool SliceRebuild::Rebuild(const std::vector<std::uint64_t>& lost, const std::vector<Row>& rows,
    const recovery::GaussSolver<recovery::Gf16>* solver, std::uint64_t memory, int jobs,
    const GoOn& goOn)
{
    error_.clear();
    errorRank_ = ~std::size_t(0);
    const std::uint64_t n = sliceSize_;
    const std::size_t k = lost.size();
    // The intact slices of the files rebuilt first, so a file's name shows
    // while its slices are read; then those of the other files.
    std::vector<Slot> order;
    for (std::size_t t = 0; t < targets_.size(); ++t) {
        const std::uint64_t slices = (targets_[t].Listed->Length + n - 1) / n;
        for (std::uint64_t s = 0; s < slices; ++s) {
            const std::uint64_t input = targets_[t].FirstInput + s;
            if (found_[static_cast<std::size_t>(input)])
                order.push_back({input, static_cast<int>(t), &*found_[input]});
        }
    }
    for (std::uint64_t input = 0; input < found_.size(); ++input)
        if (found_[static_cast<std::size_t>(input)] && targetOf(input) < 0)
            order.push_back({input, -1, &*found_[static_cast<std::size_t>(input)]});
    std::vector<int> lostTarget(k);
    for (std::size_t u = 0; u < k; ++u)
        lostTarget[u] = targetOf(lost[u]);

    // A pass takes a range of every slice's bytes: the k sums and two
    // batches of slices of that width, within the memory given; a slot of
    // a batch also has a factor of two bytes for each sum, twice over.
    std::uint64_t width = std::min(n, std::max<std::uint64_t>(64, memory / (k + 2) / 64 * 64));
    // With 256 MiB, 14 lost slices and slices of 1 MiB, width is a whole slice, room is 242 MiB
    // and a batch is 16 MiB / (1 MiB + 28) = 15 slices, if there are as many to read. With slices
    // of 64 MiB, width is 256 / 16 = 16 MiB, which makes four passes, and the batch, dividing to
    // 0, is held at 1.
    const std::uint64_t room = memory > k * width ? memory - k * width : 0;
    const std::size_t batch = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(std::min(kBatchBytes, room / 2) / (width + 2 * k), 1,
            std::max<std::size_t>(order.size(), 1)));
    // Only a pass over whole slices has all the bytes of a slice in memory to compare here;
    // otherwise Check does it while reading back.
    slicesChecked_ = width == n;
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> sums(k * w), slots(2 * batch * w);
    const std::vector<std::uint16_t> logs
        = recovery::Par2Code::InputLogs(static_cast<std::size_t>(found_.size()));
    // Of each slot in each sum, and of each sum in each lost slice of a group.
    std::vector<std::uint16_t> factors(2 * batch * k);

    // Slices added into many sums are split once (see recovery/muladd.h).
    const bool split = k > 1 && recovery::HasSplit16();
    const auto mulAdd = split ? recovery::MulAdd16Split : recovery::MulAdd16;
    // An intact slice of a file rebuilt, written there and checked.
    const auto copy
        = [&](const Slot& slot, std::uint64_t a, const std::uint8_t* bytes, std::size_t count) {
              // Zeros past the file's end are not written: for a last slice with 100 bytes in the
              // file, the range of 64 bytes from a = 64 writes 36.
              const Target& t = targets_[static_cast<std::size_t>(slot.target)];
              const std::uint64_t s = slot.input - t.FirstInput;
              const std::uint64_t length = std::min(n, t.Listed->Length - s * n);
              if (a < length
                  && !t.Out->WriteAt(s * n + a, bytes,
                      static_cast<std::size_t>(std::min<std::uint64_t>(count, length - a)))) {
                  fail(0, "Cannot write file " + t.Path);
                  return false;
              }
              // A mismatch is told but does not set failed: the other slices go on, and error_
              // makes Rebuild return false at its end.
              if (slicesChecked_ && t.Listed->Slices.size() == (t.Listed->Length + n - 1) / n
                  && !SliceMatches(bytes, n, t.Listed->Slices[static_cast<std::size_t>(s)], false))
                  fail(1 + static_cast<std::size_t>(slot.target),
                      mismatch(static_cast<std::size_t>(slot.target)));
              return true;
          };
    Crew crew(std::max(jobs, 1));
    // One for each job, so no two threads change the same open file.
    std::vector<SourceReader> readers(static_cast<std::size_t>(crew.Jobs()));
    std::atomic<bool> failed {false};
    const std::uint64_t passes = (n + width - 1) / width;
    const std::size_t batches = (order.size() + batch - 1) / batch;
    // Each pass adds in all of order and solves k slices, so done reaches total with the last
    // group of the last pass.
    const std::uint64_t total = passes * (order.size() + k);
    std::uint64_t done = 0;

    for (std::uint64_t a = 0; a < n; a += width) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(width, n - a));
        // A count of 100 KiB makes four pieces, the last of 4 KiB.
        const std::size_t pieces = (count + kPiece - 1) / kPiece;
        // Step s reads batch s and adds in batch s - 1; the first also reads
        // the recovery slices into the sums.
        for (std::size_t step = 0; step <= batches; ++step) {
            const std::size_t readFrom = step * batch;
            const std::size_t reads = step < batches ? std::min(batch, order.size() - readFrom) : 0;
            // Wraps round at step 0, where adds is 0 and it goes unused. With 40 slices in batches
            // of 15, steps 0 to 2 read 15, 15 and 10, and steps 1 to 3 add them in.
            const std::size_t addFrom = (step - 1) * batch;
            const std::size_t adds = step > 0 ? std::min(batch, order.size() - addFrom) : 0;
            const std::size_t rowReads = step == 0 ? k : 0;
            const std::string what = reads > 0 && order[readFrom].target >= 0
                ? targets_[static_cast<std::size_t>(order[readFrom].target)].Listed->Name
                : std::string();
            // Asked between steps, when no unit is running, so returning here leaves no thread at
            // work on the buffers.
            if (goOn && !goOn(what, done, total))
                return false;
            // The halves of slots change places at every step: step 3 reads into the second while
            // the first, filled by step 2, is added in.
            std::uint8_t* readInto = slots.data() + (step % 2) * batch * w;
            const std::uint8_t* added = slots.data() + ((step + 1) % 2) * batch * w;
            // Worked out before the crew starts, so its threads only read factors.
            for (std::size_t j = 0; j < adds; ++j)
                for (std::size_t r = 0; r < k; ++r)
                    factors[j * k + r] = recovery::Par2Code::Coefficient(
                        logs[static_cast<std::size_t>(order[addFrom + j].input)],
                        rows[solver->Chosen()[r]].Exponent);
            // Units: reads (each slice of a file rebuilt copied there as it
            // comes), then the pieces of the sums.
            const std::size_t sumsPieces = k > 0 && adds > 0 ? pieces : 0;
            // Units run in any order, so none may write what another uses. The sums are filled at
            // step 0, where adds is 0 and no piece runs, and later each piece has its own range of
            // bytes in all the sums.
            crew.Run(rowReads + reads + sumsPieces, [&](std::size_t unit, int job) {
                if (failed)
                    return;
                SourceReader& reader = readers[static_cast<std::size_t>(job)];
                if (unit < rowReads) {
                    const Row& row = rows[solver->Chosen()[unit]];
                    std::uint8_t* sum = sums.data() + unit * w;
                    if (!reader.Read(row.Source, a, sum, count)) {
                        failed = true;
                        fail(0, "Cannot read file " + row.Source.Path);
                    } else if (split) {
                        recovery::ToSplit16(sum, count);
                    }
                    return;
                }
                unit -= rowReads;
                if (unit < reads) {
                    const Slot& slot = order[readFrom + unit];
                    std::uint8_t* bytes = readInto + unit * w;
                    if (!reader.Read(*slot.source, a, bytes, count)) {
                        failed = true;
                        fail(0, "Cannot read file " + slot.source->Path);
                        return;
                    }
                    // Before ToSplit16 changes the bytes in place: the file and its checksum need
                    // them as they were read.
                    if (slot.target >= 0 && !copy(slot, a, bytes, count)) {
                        failed = true;
                        return;
                    }
                    if (split)
                        recovery::ToSplit16(bytes, count);
                    return;
                }
                unit -= reads;
                const std::size_t at = unit * kPiece;
                const auto bytes
                    = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, count - at));
                for (std::size_t r = 0; r < k; ++r) {
                    std::uint8_t* sum = sums.data() + r * w + at;
                    // A source that ends before a left only zeros in its slot, and adding those
                    // would change nothing.
                    for (std::size_t j = 0; j < adds; ++j)
                        if (a < order[addFrom + j].source->Length)
                            mulAdd(factors[j * k + r], added + j * w + at, sum, bytes);
                }
            });
            if (failed)
                return false;
            done += adds;
        }
        // The lost slices from the sums, as many at a time as there are
        // slots: piece by piece as the sums were made, then each written.
        for (std::size_t from = 0; from < k; from += 2 * batch) {
            if (goOn && !goOn({}, done, total))
                return false;
            // Both halves of slots are free once the last batch is added in, so a group may fill
            // them: with batches of 15, 40 lost slices go as 30 and 10. factors is filled anew, a
            // row for each lost slice and a column for each sum.
            const std::size_t group = std::min(2 * batch, k - from);
            for (std::size_t g = 0; g < group; ++g)
                for (std::size_t r = 0; r < k; ++r)
                    factors[g * k + r] = solver->Factor(from + g, r);
            crew.Run(pieces, [&](std::size_t unit, int) {
                const std::size_t at = unit * kPiece;
                const auto bytes
                    = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, count - at));
                for (std::size_t g = 0; g < group; ++g) {
                    std::uint8_t* out = slots.data() + g * w + at;
                    // The slot still holds an earlier batch or group, and mulAdd adds to what is
                    // there.
                    std::fill(out, out + bytes, std::uint8_t(0));
                    for (std::size_t r = 0; r < k; ++r)
                        if (factors[g * k + r] != 0)
                            mulAdd(factors[g * k + r], sums.data() + r * w + at, out, bytes);
                }
            });
            crew.Run(group, [&](std::size_t unit, int) {
                if (failed)
                    return;
                const std::size_t u = from + unit;
                std::uint8_t* out = slots.data() + unit * w;
                if (split)
                    recovery::FromSplit16(out, count);
                // A lost slice of a file that is not rebuilt is solved with its group but written
                // nowhere.
                if (lostTarget[u] < 0)
                    return;
                const Target& t = targets_[static_cast<std::size_t>(lostTarget[u])];
                const std::uint64_t s = lost[u] - t.FirstInput;
                const std::uint64_t length = std::min(n, t.Listed->Length - s * n);
                if (a >= length)
                    return;
                const auto written
                    = static_cast<std::size_t>(std::min<std::uint64_t>(count, length - a));
                if (!t.Out->WriteAt(s * n + a, out, written)) {
                    failed = true;
                    fail(0, "Cannot write file " + t.Path);
                    return;
                }
                // Checked as the file holds it: its bytes, then zeros.
                std::fill(out + written, out + count, std::uint8_t(0));
                if (slicesChecked_ && t.Listed->Slices.size() == (t.Listed->Length + n - 1) / n
                    && !SliceMatches(out, n, t.Listed->Slices[static_cast<std::size_t>(s)], true))
                    fail(1 + static_cast<std::size_t>(lostTarget[u]),
                        mismatch(static_cast<std::size_t>(lostTarget[u])));
            });
            if (failed)
                return false;
            done += group;
        }
    }
    return error_.empty();
}

// Each file is one unit, read back through the handle it was written with. Errors rank by the
// file's place in targets_, so that of the first bad file is kept. error_ is not cleared here: one
// left by Rebuild still makes the result false.
bool SliceRebuild::Check(int jobs, const GoOn& goOn)
{
    const std::uint64_t n = sliceSize_;
    std::uint64_t total = 0;
    for (const Target& t : targets_)
        total += t.Listed->Length;
    std::atomic<std::uint64_t> done {0};
    std::atomic<bool> stopped {false};
    // The system writes the files to the disk while they are read back.
    std::atomic<bool> flushed {true};
    // It uses locals by reference, so it must be joined before the return, also after a stop.
    std::thread flushing([&] {
        for (std::size_t t = 0; t < targets_.size(); ++t)
            if (!targets_[t].Out->Flush()) {
                flushed = false;
                fail(t, "Cannot write file " + targets_[t].Path);
            }
    });
    Crew crew(std::max(1, std::min(jobs, static_cast<int>(targets_.size()))));
    crew.Run(targets_.size(), [&](std::size_t unit, int job) {
        const Target& t = targets_[unit];
        const Par2File& listed = *t.Listed;
        SliceCheck slices(listed, n);
        TMD5 md5;
        md5.Init();
        std::vector<std::uint8_t> block(kReadBack);
        // Only job 0, the calling thread, calls goOn; the others learn of a stop from stopped at
        // their next block. done counts the bytes of all files together.
        const auto going = [&] {
            if (job == 0 && goOn && !goOn(listed.Name, done, total))
                stopped = true;
            return !stopped;
        };
        for (std::uint64_t at = 0; at < listed.Length; at += block.size()) {
            if (!going())
                return;
            const auto count = static_cast<std::size_t>(
                std::min<std::uint64_t>(block.size(), listed.Length - at));
            if (t.Out->ReadAt(at, block.data(), count) != static_cast<std::int64_t>(count)) {
                fail(unit, "Cannot read file " + t.Temp);
                return;
            }
            md5.Update(block.data(), static_cast<std::int32_t>(count));
            // Not needed when Rebuild compared the slices as it wrote them; the MD5 of the whole
            // file is taken either way.
            if (!slicesChecked_)
                slices.Add(block.data(), count);
            done += count;
        }
        if (!slicesChecked_ && !slices.Finish(going))
            return;
        // When the set lists another number of slice checksums than were counted here, they decide
        // nothing and the file's MD5 stands alone.
        const bool slicesGood = slicesChecked_ || listed.Slices.size() != slices.Slices()
            || slices.Intact() == slices.Slices();
        if (RawDigest(md5) != listed.Hash || !slicesGood)
            fail(unit, mismatch(unit));
    });
    flushing.join();
    // False with error_ empty means that goOn stopped it.
    return flushed && !stopped && error_.empty();
}
