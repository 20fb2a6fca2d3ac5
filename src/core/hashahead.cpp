#include "core/hashahead.h"

#include "core/filedigest.h"

#include <algorithm>

namespace {

// Enough results ready to keep the workers busy while the run writes out
// small files, few enough that a stop wastes little.
std::size_t ringSize(int workers)
{
    return std::max<std::size_t>(64, 8 * static_cast<std::size_t>(workers));
}

} // namespace

HashAhead::HashAhead(int workers, std::uint8_t mode, std::vector<Job> jobs, Opener open,
    std::chrono::nanoseconds settle)
    : mode_(mode)
    , jobs_(std::move(jobs))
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
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workReady_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

void HashAhead::work()
{
    std::vector<std::uint8_t> buffer(BlockSize);
    std::unique_lock lock(mutex_);
    for (;;) {
        // Jobs the run has passed are not wanted any more.
        next_ = std::max(next_, current_);
        if (stop_ || next_ >= jobs_.size()) {
            ++finishedWorkers_;
            jobDone_.notify_one(); // the run may wait for a worker to claim a job
            return;
        }
        Slot& slot = slotOf(next_);
        if (next_ >= current_ + slots_.size() || slot.state == State::Reading) {
            ++idleWorkers_;
            workReady_.wait(lock);
            --idleWorkers_;
            continue;
        }
        const std::size_t job = next_++;
        slot.job = job;
        slot.state = State::Reading;
        slot.size = 0;
        slot.position = 0;
        ++readingWorkers_;
        if (runWaiting_ && job == current_)
            jobDone_.notify_one();
        lock.unlock();
        const bool done = hash(jobs_[job], slot, buffer);
        lock.lock();
        --readingWorkers_;
        slot.state = done ? State::Done : State::Failed;
        if (runWaiting_ && job == current_)
            jobDone_.notify_one();
        if (idleWorkers_ > 0)
            workReady_.notify_all();
    }
}

bool HashAhead::hash(const Job& job, Slot& slot, std::vector<std::uint8_t>& buffer)
{
    std::unique_ptr<InputFile> file;
    try {
        file = open_(job.path);
    } catch (...) {
        return false; // the run opens it again and shows why it failed
    }
    const std::int64_t opened = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    slot.size = file->SizeAtOpen();
    FileDigest digest(mode_);
    std::int64_t done = 0;
    for (;;) {
        if (stop_)
            return false;
        const std::int64_t got
            = file->Read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        digest.Add(buffer.data(), static_cast<std::size_t>(got));
        done += got;
        slot.position.store(done, std::memory_order_relaxed);
        // A short read is the end of the file as it was then; should the
        // file not have ended there, its size below says so. This saves the
        // read that gets nothing, a good part of the cost of a small file.
        if (got < static_cast<std::int64_t>(buffer.size()))
            break;
    }
    // The state at opening vouches for the bytes read: any change after it
    // gives the file a later change time, as its time stamp was already old
    // then. A file that had changed too recently for that when it was
    // opened, or whose size is not what was read, is read again at its turn.
    slot.file = file->InfoAtOpen();
    if (slot.file.size != done || slot.file.changed > opened - settleNs_)
        return false;
    slot.actual = digest.Text();
    return true;
}

HashAhead::Outcome HashAhead::Take(int row, Result& result, std::chrono::nanoseconds wait)
{
    const auto found = std::lower_bound(
        jobs_.begin(), jobs_.end(), row, [](const Job& job, int r) { return job.row < r; });
    if (found == jobs_.end() || found->row != row)
        return Outcome::Yours;
    const auto job = static_cast<std::size_t>(found - jobs_.begin());
    std::unique_lock lock(mutex_);
    if (job > current_) {
        current_ = job;
        // Waking idle workers for every row would cost more than small files
        // take to read: they wait until half the ring is free.
        if (idleWorkers_ > 0 && next_ + slots_.size() / 2 <= current_ + slots_.size())
            workReady_.notify_all();
    }
    if (job >= next_) {
        // A worker free to claim it does so at once: the run reading it as
        // well would put one reader more on the processors than there are,
        // and leave one idle at the end.
        if (readingWorkers_ + finishedWorkers_ >= static_cast<int>(workers_.size())) {
            next_ = job + 1; // every worker is busy: the run reads it
            return Outcome::Yours;
        }
        workReady_.notify_all();
        runWaiting_ = true;
        jobDone_.wait_for(lock, wait, [&] {
            return job < next_
                || readingWorkers_ + finishedWorkers_ >= static_cast<int>(workers_.size());
        });
        runWaiting_ = false;
        if (job >= next_) {
            result.size = result.position = 0;
            return Outcome::Busy;
        }
    }
    Slot& slot = slotOf(job);
    if (slot.state == State::Reading) {
        runWaiting_ = true;
        jobDone_.wait_for(lock, wait, [&] { return slot.state != State::Reading; });
        runWaiting_ = false;
        if (slot.state == State::Reading) {
            result.size = slot.size;
            result.position = slot.position;
            return Outcome::Busy;
        }
    }
    if (slot.state != State::Done)
        return Outcome::Yours;
    slot.state = State::Taken;
    lock.unlock();
    // No worker touches the slot again until the run has moved past it.
    result.actual = std::move(slot.actual);
    result.size = slot.file.size;
    result.position = result.size;
    result.file = slot.file;
    return Outcome::Ready;
}
