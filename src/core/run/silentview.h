#pragma once

#include "core/run/checkview.h"

// A front end that shows nothing, for driving the core alone: benchmarks
// and fuzzing.
class SilentView : public CheckView {
public:
    void CaptionChanged(const ListCaption&) override { }
    void RowsResetting() override { }
    void RowsReset() override { }
    void RowChanged(int) override { }
    void TotalsChanged(int, int, int, int) override { }
    void ProgressChanged(std::int64_t, std::int64_t, std::int64_t) override { }
    void ScrollToTop() override { }
    void ScrollOneRowDown() override { }
    void ElapsedText(const std::string&) override { }
    bool ProcessMessages() override { return false; }
};
