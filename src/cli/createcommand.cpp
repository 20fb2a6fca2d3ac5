#include "createcommand.h"

#include "checkcommand.h"
#include "console.h"
#include "controlescape.h"
#include "core/lists/listkinds.h"
#include "core/make/listmaking.h"
#include "core/platform/fileio.h"
#include "core/run/checker.h"
#include "core/run/silentview.h"
#include "interrupt.h"
#include "progressline.h"

#include <cerrno>
#include <cstring>
#include <memory>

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

int CreateCommand::Run()
{
    const DigestKind kind = ListKinds::Named(options_.Create).value_or(DigestKind::CRC32);
    const ListForm form = kind == DigestKind::CRC32 ? ListForm::Sfv
        : options_.Tag                              ? ListForm::Bsd
                                                    : ListForm::Gnu;
    const std::string list = options_.Output == "-" ? std::string() : options_.Output;
    if (!list.empty()) {
        if (const std::string problem = ListWriter(kind, form).NameProblem(list);
            !problem.empty()) {
            complain(problem);
            return CheckCommand::Failed;
        }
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
    if (maker.ListsItself()) {
        complain(list + " is one of the files to list: it is not overwritten");
        return CheckCommand::Failed;
    }

    // Never on a pipe or a file: a log must not fill up with redrawn lines.
    auto progress = !options_.Status && console::IsTerminal(err_)
        ? std::make_unique<ProgressLine>(err_)
        : nullptr;
    if (progress)
        progress->Start(maker.Bytes());
    const MadeFile* shown = nullptr;
    ListMaking::Options options;
    options.Replaces = options_.Force;
    options.Loads = !options_.NoCache;
    options.Shown = [&](const MadeFile& file, std::int64_t, std::int64_t done) {
        if (progress) {
            if (&file != shown)
                progress->File(ShownText(file.Name));
            shown = &file;
            progress->Update(done);
        }
        return !Interrupt::Requested();
    };
    int writeError = 0;
    options.WriteOut = [this, &writeError](const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0)
            return true;
        writeError = errno;
        return false;
    };
    SilentView view;
    Checker checker(view);
    checker.SetJobs(options_.Jobs);
    ListMaking making(maker, std::move(options));
    ListMaking::Outcome outcome = ListMaking::Outcome::Made;
    try {
        outcome = making.Make(checker);
    } catch (const std::exception&) {
        // Only the load of the list written throws: the list stands, only
        // its cache is not kept.
    }
    if (progress)
        progress->Erase();
    if (outcome == ListMaking::Outcome::Stopped)
        return CheckCommand::Interrupted;

    for (const auto& file : maker.Files()) {
        if (file.Error.empty())
            continue;
        const std::string why = console::WhyUnreadable(file.Path);
        complain(why.empty() ? file.Error : file.Error + ": " + why);
    }
    const int errors = maker.Errors();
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
