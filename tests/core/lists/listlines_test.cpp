/*
 * Checks a reader that gives the lines of a list file while loading it block by block, using
 * textlines::SplitLines over the whole decoded text as the measure. Its constructor opens the file
 * and takes a callback that can stop the reading, and optionally a block size, which the tests
 * make tiny to move the block ends about. Lines come from Next until it returns false, and Rewind
 * starts over from the first. Once the lines are read, EntriesAfterNul tells how many entries lay
 * behind a NUL that ended the text.
 */
#include "core/lists/listlines.h"
#include "core/platform/openerror.h"
#include "core/text/textlines.h"

#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

Lines readAll(ListLines& lines)
{
    Lines all;
    std::string_view line;
    // Each line is copied before the next call, so the result does not depend on how long the view
    // stays valid.
    while (lines.Next(line))
        all.emplace_back(line);
    return all;
}

} // namespace

TEST(ListLines, GivesTheLinesOfTheWholeTextWhereverItsBlocksEnd)
{
    // Blocks of every small size end in every place: inside a CR LF, after
    // a CR that ends the text, inside a byte-order mark, before a NUL.
    const struct {
        const char* what;
        // Texts with a NUL are built with their length, since a plain C string would end there.
        // Some literals are split so that a hex escape does not take the following a as a digit.
        std::string text;
    } cases[] = {
        {"CR LF", "a\r\nbb\r\nccc\r\n"},
        {"lone LF and lone CR", "a\nb\rc\n\rd"},
        {"CR ends the text", "ab\r"},
        {"CR LF ends the text", "ab\r\n"},
        {"last line without an end", "a\r\nbcd"},
        {"blank lines", "\r\n\r\n\n\r"},
        {"NUL ends the text", std::string("a\r\nb\0c\r\nd", 9)},
        {"NUL first", std::string("\0a\r\n", 4)},
        {"UTF-8 mark",
            "\xEF\xBB\xBF"
            "a\r\nb"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF"},
        {"UTF-16 LE",
            std::string("\xFF\xFE"
                        "a\0\r\0\n\0b\0",
                10)},
        {"UTF-16 BE, a NUL unit ends it", std::string("\xFE\xFF\0a\0\n\0\0\0b", 10)},
        {"empty", ""},
        {"a line longer than a block", std::string(1000, 'x') + "\r\ny"},
    };
    TempDir dir;
    // With blocks of one byte, no CR LF, UTF-16 unit or byte-order mark arrives in one piece. The
    // larger sizes put the ends elsewhere, and the 1000-byte line spans many blocks of 64.
    for (const std::size_t blockSize : {std::size_t(1), std::size_t(2), std::size_t(3),
             std::size_t(5), std::size_t(64), ListLines::BlockSize}) {
        for (const auto& c : cases) {
            const Lines expected = textlines::SplitLines(textlines::DecodeByteOrderMark(c.text));
            ListLines lines(
                dir.Write("list.sfv", c.text), [] { return true; }, blockSize);
            EXPECT_EQ(readAll(lines), expected) << c.what << ", blocks of " << blockSize;
            // Rewind must also undo what the first pass found out, such as the mark at the start
            // and a NUL that ended the text.
            lines.Rewind();
            EXPECT_EQ(readAll(lines), expected) << c.what << " again, blocks of " << blockSize;
            EXPECT_FALSE(lines.Failed()) << c.what;
        }
    }
}

TEST(ListLines, EndsWhenTheReaderSaysNoMore)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line" + std::to_string(i) + "\r\n";
    int blocks = 0;
    // The callback agrees twice and refuses the third time. Two blocks of 16 bytes hold four lines
    // of 7 bytes and 4 bytes of a fifth, which must not be given as a line.
    ListLines lines(
        dir.Write("list.sfv", text), [&] { return ++blocks < 3; }, 16);
    const Lines read = readAll(lines);
    const Lines all = textlines::SplitLines(text);
    // Only the lines of the blocks read before: no line cut short, none after.
    ASSERT_LT(read.size(), 10u);
    EXPECT_EQ(read, Lines(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(read.size())));
    std::string_view line;
    // After the stop Next stays at false without asking the callback again, so the count remains
    // 3. A stop asked for is not a failure.
    EXPECT_FALSE(lines.Next(line));
    EXPECT_EQ(blocks, 3);
    EXPECT_FALSE(lines.Failed());
}

TEST(ListLines, AListThatCannotBeOpenedThrowsNamingIt)
{
    TempDir dir;
    // A missing file and a folder have to fail alike, in the constructor and not at the first
    // line.
    for (const std::string& path : {dir.Path("absent.sfv"), dir.Dir()}) {
        try {
            ListLines lines(path, [] { return true; });
            ADD_FAILURE() << path;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
        }
    }
}

TEST(ListLines, CountsTheEntriesANulHidesOrReadsOnWhereItIsAByteOfItsLine)
{
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string text;
        // The count takes in the rest of the NUL's own line: junk and bad 2 make two. Further NULs
        // at the start of a line are passed over, so one before a ';' leaves a comment, while a
        // blank there makes an entry.
        std::uint64_t after;
    } cases[] = {
        {"no NUL", "a 1\r\nb 2\r\n", 0},
        {"the rest of the NUL's line, and a line behind it", "good.txt 1\0junk\r\nbad 2\r\n"s, 2},
        {"line ends behind it", "a 1\0\r\n\r\n\n"s, 0},
        {"blanks, tabs and NULs behind it", "a 1\0 \t\0\r\n  \r\n\0\0\0\0"s, 0},
        {"a comment behind it", "a 1\0\n;comment\n\0;x\n"s, 0},
        {"a blank before a ';' makes an entry", "a 1\0\n ;x\n"s, 1},
        {"a last line without an end", "a\0\nb"s, 1},
        {"UTF-16, a NUL unit ends it",
            std::string("\xFF\xFE"
                        "a\0\0\0b\0\n\0c\0",
                12),
            2},
    };
    TempDir dir;
    for (const std::size_t blockSize : {std::size_t(1), std::size_t(3), ListLines::BlockSize}) {
        for (const auto& c : cases) {
            ListLines lines(
                dir.Write("list.sfv", c.text), [] { return true; }, blockSize);
            // The lines have to be read to their end first, as the count concerns what follows
            // them.
            readAll(lines);
            EXPECT_EQ(lines.EntriesAfterNul(), c.after) << c.what << ", blocks of " << blockSize;
            // Counted once; read again, counted again.
            EXPECT_EQ(lines.EntriesAfterNul(), 0u) << c.what;
            lines.Rewind();
            readAll(lines);
            EXPECT_EQ(lines.EntriesAfterNul(), c.after) << c.what << " again";
        }
    }
    // Where a NUL is a byte of its line, the lines go on behind it.
    ListLines lines(dir.Write("list.md5", "a\0b\nc\n"s), [] { return true; });
    // The setting is changed before a line is taken, and the Rewind makes it hold from the first
    // byte. The NUL then stays within its line and hides nothing.
    lines.SetNulEndsText(false);
    lines.Rewind();
    EXPECT_EQ(readAll(lines), (Lines {"a\0b"s, "c"}));
    EXPECT_EQ(lines.EntriesAfterNul(), 0u);
}
