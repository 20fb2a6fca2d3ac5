#pragma once

#include "core/run/checkview.h"
#include "progressline.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The checker's front end on a terminal or a pipe: one result line per row
// once the run is done with it, then the totals, what a PAR2 set's recovery
// slices can repair, and the run's time; after several lists, their grand
// total.
class TextView final : public CheckView {
public:
    enum class Format {
        Text,
        Tsv,
        Status // nothing at all
    };

    // progress is null when no progress line is wanted (not a terminal);
    // err takes what the core tells besides the rows.
    TextView(Format format, bool quiet, std::FILE* out, std::FILE* err,
        std::unique_ptr<ProgressLine> progress);

    // The list whose rows come next, as given on the command line; its
    // caption names it so in full, else by its file name alone.
    void BeginList(const std::string& list, bool fullCaption);
    // A run over files of total bytes begins; only the progress line uses it.
    void BeginRun(std::int64_t total);
    bool ShowsProgress() const { return progress_ != nullptr; }
    // The totals of the list just checked, and its time if the run ended
    // normally; nothing in the tab-separated format.
    void PrintTotals();
    // A line of its own in the text format, such as what a repair did.
    void PrintLine(const std::string& line);
    // How far a repair has got: what it works on (a file's name, or what
    // its arithmetic does), and done of total steps of the part under way.
    void RepairProgress(const std::string& what, std::uint64_t done, std::uint64_t total);
    // The totals over every list shown so far.
    void PrintGrandTotal(int lists);

    void CaptionChanged(const ListCaption& caption) override;
    void RowsResetting() override { elapsed_.clear(); }
    void RowsReset() override { }
    void RowChanged(int) override { }
    void RowStarted(int index, const CheckRow& row) override;
    void RowFinished(int index, const CheckRow& row) override;
    void TotalsChanged(int ok, int notOk, int missing, int left) override;
    void ProgressChanged(
        std::int64_t minimum, std::int64_t maximum, std::int64_t position) override;
    void ScrollToTop() override { }
    void ScrollOneRowDown() override { }
    void ElapsedText(const std::string& text) override { elapsed_ = text; }
    // Ctrl-C, or a report that can no longer be written, ends the call.
    bool Stopping() const;
    bool ProcessMessages() override { return Stopping(); }
    void ListEndsEarly(const std::string& message) override { endsEarly_ = message; }
    void CacheNotWritten(const std::string& message) override { warn(message); }
    void LinesNotRead(int count) override;
    void NotAList(const std::string& message) override { warn(message); }
    void RepairabilityChanged(const std::vector<std::string>& lines) override
    {
        repairability_ = lines;
    }
    // Why the last list loaded was read only in part; empty when it was whole.
    const std::string& EndsEarly() const { return endsEarly_; }
    // The system's error number of the first write to out that failed; 0
    // while every write has gone through.
    int WriteError() const { return writeError_; }

private:
    // A word on standard error, before which what was written so far goes out.
    void warn(const std::string& message);
    void report(const CheckRow& row);
    void putTotals(const std::array<int, 4>& totals);
    // Writes a line of the text format, a blank line first when an earlier
    // list's output stands above it.
    void put(std::initializer_list<std::string_view> pieces);
    void put(std::string_view line) { put({line}); }
    void write(std::string_view text);
    void flush();
    // Keeps the reason of the first write that failed.
    void keepError(bool written);

    Format format_;
    bool quiet_;
    std::FILE* out_;
    std::FILE* err_;
    std::unique_ptr<ProgressLine> progress_;
    std::string list_;
    bool fullCaption_ = false;
    std::string endsEarly_;
    int writeError_ = 0;
    std::array<int, 4> totals_ {}; // OK, not OK, missing, left
    std::array<int, 4> grandTotals_ {};
    std::string elapsed_;
    std::vector<std::string> repairability_; // printed after the totals
    bool gapDue_ = false;
    std::int64_t bytesDone_ = 0; // of the rows finished in this run
    std::int64_t rowBytes_ = 0; // of the row being read
    std::uint64_t repairTotal_ = 0; // of the repair's part shown
};
