/*
 * Stands in for the front end in tests: the checker calls the overrides, and what they are told,
 * or a count of the calls, lands in public fields for the test to read. Totals, caption, elapsed
 * time and repairability keep the last value only, while progress, scrolls and the messages about
 * a list or its cache are appended in order. A test can act from inside the run by setting
 * onMessages, which ProcessMessages calls.
 */
#pragma once

#include "core/run/checkview.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Remembers what the checker told its front end.
class RecordingView final : public CheckView {
public:
    void CaptionChanged(const ListCaption& text) override { caption = text.Text(); }
    void RowsResetting() override { ++resets; }
    void RowsReset() override { }
    void RowChanged(int) override { }
    void TotalsChanged(int ok, int notOk, int missing, int left) override
    {
        totals = {ok, notOk, missing, left};
    }
    void ProgressChanged(std::int64_t minimum, std::int64_t maximum, std::int64_t position) override
    {
        progress.push_back({minimum, maximum, position});
    }
    void ScrollToTop() override { scrolls.push_back(0); }
    void ScrollOneRowDown() override { scrolls.push_back(1); }
    void ElapsedText(const std::string& text) override { elapsed = text; }
    bool ProcessMessages() override
    {
        ++messages;
        // Calling an empty std::function would throw, so this check is what makes the hook
        // optional.
        if (onMessages)
            onMessages();
        return false;
    }

    void ListEndsEarly(const std::string& message) override { endsEarly.push_back(message); }
    void CacheNotWritten(const std::string& message) override
    {
        cacheNotWritten.push_back(message);
    }
    void LinesNotRead(int count) override { linesNotRead.push_back(count); }
    void NotAList(const std::string& message) override { notAList.push_back(message); }
    void RepairabilityChanged(const std::vector<std::string>& lines) override
    {
        repairability = lines;
        ++repairabilityChanges;
    }

    std::string caption = "QUORVIN";
    int resets = 0;
    // Starting at -1 keeps "never told" apart from a reported zero.
    std::array<int, 4> totals {-1, -1, -1, -1}; // OK, not OK, missing, left
    std::vector<std::array<std::int64_t, 3>> progress;
    std::vector<int> scrolls; // 0: to the top, 1: one row down
    std::string elapsed;
    int messages = 0;
    std::vector<std::string> endsEarly;
    std::vector<std::string> cacheNotWritten;
    std::vector<int> linesNotRead;
    std::vector<std::string> notAList;
    std::vector<std::string> repairability;
    int repairabilityChanges = 0;
    std::function<void()> onMessages;
};
