/*
 * Builds small PAR files with ParBuilder, writes them to a temporary folder and reads them back
 * through InputFile and ParFile. The reading helper calls Next until it returns false and only
 * then asks how the reading ended and how many entries it gave, so both values describe the whole
 * pass. Expected and actual results are compared as one value. Digests have a test of their own,
 * as the helper leaves them out.
 */
#include "core/lists/parfile.h"
#include "core/platform/inputfile.h"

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
// Lets a failed comparison show both results in words. It indexes fullNames by the size of names,
// so the two lists must be of equal length; an entry without a full name holds an empty string
// there.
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
    // Asking once more shows that the end is lasting: a further call must not start over or give a
    // stale entry.
    EXPECT_FALSE(par.Next(entry)) << "no entry after the end";
    read.ended = par.Ended();
    read.entriesRead = par.EntriesRead();
    return read;
}

} // namespace

TEST(ParFile, LowBytesAreTheNameOnlyWhereTheUnitsAreWidenedBytes)
{
    TempDir dir;
    const TMD5Digest zero {};
    // "\xfc" and "\xc3\xbc" are u-umlaut as low bytes and in UTF-8.
    const std::string lowStueck = std::string("St\xfc") + "ck";
    // The literals are split because a hex escape takes every hex digit that follows: unsplit, the
    // "c" of "ck" would become part of the escape.
    const std::string utf8Stueck = std::string("St\xc3\xbc") + "ck";
    const struct {
        const char* what;
        std::u16string name;
        std::string read, full;
    } names[] = {
        {"ASCII", u"plain.txt", "plain.txt", ""},
        {"widened with zeros beyond ASCII", u"St\u00fcck", lowStueck, utf8Stueck},
        {"UTF-8 widened with its sign", {'S', 't', 0xFFC3, 0xFFBC, 'c', 'k'}, utf8Stueck, ""},
        {"the low byte alone reads another letter", u"\u0141x", "\u0141x", ""},
        {"Cyrillic, low bytes \"01\"", u"\u0430\u0431", "\u0430\u0431", ""},
        {"CJK", u"\u65e5\u672c\u8a9e", "\u65e5\u672c\u8a9e", ""},
        {"low bytes \"../\"", u"\u042e\u042e\u042fx", "\u042e\u042e\u042fx", ""},
        {"0xFF above a low byte below 0x80", u"\uff21", "\uff21", ""},
        {"widened with zeros and with the sign at once", {0x00FC, 0xFFBC}, "\u00fc\uffbc", ""},
        {"a NUL unit", std::u16string(u"a\0b", 3), std::string("a\0b", 3), ""},
        {"empty", u"", "", ""},
    };
    ParBuilder builder(sizeof names / sizeof names[0]);
    Read expected {{}, {}, ParFile::Whole, 0};
    // The file and the expectation grow from the same row, so the order and the count given to
    // ParBuilder stay in step with the table.
    for (const auto& n : names) {
        builder.Entry(n.name, zero);
        expected.names.push_back(n.read);
        expected.fullNames.push_back(n.full);
        ++expected.entriesRead;
    }
    EXPECT_EQ(readAll(dir.Write("set.par", builder.Bytes())), expected);
}

TEST(ParFile, EntriesAreReadOnlyWhileTheFileHoldsThem)
{
    TempDir dir;
    const TMD5Digest zero {};
    const std::string whole = ParBuilder(3)
                                  .Entry(u"plain.txt", zero)
                                  .Entry(u"St\u00fcck", zero)
                                  .Entry(u"\u0141x", zero)
                                  .Bytes();
    const std::string lowStueck = std::string("St\xfc") + "ck";
    const std::string utf8Stueck = std::string("St\xc3\xbc") + "ck";
    // The header takes 96 bytes and an entry 56 plus two for each name unit: 74 for "plain.txt",
    // 66 for the second name, 60 for the third. Keeping 58 of those 60 cuts the last name by one
    // unit, so two entries remain. A count of 0xFFFFFFFF is -1 as a signed number and gives no
    // entries, yet the file counts as whole.
    const struct {
        const char* what;
        std::string bytes;
        Read read;
    } cases[] = {
        {"cut inside the third entry", whole.substr(0, 96 + 74 + 66 + 58),
            {{"plain.txt", lowStueck}, {"", utf8Stueck}, ParFile::InTable, 2}},
        {"cut inside the header", whole.substr(0, 95), {{}, {}, ParFile::InHeader, 0}},
        {"negative count", ParBuilder(0xFFFFFFFF).Entry(u"a", zero).Bytes(),
            {{}, {}, ParFile::Whole, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAll(dir.Write("set.par", c.bytes)), c.read) << c.what;
}

TEST(ParFile, EntriesCarryTheirDigest)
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
