#pragma once

#include "core/checkview.h"
#include "progressline.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

class Checker;
struct CheckRow;

// The checker's front end on a terminal or a pipe: one result line per row
// once the run is done with it, then the totals and the run's time.
class TextView final : public CheckView {
public:
    enum class Format { Text, Tsv };

    // progress is null when no progress line is wanted (not a terminal).
    TextView(Format format, bool quiet, std::FILE* out, std::unique_ptr<ProgressLine> progress);

    // The checker whose rows are shown and which Ctrl-C stops.
    void Watch(Checker& checker) { checker_ = &checker; }
    // The totals of the list just checked, and its time if the run ended
    // normally; nothing in the tab-separated format.
    void PrintTotals();

    void CaptionChanged(const std::string& caption) override;
    void RowsResetting() override;
    void RowsReset() override { }
    void RowChanged(int index) override;
    void TotalsChanged(int ok, int notOk, int missing, int left) override;
    void ProgressChanged(
        std::int64_t minimum, std::int64_t maximum, std::int64_t position) override;
    void ScrollToTop() override { }
    void ScrollOneRowDown() override { }
    void ElapsedText(const std::string& text) override { elapsed_ = text; }
    void ProcessMessages() override;
    void ListEndsEarly(const std::string& message) override;

private:
    void report(const CheckRow& row);
    // Writes a line of the text format, a blank line first when an earlier
    // list's output stands above it.
    void put(const std::string& line);

    Format format_;
    bool quiet_;
    std::FILE* out_;
    std::unique_ptr<ProgressLine> progress_;
    Checker* checker_ = nullptr;
    int reading_ = -1; // the row the run is at
    std::array<int, 4> totals_ {}; // OK, not OK, missing, left
    std::string elapsed_;
    bool gapDue_ = false;
};
