/*
 * Runs the making of a text list or of a PAR2 set through one sequence, with list_ or set_ telling
 * which of the two makers is behind it. Make reads inside the checker's guarded run and only then
 * calls write(): a text list is written there, while a set's files are already on disk and only
 * their outcome is passed on. Rows are tracked by a file's address inside Files(), so that vector
 * must keep its elements in place while reads are reported. After a load, takeMade hands the
 * digests to the rows, so the files need no second read.
 */
#include "core/make/listmaking.h"

#include "core/run/checker.h"
#include "quorvinversion.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char kCreator[] = "Quorvin " QUORVIN_VERSION;

} // namespace

ListMaking::ListMaking(ListMaker& maker, Options options)
    : list_(&maker)
    , options_(std::move(options))
{
}

ListMaking::ListMaking(Par2Maker& set, std::string index, Options options)
    : set_(&set)
    , index_(std::move(index))
    , options_(std::move(options))
{
}

const std::vector<MadeFile>& ListMaking::Files() const
{
    return list_ ? list_->Files() : set_->Files();
}

int ListMaking::Errors() const
{
    return list_ ? list_->Errors() : set_->Errors();
}

ListMaking::Outcome ListMaking::Make(Checker& checker)
{
    // Nothing made, or a load failed: the list set aside comes back.
    const struct PutBack {
        // Its destructor runs on each way out of Make, a throw from Load included.
        Checker& checker;
        ~PutBack() { checker.PutBack(); }
    } putBack {checker};
    const bool whole = checker.RunGuarded([this, &checker](const Checker::ReadProgress& progress) {
        if (!options_.ShowsRows)
            return read(checker, progress);
        if (list_)
            checker.ShowMaking(list_->List(),
                list_->Form() == ListForm::Sfv ? ListKind::Sfv : ListKind::Sums, list_->Kind());
        else
            checker.ShowMaking(index_, ListKind::Par2, DigestKind::MD5);
        const bool whole = read(checker, progress);
        // reading() closes a file's row only when the next file begins, so the last one is closed
        // here. A stopped run leaves it open.
        if (whole)
            finishRead(checker);
        return whole;
    });
    if (!whole)
        return Outcome::Stopped;
    const Outcome outcome = write();
    if (outcome != Outcome::Made || !options_.Loads)
        return outcome;
    const std::string& list = list_ ? list_->List() : index_;
    if (!list.empty() && checker.Load(list))
        TakeMade(checker);
    return outcome;
}

bool ListMaking::read(
    Checker& checker, const std::function<bool(std::int64_t, std::int64_t)>& progress)
{
    if (list_) {
        // Counted before the reading, so a file that fails during it still counts among those to
        // read.
        toRead_ = static_cast<int>(list_->Files().size()) - list_->Errors();
        return list_->Read(checker.Jobs(),
            [this, &checker, &progress](
                const MadeFile& file, std::int64_t position, std::int64_t done) {
                reading(checker, file);
                // Called before Shown and its answer kept, so Shown still hears of the step when
                // the checker asks for a stop.
                const bool goesOn = progress(file.Size, position);
                return (!options_.Shown || options_.Shown(file, done, list_->Bytes())) && goesOn;
            });
    }
    // A set tells the bytes of all its reads: the file's own read starts
    // where the file came up, and again once it is read to its end (one
    // file read in several passes).
    const MadeFile* current = nullptr;
    // For one file of 100 bytes read in two passes, done = 100 gives position 100; done = 130 is
    // past the file's size, so start moves to 100 and the position is 30. A done below start means
    // the set began again.
    std::int64_t start = 0;
    made_ = set_->Make(
        [&](const MadeFile& file, std::int64_t done, std::int64_t total) {
            // Made anew without a file that changed: the files of the set now.
            if (options_.ShowsRows && done == 0 && &file != current) {
                toRead_ = static_cast<int>(set_->InSetOrder().size());
                begun_ = 0;
            }
            reading(checker, file);
            if (&file != current || done < start)
                start = done;
            else if (done - start > file.Size)
                start += file.Size;
            current = &file;
            const bool goesOn = progress(file.Size, done - start);
            return (!options_.Shown || options_.Shown(file, done, total)) && goesOn;
        },
        kCreator);
    // NoFiles and Failed count as read too, so that Make goes on to write(), which reports them.
    return made_ != Par2Maker::Outcome::Stopped;
}

ListMaking::Outcome ListMaking::write()
{
    if (set_) {
        switch (made_) {
        case Par2Maker::Outcome::Made:
            return Outcome::Made;
        case Par2Maker::Outcome::NoFiles:
            return Outcome::NothingToList;
        case Par2Maker::Outcome::Stopped:
            return Outcome::Stopped;
        case Par2Maker::Outcome::Failed:
            break;
        }
        whyNotWritten_ = set_->Problem();
        return Outcome::NotWritten;
    }
    // Also true of an empty list, where both are 0.
    if (list_->Errors() == static_cast<int>(list_->Files().size()))
        return Outcome::NothingToList;
    return writeList(list_->Text(kCreator)) ? Outcome::Made : Outcome::NotWritten;
}

bool ListMaking::writeList(const std::string& text)
{
    const std::string& list = list_->List();
    // A list without a path goes to WriteOut; if that is unset or fails, whyNotWritten_ is left as
    // it was.
    if (list.empty())
        return options_.WriteOut && options_.WriteOut(text);
    if (options_.Replaces ? fileio::ReplaceFile(list, text) : fileio::CreateNewFile(list, text))
        return true;
    whyNotWritten_ = fileio::LastError();
    return false;
}

void ListMaking::reading(Checker& checker, const MadeFile& file)
{
    // Progress comes many times for a file; only a change of file passes here.
    if (!options_.ShowsRows || &file == reading_)
        return;
    finishRead(checker);
    reading_ = &file;
    // A set reads its files once a pass.
    if (++begun_ > toRead_)
        begun_ = 1;
    const std::vector<MadeFile>& files = Files();
    // -1 stands for no row yet. A further pass over a set hands MakingRow the row the file got
    // before.
    rows_.resize(files.size(), -1);
    int& row = rows_[static_cast<std::size_t>(&file - files.data())];
    // The count of files left includes this one: the first of 3 gives 3, and finishRead then gives
    // 2.
    row = checker.MakingRow(
        file.Name, list_ ? list_->Kind() : DigestKind::MD5, row, toRead_ - begun_ + 1);
}

void ListMaking::finishRead(Checker& checker)
{
    if (!reading_)
        return;
    const MadeFile& file = *reading_;
    checker.MadeRow(rows_[static_cast<std::size_t>(&file - Files().data())], file.Size, file.Sum,
        file.Error, toRead_ - begun_);
}

void ListMaking::TakeMade(Checker& checker) const
{
    // A set's rows come in its main packet's order.
    if (set_)
        takeMade(checker, set_->InSetOrder());
    else
        takeMade(checker, list_->Files());
}

void ListMaking::takeMade(Checker& checker, const std::vector<MadeFile>& files) const
{
    auto file = files.begin();
    for (int i = 0; i < checker.Items.Count(); ++i, ++file) {
        // Files left out have no row, so they are skipped: with a, b (error) and c, row 0 meets a
        // and row 1 meets c. A row whose name differs still uses up its file, which keeps the
        // later rows in step.
        file = std::find_if(file, files.end(), [](const MadeFile& f) { return f.Error.empty(); });
        if (file == files.end())
            break;
        if (checker.Items[i].Caption == file->Name)
            checker.TakeRead(i, file->Size, file->Read, file->Sum);
    }
    checker.UpdateTotals();
}
