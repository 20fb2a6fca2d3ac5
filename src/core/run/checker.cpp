#include "core/run/checker.h"

#include "core/lists/par2set.h"
#include "core/platform/fileio.h"
#include "core/platform/openerror.h"
#include "core/repair/par1repair.h"
#include "core/repair/par2repair.h"
#include "core/run/blockread.h"
#include "core/run/filedigest.h"
#include "core/run/par1verdict.h"
#include "core/run/par2verdict.h"
#include "core/run/runclock.h"
#include "core/text/paths.h"

#include <algorithm>
#include <chrono>

namespace {

// Marks a load or a run active until it returns, however it returns; an
// error from the front end must not leave the checker looking busy for ever.
struct RunGuard {
    bool& active;
    bool& stopped;
    std::unique_ptr<HashAhead>* ahead; // a run's workers end with it
    RunGuard(bool& activeFlag, bool& stoppedFlag, std::unique_ptr<HashAhead>* workers = nullptr)
        : active(activeFlag)
        , stopped(stoppedFlag)
        , ahead(workers)
    {
        active = true;
    }
    ~RunGuard()
    {
        if (ahead)
            ahead->reset(); // stops the workers and waits for them
        active = false;
        stopped = true;
    }
};

// No system opens a longer path (Windows: 32767 UTF-16 units; Linux: 4096
// bytes): a row named longer names no file, and is not looked for.
constexpr std::size_t kLongestPath = std::size_t(1) << 17;

// The file a row's name stands for under directory.
void rowPath(std::string_view directory, const CheckRow& row, std::string& path)
{
    if (row.KeepsBackslash)
        path.assign(directory).append(row.Caption);
    else
        paths::ListedFilePath(directory, row.Caption, path);
}

} // namespace

// The loader keeps the PAR2 set of the list set aside: nothing reads it
// while a list is made.
struct Checker::SetAside {
    CheckList Items;
    std::string ListFile, ListDirectory;
    ListKind Format;
    DigestKind Mode;
    std::unique_ptr<Par2Repair> Par2;
    std::unique_ptr<Par1Repair> Par1;
    std::vector<std::string> Repairability;
};

Checker::~Checker() = default;

Checker::Checker(CheckView& view, std::unique_ptr<FacCache> cache)
    : view_(view)
    , loader_(*this, view)
    , cache_(std::move(cache))
{
}

std::unique_ptr<InputFile> Checker::OpenFile(const std::string& path)
{
    return InputFile::Open(path);
}

bool Checker::Load(const std::string& fileName, const std::string& source)
{
    if (runActive_)
        return false;
    const ListLoader::Form form = ListLoader::FormOf(fileName, source);
    // A load yields to the front end as a run does, so a list of any size
    // can be stopped; the guard keeps a second load or a run from starting
    // meanwhile.
    RunGuard guard(runActive_, stopped_);
    stopped_ = false;
    lastYield_ = std::chrono::steady_clock::now();
    loader_.Load(form, fileName, source);
    // A PAR file of its own has its volumes beside it.
    parBeside_ = form == ListLoader::Form::Par && source.empty();
    // Workers start on the rows as soon as they are made, for a run that
    // comes straight after.
    if (runFollowsLoad_ && jobs_ > 1 && !stopped_)
        startAhead(RowsToRead());
    return !stopped_;
}

bool Checker::LoadGoesOn()
{
    // Once stopped, the front end is not asked again.
    if (!stopped_)
        yieldIfDue();
    return !stopped_;
}

void Checker::Begin(const ListLoader::List& list)
{
    // Workers a previous load started read the rows and their folder.
    ahead_.reset();
    aside_.reset(); // the new list takes the place of the one set aside
    Format = list.Kind;
    Mode = list.Mode;
    view_.CaptionChanged({paths::ExtractFileName(list.FileName), list.ModeText});
    listFile_ = list.FileName;
    listDirectory_ = paths::ExtractFilePath(list.FileName);
    cache_->SetPath(list.CachePath, list.CacheKey);
    toldCache_ = false;
    repair_.reset();
    par1Repair_.reset();
    parBeside_ = false;
    Repairability.clear();
    view_.RepairabilityChanged(Repairability);
    view_.RowsResetting();
    Items.Clear();
    UpdateTotals(); // none while the rows are read
    lookup_.Clear();
    cache_->SetSteady(true);
}

void Checker::End()
{
    cache_->SetSteady(false);
    view_.RowsReset();
    UpdateTotals();
    tellCache();
}

void Checker::tellCache()
{
    if (toldCache_ || cache_->NotWritten().empty())
        return;
    toldCache_ = true;
    view_.CacheNotWritten(cache_->NotWritten());
}

void Checker::Add(std::string caption, std::string expected, DigestKind kind, std::string fullName,
    bool keepsBackslash)
{
    CheckRow row;
    row.Caption = std::move(caption);
    row.Expected = std::move(expected);
    row.Kind = kind;
    row.KeepsBackslash = keepsBackslash;
    Items.Add(std::move(row), std::move(fullName));
    if (!runFollowsLoad_)
        refreshRow(Items.Count() - 1);
}

void Checker::refreshRow(int index)
{
    // The one look at the file per row also gives what its record is held against.
    fileio::FileInfo file;
    refreshRow(index, RowFile(index, file) ? &file : nullptr);
}

void Checker::refreshRow(int index, const fileio::FileInfo* found)
{
    CheckRow& row = Items.Row(index);
    if (!found) {
        row.Info = RowInfo::NotFound;
        Items.SetState(index, Missing);
    } else if (cache_->Vouches(row.Caption, *found, row.Kind, row.Expected)) {
        row.Info = RowInfo::FacOK;
        Items.SetState(index, OK);
    } else if (row.Actual == row.Expected) {
        Items.SetState(index, OK);
        row.Info = RowInfo::FileOK;
        // The fingerprint of what the read saw is worked out only to be kept.
        if (cache_->Writes())
            cache_->AddVerified(row.Caption, row.ReadFile(*found), row.Kind, row.Actual);
    } else if (row.Actual == "?") {
        row.Info = RowInfo::Unchecked;
        Items.SetState(index, Unchecked);
    } else {
        Items.SetState(index, NotOK);
        row.Info = RowInfo::ErrorInFile;
        // A listed file found bad or unreadable is trusted by no program any longer.
        RemoveFromFac(row.Caption);
    }
}

const std::string* Checker::lookAt(int index, fileio::FileInfo& info)
{
    if (Items[index].Caption.size() > kLongestPath)
        return nullptr;
    rowPath(listDirectory_, Items[index], listed_);
    return lookAgain(index, info);
}

const std::string* Checker::openAt(
    int index, fileio::FileInfo& info, std::unique_ptr<InputFile>& file)
{
    if (Items[index].Caption.size() > kLongestPath)
        return nullptr;
    rowPath(listDirectory_, Items[index], listed_);
    if (opensFirst_ && (file = OpenFile(listed_))) {
        info = file->InfoAtOpen();
        return &listed_;
    }
    return lookAgain(index, info);
}

const std::string* Checker::lookAgain(int index, fileio::FileInfo& info)
{
    if (fileio::Stat(listed_, info) && !info.directory)
        return &listed_;
    // Only a name that finds nothing as listed pays for the lookup, and
    // only one that may come from Windows.
    const CheckRow& row = Items[index];
    if (row.KeepsBackslash
        || !lookup_.Find(listDirectory_, row.Caption, Items.FullName(index), found_)
        || !fileio::Stat(found_, info) || info.directory)
        return nullptr;
    return &found_;
}

void Checker::UpdateItem(int index)
{
    refreshRow(index);
    view_.RowChanged(index);
}

void Checker::UpdateTotals()
{
    view_.TotalsChanged(Items.Counted(OK), Items.Counted(NotOK), Items.Counted(Missing),
        aside_ ? makingLeft_ : Items.Counted(Unchecked));
}

void Checker::MarkUnchecked(int index)
{
    // The rows of a list being made have no cache yet.
    if (index < 0 || index >= Items.Count() || aside_)
        return;
    RemoveFromFac(Items[index].Caption);
    Items.Row(index).Actual.assign(1, '?');
    UpdateItem(index);
    UpdateTotals();
}

void Checker::setIndent(int index, int indent)
{
    Items.Row(index).Indent = indent;
    view_.RowChanged(index);
}

void Checker::yieldIfDue()
{
    if (std::chrono::steady_clock::now() - lastYield_ < yieldInterval_)
        return;
    if (view_.ProcessMessages())
        stopped_ = true;
    // Time spent in the front end does not count towards the next yield.
    lastYield_ = std::chrono::steady_clock::now();
}

void Checker::Checkit()
{
    if (runActive_)
        return;
    RunGuard guard(runActive_, stopped_, &ahead_);
    view_.ScrollToTop();
    // A monotonic clock, so a run across midnight shows its true length.
    const auto start = std::chrono::steady_clock::now();
    lastYield_ = start;
    lookup_.Clear();
    stopped_ = false;
    const std::vector<int> toRead = RowsToRead();
    startAhead(toRead);
    auto nextToRead = toRead.begin();
    opensFirst_ = true;
    const int count = Items.Count();
    for (int i = 0; i < count; ++i) {
        const bool expected = nextToRead != toRead.end() && *nextToRead == i;
        nextToRead += expected ? 1 : 0;
        const bool finished = checkRow(i, expected);
        if (i > 8)
            view_.ScrollOneRowDown();
        UpdateTotals();
        yieldIfDue();
        setIndent(i, 0);
        if (finished)
            view_.RowFinished(i, Items[i]);
        if (stopped_) {
            if (runFollowsLoad_)
                for (int j = i + 1; j < count; ++j)
                    refreshRow(j);
            UpdateTotals();
            tellCache();
            return;
        }
    }
    if ((loader_.Set() && loader_.Set()->HasMain() && !checkSlices())
        || (parBeside_ && !checkVolumes())) {
        tellCache();
        return;
    }
    stopped_ = true;
    tellCache();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    view_.ElapsedText(DoneText(elapsed.count()));
}

SetRepair* Checker::ListRepair()
{
    if (par1Repair_)
        return par1Repair_.get();
    return repair_.get();
}

template <class Verdict, class SomeRepair>
bool Checker::weigh(Verdict& verdict, std::unique_ptr<SomeRepair>& repair)
{
    fileio::FileInfo info;
    if (!verdict.Check(
            Items, [&](int row) { return lookAt(row, info); }, readProgress()))
        return false;
    repair = verdict.TakeRepair();
    Repairability = verdict.Lines();
    view_.RepairabilityChanged(Repairability);
    return true;
}

bool Checker::checkSlices()
{
    Par2Verdict verdict(*loader_.Set(), listDirectory_, jobs_);
    return weigh(verdict, repair_);
}

bool Checker::checkVolumes()
{
    Par1Verdict verdict(listFile_, listDirectory_, jobs_);
    return weigh(verdict, par1Repair_);
}

Checker::ReadProgress Checker::readProgress()
{
    return [this](std::int64_t size, std::int64_t position) {
        view_.ProgressChanged(0, size, position);
        yieldIfDue();
        return !stopped_;
    };
}

void Checker::startAhead(const std::vector<int>& rows)
{
    if (jobs_ <= 1 || ahead_ || rows.empty())
        return;
    std::vector<HashAhead::Job> jobs;
    jobs.reserve(rows.size());
    for (const int i : rows)
        jobs.push_back({i, Items[i].Kind, Items[i].DigestBytes(), listedLength(i)});
    // No row changes its name or goes while workers run: a load or the
    // end of the run stops them first.
    ahead_ = std::make_unique<HashAhead>(
        jobs_, std::move(jobs),
        [this](int row) -> std::unique_ptr<InputFile> {
            if (Items[row].Caption.size() > kLongestPath)
                return nullptr;
            std::string path;
            rowPath(listDirectory_, Items[row], path);
            return OpenFile(path);
        },
        settle_);
}

std::vector<int> Checker::RowsToRead()
{
    std::vector<int> rows;
    cache_->SetSteady(true);
    for (int i = 0; i < Items.Count(); ++i) {
        const CheckRow& row = Items[i];
        if ((row.State == Unchecked || row.State == NotOK) && !cache_->MayVouch(row.Caption))
            rows.push_back(i);
    }
    cache_->SetSteady(false);
    return rows;
}

bool Checker::checkRow(int index, bool toRead)
{
    // A result read ahead that is ready, or nearly, is taken before the
    // row's look, so that one look serves the refresh and proves the result.
    HashAhead::Result result;
    auto outcome = HashAhead::Outcome::Yours;
    if (ahead_)
        outcome = ahead_->Take(index, result,
            std::min<std::chrono::nanoseconds>(yieldInterval_, std::chrono::milliseconds(1)));
    // A file the run is to read itself is looked at by opening it.
    fileio::FileInfo file;
    std::unique_ptr<InputFile> opened;
    const std::string* path = toRead && outcome == HashAhead::Outcome::Yours
        ? openAt(index, file, opened)
        : lookAt(index, file);
    opensFirst_ = path != nullptr;
    CheckRow& row = Items.Row(index);
    // A good verdict of an earlier run holds only while the file there is
    // the very one it read, unchanged since; else the row is read again.
    if (path && row.Actual == row.Expected && row.ReadFile(file).size < 0) {
        row.Actual.assign(1, '?');
        row.Size = -1;
    }
    refreshRow(index, path ? &file : nullptr);
    view_.RowChanged(index);
    setIndent(index, 1);
    view_.RowStarted(index, Items[index]);
    const RowState state = Items[index].State;
    if (state != Unchecked && state != NotOK)
        return true;
    // A worker still reading the file is waited for in steps short enough
    // to keep the front end as lively as a read at the row's turn would.
    while (outcome == HashAhead::Outcome::Busy) {
        view_.ProgressChanged(0, result.size, result.position);
        yieldIfDue();
        if (stopped_)
            return false;
        outcome = ahead_->Take(index, result,
            std::max<std::chrono::nanoseconds>(yieldInterval_, std::chrono::milliseconds(1)));
        // The look after the read that proves it.
        if (outcome == HashAhead::Outcome::Ready)
            path = lookAgain(index, file);
    }
    // Only the file under the name the worker opened, as it was when the
    // worker opened it, vouches for its result; else the run reads it.
    if (outcome == HashAhead::Outcome::Ready && path == &listed_ && file == result.file) {
        applyAhead(index, result, file);
        return true;
    }
    return readAtTurn(index, path ? *path : listed_, std::move(opened));
}

void Checker::applyAhead(int index, HashAhead::Result& result, const fileio::FileInfo& found)
{
    view_.ProgressChanged(0, result.size, result.position);
    CheckRow& row = Items.Row(index);
    row.Size = result.size;
    // Settled when opened and unchanged since, or it would not be here.
    row.SetRead(VerifiedFile::Of(result.file));
    row.Actual = std::move(result.actual);
    refreshRow(index, &found);
    view_.RowChanged(index);
}

bool Checker::readAtTurn(int index, const std::string& path, std::unique_ptr<InputFile> file)
{
    CheckRow& row = Items.Row(index);
    if (!file)
        file = OpenFile(path);
    if (!file) {
        row.Actual
            = std::string(CheckRow::ErrorStart) + EFOpenError::Text(listDirectory_ + row.Caption);
        view_.RowChanged(index);
        return true;
    }
    std::int64_t size = file->SizeAtOpen();
    // A file of another length than its set says is damaged, whatever it holds.
    if (const std::int64_t length = listedLength(index); length >= 0 && size != length) {
        row.Size = size;
        row.Actual = std::string(CheckRow::ErrorStart) + "Size " + std::to_string(size)
            + ", listed " + std::to_string(length);
        refreshRow(index, &file->InfoAtOpen());
        view_.RowChanged(index);
        return true;
    }
    view_.ProgressChanged(0, size, file->Position());
    FileDigest digest(row.Kind, row.DigestBytes());
    // Only where a read met the end (see ReadBlocks) is the file looked at
    // anew, so one that grows, shrinks or changes while it is read is told
    // without a system call per block.
    fileio::FileInfo now = file->InfoAtOpen();
    int reads = 1;
    for (;;) {
        const BlockRead read = ReadBlocks(
            *file, buffer_.data(), BlockSize,
            [&](const std::uint8_t* bytes, std::size_t count) { digest.Add(bytes, count); },
            [&] {
                view_.ProgressChanged(0, std::max(size, file->Position()), file->Position());
                yieldIfDue();
                return !stopped_;
            });
        if (read.end == BlockRead::End::Stopped)
            return false;
        const bool failed = read.end == BlockRead::End::Failed;
        if (!failed)
            size = (now = file->InfoNow()).size;
        const bool changed = now != file->InfoAtOpen();
        // A read that got nothing short of the size now met the end too: the
        // file grew after it.
        if (!failed && (file->Position() >= size || (read.last == 0 && changed))) {
            // A file changed while it was read is read again, as a worker's
            // read of it would be: the bytes seen may be neither version.
            // One that never holds still gets what its last read saw.
            if (!changed || reads == ReadsOfAChangingFile)
                break;
            std::unique_ptr<InputFile> again = OpenFile(path);
            if (!again)
                break;
            ++reads;
            file = std::move(again);
            size = file->SizeAtOpen();
            now = file->InfoAtOpen();
            digest = FileDigest(row.Kind, row.DigestBytes());
            view_.ProgressChanged(0, size, file->Position());
            continue;
        }
        // A failing read, or one that gets nothing before the end, must not
        // keep the loop going.
        if (failed || read.last == 0) {
            row.Actual = std::string(CheckRow::ErrorStart) + "Cannot read file " + listDirectory_
                + row.Caption;
            view_.RowChanged(index);
            return true;
        }
    }
    row.Size = size;
    row.SetRead(VerifiedFile::OfRead(file->InfoAtOpen(), file->OpenedAt(), now, settle_));
    file.reset();
    row.Actual = digest.Text();
    refreshRow(index, &now);
    view_.RowChanged(index);
    return true;
}

std::int64_t Checker::listedLength(int index) const
{
    const Par2Set* set = loader_.Set();
    if (!set)
        return -1;
    // A length past what a file can have is no file's.
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(set->Files()[static_cast<std::size_t>(index)].Length, INT64_MAX));
}

bool Checker::RunGuarded(const std::function<bool(const ReadProgress&)>& work)
{
    if (runActive_)
        return false;
    RunGuard guard(runActive_, stopped_);
    stopped_ = false;
    lastYield_ = std::chrono::steady_clock::now();
    return work(readProgress());
}

void Checker::ShowMaking(const std::string& fileName, ListKind format, DigestKind mode)
{
    if (!runActive_ || aside_)
        return;
    ahead_.reset();
    view_.ListSetAside();
    view_.RowsResetting();
    aside_ = std::make_unique<SetAside>(SetAside {std::move(Items), listFile_, listDirectory_,
        Format, Mode, std::move(repair_), std::move(par1Repair_), std::move(Repairability)});
    Items = CheckList();
    Repairability.clear();
    Format = format;
    Mode = mode;
    listFile_ = fileName;
    listDirectory_ = paths::ExtractFilePath(fileName);
    view_.CaptionChanged({paths::ExtractFileName(fileName), ListLoader::ModeText(mode)});
    view_.RepairabilityChanged(Repairability);
    view_.RowsReset();
    makingLeft_ = 0;
    UpdateTotals();
    view_.ScrollToTop();
}

int Checker::MakingRow(const std::string& name, DigestKind kind, int row, int left)
{
    if (!aside_)
        return -1;
    if (row < 0 || row >= Items.Count()) {
        CheckRow made;
        made.Caption = name;
        made.Kind = kind;
        Items.Add(std::move(made));
        row = Items.Count() - 1;
        if (row > 8)
            view_.ScrollOneRowDown();
    }
    setIndent(row, 1);
    view_.RowStarted(row, Items[row]);
    makingLeft_ = left;
    UpdateTotals();
    return row;
}

void Checker::MadeRow(
    int row, std::int64_t size, const std::string& sum, const std::string& error, int left)
{
    if (!aside_ || row < 0 || row >= Items.Count())
        return;
    CheckRow& made = Items.Row(row);
    made.Indent = 0;
    if (error.empty()) {
        made.Size = size;
        made.Expected = sum;
        made.Actual = sum;
        made.Info = RowInfo::FileOK;
        Items.SetState(row, OK);
    } else {
        made.Actual = std::string(CheckRow::ErrorStart) + error;
        made.Info = RowInfo::ErrorInFile;
        Items.SetState(row, NotOK);
    }
    view_.RowChanged(row);
    view_.RowFinished(row, made);
    makingLeft_ = left;
    UpdateTotals();
}

void Checker::PutBack()
{
    if (!aside_)
        return;
    view_.RowsResetting();
    Items = std::move(aside_->Items);
    listFile_ = std::move(aside_->ListFile);
    listDirectory_ = std::move(aside_->ListDirectory);
    Format = aside_->Format;
    Mode = aside_->Mode;
    repair_ = std::move(aside_->Par2);
    par1Repair_ = std::move(aside_->Par1);
    Repairability = std::move(aside_->Repairability);
    aside_.reset();
    view_.RepairabilityChanged(Repairability);
    view_.RowsReset();
    UpdateTotals();
    view_.ListBack();
}

void Checker::TakeRead(int index, std::int64_t size, const VerifiedFile& read, std::string actual)
{
    if (runActive_)
        return;
    CheckRow& row = Items.Row(index);
    row.Size = size;
    row.SetRead(read);
    row.Actual = std::move(actual);
    UpdateItem(index);
    tellCache();
}
