#include "createcommand.h"

#include "checkcommand.h"
#include "console.h"
#include "controlescape.h"
#include "core/make/listmaker.h"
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
    if (options_.Create == "par2")
        return makeSet();
    const DigestKind kind = ListWriter::KindNamed(options_.Create).value_or(DigestKind::CRC32);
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

    // Never on a pipe or a file: a log must not fill up with redrawn lines.
    auto progress = !options_.Status && console::IsTerminal(err_)
        ? std::make_unique<ProgressLine>(err_)
        : nullptr;
    if (progress)
        progress->Start(maker.Bytes());
    const MadeFile* shown = nullptr;
    const bool whole
        = maker.Read(options_.Jobs, [&](const MadeFile& file, std::int64_t, std::int64_t done) {
              if (progress) {
                  if (&file != shown)
                      progress->File(ShownText(file.Name));
                  shown = &file;
                  progress->Update(done);
              }
              return !Interrupt::Requested();
          });
    if (progress)
        progress->Erase();
    if (!whole)
        return CheckCommand::Interrupted;

    for (const auto& file : maker.Files()) {
        if (file.Error.empty())
            continue;
        const std::string why = console::WhyUnreadable(file.Path);
        complain(why.empty() ? file.Error : file.Error + ": " + why);
    }
    const int errors = maker.Errors();
    if (errors == static_cast<int>(maker.Files().size())) {
        if (errors == 0)
            complain("no files to list");
        return CheckCommand::NotAllOK;
    }
    const std::string text = maker.Text("Quorvin " QUORVIN_VERSION);
    if (list.empty()) {
        if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()
            || std::fflush(out_) != 0) {
            complain(std::string("cannot write to standard output: ") + std::strerror(errno));
            return CheckCommand::Failed;
        }
    } else {
        if (!(options_.Force ? fileio::ReplaceFile(list, text)
                             : fileio::CreateNewFile(list, text))) {
            complain("cannot write " + list);
            return CheckCommand::Failed;
        }
        // The files were just read: they are verified as a check would
        // verify them, and cached alike.
        if (!options_.NoCache) {
            SilentView view;
            Checker checker(view);
            try {
                if (checker.Load(list))
                    checker.TakeMade(maker);
            } catch (const std::exception&) {
                // The list stands; only its cache is not kept.
            }
        }
    }
    return errors > 0 ? CheckCommand::NotAllOK : CheckCommand::AllOK;
}

int CreateCommand::makeSet()
{
    std::string index = options_.Output;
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
    fileio::FileInfo there;
    if (!options_.Force && fileio::Stat(index, there)) {
        complain(index + " is there already (--force replaces it)");
        return CheckCommand::Failed;
    }
    Par2Maker::Settings settings;
    if (options_.RecoveryPercent >= 0)
        settings.RecoveryPercent = options_.RecoveryPercent;
    settings.RecoverySlices = options_.RecoverySlices;
    settings.SliceSize = static_cast<std::uint64_t>(options_.SliceSize);
    settings.Volumes = static_cast<std::uint32_t>(options_.Volumes);
    settings.Jobs = options_.Jobs;
    settings.Replace = options_.Force;
    Par2Maker maker(index, settings);
    if (!maker.HasFolder()) {
        complain("cannot write " + index + ": no folder to put it in");
        return CheckCommand::Failed;
    }
    for (const auto& argument : options_.Lists)
        maker.Add(argument, options_.Recursive);

    auto progress = !options_.Status && console::IsTerminal(err_)
        ? std::make_unique<ProgressLine>(err_)
        : nullptr;
    const MadeFile* shown = nullptr;
    std::int64_t started = -1;
    const Par2Maker::Outcome outcome = maker.Make(
        [&](const MadeFile& file, std::int64_t done, std::int64_t total) {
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
        },
        "Quorvin " QUORVIN_VERSION);
    if (progress)
        progress->Erase();
    if (outcome == Par2Maker::Outcome::Stopped)
        return CheckCommand::Interrupted;

    for (const auto& file : maker.Files()) {
        if (file.Error.empty())
            continue;
        const std::string why = console::WhyUnreadable(file.Path);
        complain(why.empty() ? file.Error : file.Error + ": " + why);
    }
    if (outcome == Par2Maker::Outcome::Failed) {
        complain(maker.Problem());
        return CheckCommand::Failed;
    }
    if (outcome == Par2Maker::Outcome::NoFiles) {
        if (maker.Files().empty())
            complain("no files to list");
        return CheckCommand::NotAllOK;
    }
    return maker.Errors() > 0 ? CheckCommand::NotAllOK : CheckCommand::AllOK;
}
