// Lists crafted to make the run lie or take without end: what the
// repairable line says of PAR2 sets, where their slices are not checked,
// and rows named longer than any path.
#include "core/run/checker.h"
#include "core/run/slicecheck.h"

#include "hostilepar2.h"
#include "runfixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class HostileListsTest : public RunFixture {
protected:
    std::vector<std::string> run(const std::string& index)
    {
        checker.Load(dir.Write("set.par2", index));
        checker.Checkit();
        EXPECT_EQ(view.repairability, checker.Repairability);
        return checker.Repairability;
    }
};

using Lines = std::vector<std::string>;
using namespace std::string_literals;

} // namespace

TEST_F(HostileListsTest, TheRepairableLineNeverLies)
{
    // Files outside the recovery set cannot be repaired, however many
    // recovery slices there are.
    Par2Builder outside(64);
    outside.AddFile("a", "first", false).AddFile("b", "second", false);
    dir.Write("a", "first");
    dir.Write("b", "Second");
    EXPECT_EQ(run(outside.Index({0, 1})),
        (Lines {"b: 0 of 1 slice intact",
            "0 slices damaged or missing, 2 recovery slices available: not repairable: 1 file "
            "outside the recovery set is damaged or missing"}));

    // Four missing files each said to need 2^62 slices: their sum does not
    // come round to nothing.
    Par2Builder huge(4);
    for (const char* name : {"w", "x", "y", "z"})
        huge.AddFile(name, name);
    std::string descriptions;
    for (const auto& file : huge.Files())
        descriptions += huge.Packet(Par2Builder::kDescription,
            std::string(reinterpret_cast<const char*>(file.id.data()), file.id.size())
                + std::string(32, 'h') + Par2Builder::le64(UINT64_MAX) + file.name + "\0\0\0"s);
    EXPECT_EQ(run(huge.Main() + descriptions + huge.Recovery(0)),
        (Lines {"18446744073709551615 slices damaged or missing, 1 recovery slice available: "
                "not repairable: 18446744073709551614 more needed"}));
}

TEST_F(HostileListsTest, ASliceSizeNoFileNeedsSkipsTheSliceCheckAndTheFilesAreChecked)
{
    // A slice of 2^62 bytes: padding a damaged file's only slice would read
    // for years.
    const std::string index
        = hostilepar2::HugeSlice(std::uint64_t(1) << 62, "small.bin", "twelve bytes");
    const Lines skipped {"the slice size of 4611686018427387904 bytes is more than any file of "
                         "the set needs: the set is damaged, its slices are not checked"};
    for (const char* content : {"twelve bytez", "twelve bytes"}) {
        dir.Write("small.bin", content);
        EXPECT_EQ(run(index), skipped) << content;
        ASSERT_EQ(checker.Items.Count(), 1);
        EXPECT_EQ(checker.Items[0].State, content == std::string("twelve bytes") ? OK : NotOK);
    }

    // A slice larger than the file, as a maker leaves it for a small file,
    // comes with recovery slices of its size: checked.
    Par2Builder small(65536);
    small.AddFile("small.bin", "twelve bytes");
    dir.Write("small.bin", "twelve bytez");
    EXPECT_EQ(run(small.Index({0})),
        (Lines {"small.bin: 0 of 1 slice intact",
            "1 slice damaged or missing, 1 recovery slice available: repairable"}));
}

TEST(SliceCheckTest, PaddingALastSliceStopsWhenAsked)
{
    Par2File file;
    file.Length = 12;
    SliceCheck slices(file, std::uint64_t(1) << 40);
    const std::uint8_t bytes[12] = {};
    slices.Add(bytes, sizeof bytes);
    int asked = 0;
    EXPECT_FALSE(slices.Finish([&] { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(slices.Intact(), 0u);
}

TEST_F(HostileListsTest, ARowNamedLongerThanAnyPathIsMissingAndItsListReadWhole)
{
    // Names of 1 MiB and of 300,000 bytes, each longer than a block read.
    dir.Write("good.txt", "hello");
    const std::string longName(std::size_t(1) << 20, 'n');
    const std::string list = dir.Write("long.sfv",
        longName + " 00000000\r\n" + std::string(300000, 'm')
            + " 00000000\r\ngood.txt 3610A686\r\n");
    checker.Load(list);
    checker.Checkit();
    ASSERT_EQ(checker.Items.Count(), 3);
    EXPECT_EQ(checker.Items[0].Caption, longName);
    EXPECT_EQ(checker.Items[0].State, Missing);
    EXPECT_EQ(checker.Items[1].Caption.size(), 300000u);
    EXPECT_EQ(checker.Items[1].State, Missing);
    EXPECT_EQ(checker.Items[2].State, OK);
}
