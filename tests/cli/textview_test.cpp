/*
 * Feeds a text view made-up check results and compares what it wrote, byte for byte. Two temporary
 * files stand in for the output and error streams: caption and rows must land in the first, notes
 * in the second. The view is gone before either is read back.
 */
#include "textview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A stream the view writes to, read back whole.
class Stream {
public:
    Stream()
        : file_(std::tmpfile())
    {
    }
    ~Stream() { std::fclose(file_); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    std::FILE* File() const { return file_; }
    std::string Text() const
    {
        // stdio needs a flush or a reposition between writing and reading the same stream.
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        char block[256];
        // A read of 0 bytes, at the end or on an error, ends the loop.
        while (const std::size_t got = std::fread(block, 1, sizeof block, file_))
            text.append(block, got);
        return text;
    }

private:
    std::FILE* file_;
};

TEST(TextView, WordsTheCaptionAndRowsFromTheirDataAndTellsNotesOnTheStreamGiven)
{
    Stream out, err;
    {
        TextView view(TextView::Format::Text, false, out.File(), err.File(), nullptr);
        CheckView& core = view;
        view.BeginList("found/set.sfv", true);
        // The caption's own set.sfv is not printed: the line shows the path given to BeginList,
        // followed by the second part.
        core.CaptionChanged({"set.sfv", " - CRC32 MODE"});
        CheckRow unreadable;
        unreadable.Caption = "a";
        unreadable.Info = RowInfo::Unchecked;
        unreadable.Actual = "Error : Cannot open file a";
        core.RowFinished(0, unreadable);
        CheckRow bad;
        bad.Caption = "b";
        bad.Info = RowInfo::ErrorInFile;
        bad.State = NotOK;
        bad.Expected = "00000000";
        bad.Actual = "352441C2";
        core.RowFinished(1, bad);
        core.LinesNotRead(2);
        core.CacheNotWritten("the cache is not kept");
    }
    EXPECT_EQ(out.Text(),
        "QUORVIN: found/set.sfv - CRC32 MODE\n"
        "Unchecked       a  Error : Cannot open file a\n"
        "Error in file   b  expected 00000000  actual 352441C2\n");
    EXPECT_EQ(err.Text(),
        "quorvin-check: found/set.sfv: 2 lines could not be read\n"
        "quorvin-check: the cache is not kept\n");
}

} // namespace
