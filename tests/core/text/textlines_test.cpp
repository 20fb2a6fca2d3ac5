/*
 * Checks splitting text into lines, joining lines with CR LF, decoding text by its byte order
 * mark, and telling whether a text already has the form that joining gives. Splitting accepts more
 * than joining writes, and the last test covers that difference.
 */
#include "core/text/textlines.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* what;
    std::string text;
    Lines lines;
};

// CR LF counts as one end, but LF CR as two, so "a\n\rb" has an empty line in the middle. A line
// end closes a line and does not open another: "\r\n" is one empty line, and empty text has none.
TEST(TextLines, SplitLinesFollowsEveryLineEnd)
{
    const SplitCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without end", "a\r\nb", {"a", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"blank lines stay", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
        {"a line of blanks stays", "  \r\n", {"  "}},
        {"NUL ends the text", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {"empty text", "", {}},
        {"one line end", "\r\n", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textlines::SplitLines(c.text), c.lines) << c.what;
}

// An empty line still gets its own CR LF, while no lines at all give no bytes.
TEST(TextLines, JoinLinesEndsEveryLineWithCrLf)
{
    EXPECT_EQ(textlines::JoinLines(std::vector<std::string> {"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(textlines::JoinLines(std::vector<std::string> {}), "");
}

// The UTF-16 rows pass an explicit length, because their zero bytes would otherwise end the string
// early. In the surrogate row the units D83D and DE00 join into U+1F600, which takes four bytes in
// UTF-8.
TEST(TextLines, ByteOrderMarkIsHonouredAndEverythingElseKept)
{
    const struct {
        const char* what;
        std::string bytes, text;
    } cases[] = {
        {"UTF-8 mark skipped",
            "\xEF\xBB\xBF"
            "a b",
            "a b"},
        {"UTF-16 LE decoded",
            std::string("\xFF\xFE"
                        "a\0\xE9\0\r\0\n\0",
                10),
            "a\xC3\xA9\r\n"},
        {"UTF-16 BE decoded", std::string("\xFE\xFF\0a\x20\xAC", 6), "a\xE2\x82\xAC"},
        {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"no mark: bytes stay, invalid UTF-8 too", "\xE9t\xE9\x00x", "\xE9t\xE9\x00x"},
        {"mark not at the start stays", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textlines::DecodeByteOrderMark(c.bytes), c.text) << c.what;
}

// A text passes only if joining its lines again would give the same bytes. "a" fails because
// joining adds a CR LF, and "a\0\r\n" because splitting stops at the NUL and the rest would be
// lost.
TEST(TextLines, OurFormIsExactlyWhatJoinLinesWrites)
{
    for (const char* text : {"", "a\r\n", "a\r\n\r\nb\r\n"})
        EXPECT_TRUE(textlines::InOurForm(text, textlines::SplitLineViews(text))) << text;
    // The explicit lengths keep the NUL, and what follows it, inside the last two strings.
    for (const std::string& text : std::vector<std::string> {"a", "a\n", "a\r", "a\r\nb", "a\n\r\n",
             "a\r\r\n", std::string("a\0\r\n", 4), std::string("\r\n\0", 3)})
        EXPECT_FALSE(textlines::InOurForm(text, textlines::SplitLineViews(text))) << text;
}
