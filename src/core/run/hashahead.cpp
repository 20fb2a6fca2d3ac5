#include "core/run/hashahead.h"

#include "core/cache/verifiedfile.h"
#include "core/run/blockread.h"
#include "core/run/filedigest.h"

#include <algorithm>

namespace {

// Room for the workers to go on while a waiting run sleeps through a batch
// of small files and then writes them out, little enough that a stop
// wastes little.
std::size_t ringSize(int workers)
{
    return std::max<std::size_t>(128, 8 * static_cast<std::size_t>(workers));
}

} // namespace

HashAhead::HashAhead(
    int workers, std::vector<Job> jobs, Opener open, std::chrono::nanoseconds settle)
    : jobs_(std::move(jobs))
    , slots_(ringSize(workers))
    , open_(std::move(open))
    , settleNs_(settle.count())
{
    workers_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back([this] { work(); });
}

HashAhead::~HashAhead()
{
    stop_ = true;
    wakeWorkers();
    for (auto& worker : workers_)
        worker.join();
}

bool HashAhead::roomFor(std::size_t job) const
{
    return job < current_.load() + slots_.size()
        && stateOf(slots_[job % slots_.size()].mark.load()) != State::Reading;
}

void HashAhead::waitForRoom(std::size_t job)
{
    // Counted before the run's position is read again, so a run that moves
    // on meanwhile sees a worker to wake.
    ++idleWorkers_;
    std::unique_lock lock(mutex_);
    workReady_.wait(lock, [&] { return stop_ || roomFor(job) || next_.load() != job; });
    --idleWorkers_;
}

// The lock is taken so a wake cannot fall between a sleeper's test and its
// sleep.
void HashAhead::wakeRun()
{
    {
        const std::lock_guard lock(mutex_);
    }
    jobDone_.notify_one();
}

void HashAhead::wakeWorkers()
{
    {
        const std::lock_guard lock(mutex_);
    }
    workReady_.notify_all();
}

void HashAhead::work()
{
    std::vector<std::uint8_t> buffer(BlockSize);
    while (!stop_) {
        std::size_t job = next_.load();
        // Jobs the run has passed are not wanted any more.
        const std::size_t current = current_.load();
        if (job < current) {
            next_.compare_exchange_weak(job, current);
            continue;
        }
        if (job >= jobs_.size())
            break;
        if (!roomFor(job)) {
            waitForRoom(job);
            continue;
        }
        if (!next_.compare_exchange_weak(job, job + 1))
            continue;
        Slot& slot = slotOf(job);
        slot.size = 0;
        slot.position = 0;
        slot.mark = markOf(job, State::Reading);
        ++readingWorkers_;
        if (runWaiting_ && job == current_.load())
            wakeRun(); // the run waits for its job to be claimed
        const bool done = hash(jobs_[job], slot, buffer);
        const std::int64_t work = 1 + slot.size / WorkUnit;
        slot.mark = markOf(job, done ? State::Done : State::Failed);
        --readingWorkers_;
        // A worker may wait for this slot to claim the job one ring later.
        if (idleWorkers_ > 0 && next_.load() == job + slots_.size())
            wakeWorkers();
        if (workDone_ += work; runWaiting_ && workDone_ >= wakeAt_)
            wakeRun();
    }
    ++finishedWorkers_;
    wakeRun();
}

bool HashAhead::hash(const Job& job, Slot& slot, std::vector<std::uint8_t>& buffer)
{
    std::unique_ptr<InputFile> file;
    try {
        file = open_(job.row);
    } catch (...) {
        // Out of memory, say: the run reads the file at its turn.
    }
    if (!file)
        return false; // the run opens it again and shows why it failed
    slot.size = file->SizeAtOpen();
    // A file of another length than the list gives is not read at all.
    if (job.length >= 0 && slot.size != job.length)
        return false;
    FileDigest digest(job.kind, job.bytes);
    std::int64_t done = 0;
    if (stop_)
        return false;
    const BlockRead read = ReadBlocks(
        *file, buffer.data(), buffer.size(),
        [&](const std::uint8_t* bytes, std::size_t count) {
            digest.Add(bytes, count);
            done += static_cast<std::int64_t>(count);
        },
        [&] {
            slot.position.store(done, std::memory_order_relaxed);
            return !stop_;
        });
    // Should the file not have ended where a read met its end, its size
    // below says so.
    if (read.end != BlockRead::End::Met)
        return false;
    // The state at opening vouches for the bytes read: any change after it
    // gives the file a later change time, as its time stamp was already old
    // then. A file that had changed too recently for that when it was
    // opened, or whose size is not what was read, is read again at its turn.
    slot.file = file->InfoAtOpen();
    if (slot.file.size != done
        || !VerifiedFile::Settled(slot.file, file->OpenedAt(), std::chrono::nanoseconds(settleNs_)))
        return false;
    slot.actual = digest.Text();
    return true;
}

HashAhead::Outcome HashAhead::give(Slot& slot, std::size_t job, Result& result)
{
    if (slot.mark.load(std::memory_order_acquire) != markOf(job, State::Done))
        return Outcome::Yours;
    // No worker touches the slot again until the run has moved past it.
    slot.mark.store(markOf(job, State::Taken), std::memory_order_relaxed);
    result.actual = std::move(slot.actual);
    result.size = slot.file.size;
    result.position = result.size;
    result.file = slot.file;
    return Outcome::Ready;
}

template <class Pred> bool HashAhead::runWait(std::chrono::nanoseconds wait, Pred pred)
{
    std::unique_lock lock(mutex_);
    runWaiting_ = true;
    const bool held = jobDone_.wait_for(lock, wait, pred);
    runWaiting_ = false;
    return held;
}

HashAhead::Outcome HashAhead::Take(int row, Result& result, std::chrono::nanoseconds wait)
{
    // Rows come in order, and most have the next job or none: a few steps
    // from the last one before a search.
    auto found
        = jobs_.begin() + static_cast<std::ptrdiff_t>(std::min(current_.load(), jobs_.size()));
    for (int step = 0; step < 4 && found != jobs_.end() && found->row < row; ++step)
        ++found;
    if (found != jobs_.end() && found->row < row)
        found = std::lower_bound(
            found, jobs_.end(), row, [](const Job& job, int r) { return job.row < r; });
    if (found == jobs_.end() || found->row != row)
        return Outcome::Yours;
    const auto job = static_cast<std::size_t>(found - jobs_.begin());
    if (job > current_.load()) {
        current_ = job;
        // Waking idle workers for every row would cost more than small files
        // take to read: they wait until half the ring is free.
        if (idleWorkers_ > 0 && next_.load() <= job + slots_.size() / 2)
            wakeWorkers();
    }
    if (job == runClaimed_)
        return Outcome::Yours;
    const int workers = static_cast<int>(workers_.size());
    std::size_t next = next_.load();
    if (job >= next) {
        // A worker free to claim it does so at once: the run reading it as
        // well would put one reader more on the processors than there are,
        // and leave one idle at the end. Every worker is busy: the run reads it.
        while (job >= next && readingWorkers_ + finishedWorkers_ >= workers)
            if (next_.compare_exchange_weak(next, job + 1)) {
                runClaimed_ = job;
                return Outcome::Yours;
            }
        if (job >= next) {
            wakeWorkers();
            if (!runWait(wait,
                    [&] {
                        return job < next_.load() || readingWorkers_ + finishedWorkers_ >= workers;
                    })
                || job >= next_.load()) {
                result.size = result.position = 0;
                return Outcome::Busy;
            }
        }
    }
    Slot& slot = slotOf(job);
    // Woken once the workers are well ahead, not for every small file.
    // A job just claimed may not show as read yet.
    const auto settled = [&] {
        const std::uint64_t mark = slot.mark.load();
        return mark >> 3 == job && stateOf(mark) != State::Reading
            && stateOf(mark) != State::Waiting;
    };
    if (!settled()) {
        wakeAt_ = workDone_ + BatchWork;
        if (!runWait(
                wait, [&] { return settled() && (workDone_ >= wakeAt_ || finishedWorkers_ > 0); })
            && !settled()) {
            const bool reading = slot.mark.load() == markOf(job, State::Reading);
            result.size = reading ? slot.size.load() : 0;
            result.position = reading ? slot.position.load() : 0;
            return Outcome::Busy;
        }
    }
    return give(slot, job, result);
}
