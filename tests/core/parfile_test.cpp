/*
 * Reads PAR files built by ParBuilder and checks the entries ParFile hands out, how it says the
 * table ended and how many entries it counted. readAll drains one file into a Read value, which is
 * compared with the one a case expects. The cases include files cut short and a negative count.
 */
#include "core/inputfile.h"
#include "core/parfile.h"

#include "parbuilder.h"
#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

struct Read {
    std::vector<std::string> names, fullNames;
    ParFile::Ending ended;
    std::int32_t entriesRead;
    bool operator==(const Read&) const = default;
};
// gtest prints a failed comparison through this operator instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Read& r)
{
    out << "[";
    for (std::size_t i = 0; i < r.names.size(); ++i)
        out << r.names[i] << "|" << r.fullNames[i] << " ";
    return out << "ended " << r.ended << ", " << r.entriesRead << " read]";
}

Read readAll(const std::string& path)
{
    InputFile file(path, path);
    ParFile par(file);
    Read read {};
    ParEntry entry;
    while (par.Next(entry)) {
        read.names.push_back(entry.Name);
        read.fullNames.push_back(entry.FullName);
    }
    EXPECT_FALSE(par.Next(entry)) << "no entry after the end";
    read.ended = par.Ended();
    read.entriesRead = par.EntriesRead();
    return read;
}

} // namespace

TEST(ParFileTest, EntriesGiveTheFullNameOnlyWhereTheLowBytesLoseSomething)
{
    TempDir dir;
    const TMD5Digest zero {};
    const std::string whole
        = ParBuilder(4)
              .Entry(u"plain.txt", zero)
              .Entry(u"St\u00fcck", zero) // a high byte of zero, but no ASCII
              .Entry(u"\u0141x", zero) // the low byte alone reads another letter
              .Entry(u"", zero)
              .Bytes();
    // "\xfc" and "\xc3\xbc" are u-umlaut as low bytes and in UTF-8.
    const std::string lowStueck = std::string("St\xfc") + "ck";
    // "ck" is joined on separately because a hex escape takes in every hex digit that follows, so
    // "\xbcck" would swallow the c.
    const std::string utf8Stueck = std::string("St\xc3\xbc") + "ck";
    // The cuts count a header of 96 bytes, then 56 bytes per entry plus two for each UTF-16 unit
    // of its name: 74 for "plain.txt", 66 for the second entry and 60 for the third, so 58 stops
    // two bytes short of it. 95 is one byte short of the header. As a signed 32-bit number
    // 0xFFFFFFFF is -1, so no entry is read though one is there.
    const struct {
        const char* what;
        std::string bytes;
        Read read;
    } cases[] = {
        {"whole", whole,
            {{"plain.txt", lowStueck, "Ax", ""}, {"", utf8Stueck, "\xc5\x81x", ""}, ParFile::Whole,
                4}},
        {"cut inside the third entry", whole.substr(0, 96 + 74 + 66 + 58),
            {{"plain.txt", lowStueck}, {"", utf8Stueck}, ParFile::InTable, 2}},
        {"cut inside the header", whole.substr(0, 95), {{}, {}, ParFile::InHeader, 0}},
        {"negative count", ParBuilder(0xFFFFFFFF).Entry(u"a", zero).Bytes(),
            {{}, {}, ParFile::Whole, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAll(dir.Write("set.par", c.bytes)), c.read) << c.what;
}

TEST(ParFileTest, EntriesCarryTheirDigest)
{
    TempDir dir;
    const auto one = ParBuilder::Md5Of("1"), two = ParBuilder::Md5Of("2");
    const std::string path
        = dir.Write("set.par", ParBuilder(2).Entry(u"a", one).Entry(u"b", two).Bytes());
    InputFile file(path, path);
    ParFile par(file);
    ParEntry entry;
    ASSERT_TRUE(par.Next(entry));
    EXPECT_EQ(entry.Digest, one);
    ASSERT_TRUE(par.Next(entry));
    EXPECT_EQ(entry.Digest, two);
}
