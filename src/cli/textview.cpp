#include "textview.h"

#include "controlescape.h"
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
    // Kept under --quiet too: with several lists, a row must be placeable.
    if (format_ == Format::Text)
        put(EscapeControls(caption));
}

void TextView::BeginRun(std::int64_t total)
{
    bytesDone_ = 0;
    rowBytes_ = 0;
    if (progress_)
        progress_->Start(total);
}

void TextView::RowStarted(int, const CheckRow& row)
{
    rowBytes_ = 0;
    if (progress_)
        progress_->File(EscapeControls(row.Caption));
}

void TextView::RowFinished(int, const CheckRow& row)
{
    bytesDone_ += rowBytes_;
    rowBytes_ = 0;
    if (progress_)
        progress_->Erase();
    if (quiet_ && row.State == OK)
        return;
    report(row);
}

void TextView::report(const CheckRow& row)
{
    if (format_ == Format::Status)
        return;
    if (format_ == Format::Tsv) {
        const std::string line = std::to_string(row.State) + '\t' + std::string(row.InfoText())
            + '\t' + EscapeField(row.Caption) + '\t' + EscapeField(row.Expected) + '\t'
            + EscapeField(row.Actual) + '\t' + row.SizeText() + '\t' + EscapeField(list_);
        std::fputs((line + '\n').c_str(), out_);
        return;
    }
    std::string line(row.InfoText());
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

void TextView::ProgressChanged(std::int64_t, std::int64_t, std::int64_t position)
{
    rowBytes_ = position;
    if (progress_)
        progress_->Update(bytesDone_ + rowBytes_);
}

bool TextView::ProcessMessages()
{
    return Interrupt::Requested();
}

void TextView::putTotals(const std::array<int, 4>& totals)
{
    put("Files OK: " + std::to_string(totals[0]));
    put("Files Not OK: " + std::to_string(totals[1]));
    put("Files Missing: " + std::to_string(totals[2]));
    put("Files Left: " + std::to_string(totals[3]));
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
    for (std::size_t i = 0; i < totals_.size(); ++i)
        grandTotals_[i] += totals_[i];
    if (format_ == Format::Text) {
        putTotals(totals_);
        if (!elapsed_.empty())
            put(elapsed_);
        gapDue_ = true;
    }
    std::fflush(out_);
}

void TextView::PrintGrandTotal(int lists)
{
    if (format_ != Format::Text)
        return;
    put("Total of " + std::to_string(lists) + " lists");
    putTotals(grandTotals_);
    std::fflush(out_);
}
