/*
 * Writes one checksum list or PAR2 set from the named files and folders and turns the result into
 * an exit status. Run refuses an unfit output name, gathers the arguments in a maker, wraps that
 * in a ListMaking and runs it through make; makeSet takes the same path for a PAR2 set. Meanwhile
 * the callback from shown feeds the progress line and hands Ctrl-C back as a false return. shown
 * must be called before make, which erases the line, so that messages about left-out files start
 * on a clean one.
 */
#include "createcommand.h"

#include "checkcommand.h"
#include "console.h"
#include "controlescape.h"
#include "core/lists/listkinds.h"
#include "core/make/listmaking.h"
#include "core/make/par2maker.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"
#include "core/run/silentview.h"
#include "core/text/paths.h"
#include "interrupt.h"
#include "progressline.h"
#include "quorvinversion.h"

#include <cerrno>
#include <cstring>
#include <memory>

// Only references are kept: options and both streams must outlive this object, and neither stream
// is closed here.
CreateCommand::CreateCommand(const CommandLine& options, std::FILE* out, std::FILE* err)
    : options_(options)
    , out_(out)
    , err_(err)
{
}

void CreateCommand::complain(const std::string& message)
{
    if (options_.Status)
        return;
    std::fprintf(err_, "quorvin-check: %s\n", ShownText(message).c_str());
}

void CreateCommand::tellLeftOut(const std::vector<MadeFile>& files)
{
    for (const auto& file : files) {
        if (file.Error.empty())
            continue;
        // Asked afresh after the making, so a file that can be opened by now is told with its
        // stored error alone.
        const std::string why = console::WhyUnreadable(file.Path);
        complain(why.empty() ? file.Error : file.Error + ": " + why);
    }
}

// Defined here because unique_ptr needs the whole ProgressLine to delete it, and the header only
// declares that class.
CreateCommand::~CreateCommand() = default;

ListMaking::Progress CreateCommand::shown()
{
    // Never on a pipe or a file: a log must not fill up with redrawn lines.
    if (!options_.Status && console::IsTerminal(err_))
        progress_ = std::make_unique<ProgressLine>(err_);
    // The callback keeps its own state between calls: -1 makes a first total of 0 or more start
    // the line, and a new file address sets the name. It refers to progress_ itself, so it must
    // not outlive this object.
    return [&progress = progress_, shown = static_cast<const MadeFile*>(nullptr),
               started = std::int64_t(-1)](
               const MadeFile& file, std::int64_t done, std::int64_t total) mutable {
        if (progress) {
            if (total != started)
                progress->Start(total);
            started = total;
            if (&file != shown)
                progress->File(ShownText(file.Name));
            shown = &file;
            progress->Update(done);
        }
        return !Interrupt::Requested();
    };
}

ListMaking::Outcome CreateCommand::make(ListMaking& making)
{
    SilentView view;
    Checker checker(view);
    checker.SetJobs(options_.Jobs);
    // Stands when Make throws, since the assignment below is then skipped.
    ListMaking::Outcome outcome = ListMaking::Outcome::Made;
    try {
        outcome = making.Make(checker);
    } catch (const std::exception&) {
        // Only the load of what was written throws: it stands, only its
        // cache is not kept.
    }
    if (progress_)
        progress_->Erase();
    return outcome;
}

int CreateCommand::Run()
{
    if (options_.Create == "par2")
        return makeSet();
    // A name without a kind falls back to CRC32, which takes the SFV form whatever Tag says.
    const DigestKind kind = ListKinds::Named(options_.Create).value_or(DigestKind::CRC32);
    const ListForm form = kind == DigestKind::CRC32 ? ListForm::Sfv
        : options_.Tag                              ? ListForm::Bsd
                                                    : ListForm::Gnu;
    // From here on an empty list means standard output, which skips the file checks below.
    const std::string list = options_.Output == "-" ? std::string() : options_.Output;
    if (!list.empty()) {
        if (const std::string problem = ListWriter(kind, form).NameProblem(list);
            !problem.empty()) {
            complain(problem);
            return CheckCommand::Failed;
        }
        // Tested apart from Force, so --force does not lift this refusal.
        if (fileio::IsLink(list)) {
            complain(list + " is a symbolic link: a list is never written through one");
            return CheckCommand::Failed;
        }
        fileio::FileInfo there;
        if (!options_.Force && fileio::Stat(list, there)) {
            complain(list + " is there already (--force replaces it)");
            return CheckCommand::Failed;
        }
    }
    ListMaker maker(kind, form, list);
    if (!maker.HasFolder()) {
        complain("cannot write " + list + ": no folder to put it in");
        return CheckCommand::Failed;
    }
    for (const auto& argument : options_.Lists)
        maker.Add(argument, options_.Recursive);
    // Can be answered only once the arguments are added, and must be asked before Make could
    // replace a file that is to be listed.
    if (maker.ListsItself()) {
        complain(list + " is one of the files to list: it is not overwritten");
        return CheckCommand::Failed;
    }

    ListMaking::Options options;
    options.Replaces = options_.Force;
    options.Loads = !options_.NoCache;
    options.Shown = shown();
    int writeError = 0;
    // The flush brings out errors that buffering would hide. errno is saved at once, as later
    // calls may change it before the message is built.
    options.WriteOut = [this, &writeError](const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0)
            return true;
        writeError = errno;
        return false;
    };
    ListMaking making(maker, std::move(options));
    const ListMaking::Outcome outcome = make(making);
    if (outcome == ListMaking::Outcome::Stopped)
        return CheckCommand::Interrupted;

    tellLeftOut(maker.Files());
    const int errors = maker.Errors();
    // With errors, tellLeftOut has already given the reasons; the status is the same either way.
    if (outcome == ListMaking::Outcome::NothingToList) {
        if (errors == 0)
            complain("no files to list");
        return CheckCommand::NotAllOK;
    }
    if (outcome == ListMaking::Outcome::NotWritten) {
        complain(list.empty()
                ? std::string("cannot write to standard output: ") + std::strerror(writeError)
                : "cannot write " + list + ": " + making.WhyNotWritten());
        return CheckCommand::Failed;
    }
    return errors > 0 ? CheckCommand::NotAllOK : CheckCommand::AllOK;
}

int CreateCommand::makeSet()
{
    std::string index = options_.Output;
    // Without Output the set is named after the first argument, so Lists must not be empty.
    // Trailing separators go first: "photos/" gives "photos.par2" beside the folder, not
    // "photos/.par2" inside it.
    if (index.empty()) {
        index = options_.Lists.front();
        while (index.size() > 1 && (index.back() == '/' || index.back() == '\\'))
            index.pop_back();
        index += ".par2";
    }
    if (Par2Set::BaseName(paths::ExtractFileName(index)).empty()) {
        complain("a PAR2 set's name ends in .par2: " + index);
        return CheckCommand::Failed;
    }
    if (fileio::IsLink(index)) {
        complain(index + " is a symbolic link: a set is never written through one");
        return CheckCommand::Failed;
    }
    fileio::FileInfo there;
    if (!options_.Force && fileio::Stat(index, there)) {
        complain(index + " is there already (--force replaces it)");
        return CheckCommand::Failed;
    }
    Par2Maker::Settings settings;
    // A negative percentage means not given and leaves the default of Settings in place.
    if (options_.RecoveryPercent >= 0)
        settings.RecoveryPercent = options_.RecoveryPercent;
    settings.RecoverySlices = options_.RecoverySlices;
    settings.SliceSize = static_cast<std::uint64_t>(options_.SliceSize);
    settings.Volumes = static_cast<std::uint32_t>(options_.Volumes);
    settings.Jobs = options_.Jobs;
    // MiB to bytes: 256 becomes 268435456.
    settings.Memory = options_.MemoryMiB << 20;
    settings.Replace = options_.Force;
    Par2Maker maker(index, settings);
    if (!maker.HasFolder()) {
        complain("cannot write " + index + ": no folder to put it in");
        return CheckCommand::Failed;
    }
    for (const auto& argument : options_.Lists)
        maker.Add(argument, options_.Recursive);

    // Replacing is left to the maker's settings here, and no WriteOut is set because a set goes to
    // files only.
    ListMaking::Options options;
    options.Loads = !options_.NoCache;
    options.Shown = shown();
    ListMaking making(maker, index, std::move(options));
    const ListMaking::Outcome outcome = make(making);
    if (outcome == ListMaking::Outcome::Stopped)
        return CheckCommand::Interrupted;

    tellLeftOut(maker.Files());
    if (outcome == ListMaking::Outcome::NotWritten) {
        complain(making.WhyNotWritten());
        return CheckCommand::Failed;
    }
    if (outcome == ListMaking::Outcome::NothingToList) {
        if (maker.Files().empty())
            complain("no files to list");
        return CheckCommand::NotAllOK;
    }
    // A set that was made still gives NotAllOK when the maker counted errors.
    return maker.Errors() > 0 ? CheckCommand::NotAllOK : CheckCommand::AllOK;
}
