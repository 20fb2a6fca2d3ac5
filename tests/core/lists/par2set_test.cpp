#include "core/lists/par2set.h"
#include "core/platform/openerror.h"

#include "hostilepar2.h"
#include "par2builder.h"
#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

// A file reduced to what the tests compare at once, without its digests. With the equality and the
// output operator, a failed comparison of two lists prints readable entries such as [one.bin 200 R
// 4].
struct Listed {
    std::string name;
    std::uint64_t length;
    bool recoverable;
    std::size_t slices;
    bool operator==(const Listed&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Listed& l)
{
    return out << "[" << l.name << " " << l.length << (l.recoverable ? " R " : " N ") << l.slices
               << "]";
}

std::vector<Listed> listed(const Par2Set& set)
{
    std::vector<Listed> files;
    for (const auto& f : set.Files())
        files.push_back({f.Name, f.Length, f.Recoverable, f.Slices.size()});
    return files;
}

class Par2SetTest : public ::testing::Test {
protected:
    TempDir dir;
    // Slices of 64 bytes give one of each case: 200 bytes make three full slices and a short one,
    // "two" makes a single short one, and 64 bytes fill one exactly.
    Par2Builder set {64};

    void SetUp() override
    {
        // The numbers given to Description and Slices below follow this order of adding. The false
        // puts three.bin outside the recovery set.
        set.AddFile("one.bin", std::string(200, 'a'))
            .AddFile("sub/two.bin", "two")
            .AddFile("three.bin", std::string(64, 'c'), false);
    }

    // The files as the main packet orders them: recovery set first, each
    // part by file ID.
    std::vector<Listed> all() const
    {
        std::vector<std::pair<Par2Builder::Id, Listed>> recoverable, others;
        // Picks one of the two lists by the flag and adds to it. The slice count rounds up, (200 +
        // 63) / 64 being 4.
        for (const auto& f : set.Files())
            (f.recoverable ? recoverable : others)
                .push_back({f.id,
                    {f.name, f.content.size(), f.recoverable, (f.content.size() + 63) / 64}});
        // The order depends on the IDs and not on the order of adding, so the expected list has to
        // be sorted just as the packet is.
        const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::sort(recoverable.begin(), recoverable.end(), byId);
        std::sort(others.begin(), others.end(), byId);
        std::vector<Listed> files;
        for (const auto& part : {recoverable, others})
            for (const auto& [id, l] : part)
                files.push_back(l);
        return files;
    }
};

} // namespace

TEST_F(Par2SetTest, ReadsTheFilesOfTheMainPacketInItsOrderWithTheirSlices)
{
    const Par2Set read(dir.Write("set.par2", set.Index({0, 1, 2})));
    ASSERT_TRUE(read.HasMain());
    EXPECT_EQ(read.SliceSize(), 64u);
    EXPECT_EQ(listed(read), all());
    EXPECT_EQ(read.RecoverySlices(), 3);
    EXPECT_EQ(read.DamagedPackets(), 0);
    EXPECT_EQ(read.Undescribed(), 0);
    EXPECT_EQ(read.Creator(), "the tests");
    for (const auto& f : read.Files()) {
        const auto& made = *std::find_if(set.Files().begin(), set.Files().end(),
            [&](const auto& m) { return m.name == f.Name; });
        EXPECT_EQ(f.Hash, Par2Builder::Md5(made.content)) << f.Name;
        // The last slice is padded with zeros.
        std::string last = made.content.substr((f.Slices.size() - 1) * 64);
        // For one.bin the last slice starts at 192 and has 8 bytes, so 56 zeros follow; three.bin
        // fills its slice and gets none.
        last.resize(64, '\0');
        EXPECT_EQ(f.Slices.back().Hash, Par2Builder::Md5(last)) << f.Name;
    }
}

TEST_F(Par2SetTest, DamagedPacketsAreSkippedAndTheirCopiesUsed)
{
    const std::string description = set.Description(0);
    std::string damaged = description;
    // The header takes 64 bytes, so byte 80 leaves it intact: the packet is still recognised and
    // fails only its checksum.
    damaged[80] ^= 1; // in the body
    std::string badLength = set.Description(1);
    // Four more keeps the length a multiple of 4 and inside the file, so the checksum has to
    // expose it. The claimed range then covers the start of the next packet, which must be found
    // all the same.
    badLength[8] = static_cast<char>(badLength[8] + 4); // still in the file, wrong
    const struct {
        const char* what;
        std::string bytes;
        // How many of the three files have an intact description. The main packet names them all,
        // so the rest must be reported as undescribed.
        std::size_t files;
        int damaged;
    } cases[] = {
        {"a damaged copy, then an intact one",
            set.Main() + damaged + description + set.Description(1) + set.Description(2), 3, 1},
        {"only a damaged copy", set.Main() + damaged + set.Description(1) + set.Description(2), 2,
            1},
        {"a length that reaches into the next packet hides nothing",
            set.Main() + badLength + set.Description(0) + set.Description(2), 2, 1},
        {"junk before, between and after, off the 4-byte grid",
            "xyz" + set.Main() + "P" + set.Description(0) + "PAR2\0PK" + set.Description(1) + "12"
                + set.Description(2) + "PAR",
            3, 0},
        {"a packet the file ends inside",
            set.Main() + set.Description(0) + set.Description(1)
                + set.Description(2).substr(0, 100),
            2, 1},
        {"a header the file ends inside",
            set.Main() + set.Description(0) + set.Description(1) + set.Description(2).substr(0, 40),
            2, 1},
        {"a length beyond the file's end",
            set.Main() + set.Description(0) + set.Description(1)
                + set.Description(2).replace(8, 8, Par2Builder::le64(1 << 30)),
            2, 1},
    };
    for (const auto& c : cases) {
        const Par2Set read(dir.Write("set.par2", c.bytes));
        EXPECT_EQ(read.Files().size(), c.files) << c.what;
        EXPECT_EQ(read.Undescribed(), 3 - static_cast<int>(c.files)) << c.what;
        EXPECT_EQ(read.DamagedPackets(), c.damaged) << c.what;
    }
}

TEST_F(Par2SetTest, PacketsAcrossTheReadsChunksAreFound)
{
    // A recovery slice long enough to put the next packet's header, or its
    // signature, across the first 64 KiB; one of a length off the 4-byte
    // grid is damaged.
    for (const int before : {65536 - 100, 65536 - 30, 65536 - 4, 65536, 65536 + 8}) {
        Par2Builder big(4);
        big.AddFile("a", "abcd");
        // A header of 64 bytes and an exponent of 4 come before the slice data, hence the 68. Only
        // 65506 is not a multiple of 4; its packet counts as damaged, yet the index behind it is
        // still found.
        const Par2Set read(dir.Write("set.par2", big.Recovery(1, before - 68) + big.Index()));
        EXPECT_EQ(read.Files().size(), 1u) << before;
        EXPECT_EQ(read.DamagedPackets(), before % 4 != 0) << before;
    }
}

TEST_F(Par2SetTest, RecoverySlicesCountOncePerExponentAndOnlyOfTheSetsSize)
{
    // Exponents equal modulo 65535 give the same slice; a packet with no
    // room for its exponent is none.
    const std::string bytes = set.Index({0, 1}) + set.Recovery(1) + set.Recovery(5)
        + set.Recovery(7, 60) + set.Recovery(9, 68) + set.Recovery(65535 + 5) + set.Recovery(65535)
        + set.Packet(Par2Builder::kRecovery, "");
    // Exponents 0, 1 and 5 remain. The second 1 is a repeat, 65540 equals 5 and 65535 equals 0
    // modulo 65535, and the slices of 60 and 68 bytes do not fit a set with slices of 64.
    EXPECT_EQ(Par2Set(dir.Write("set.par2", bytes)).RecoverySlices(), 3);
}

TEST_F(Par2SetTest, MainPacketsThatCannotBeTrueAreIgnored)
{
    const std::string descriptions = set.Description(0) + set.Description(1);
    // As long as one file ID, so that the first two bodies are wrong in their slice size alone.
    const std::string sixteen(16, '\1');
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"slice size 0", Par2Builder::le64(0) + Par2Builder::le32(1) + sixteen},
        {"slice size not a multiple of 4", Par2Builder::le64(6) + Par2Builder::le32(1) + sixteen},
        {"more recoverable files than IDs", Par2Builder::le64(4) + Par2Builder::le32(2) + sixteen},
        {"a part of an ID", Par2Builder::le64(4) + Par2Builder::le32(1) + sixteen + "1234"},
        {"no room for the count", Par2Builder::le64(4)},
    };
    for (const auto& c : cases) {
        const Par2Set read(dir.Write("set.par2", set.Packet(Par2Builder::kMain, c.body)));
        EXPECT_FALSE(read.HasMain()) << c.what;
        EXPECT_TRUE(read.Files().empty()) << c.what;
    }
}

TEST_F(Par2SetTest, TheFileGivenChoosesTheSetAndItsVolumesAreRead)
{
    // The other set's slice size differs too, so a mix-up would show in the slice counts as well
    // as in the names.
    Par2Builder other(128);
    other.AddFile("else.bin", "else");
    // The index names the set; its volumes hold another set's packets too.
    dir.Write("set.par2", set.Main() + other.Main() + other.Description(0));
    dir.Write("set.vol00+02.par2", other.Index({0, 1}) + set.Recovery(0) + set.Recovery(1));
    dir.Write("set.vol02+01.PAR2",
        set.Description(0) + set.Description(1) + set.Description(2) + set.Slices(0) + set.Slices(1)
            + set.Slices(2) + set.Recovery(2));
    dir.Write("setx.vol03+01.par2", set.Recovery(3));
    dir.Write("set.vol04+01.par2.bak", set.Recovery(4));
    dir.Write("other.par2", set.Recovery(5));
    // The volume has no main packet, but its packets belong to the set, whose main packet is then
    // found in the index. The given file decides the set and comes first in SetFiles.
    for (const char* given : {"set.par2", "set.vol02+01.PAR2"}) {
        const Par2Set read(dir.Path(given));
        EXPECT_EQ(listed(read), all()) << given;
        // The slices 3, 4 and 5 lie in files whose names only resemble a volume of this set or
        // belong to another, so a higher count would mean that one of them was read. The
        // upper-case ending does count.
        EXPECT_EQ(read.RecoverySlices(), 3) << given;
        EXPECT_EQ(read.SetFiles().size(), 3u) << given;
        EXPECT_EQ(read.SetFiles()[0], dir.Path(given)) << given;
    }
    // A file of no packet of its own: the set of the first main packet.
    dir.Write("set.vol09+01.par2", "nothing");
    EXPECT_EQ(listed(Par2Set(dir.Path("set.vol09+01.par2"))), all());
}

TEST_F(Par2SetTest, AGivenSourceIsReadAloneAndAnUnreadableFileThrows)
{
    dir.Write("set.vol00+01.par2", set.Recovery(0));
    const std::string copy = dir.Write("copy", set.Index());
    // No set.par2 exists: the second argument is opened in its place. The volume that would match
    // the first name is left out, hence no recovery slices.
    const Par2Set read(dir.Path("set.par2"), copy);
    EXPECT_EQ(read.Files().size(), 3u);
    EXPECT_EQ(read.RecoverySlices(), 0);
    EXPECT_THROW(Par2Set(dir.Path("none.par2")), EFOpenError);
}

TEST_F(Par2SetTest, PacketsTooLargeToKeepAreNotKept)
{
    // A description naming a file with a name of a mebibyte.
    Par2Builder huge(4);
    // The name alone reaches the limit, so the packet with its header is beyond it. The main
    // packet is small and kept, which leaves the file known but undescribed.
    huge.AddFile(std::string(Par2Set::MaxKeptPacket, 'n'), "x");
    const Par2Set read(dir.Write("set.par2", huge.Index()));
    EXPECT_TRUE(read.HasMain());
    EXPECT_TRUE(read.Files().empty());
    EXPECT_EQ(read.Undescribed(), 1);
}

TEST_F(Par2SetTest, AFileTheMainPacketNamesTwiceIsOneFile)
{
    const auto& id = set.Files()[0].id;
    const std::string twice(reinterpret_cast<const char*>(id.data()), id.size());
    // The count of 2 puts two of the three equal IDs in the recovery part and the third behind it.
    // The first mention wins, so the file stays recoverable.
    const std::string main = set.Packet(
        Par2Builder::kMain, Par2Builder::le64(64) + Par2Builder::le32(2) + twice + twice + twice);
    const Par2Set read(dir.Write("set.par2", main + set.Description(0) + set.Slices(0)));
    ASSERT_EQ(read.Files().size(), 1u);
    EXPECT_EQ(read.Files()[0].Name, "one.bin");
    EXPECT_TRUE(read.Files()[0].Recoverable);
}

TEST_F(Par2SetTest, ReadingEndsWhenTheReaderSaysNoMore)
{
    // The index at least a block long, so that a stop after it comes before
    // the volume.
    dir.Write("set.par2", set.Index() + set.Recovery(9, 70000));
    dir.Write("set.vol00+01.par2", set.Recovery(0));
    int asked = 0;
    // The first question is answered with no. Reading must end there without asking again and
    // without opening the volume.
    const Par2Set stopped(dir.Path("set.par2"), {}, [&] { return ++asked < 1; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stopped.SetFiles().size(), 1u);
    EXPECT_EQ(stopped.RecoverySlices(), 0);
    const Par2Set whole(dir.Path("set.par2"), {}, [] { return true; });
    EXPECT_EQ(whole.SetFiles().size(), 2u);
    EXPECT_EQ(listed(whole), all());
}

TEST_F(Par2SetTest, APacketInsideAnIntactOneIsPartOfItsBytes)
{
    // Descriptions nested 40 deep, each the name of the one around it (whose
    // name field starts 120 bytes in), more than are checked at once; the
    // main packet names the two outermost files.
    const std::string group = hostilepar2::NestedGroup(set, 40);
    // Cutting 120 bytes off a packet leaves its name field, which is the next packet inward, so
    // second is the name of the outermost and third that of the one within.
    const std::string second = group.substr(120), third = second.substr(120);
    const std::string main = set.Packet(Par2Builder::kMain,
        Par2Builder::le64(64) + Par2Builder::le32(2) + hostilepar2::NestedId({}, 39)
            + hostilepar2::NestedId({}, 38));
    const Par2Set read(dir.Write("set.par2", main + group + group));
    ASSERT_EQ(read.Files().size(), 1u);
    EXPECT_EQ(read.Files()[0].Name, second);
    // The file of the second packet stays undescribed: its description is there with a valid
    // checksum, but it lies in the name of an intact packet and so is not a packet of its own.
    EXPECT_EQ(read.Undescribed(), 1);
    EXPECT_EQ(read.DamagedPackets(), 0);
    // The outermost damaged: the one next inside it counts.
    std::string damaged = group;
    // Byte 20 lies in the checksum field of the outermost header. That packet fails, its bytes are
    // searched again, and the one inside now describes its own file, so the two files change
    // places.
    damaged[20] ^= 1;
    const Par2Set inner(dir.Write("set.par2", main + damaged));
    ASSERT_EQ(inner.Files().size(), 1u);
    EXPECT_EQ(inner.Files()[0].Name, third);
    EXPECT_EQ(inner.Undescribed(), 1);
    EXPECT_EQ(inner.DamagedPackets(), 1);
}

TEST_F(Par2SetTest, HeadersBeforeThePacketsHideNone)
{
    // 512 bytes of junk: headers of recovery slices each claiming the rest
    // of the file, as many as are checked at once, then the true slices.
    const std::string slices = set.Recovery(0) + set.Recovery(1);
    std::string junk;
    // The length shrinks by 64 for each header, so they all claim to end exactly at the end of the
    // file and stay open together until then.
    for (int i = 0; i < Par2Set::MaxOpenPackets; ++i)
        junk += std::string("PAR2\0PKT", 8) + Par2Builder::le64(512 - 64 * i + slices.size())
            + std::string(32, 'j') + Par2Builder::kRecovery;
    // With headers of 64 bytes this holds only if MaxOpenPackets is 8. A change of that limit has
    // to change the 512 used in the lengths as well.
    ASSERT_EQ(junk.size(), 512u);
    dir.Write("set.vol00+02.par2", junk + slices);
    const Par2Set read(dir.Write("set.par2", set.Index()));
    // Both true slices lie inside the range claimed by the false headers. They must be found
    // although the limit of packets checked at once was reached before them.
    EXPECT_EQ(read.RecoverySlices(), 2);
    EXPECT_EQ(read.DamagedPackets(), Par2Set::MaxOpenPackets - 1);
    EXPECT_EQ(listed(read), all());
}

TEST_F(Par2SetTest, EachRecoverySliceIsKeptWhereItsDataLies)
{
    // Bytes of no packet before them, and a volume beside the index: the
    // repair reads a slice's data at the place the set keeps.
    dir.Write("set.par2", "junk" + set.Index({3}));
    dir.Write("set.vol00+02.par2", std::string(7, 'x') + set.Recovery(0) + "pad" + set.Recovery(9));
    const Par2Set read(dir.Path("set.par2"));
    ASSERT_EQ(read.Recovery().size(), 3u);
    for (const Par2Recovery& slice : read.Recovery()) {
        const std::string bytes = TempDir::Read(slice.Path);
        ASSERT_GE(bytes.size(), slice.Offset + 64) << slice.Exponent;
        // The exponent right before the data, then the slice's 64 bytes.
        std::uint32_t exponent = 0;
        for (int i = 3; i >= 0; --i)
            exponent = exponent << 8 | static_cast<std::uint8_t>(bytes[slice.Offset - 4 + i]);
        EXPECT_EQ(exponent, slice.Exponent);
        EXPECT_EQ(bytes.substr(slice.Offset, 64), std::string(64, '\x5A')) << slice.Exponent;
        EXPECT_EQ(slice.Path, dir.Path(slice.Exponent == 3 ? "set.par2" : "set.vol00+02.par2"));
    }
}
