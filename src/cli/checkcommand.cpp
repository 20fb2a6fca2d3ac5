/*
 * Takes the arguments one after another, as standard input, a folder or a list, and brings each
 * list found through load, run and totals. One TextView serves the whole call, while each list
 * gets a Checker of its own. Trouble with one list is reported and noted in unreadable_ or allOK_,
 * and the next list still has its turn unless the view says to stop. Run turns these notes into
 * the exit status after the last list, so a step that fails has to set its flag as well as
 * complain.
 */
#include "checkcommand.h"

#include "console.h"
#include "controlescape.h"
#include "core/platform/fileio.h"
#include "core/platform/openerror.h"
#include "core/repair/setrepair.h"
#include "core/run/checker.h"
#include "interrupt.h"
#include "listfolder.h"
#include "stdinlist.h"
#include "textview.h"

#include <cerrno>
#include <cstring>

namespace {

// What a run over the list will read, for the progress line: the files the
// run will find for its rows.
std::int64_t bytesToRead(Checker& checker)
{
    std::int64_t total = 0;
    fileio::FileInfo file;
    for (const int i : checker.RowsToRead()) {
        if (Interrupt::Requested())
            break;
        // A row whose file is not found, or is no regular file, adds nothing to the total.
        if (checker.RowFile(i, file) && file.regular)
            total += file.size;
    }
    return total;
}

// A path that cannot be looked up is no folder here, so Run passes it on to check as a list.
bool isFolder(const std::string& path)
{
    fileio::FileInfo info;
    return fileio::Stat(path, info) && info.directory;
}

} // namespace

// The options are kept by reference and must outlive the command.
CheckCommand::CheckCommand(const CommandLine& options, std::FILE* out, std::FILE* err)
    : options_(options)
    , out_(out)
    , err_(err)
{
}

void CheckCommand::complain(const std::string& message)
{
    // With --status the message is dropped, so a caller must not count on it: the flags alone
    // carry the result to the exit status.
    if (options_.Status)
        return;
    std::fflush(out_);
    std::fprintf(err_, "quorvin-check: %s\n", ShownText(message).c_str());
}

int CheckCommand::Run()
{
    // --status wins when --tsv is given too.
    const auto format = options_.Status ? TextView::Format::Status
        : options_.Tsv                  ? TextView::Format::Tsv
                                        : TextView::Format::Text;
    // Never on a pipe or a file: a log must not fill up with redrawn lines.
    auto progress = !options_.Status && console::IsTerminal(err_)
        ? std::make_unique<ProgressLine>(err_)
        : nullptr;
    TextView view(format, options_.Quiet, out_, err_, std::move(progress));
    // Set before the first list, since its caption is already printed when a later one is reached.
    fullCaptions_ = options_.Lists.size() > 1;
    for (const auto& list : options_.Lists) {
        if (view.Stopping())
            break;
        if (list == "-")
            checkStdin(view);
        else if (isFolder(list))
            checkFolder(view, list);
        else
            check(view, list);
    }
    // With a single loaded list the grand total would only repeat that list's own.
    if (loaded_ >= 2 && !view.Stopping())
        view.PrintGrandTotal(loaded_);
    // The order of these tests ranks the results: an interrupt, then a failed write, then a list
    // that could not be read, then bad rows. One unreadable list beside one with a missing file
    // thus gives 2, not 1.
    if (Interrupt::Requested())
        return Interrupted;
    if (view.WriteError() != 0) {
        complain(
            std::string("cannot write to standard output: ") + std::strerror(view.WriteError()));
        return Failed;
    }
    if (unreadable_)
        return Failed;
    return allOK_ ? AllOK : NotAllOK;
}

void CheckCommand::checkFolder(TextView& view, const std::string& folder)
{
    const ListFolder found = ListFolder::Search(folder, options_.Recursive);
    for (const auto& unreadable : found.Unreadable) {
        complain("Cannot open folder " + unreadable + ": " + console::WhyUnreadable(unreadable));
        unreadable_ = true;
    }
    // Folders that could not be opened have been reported above, so this is said only when the
    // search itself met no trouble.
    if (found.Lists.empty() && found.Unreadable.empty()) {
        complain("no lists in " + folder);
        unreadable_ = true;
    }
    // Only ever raised: once a folder has given two lists, the captions of later arguments show
    // paths too.
    fullCaptions_ = fullCaptions_ || found.Lists.size() > 1;
    for (const auto& list : found.Lists) {
        if (view.Stopping())
            return;
        check(view, list);
    }
}

void CheckCommand::checkStdin(TextView& view)
{
    StdinList input;
    if (!input.Read()) {
        if (Interrupt::Requested())
            return;
        // errno still has to be the one Read left, so nothing that may change it belongs before
        // this test. The shift by 20 turns the limit from bytes into MiB.
        if (errno == EFBIG)
            complain("the list on standard input holds more than "
                + std::to_string(StdinList::MaxBytes >> 20) + " MiB: give it as a file");
        else
            complain(std::string("Cannot open file -: ") + std::strerror(errno));
        unreadable_ = true;
        return;
    }
    // The dash names the list in captions and messages, while the path gives its bytes and, being
    // not empty, turns the cache off in check.
    check(view, "-", input.Path());
}

void CheckCommand::check(TextView& view, const std::string& list, const std::string& source)
{
    // A list from standard input has no file beside which a cache could live.
    const bool cached = !options_.NoCache && source.empty();
    Checker checker(view, cached ? std::make_unique<FacCache>() : FacCache::Unkept());
    checker.SetJobs(options_.Jobs);
    // Nothing is shown between the load and the run.
    checker.SetRunFollowsLoad(true);
    view.BeginList(list, fullCaptions_);
    bool whole = false;
    try {
        whole = checker.Load(list, source);
    } catch (const EFOpenError& error) {
        // The reason is sought for the path that was really opened, as "-" names no file.
        const std::string why = console::WhyUnreadable(source.empty() ? list : source);
        complain(why.empty() ? error.what() : error.what() + (": " + why));
        unreadable_ = true;
        return;
    }
    // Counted after the load, so lists that could not be opened have no part in the grand total.
    ++loaded_;
    // "Not every listed file checked" and "nothing checked" must not pass
    // for "all good". A load that Ctrl-C stopped shows the totals of the
    // rows read so far, all left.
    if (!view.EndsEarly().empty()) {
        complain(view.EndsEarly());
        allOK_ = false;
    } else if (whole && checker.Items.Count() == 0) {
        complain("no files listed in " + list);
        allOK_ = false;
    }
    if (whole && !view.Stopping()) {
        if (view.ShowsProgress())
            view.BeginRun(bytesToRead(checker));
        checker.Checkit();
    }
    view.PrintTotals();
    // The rows again as the repair left them, from a check of the same list.
    if (whole && options_.Repair && repair(view, checker, list)) {
        // The same Checker loads the list anew, which replaces the states from before the repair.
        // The stop is asked for again, as Ctrl-C may have come during the repair or this load.
        checker.Load(list, source);
        if (!view.Stopping()) {
            if (view.ShowsProgress())
                view.BeginRun(bytesToRead(checker));
            checker.Checkit();
        }
        view.PrintTotals();
    }
    // Rows left unchecked count against the result: 9 OK of 10 with one left is not all OK. A list
    // of no rows would pass as 0 of 0, which is why it was ruled out above. After a repair these
    // are the counts of the second run.
    allOK_ = allOK_ && checker.Items.Counted(OK) == checker.Items.Count();
}

bool CheckCommand::repair(TextView& view, Checker& checker, const std::string& list)
{
    SetRepair* set = checker.ListRepair();
    // The null test must stay first, as the others use the set. Returning false leaves the first
    // run's rows as the result.
    if (!set || !set->NeedsRepair() || !set->Repairable() || view.Stopping())
        return false;
    SetRepair::Options options;
    options.Backup = !options_.NoBackup;
    // MiB to bytes: 256 becomes 268435456.
    options.Memory = options_.MemoryMiB << 20;
    options.Jobs = options_.Jobs;
    // The callback both shows progress and carries the stop: its false tells Repair that Ctrl-C
    // was pressed. A step without a name is shown under the set's own Recovering text.
    const auto outcome = set->Repair(
        options, [&](const std::string& what, std::uint64_t done, std::uint64_t total) {
            view.RepairProgress(what.empty() ? set->Recovering() : what, done, total);
            return !Interrupt::Requested();
        });
    switch (outcome) {
    case SetRepair::Outcome::Repaired: {
        const auto& kept = set->Kept();
        for (std::size_t i = 0; i < set->Rebuilt().size(); ++i)
            view.PrintLine("Repaired " + set->Rebuilt()[i]);
        for (const auto& path : kept)
            view.PrintLine("Damaged file kept as " + path);
        return true;
    }
    case SetRepair::Outcome::Failed:
        view.PrintLine("Not repaired: " + set->Error());
        complain(list + ": repair failed, every file left as it was: " + set->Error());
        // Makes the exit status 2 although the list itself was read.
        unreadable_ = true;
        return false;
    // Nothing is printed for these; the rows of the first run decide the exit status.
    case SetRepair::Outcome::Stopped:
    case SetRepair::Outcome::Nothing:
    case SetRepair::Outcome::NotRepairable:
        return false;
    }
    return false;
}
