#include "core/run/checkrow.h"
#include "core/run/checksumtext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Hex of the given length that differs at every place, so a text cut or
// copied from the wrong place shows.
std::string hexOf(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back("0123456789ABCDEF"[(i * 7 + i / 16) % 16]);
    return text;
}

} // namespace

TEST(ChecksumText, TextsOfEveryLengthSurviveCopyMoveAndAssignment)
{
    // Up to 32 in place, longer in a block of their own: each way a text
    // goes from one to another, between both sorts.
    for (const std::size_t length : {0, 8, 32, 33, 64, 128}) {
        const std::string hex = hexOf(length);
        ChecksumText text;
        text = hex;
        EXPECT_EQ(std::string(text), hex) << length;
        EXPECT_EQ(text.size(), length);

        ChecksumText copied(text);
        EXPECT_EQ(std::string(copied), hex) << length;
        EXPECT_EQ(std::string(text), hex) << length << ": the copy took the original's";

        ChecksumText moved(std::move(copied));
        EXPECT_EQ(std::string(moved), hex) << length;

        for (const std::size_t before : {0, 8, 33, 128}) {
            ChecksumText assigned;
            assigned = hexOf(before);
            assigned = text;
            EXPECT_EQ(std::string(assigned), hex) << before << " to " << length;
            ChecksumText moveAssigned;
            moveAssigned = hexOf(before);
            moveAssigned = std::move(assigned);
            EXPECT_EQ(std::string(moveAssigned), hex) << before << " to " << length;
            // Over itself, and from its own characters.
            const ChecksumText& same = moveAssigned;
            moveAssigned = same;
            EXPECT_EQ(std::string(moveAssigned), hex) << length;
            moveAssigned = std::string_view(moveAssigned).substr(length / 2);
            EXPECT_EQ(std::string(moveAssigned), hex.substr(length / 2)) << length;
        }
    }
}

TEST(ChecksumText, LongerThanItsMostIsCut)
{
    ChecksumText text;
    text = std::string(300, 'A');
    EXPECT_EQ(std::string(text), std::string(ChecksumText::MaxSize, 'A'));
}

TEST(ChecksumText, RowsStayAsSmallAsTheirShortTexts)
{
    // A row's text is in place or an address: no larger for the long ones.
    EXPECT_LE(sizeof(ChecksumText), ChecksumText::Capacity + 1);
    EXPECT_LE(sizeof(CheckRow), 128U);
}
