// PAR2 sets made by the real par2 tool, read back.
#include "core/lists/par2set.h"
#include "digest/crc32.h"

#include "par2builder.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

// Lets the installed par2 tool make a set from known files and compares what Par2Set reads with
// digests worked out here from the same contents. This catches a misreading of the format that the
// tests' own packet builder might share.
class Par2SetToolTest : public ::testing::Test {
protected:
    TempDir dir;
    // par2 leaves empty files out of its sets.
    std::map<std::string, std::string> files {{"a.bin", std::string(300000, 'a')},
        {"b c.bin", "small"}, {"sub/\xC3\xBC.bin", std::string(40000, 'u')}};

    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running.
        if (!HasTool("par2"))
            GTEST_SKIP() << "par2 is not installed";
        // A fixed start gives the same bytes in each run, while the slices differ from one
        // another. With 300000 equal letters, slices in the wrong order would go unseen. The
        // unsigned product simply wraps, and the top byte is used: the first is 65.
        std::uint32_t x = 1;
        for (char& c : files["a.bin"]) {
            x = x * 1103515245 + 12345;
            c = static_cast<char>(x >> 24);
        }
        std::filesystem::create_directories(TempDir::Native(dir.Path("sub")));
        for (const auto& [name, content] : files)
            dir.Write(name, content);
    }

    // par2 create over the files with the options given.
    void create(const std::string& options)
    {
        std::string names;
        for (const auto& [name, content] : files)
            names += " " + ShellQuoted(name);
        // The tool runs inside the folder so that the set stores relative names such as the one
        // under sub, which must match the keys of the map.
        const auto ran = RunShell("cd " + ShellQuoted(dir.Dir()) + " && par2 create -q -q "
            + options + " set.par2" + names + " 2>&1");
        ASSERT_EQ(ran.status, 0) << ran.output;
    }

    // Every file with its length, digest and slice checksums, as computed here.
    void expectEveryFile(const Par2Set& set, std::uint64_t sliceSize)
    {
        ASSERT_TRUE(set.HasMain());
        EXPECT_EQ(set.SliceSize(), sliceSize);
        std::vector<std::string> seen, made;
        for (const auto& [name, content] : files)
            made.push_back(name);
        for (const auto& f : set.Files()) {
            ASSERT_TRUE(files.count(f.Name)) << f.Name;
            const std::string& content = files[f.Name];
            seen.push_back(f.Name);
            EXPECT_EQ(f.Length, content.size()) << f.Name;
            EXPECT_EQ(f.Hash, Par2Builder::Md5(content)) << f.Name;
            EXPECT_TRUE(f.Recoverable) << f.Name;
            // The division rounds up: with slices of 4000, 300000 bytes give 75, 40000 give 10 and
            // the 5 bytes of "small" give 1.
            ASSERT_EQ(f.Slices.size(), (content.size() + sliceSize - 1) / sliceSize) << f.Name;
            for (std::size_t i = 0; i < f.Slices.size(); ++i) {
                std::string slice = content.substr(i * sliceSize, sliceSize);
                // Checksums cover a full slice, so a short last one is padded with zeros: "small"
                // gets 3995 of them.
                slice.resize(sliceSize, '\0');
                EXPECT_EQ(f.Slices[i].Hash, Par2Builder::Md5(slice)) << f.Name << " " << i;
                EXPECT_EQ(f.Slices[i].Crc,
                    CRC32Final(
                        CRC32UpdateBuffer(reinterpret_cast<const std::uint8_t*>(slice.data()),
                            slice.size(), CRC32Init())))
                    << f.Name << " " << i;
            }
        }
        // The set has an order of its own, while the map's names are already sorted. Comparing
        // whole lists also shows a file that is missing or given twice.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, made);
    }
};

} // namespace

TEST_F(Par2SetToolTest, ReadsTheFilesTheirSlicesAndTheRecoverySlices)
{
    create("-s4000 -c7 -n3");
    const Par2Set set(dir.Path("set.par2"));
    expectEveryFile(set, 4000);
    EXPECT_EQ(set.RecoverySlices(), 7);
    EXPECT_EQ(set.DamagedPackets(), 0);
    // The index and the three volumes asked for with -n3, found from the index alone.
    EXPECT_EQ(set.SetFiles().size(), 4u);
    EXPECT_NE(set.Creator().find("par2"), std::string::npos) << set.Creator();
}

TEST_F(Par2SetToolTest, VolumesAloneHoldTheSet)
{
    create("-s4000 -c6 -n2");
    std::filesystem::remove(TempDir::Native(dir.Path("set.par2")));
    for (const auto& entry : std::filesystem::directory_iterator(TempDir::Native(dir.Dir()))) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".par2"))
            continue;
        const Par2Set set(dir.Path(name));
        expectEveryFile(set, 4000);
        // The six slices are spread over two volumes, so the full count shows that the other
        // volume was read as well.
        EXPECT_EQ(set.RecoverySlices(), 6) << name;
    }
}

TEST_F(Par2SetToolTest, DamagedPacketsAreSkipped)
{
    create("-s4000 -c4 -n1");
    // A byte in the middle of the index and of the volume: one packet each.
    for (const char* name : {"set.par2", "set.vol0+4.par2"}) {
        std::string bytes = TempDir::Read(dir.Path(name));
        ASSERT_FALSE(bytes.empty()) << name;
        // Flipping a bit is sure to change the byte, which writing a fixed value would not be.
        bytes[bytes.size() / 2] ^= 0x40;
        dir.Write(name, bytes);
    }
    const Par2Set set(dir.Path("set.par2"));
    EXPECT_EQ(set.DamagedPackets(), 2);
    // The volume repeats what the index lost; a recovery slice is gone or not.
    expectEveryFile(set, 4000);
    // One of the four recovery slices may have been hit, depending on what lies in the middle of
    // the volume.
    EXPECT_GE(set.RecoverySlices(), 3);
}
