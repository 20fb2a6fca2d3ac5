#pragma once
// Reads and hashes, on worker threads, the files of the rows ahead of the
// row a run is at. The run still takes the rows in list order and applies
// each result through its own refresh, so rows, output and cache come out
// as from a run that reads each file at its turn. A result counts only
// while the file is provably the one that was read: its last change was
// old enough when it was opened that a later change could not share its
// time stamp, and a look at the row's turn, after the read, finds the same
// file, size and change times as at the opening (the run makes that look,
// as its refresh needs it anyway). In every other case (the file could not
// be opened or read, changed, or is too fresh) the run reads the file at
// its turn itself, so open and read errors keep their own texts.

#include "core/platform/fileio.h"
#include "core/platform/inputfile.h"
#include "digest/digestkind.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HashAhead {
public:
    struct Job {
        int row;
        DigestKind kind = DigestKind::CRC32;
        std::size_t bytes = 0; // the digest's length (see FileDigest)
        // The file's length as the list gives it, or -1: a file of another
        // length is left to the run, which tells so without reading it.
        std::int64_t length = -1;
    };
    struct Result {
        std::string actual; // the checksum text, when ready
        std::int64_t size = 0; // the file's size
        std::int64_t position = 0; // bytes hashed so far
        fileio::FileInfo file; // the file as it was when opened, when ready
    };
    enum class Outcome {
        Ready, // result holds the file's checksum and size
        Busy, // a worker is reading it; result holds its progress; ask again
        Yours // no result to give: read the file at its turn
    };
    // Opens a row's file, on the workers' threads; null when it cannot be
    // opened.
    using Opener = std::function<std::unique_ptr<InputFile>(int row)>;

    static constexpr std::size_t BlockSize = 32768;
    // A file changed more recently than this before it was read may change
    // again within the same tick of its time stamps; whole-second and
    // two-second stamps exist, so this is longer than both.
    static constexpr std::chrono::nanoseconds SettleTime = std::chrono::milliseconds(2500);

    // Starts the workers over jobs, which are in row order; a job's file is
    // its row's, opened by open.
    HashAhead(int workers, std::vector<Job> jobs, Opener open,
        std::chrono::nanoseconds settle = SettleTime);
    // Stops the workers at their next block and waits for them.
    ~HashAhead();
    HashAhead(const HashAhead&) = delete;
    HashAhead& operator=(const HashAhead&) = delete;

    // What there is for the row now that the run has come to it, waiting up
    // to the given time while a worker still reads it; a run that has to
    // sleep sleeps on until the workers are some way ahead, or the time is
    // up, so that small files do not wake it one by one. Rows before it are
    // given up; workers go only a bounded number of jobs beyond it. A ready
    // result holds while the row's file is still result.file.
    Outcome Take(int row, Result& result, std::chrono::nanoseconds wait);

private:
    enum class State : std::uint64_t { Waiting, Reading, Done, Failed, Taken };
    // Jobs share a ring of slots, so what is kept does not grow with the list.
    struct Slot {
        // The job and its state in one word, so the run reads both at once
        // without the lock: a worker publishes a result by storing it.
        std::atomic<std::uint64_t> mark {0};
        std::atomic<std::int64_t> size {0}, position {0};
        std::string actual;
        fileio::FileInfo file; // as it was when opened
    };
    static std::uint64_t markOf(std::size_t job, State state)
    {
        return std::uint64_t(job) << 3 | static_cast<std::uint64_t>(state);
    }
    static State stateOf(std::uint64_t mark) { return static_cast<State>(mark & 7); }

    void work();
    bool hash(const Job& job, Slot& slot, std::vector<std::uint8_t>& buffer);
    Slot& slotOf(std::size_t job) { return slots_[job % slots_.size()]; }
    bool roomFor(std::size_t job) const;
    void waitForRoom(std::size_t job);
    void wakeRun();
    void wakeWorkers();
    // Waits up to the given time until pred holds; false if it does not.
    template <class Pred> bool runWait(std::chrono::nanoseconds wait, Pred pred);
    Outcome give(Slot& slot, std::size_t job, Result& result);

    std::vector<Job> jobs_;
    std::vector<Slot> slots_;
    Opener open_;
    std::int64_t settleNs_;

    // Jobs before next_ are claimed, by a worker or by the run; the run is at
    // current_ and workers stay less than one ring ahead of it. Claims and
    // results pass through atomics; the lock is only there to sleep.
    std::atomic<std::size_t> next_ {0};
    std::atomic<std::size_t> current_ {0};
    std::atomic<int> readingWorkers_ {0};
    std::atomic<int> finishedWorkers_ {0};
    std::atomic<int> idleWorkers_ {0};
    // Work done, in files and blocks of WorkUnit bytes read; a waiting run
    // is woken once it reaches wakeAt_, not for every small file (well
    // within the ring, so the workers can always get there).
    static constexpr std::int64_t WorkUnit = 65536;
    static constexpr std::int64_t BatchWork = 64;
    std::atomic<std::int64_t> workDone_ {0};
    std::atomic<std::int64_t> wakeAt_ {0};
    std::atomic<bool> runWaiting_ {false};
    std::size_t runClaimed_ = SIZE_MAX; // the job the run took to read itself
    std::atomic<bool> stop_ {false};
    std::mutex mutex_;
    std::condition_variable workReady_; // the window moved, or a stop
    std::condition_variable jobDone_;
    std::vector<std::thread> workers_;
};
