#include "checkcommand.h"

#include "controlescape.h"
#include "core/checker.h"
#include "core/openerror.h"
#include "interrupt.h"
#include "nocache.h"
#include "textview.h"

#include <unistd.h>

CheckCommand::CheckCommand(const CommandLine& options, std::FILE* out, std::FILE* err)
    : options_(options)
    , out_(out)
    , err_(err)
{
}

int CheckCommand::Run()
{
    // Never on a pipe or a file: a log must not fill up with redrawn lines.
    auto progress = ::isatty(::fileno(err_)) ? std::make_unique<ProgressLine>(err_) : nullptr;
    TextView view(options_.Tsv ? TextView::Format::Tsv : TextView::Format::Text, options_.Quiet,
        out_, std::move(progress));
    Checker checker(
        view, options_.NoCache ? std::make_unique<NoCache>() : std::make_unique<FacCache>());
    view.Watch(checker);
    bool unreadable = false;
    bool allOK = true;
    for (const auto& list : options_.Lists) {
        if (Interrupt::Requested())
            break;
        try {
            checker.Load(list);
        } catch (const EFOpenError& error) {
            std::fflush(out_);
            std::fprintf(err_, "%s\n", EscapeControls(error.what()).c_str());
            unreadable = true;
            continue;
        }
        if (!Interrupt::Requested())
            checker.Checkit();
        view.PrintTotals();
        allOK = allOK && checker.Items.Counted(OK) == checker.Items.Count();
    }
    if (Interrupt::Requested())
        return Interrupted;
    if (unreadable)
        return Failed;
    return allOK ? AllOK : NotAllOK;
}
