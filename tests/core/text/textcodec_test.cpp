#include "core/text/casefold.h"
#include "core/text/textcodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, Utf8IsTakenOnlyWhenStrictlyValid)
{
    const struct {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII", "a.txt", true},
        {"two, three and four bytes", "\u00fc\u65e5\U0001d11e", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"Windows-1252 byte",
            "St\xfc"
            "ck",
            false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"cut short", "\xe6\x97", false},
        {"lone continuation byte", "\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textcodec::IsUtf8(c.bytes), c.valid) << c.what;
}

TEST(TextCodec, Windows1252ReadsEveryByte)
{
    EXPECT_EQ(textcodec::Windows1252ToUtf8("St\xfc"
                                           "ck \x80\x9f\xa0\xff"),
        "St\u00fcck \u20ac\u0178\u00a0\u00ff");
    // The five bytes without a character read as Windows reads them.
    EXPECT_EQ(
        textcodec::Windows1252ToUtf8("\x81\x8d\x8f\x90\x9d"), "\u0081\u008d\u008f\u0090\u009d");
}

TEST(TextCodec, ReadableTextDecodesOnlyWhatIsNotUtf8)
{
    EXPECT_EQ(textcodec::ReadableText("\u00e4rger.bin"), "\u00e4rger.bin");
    // Valid UTF-8 that also reads as Windows-1252 stays UTF-8.
    EXPECT_EQ(textcodec::ReadableText("\xc3\xa9"), "\u00e9");
    EXPECT_EQ(textcodec::ReadableText("caf\xe9 \x80"), "caf\u00e9 \u20ac");
    // No control character for an undefined byte: a replacement instead.
    EXPECT_EQ(textcodec::ReadableText("x\x9dy\xe9"), "x\ufffdy\u00e9");
}

TEST(TextCodec, Utf16JoinsSurrogatePairsAndReplacesLoneOnes)
{
    const auto decode = [](std::u16string units) {
        std::string bytes;
        for (const char16_t unit : units) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return textcodec::Utf16LeToUtf8(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), units.size());
    };
    EXPECT_EQ(decode(u"St\u00fcck \u65e5\u672c\u8a9e"), "St\u00fcck \u65e5\u672c\u8a9e");
    EXPECT_EQ(decode(u"\U0001d11e\U0010ffff"), "\U0001d11e\U0010ffff");
    EXPECT_EQ(decode({0xD834, 'a'}), "\ufffda");
    EXPECT_EQ(decode({'a', 0xD834}), "a\ufffd");
    EXPECT_EQ(decode({0xDD1E, 0xD834}), "\ufffd\ufffd");
    EXPECT_EQ(decode({0xD834, 0xD834, 0xDD1E}), "\ufffd\U0001d11e");
}

TEST(CaseFold, SimpleFoldingOfEveryScript)
{
    const struct {
        char32_t from, to;
    } cases[] = {
        {U'A', U'a'},
        {U'Z', U'z'},
        {U'a', U'a'},
        {U'@', U'@'},
        {U'[', U'['},
        {0x00C4, 0x00E4}, // Ä
        {0x00DE, 0x00FE}, // Þ
        {0x00D7, 0x00D7}, // × between the Latin-1 capitals
        {0x00B5, 0x03BC}, // micro sign to mu
        {0x0100, 0x0101},
        {0x012E, 0x012F},
        {0x0101, 0x0101}, // alternating pairs
        {0x0130, 0x0130}, // İ folds only in full or Turkic folding
        {0x017F, U's'}, // long s
        {0x1E9E, 0x00DF}, // capital sharp s, simply
        {0x00DF, 0x00DF},
        {0x03A3, 0x03C3},
        {0x03C2, 0x03C3}, // both sigmas
        {0x0410, 0x0430},
        {0x0400, 0x0450}, // Cyrillic
        {0x0531, 0x0561}, // Armenian
        {0x10A0, 0x2D00}, // Georgian
        {0x13F8, 0x13F0},
        {0xAB70, 0x13A0}, // Cherokee folds to its capitals
        {0x212A, U'k'},
        {0x2126, 0x03C9}, // Kelvin and Ohm signs
        {0xFF21, 0xFF41}, // fullwidth
        {0x10400, 0x10428}, // Deseret, beyond the 16-bit range
        {0x1E921, 0x1E943}, // Adlam, the last run
        {0x65E5, 0x65E5},
        {0x10FFFF, 0x10FFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(casefold::FoldCodePoint(c.from), c.to) << std::hex << unsigned(c.from);
}

TEST(CaseFold, NamesFoldByCodePointOrOnlyInAsciiWhenNotUtf8)
{
    EXPECT_EQ(casefold::FoldName("COVER.JPG"), "cover.jpg");
    EXPECT_EQ(casefold::FoldName("\u00c4RGER \u0391\u0392\u0393"), "\u00e4rger \u03b1\u03b2\u03b3");
    // Folding may change a name's length in bytes.
    EXPECT_EQ(casefold::FoldName("\u212a\u0130"), "k\u0130");
    EXPECT_EQ(casefold::FoldName("\U00010400x"), "\U00010428x");
    // Bytes that are not UTF-8 keep all but A to Z.
    EXPECT_EQ(casefold::FoldName("ST\xdc"
                                 "CK"),
        "st\xdc"
        "ck");
}
