#include "core/checksumtext.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::string text(std::size_t size, char first)
{
    std::string t(size, 'A');
    if (size > 0)
        t[0] = first;
    return t;
}

TEST(ChecksumText, KeepsTextsOfEveryLengthThroughCopiesAndMoves)
{
    // Up to 32 characters in place, longer ones in a block of their own.
    for (const std::size_t size : {0, 8, 32, 33, 40, 64, 128}) {
        SCOPED_TRACE(size);
        const std::string expected = text(size, 'x');
        ChecksumText a;
        a = expected;
        EXPECT_EQ(a, expected);
        ChecksumText copied(a);
        EXPECT_EQ(copied, expected);
        ChecksumText assigned;
        assigned = text(130, 'y'); // what it held goes
        assigned = a;
        EXPECT_EQ(assigned, expected);
        ChecksumText moved(std::move(copied));
        EXPECT_EQ(moved, expected);
        ChecksumText movedInto;
        movedInto = text(8, 'z');
        movedInto = std::move(moved);
        EXPECT_EQ(movedInto, expected);
        // Assigning its own text, short or long, keeps it.
        a = std::string_view(a);
        EXPECT_EQ(a, expected);
        a = a;
        EXPECT_EQ(a, expected);
        EXPECT_EQ(std::string(a), expected);
    }
    // Rows grow their vector by moving; each keeps its own text.
    std::vector<ChecksumText> texts;
    for (std::size_t i = 0; i < 100; ++i) {
        texts.emplace_back();
        texts.back() = text(20 + i, static_cast<char>('a' + i % 26));
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], text(20 + i, static_cast<char>('a' + i % 26)));
}

TEST(ChecksumText, CutsWhatNoListGivesAt128)
{
    ChecksumText t;
    t = text(200, 'q');
    EXPECT_EQ(t.size(), 128u);
    EXPECT_EQ(t, text(128, 'q'));
}

TEST(ChecksumText, TakesNoMoreRoomThanAnMd5InPlace)
{
    EXPECT_EQ(sizeof(ChecksumText), 33u);
}

} // namespace
