/*
 * Runs a table of byte strings through ShownText and EscapeField and compares both results with
 * the ones expected, naming the row that fails.
 */
#include "controlescape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ControlEscape, ControlsBecomeEscapesOfTheirBytesAndNothingElseChanges)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string shown;
        std::string field;
    };
    // The two functions part at a backslash, which only EscapeField doubles, and at text that is
    // not UTF-8. There ShownText turns the bytes into UTF-8, so a lone C2 becomes C3 82, while
    // EscapeField keeps it as it is. EscapeField still escapes the pair C2 9B in such text, as the
    // last row shows.
    const std::vector<Case> cases {
        {"plain", "a b.txt", "a b.txt", "a b.txt"},
        {"C0 and DEL", "t\tn\nr\re\x1b\x7f", "t\\tn\\nr\\re\\x1b\\x7f", "t\\tn\\nr\\re\\x1b\\x7f"},
        {"backslash", "a\\b", "a\\b", "a\\\\b"},
        {"C1 in UTF-8", "\xc2\x80-\xc2\x9b-\xc2\x9f", "\\xc2\\x80-\\xc2\\x9b-\\xc2\\x9f",
            "\\xc2\\x80-\\xc2\\x9b-\\xc2\\x9f"},
        {"no C1 beside it", "\xc2\xa0\xc2\xbf\xc3\x9b", "\xc2\xa0\xc2\xbf\xc3\x9b",
            "\xc2\xa0\xc2\xbf\xc3\x9b"},
        {"continuation bytes", "\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80",
            "\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"a lone C2", "x\xc2", "x\xc3\x82", "x\xc2"},
        // Not UTF-8: the Windows-1252 reading, with the five undefined bytes
        // read as C1 controls; the field is not read at all.
        {"Windows-1252", "\x80\x81\x8d\x8f\x90\x9b\x9d\xdc",
            "\xe2\x82\xac\\x81\\x8d\\x8f\\x90\xe2\x80\xba\\x9d\xc3\x9c",
            "\x80\x81\x8d\x8f\x90\x9b\x9d\xdc"},
        {"C0 not UTF-8", "\x1b\xff", "\\x1b\xc3\xbf", "\\x1b\xff"},
        {"C1 bytes in a name that is not UTF-8", "\xff\xc2\x9b", "\xc3\xbf\xc3\x82\xe2\x80\xba",
            "\xff\\xc2\\x9b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownText(c.bytes), c.shown) << c.what;
        EXPECT_EQ(EscapeField(c.bytes), c.field) << c.what;
    }
}

} // namespace
