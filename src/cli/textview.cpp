#include "textview.h"

#include "controlescape.h"
#include "core/checker.h"
#include "core/textcodec.h"
#include "interrupt.h"

#include <algorithm>

namespace {

constexpr int InfoWidth = 14; // "File Not Found", the longest Info text

} // namespace

TextView::TextView(
    Format format, bool quiet, std::FILE* out, std::unique_ptr<ProgressLine> progress)
    : format_(format)
    , quiet_(quiet)
    , out_(out)
    , progress_(std::move(progress))
{
}

void TextView::put(const std::string& line)
{
    if (gapDue_) {
        std::fputc('\n', out_);
        gapDue_ = false;
    }
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
}

void TextView::CaptionChanged(const std::string& caption)
{
    if (format_ == Format::Text && !quiet_)
        put(EscapeControls(caption));
}

void TextView::RowsResetting()
{
    reading_ = -1;
    elapsed_.clear();
}

void TextView::RowChanged(int index)
{
    const CheckRow& row = checker_->Items[index];
    if (row.Indent == 1) {
        reading_ = index;
        return;
    }
    // The run lets go of a row by taking its mark away; only then is the
    // row's result final.
    if (index != reading_)
        return;
    reading_ = -1;
    if (progress_)
        progress_->Erase();
    // A row still unread at that point was cut short by Ctrl-C: it has no
    // result to show.
    if (row.State == Unchecked && row.Actual == "?")
        return;
    if (quiet_ && row.State == OK)
        return;
    report(row);
}

void TextView::report(const CheckRow& row)
{
    if (format_ == Format::Tsv) {
        const std::string line = std::to_string(row.State) + '\t' + row.Info + '\t'
            + EscapeControls(row.Caption) + '\t' + EscapeControls(row.Expected) + '\t'
            + EscapeControls(row.Actual) + '\t' + EscapeControls(row.Size);
        std::fputs((line + '\n').c_str(), out_);
        return;
    }
    std::string line = row.Info;
    line.resize(std::max<std::size_t>(line.size(), InfoWidth), ' ');
    line += "  " + EscapeControls(textcodec::ReadableText(row.Caption));
    if (row.Actual.starts_with("Error : "))
        line += "  " + EscapeControls(row.Actual);
    else if (row.State == NotOK)
        line += "  expected " + EscapeControls(row.Expected) + "  actual "
            + EscapeControls(row.Actual);
    put(line);
}

void TextView::TotalsChanged(int ok, int notOk, int missing, int left)
{
    totals_ = {ok, notOk, missing, left};
}

void TextView::ProgressChanged(std::int64_t, std::int64_t maximum, std::int64_t position)
{
    if (progress_)
        progress_->Update(maximum, position);
}

void TextView::ProcessMessages()
{
    if (Interrupt::Requested())
        checker_->Stopped = true;
}

void TextView::ListEndsEarly(const std::string& message)
{
    std::fflush(out_);
    std::fprintf(stderr, "%s\n", EscapeControls(message).c_str());
}

void TextView::PrintTotals()
{
    if (progress_)
        progress_->Erase();
    if (format_ == Format::Text) {
        put("Files OK: " + std::to_string(totals_[0]));
        put("Files Not OK: " + std::to_string(totals_[1]));
        put("Files Missing: " + std::to_string(totals_[2]));
        put("Files Left: " + std::to_string(totals_[3]));
        if (!elapsed_.empty())
            put(elapsed_);
        gapDue_ = true;
    }
    std::fflush(out_);
}
