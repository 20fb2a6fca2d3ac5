// Small files at the machine's limit: quorvin-check's whole check of 20,000
// files of 16 KiB, held in the page cache, against the bare loop that only
// reads them (each file opened, read in 32 KiB blocks into one buffer until
// a read gets nothing, closed), timed in turns over the same files so that
// both see the same machine.

#include "checkcommand.h"
#include "commandline.h"
#include "core/run/hashahead.h"
#include "digest/crc32.h"

#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Files = 20000;
constexpr std::size_t FileBytes = 16384;

// The files of random bytes and their SFV list, made once per program in the
// temporary folder and removed at its end.
class SmallFiles {
public:
    SmallFiles()
    {
        std::mt19937_64 random(20);
        std::vector<std::uint64_t> words(FileBytes / 8);
        std::string bytes(FileBytes, '\0');
        std::string list;
        char name[32];
        for (int i = 0; i < Files; ++i) {
            for (auto& word : words)
                word = random();
            std::memcpy(bytes.data(), words.data(), FileBytes);
            std::snprintf(name, sizeof name, "small%06d", i);
            paths_.push_back(dir_.Write(name, bytes));
            const std::uint32_t crc = CRC32Final(CRC32UpdateBuffer(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), CRC32Init()));
            char line[48];
            std::snprintf(line, sizeof line, "%s %08X\r\n", name, crc);
            list += line;
        }
        list_ = dir_.Write("small.sfv", list);
        // Files as they wait to be checked: written out, so that no writing
        // back runs beside the timings, and settled, as a worker's result for
        // a file changed moments before its read is not used (see HashAhead).
        ::sync();
        std::this_thread::sleep_for(HashAhead::SettleTime);
    }

    const std::vector<std::string>& Paths() const { return paths_; }
    const std::string& List() const { return list_; }

private:
    TempDir dir_;
    std::vector<std::string> paths_;
    std::string list_;
};

const SmallFiles& smallFiles()
{
    static const SmallFiles made;
    return made;
}

using Clock = std::chrono::steady_clock;

// The bare read loop over every file; its time in seconds.
double readLoop(const std::vector<std::string>& paths)
{
    static char block[32768];
    const auto start = Clock::now();
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return -1;
        while (::read(fd, block, sizeof block) > 0) { }
        ::close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SmallFilesReadLoop(benchmark::State& state)
{
    const SmallFiles& files = smallFiles();
    for (auto _ : state)
        if (readLoop(files.Paths()) < 0)
            state.SkipWithError("a file could not be opened");
    state.SetItemsProcessed(state.iterations() * Files);
}
BENCHMARK(BM_SmallFilesReadLoop)->Unit(benchmark::kMillisecond);

// quorvin-check -j N --no-cache on the list, as the command line runs it,
// its output thrown away; each time beside one pass of the read loop, whose
// share is reported as x_read_loop (the check's time over the loop's).
void BM_SmallFilesCheck(benchmark::State& state)
{
    const SmallFiles& files = smallFiles();
    const std::string jobs = "-j" + std::to_string(state.range(0));
    const char* args[] = {"quorvin-check", jobs.c_str(), "--no-cache", files.List().c_str()};
    const CommandLine options = CommandLine::Parse(4, args);
    if (options.Jobs != state.range(0))
        state.SkipWithError("the options were not read");
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    double checks = 0, loops = 0;
    for (auto _ : state) {
        loops += readLoop(files.Paths());
        const auto start = Clock::now();
        const int status = CheckCommand(options, nowhere, nowhere).Run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        checks += seconds;
        state.SetIterationTime(seconds);
        if (status != CheckCommand::AllOK)
            state.SkipWithError("not every file was found good");
    }
    std::fclose(nowhere);
    state.counters["x_read_loop"] = checks / loops;
    state.SetItemsProcessed(state.iterations() * Files);
}
BENCHMARK(BM_SmallFilesCheck)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
