/*
 * Checks the text, icon and title of the program's message boxes without opening any. The rule for
 * the closing full stop is tested on plain strings; the boxes themselves are recorded by a capture
 * function that the test installs and removes.
 */
#include "gui/messageboxes.h"

#include "qtprinters.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both texts are UTF-8 bytes; shown is what the box must display for message.
struct TextCase {
    const char* name;
    std::string message;
    std::string shown;
};

// The error box appends "." only when the last byte sorts after ".".
const std::vector<TextCase> TextCases = {
    {"letter", "Cannot open file /a/list.sfv", "Cannot open file /a/list.sfv."},
    {"full stop already", "Range check error.", "Range check error."},
    {"comma sorts before", "list,", "list,"},
    {"minus sorts before", "a-", "a-"},
    {"blank sorts before", "trailing blank ", "trailing blank "},
    {"slash sorts after", "folder/", "folder/."},
    {"digit sorts after", "Error 5", "Error 5."},
    {"non-ASCII letter, byte above 0x7F", "caf\xc3\xa9", "caf\xc3\xa9."},
    {"empty message", "", ""},
};

} // namespace

TEST(MessageBoxesTest, ErrorTextAppendsAFullStopOnlyAfterBytesAboveIt)
{
    // The accented letter ends in byte 0xA9, which lies above the full stop's 0x2E only if bytes
    // are compared as unsigned. The empty message has no last byte and must stay empty.
    for (const TextCase& c : TextCases)
        EXPECT_EQ(MessageBoxes::ErrorText(c.message), QString::fromUtf8(c.shown)) << c.name;
}

TEST(MessageBoxesTest, BoxesCarryIconTitleAndText)
{
    std::vector<MessageBoxes::Shown> shown;
    MessageBoxes::SetCapture([&](const MessageBoxes::Shown& box) { shown.push_back(box); });
    MessageBoxes::ShowException(std::runtime_error("Cannot open file x"));
    MessageBoxes::ShowMessage("Soon!");
    // Removed before the checks: a failed ASSERT leaves the test at once, and the capture refers
    // to the local vector.
    MessageBoxes::SetCapture(nullptr);

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].title, MessageBoxes::Title());
    EXPECT_EQ(shown[0].text, "Cannot open file x.");
    EXPECT_EQ(shown[1].icon, QMessageBox::NoIcon);
    EXPECT_EQ(shown[1].title, MessageBoxes::Title());
    EXPECT_EQ(shown[1].text, "Soon!");
}
