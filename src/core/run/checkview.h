#pragma once

#include "core/run/checkrow.h"

#include <cstdint>
#include <string>
#include <vector>

// The window's caption once a list is loaded: "QUORVIN: ", the list's file
// name and the mode (" - CRC32 MODE"). A front end may word it otherwise.
struct ListCaption {
    std::string FileName; // without its folder
    std::string Mode;
    std::string Text() const { return "QUORVIN: " + FileName + Mode; }
};

// What the checker tells its front end. The window implements it with
// widgets, the command line with text, the tests with a recorder.
class CheckView {
public:
    virtual ~CheckView() = default;

    virtual void CaptionChanged(const ListCaption& caption) = 0;
    // The row set is about to be replaced, and has been replaced.
    virtual void RowsResetting() = 0;
    virtual void RowsReset() = 0;
    virtual void RowChanged(int index) = 0;
    // The run has come to a row, and is done with it: its result is final.
    // A row cut short by a stop is never finished.
    virtual void RowStarted(int /*index*/, const CheckRow& /*row*/) { }
    virtual void RowFinished(int /*index*/, const CheckRow& /*row*/) { }
    virtual void TotalsChanged(int ok, int notOk, int missing, int left) = 0;
    // Progress through the file being read, in bytes.
    virtual void ProgressChanged(std::int64_t minimum, std::int64_t maximum, std::int64_t position)
        = 0;
    virtual void ScrollToTop() = 0;
    virtual void ScrollOneRowDown() = 0;
    virtual void ElapsedText(const std::string& text) = 0;
    // Lets the user act during a run; Stop is honoured right after it. True
    // asks the run to stop, as Checker::Stop does.
    virtual bool ProcessMessages() = 0;
    // A list was read only in part (a PAR file that ends early); its rows
    // so far stand. Told once, at the end of the load, in words for the user.
    virtual void ListEndsEarly(const std::string& /*message*/) { }
    // An SFV list whose text ends at a NUL byte with rows after it: told as
    // a list that ends early, unless the view keeps it beside the rows.
    virtual void ListEndsAtNul(const std::string& message) { ListEndsEarly(message); }
    // The cache could not be kept (its lock held elsewhere, no folder for
    // its records): from now on it is neither trusted nor written. Told once
    // per load and run, in words for the user.
    virtual void CacheNotWritten(const std::string& /*message*/) { }
    // A checksum file was read, but this many of its lines fit no form
    // (blank lines and "#" comments aside). Told once, at the end of the load.
    virtual void LinesNotRead(int /*count*/) { }
    // An SFV list none of whose rows gives a CRC of 8 hex digits: most
    // likely no list at all. Its rows stand. Told once, at the end of the
    // load, in words for the user.
    virtual void NotAList(const std::string& /*message*/) { }
    // Checker::Repairability changed to lines: emptied by a load, filled by
    // a whole run over a PAR2 set.
    virtual void RepairabilityChanged(const std::vector<std::string>& /*lines*/) { }
    // The list shown is set aside while a list being made shows in its
    // place (Checker::ShowMaking), and is back when none was made: the
    // checker tells its rows, totals and repairability again, the view
    // brings back what else it showed of it, its caption too.
    virtual void ListSetAside() { }
    virtual void ListBack() { }
};
