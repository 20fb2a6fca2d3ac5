// A sparse file past 4 GiB, verified in both modes. The expected values are
// what md5sum and rhash --crc32 print for 5 GiB of zero bytes.
#include "core/run/checker.h"

#include "parbuilder.h"
#include "recordingview.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

// Sets both runs against a size that no 32-bit count can hold: 5 << 30 is 5368709120, which would
// wrap to 1073741824.
TEST(HugeFile, FiveGibibytesAreReadToTheEndInBothModes)
{
    constexpr std::int64_t size = 5LL << 30;
    TempDir dir;
    const std::string path = dir.Path("huge.bin");
    {
        // resize_file needs an existing file, so an empty one is created and closed first.
        std::ofstream(path, std::ios::binary);
    }
    std::filesystem::resize_file(path, size);

    RecordingView view;
    Checker checker(view);
    TMD5Digest md5 {};
    const std::string md5Hex = "ec4bcc8776ea04479b786e063a9ace45";
    // Two hex digits make one byte, so "ec" becomes 0xEC in md5[0].
    for (std::size_t i = 0; i < md5.size(); ++i)
        md5[i] = static_cast<std::uint8_t>(std::stoi(md5Hex.substr(2 * i, 2), nullptr, 16));
    const std::string lists[] = {dir.Write("huge.sfv", "huge.bin 193838c3\r\n"),
        dir.Write("huge.par", ParBuilder(1).Entry(u"huge.bin", md5).Bytes())};
    for (const auto& list : lists) {
        // Both lists have the stem "huge" and so share this cache file. Left over from the first
        // pass, it could vouch for the row before the second pass has read a byte.
        std::filesystem::remove(dir.Path("huge.FAC"));
        checker.Load(list);
        // Drops what was recorded before this run, so that front and back below belong to this
        // Checkit alone.
        view.progress.clear();
        checker.Checkit();
        EXPECT_EQ(checker.Items[0].SizeText(), "5368709120") << list;
        EXPECT_EQ(checker.Items[0].State, OK) << list;
        EXPECT_EQ(checker.Items[0].InfoText(), "File OK") << list;
        ASSERT_FALSE(view.progress.empty());
        EXPECT_EQ(view.progress.front(), (std::array<std::int64_t, 3> {0, size, 0}));
        EXPECT_EQ(view.progress.back(), (std::array<std::int64_t, 3> {0, size, size}));
    }
}
