/*
 * Runs one list from reading to loading: the maker reads inside the checker's guarded run, the
 * text is written to its path or to WriteOut, and only then does the checker load it and take over
 * the sums just read. Each step returns early, so a later one can rely on those before it.
 */
#include "core/make/listmaking.h"

#include "core/run/checker.h"
#include "quorvinversion.h"

#include <algorithm>
#include <utility>

ListMaking::ListMaking(ListMaker& maker, Options options)
    : maker_(maker)
    , options_(std::move(options))
{
}

ListMaking::Outcome ListMaking::Make(Checker& checker)
{
    const bool whole = checker.RunGuarded([this, &checker](const Checker::ReadProgress& progress) {
        return maker_.Read(checker.Jobs(),
            [this, &progress](const MadeFile& file, std::int64_t position, std::int64_t done) {
                const bool goesOn = progress(file.Size, position);
                // The checker's progress was called first, so neither view misses a report when
                // the other asks to stop.
                return (!options_.Shown || options_.Shown(file, position, done)) && goesOn;
            });
    });
    if (!whole)
        return Outcome::Stopped;
    // No files at all also ends here, since 0 equals 0.
    if (maker_.Errors() == static_cast<int>(maker_.Files().size()))
        return Outcome::NothingToList;
    if (!write(maker_.Text("Quorvin " QUORVIN_VERSION)))
        return Outcome::NotWritten;
    if (options_.Loads && !maker_.List().empty() && checker.Load(maker_.List()))
        TakeMade(checker);
    return Outcome::Made;
}

bool ListMaking::write(const std::string& text)
{
    const std::string& list = maker_.List();
    if (list.empty())
        return options_.WriteOut && options_.WriteOut(text);
    if (options_.Replaces ? fileio::ReplaceFile(list, text) : fileio::CreateNewFile(list, text))
        return true;
    whyNotWritten_ = fileio::LastError();
    return false;
}

void ListMaking::TakeMade(Checker& checker) const
{
    const std::vector<MadeFile>& files = maker_.Files();
    auto file = files.begin();
    for (int i = 0; i < checker.Items.Count(); ++i, ++file) {
        // Rows exist only for files without an error. With A, B (failed) and C, row 0 takes A and
        // row 1 skips B to take C.
        file = std::find_if(file, files.end(), [](const MadeFile& f) { return f.Error.empty(); });
        if (file == files.end())
            break;
        if (checker.Items[i].Caption == file->Name)
            checker.TakeRead(i, file->Size, file->Read, file->Sum);
    }
    checker.UpdateTotals();
}
