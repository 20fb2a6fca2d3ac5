// The one read of a file into its digests: every byte once, in order, and
// no read after the one that met the end.
#include "core/run/blockread.h"

#include "failingfile.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The buffer size in every test here. File sizes are built from it, so the expected reads and
// bytes follow: three blocks are 48 bytes.
constexpr std::size_t kBlock = 16;

// Counts the reads it is asked for.
class CountingFile final : public InputFile {
public:
    explicit CountingFile(const std::string& path)
        : InputFile(path, path)
    {
    }
    std::int64_t Read(std::uint8_t* buffer, std::int64_t count) override
    {
        // Counted before the read itself, so a read that gets nothing counts too.
        ++reads;
        return InputFile::Read(buffer, count);
    }
    int reads = 0;
};

std::string bytesOf(std::size_t size)
{
    std::string bytes(size, '\0');
    // The letters repeat every 26 bytes, not every 16, so blocks at offsets 0, 16 and 32 start
    // with a, q and g, and one taken twice or out of order shows.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

} // namespace

TEST(BlockRead, EveryByteOnceAndNoReadAfterAShortOne)
{
    struct Case {
        const char* what;
        std::size_t size;
        int reads; // a whole last block needs the read that gets nothing
    };
    const Case cases[] = {
        {"empty file", 0, 1},
        {"one byte", 1, 1},
        {"a byte short of a block", kBlock - 1, 1},
        {"one whole block", kBlock, 2},
        {"a block and a byte", kBlock + 1, 2},
        {"three whole blocks", 3 * kBlock, 4},
        {"three blocks and a half", 3 * kBlock + kBlock / 2, 4},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string bytes = bytesOf(c.size);
        CountingFile file(dir.Write("f", bytes));
        std::vector<std::uint8_t> buffer(kBlock);
        std::string taken;
        // Raised before it is compared, so goOn answers true each time and only the end of the
        // file ends the read.
        int asked = 0;
        const BlockRead read = ReadBlocks(
            file, buffer.data(), buffer.size(),
            [&](const std::uint8_t* b, std::size_t n) { taken.append(b, b + n); },
            [&] { return ++asked > 0; });
        EXPECT_EQ(read.end, BlockRead::End::Met) << c.what;
        EXPECT_EQ(taken, bytes) << c.what;
        EXPECT_EQ(file.reads, c.reads) << c.what;
        // goOn is asked once per block that held bytes.
        EXPECT_EQ(asked, static_cast<int>((c.size + kBlock - 1) / kBlock)) << c.what;
        // What the final read got: 17 bytes leave 1, while 48 leave 0, because the fourth read
        // finds nothing.
        EXPECT_EQ(read.last, static_cast<std::int64_t>(c.size % kBlock)) << c.what;
    }
}

TEST(BlockRead, AFailedReadEndsItAfterTheBytesBefore)
{
    TempDir dir;
    // With 1, one read succeeds and the next fails, with 32 of the 48 bytes still unread.
    FailingFile file(dir.Write("f", bytesOf(3 * kBlock)), 1);
    std::vector<std::uint8_t> buffer(kBlock);
    std::size_t taken = 0;
    const BlockRead read = ReadBlocks(
        file, buffer.data(), buffer.size(), [&](const std::uint8_t*, std::size_t n) { taken += n; },
        [] { return true; });
    EXPECT_EQ(read.end, BlockRead::End::Failed);
    // The block read before the failure has still been handed over.
    EXPECT_EQ(taken, kBlock);
}

TEST(BlockRead, AStopReadsNoFurther)
{
    TempDir dir;
    CountingFile file(dir.Write("f", bytesOf(3 * kBlock)));
    std::vector<std::uint8_t> buffer(kBlock);
    std::size_t taken = 0;
    const BlockRead read = ReadBlocks(
        file, buffer.data(), buffer.size(), [&](const std::uint8_t*, std::size_t n) { taken += n; },
        [] { return false; });
    EXPECT_EQ(read.end, BlockRead::End::Stopped);
    // goOn is asked after a block is handed over, so refusing at once still leaves 16 bytes taken.
    EXPECT_EQ(taken, kBlock);
    // A second read here would mean the file was read again after goOn said no.
    EXPECT_EQ(file.reads, 1);
}
