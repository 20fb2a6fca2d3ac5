/*
 * Turns the calls a check run makes on its view into text on out_, with notes on err_ and an
 * optional progress line. BeginList names the list, BeginRun sets the byte counts to zero, and
 * each row then passes through RowStarted, ProgressChanged and RowFinished, which prints it.
 * PrintTotals closes a list and adds its counts to those PrintGrandTotal shows, so it has to come
 * first. The first failed write is kept in writeError_, and Stopping reports it from then on.
 */
#include "textview.h"

#include "controlescape.h"
#include "core/text/paths.h"
#include "interrupt.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr int InfoWidth = 14; // "File Not Found", the longest Info text

} // namespace

TextView::TextView(Format format, bool quiet, std::FILE* out, std::FILE* err,
    std::unique_ptr<ProgressLine> progress)
    : format_(format)
    , quiet_(quiet)
    , out_(out)
    , err_(err)
    , progress_(std::move(progress))
{
}

void TextView::write(std::string_view text)
{
    // Cleared first, so that an error number left by an earlier call is not taken for the reason
    // of this failure.
    errno = 0;
    keepError(std::fwrite(text.data(), 1, text.size(), out_) == text.size());
}

void TextView::flush()
{
    errno = 0;
    keepError(std::fflush(out_) == 0);
}

void TextView::keepError(bool written)
{
    // Later failures do not replace the first. EIO stands in when no number was set, as 0 would
    // read as success.
    if (!written && writeError_ == 0)
        writeError_ = errno != 0 ? errno : EIO;
}

void TextView::put(std::initializer_list<std::string_view> pieces)
{
    // Written piece by piece: a row's name may be as long as its list.
    if (gapDue_)
        write("\n");
    for (const std::string_view piece : pieces)
        write(piece);
    write("\n");
    // Only the next line printed uses up the gap, so no blank line trails the last list.
    gapDue_ = false;
}

void TextView::BeginList(const std::string& list, bool fullCaption)
{
    list_ = list;
    fullCaption_ = fullCaption;
    endsEarly_.clear();
}

void TextView::CaptionChanged(const ListCaption& caption)
{
    // Kept under --quiet too: with several lists, a row must be placeable.
    if (format_ != Format::Text)
        return;
    // Lists found in folders share their file names often: the path tells
    // them apart.
    put(ShownText(fullCaption_ ? ListCaption {list_, caption.Mode}.Text() : caption.Text()));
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
        progress_->File(ShownText(row.Caption));
}

void TextView::RowFinished(int, const CheckRow& row)
{
    // The row's last position joins the finished bytes: after a row of 100 bytes, position 20 in
    // the next one shows as 120. This comes before the quiet return, so rows not printed count
    // too.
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
        write(line + '\n');
        return;
    }
    std::string info(row.InfoText());
    // Pads but never cuts: a text of 2 characters gets 12 spaces, a longer one than InfoWidth
    // stays whole.
    info.resize(std::max<std::size_t>(info.size(), InfoWidth), ' ');
    const std::string name = ShownText(row.Caption);
    if (row.ReadFailed())
        put({info, "  ", name, "  ", ShownText(row.Actual)});
    else if (row.State == NotOK)
        put({info, "  ", name, "  expected ", ShownText(row.Expected), "  actual ",
            ShownText(row.Actual)});
    else
        put({info, "  ", name});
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

bool TextView::Stopping() const
{
    return Interrupt::Requested() || writeError_ != 0;
}

void TextView::putTotals(const std::array<int, 4>& totals)
{
    put("Files OK: " + std::to_string(totals[0]));
    put("Files Not OK: " + std::to_string(totals[1]));
    put("Files Missing: " + std::to_string(totals[2]));
    put("Files Left: " + std::to_string(totals[3]));
}

void TextView::warn(const std::string& message)
{
    if (format_ == Format::Status)
        return;
    // Flushed first, so that the rows already reported stand above the message where both streams
    // share a terminal.
    std::fflush(out_);
    std::fprintf(err_, "quorvin-check: %s\n", ShownText(message).c_str());
}

void TextView::LinesNotRead(int count)
{
    if (format_ == Format::Status)
        return;
    std::fflush(out_);
    std::fprintf(err_, "quorvin-check: %s: %d %s could not be read\n", ShownText(list_).c_str(),
        count, count == 1 ? "line" : "lines");
}

void TextView::PrintTotals()
{
    if (progress_)
        progress_->Erase();
    // Added in every format, and once per call: a second call for the same list would count it
    // twice.
    for (std::size_t i = 0; i < totals_.size(); ++i)
        grandTotals_[i] += totals_[i];
    if (format_ == Format::Text) {
        putTotals(totals_);
        for (const auto& line : repairability_)
            put(ShownText(line));
        // RowsResetting empties the time, so a run that reports none does not show the one before.
        if (!elapsed_.empty())
            put(elapsed_);
        gapDue_ = true;
    }
    flush();
}

void TextView::PrintLine(const std::string& line)
{
    if (progress_)
        progress_->Erase();
    if (format_ == Format::Text)
        put(ShownText(line));
    flush();
}

void TextView::RepairProgress(const std::string& what, std::uint64_t done, std::uint64_t total)
{
    if (!progress_ || total == 0)
        return;
    // The progress line starts anew only when the total changes, not at each step: totals of 10,
    // 10 and 40 start it twice.
    if (total != repairTotal_) {
        repairTotal_ = total;
        progress_->Start(static_cast<std::int64_t>(total));
    }
    progress_->File(ShownText(what));
    progress_->Update(static_cast<std::int64_t>(done));
}

void TextView::PrintGrandTotal(int lists)
{
    if (format_ != Format::Text)
        return;
    // The number of lists serves this heading alone; the sums come from the PrintTotals calls.
    put("Total of " + std::to_string(lists) + " lists");
    putTotals(grandTotals_);
    flush();
}
