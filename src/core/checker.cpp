#include "core/checker.h"

#include "core/filedigest.h"
#include "core/listlines.h"
#include "core/openerror.h"
#include "core/parfile.h"
#include "core/paths.h"
#include "core/platform/fileio.h"
#include "core/runclock.h"
#include "digest/md5.h"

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

// What tells a list apart wherever it lies: its kind, its size and a digest
// of its start, which holds the names of all but the largest lists.
std::string listKey(const std::string& fileName, std::uint8_t mode)
{
    try {
        InputFile file(fileName, fileName);
        std::array<std::uint8_t, 65536> head {};
        const std::int64_t got = file.Read(head.data(), std::int64_t(head.size()));
        TMD5 md5;
        md5.Init();
        md5.Update(head.data(), static_cast<std::int32_t>(std::max<std::int64_t>(got, 0)));
        return std::to_string(mode) + ':' + std::to_string(file.SizeAtOpen()) + ':'
            + HexDigest(md5);
    } catch (const EFOpenError&) {
        return {};
    }
}

} // namespace

Checker::Checker(CheckView& view, std::unique_ptr<FacCache> cache)
    : view_(view)
    , cache_(std::move(cache))
{
}

std::unique_ptr<InputFile> Checker::OpenFile(const std::string& path, const std::string& shownName)
{
    return std::make_unique<InputFile>(path, shownName);
}

bool Checker::Load(const std::string& fileName, const std::string& source)
{
    if (runActive_)
        return false;
    bool par = false;
    {
        InputFile file(source.empty() ? fileName : source, fileName);
        par = ParFile::Recognizes(file);
    }
    // A load yields to the front end as a run does, so a list of any size
    // can be stopped; the guard keeps a second load or a run from starting
    // meanwhile.
    RunGuard guard(runActive_, Stopped);
    Stopped = false;
    lastYield_ = std::chrono::steady_clock::now();
    if (par)
        Loadpar(fileName, source);
    else
        Loadsfv(fileName, source);
    return !Stopped;
}

bool Checker::loadGoesOn()
{
    yieldIfDue();
    return !Stopped;
}

void Checker::prepare(const std::string& fileName, std::uint8_t mode, const char* modeText)
{
    // Workers a previous load started read the rows and their folder.
    ahead_.reset();
    Mode = mode;
    view_.CaptionChanged("QUORVIN: " + paths::ExtractFileName(fileName) + modeText);
    ListFile = fileName;
    listDirectory_ = paths::ExtractFilePath(fileName);
    cache_->SetPath(FacCache::PathFor(fileName), listKey(fileName, mode));
    toldCache_ = false;
    view_.RowsResetting();
    Items.Clear();
    UpdateTotals(); // none while the rows are read
    lookup_.Clear();
    cache_->SetSteady(true);
}

void Checker::finishLoad()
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

void Checker::addRow(std::string caption, std::string expected, std::string fullName)
{
    CheckRow row;
    row.Caption = std::move(caption);
    row.Expected = expected;
    Items.Add(std::move(row), std::move(fullName));
    if (!runFollowsLoad_)
        refreshRow(Items.Count() - 1);
}

void Checker::Loadsfv(const std::string& fileName, const std::string& source)
{
    // Cut by position from the end: 8 CRC characters, one separator, the
    // name; blanks and tabs after the CRC are no part of it.
    const auto counts = [](std::string_view line) { return !line.empty() && line[0] != ';'; };
    const auto trimmed
        = [](std::string_view line) { return line.substr(0, line.find_last_not_of(" \t") + 1); };
    const auto name = [&trimmed](std::string_view line) {
        line = trimmed(line);
        return line.size() <= 8 ? std::string_view() : line.substr(0, line.size() - 9);
    };
    const auto crc = [&trimmed](std::string_view line) {
        line = trimmed(line);
        return line.size() <= 8 ? line : line.substr(line.size() - 8);
    };
    // The rows are counted before anything changes: a list that cannot be
    // read leaves the old one, and the rows take no more room than they need.
    const std::string& path = source.empty() ? fileName : source;
    ListLines lines(path, [this] { return loadGoesOn(); });
    std::size_t rows = 0;
    std::string_view line;
    while (lines.Next(line))
        rows += counts(line) ? 1 : 0;
    if (lines.Failed())
        throw EFOpenError(path);
    prepare(fileName, 0, " - CRC32 MODE");
    if (!Stopped) {
        Items.Reserve(rows);
        lines.Rewind();
        while (loadGoesOn() && lines.Next(line))
            if (counts(line))
                addRow(std::string(name(line)), paths::UpperAZ(crc(line)));
    }
    finishLoad();
    // The rows read so far stand, as after a stop.
    if (lines.Failed())
        throw EFOpenError(path);
    if (runFollowsLoad_ && jobs_ > 1 && !Stopped)
        startAhead(RowsToRead());
}

void Checker::Loadpar(const std::string& fileName, const std::string& source)
{
    // Opened before anything changes, so an unreadable file leaves the old list.
    InputFile file(source.empty() ? fileName : source, fileName);
    prepare(fileName, 1, " - MD5 MODE");
    ParFile par(file);
    if (par.Count() > 0)
        Items.Reserve(
            static_cast<std::size_t>(std::min<std::int64_t>(par.Count(), par.MostEntries())));
    ParEntry entry;
    while (loadGoesOn() && par.Next(entry))
        addRow(entry.Name, paths::UpperAZ(RawDigestHex(entry.Digest)), entry.FullName);
    finishLoad();
    if (Stopped)
        return;
    if (par.Ended() == ParFile::InHeader)
        view_.ListEndsEarly(fileName + " ends early, inside its header");
    else if (par.Ended() == ParFile::InTable)
        view_.ListEndsEarly(fileName + " ends early: " + std::to_string(par.EntriesRead())
            + " of its " + std::to_string(par.Count()) + " entries were read");
}

void Checker::refreshRow(int index)
{
    // The one look at the file per row also gives what its record is held against.
    fileio::FileInfo file;
    refreshRow(index, RowFile(index, listDirectory_, pathBuffer_, file) ? &file : nullptr);
}

void Checker::refreshRow(int index, const fileio::FileInfo* found)
{
    CheckRow& row = Items.Row(index);
    if (!found) {
        row.Info = RowInfo::NotFound;
        Items.SetState(index, Missing);
    } else if (cache_->Vouches(row.Caption, *found, Mode, row.Expected)) {
        row.Info = RowInfo::FacOK;
        Items.SetState(index, OK);
    } else if (row.Actual == row.Expected) {
        Items.SetState(index, OK);
        row.Info = RowInfo::FileOK;
        cache_->AddVerified(row.Caption, row.ReadFile(*found), Mode, row.Actual);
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

bool Checker::RowFile(
    int index, const std::string& directory, std::string& path, fileio::FileInfo& info)
{
    const CheckRow& row = Items[index];
    paths::ListedFilePath(directory, row.Caption, path);
    if (fileio::Stat(path, info) && !info.directory)
        return true;
    // Only a name that finds nothing as listed pays for the lookup.
    if (!lookup_.Find(directory, row.Caption, Items.FullName(index), foundBuffer_)
        || !fileio::Stat(foundBuffer_, info) || info.directory)
        return false;
    path = foundBuffer_;
    return true;
}

std::unique_ptr<InputFile> Checker::openRowFile(int index, const std::string& shownName)
{
    const CheckRow& row = Items[index];
    const std::string listed = paths::ListedFilePath(listDirectory_, row.Caption);
    // Opened as listed first, so a file found that way costs no more than
    // the open itself.
    try {
        return OpenFile(listed, shownName);
    } catch (const EFOpenError&) {
        std::string found;
        fileio::FileInfo info;
        if (!RowFile(index, listDirectory_, found, info) || found == listed)
            throw;
        return OpenFile(found, shownName);
    }
}

void Checker::UpdateItem(int index)
{
    refreshRow(index);
    view_.RowChanged(index);
}

void Checker::UpdateTotals()
{
    view_.TotalsChanged(
        Items.Counted(OK), Items.Counted(NotOK), Items.Counted(Missing), Items.Counted(Unchecked));
}

void Checker::MarkUnchecked()
{
    const int index = Items.Selected;
    if (index < 0 || index >= Items.Count())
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
        Stopped = true;
    // Time spent in the front end does not count towards the next yield.
    lastYield_ = std::chrono::steady_clock::now();
}

void Checker::Checkit()
{
    if (runActive_)
        return;
    RunGuard guard(runActive_, Stopped, &ahead_);
    view_.ScrollToTop();
    // A monotonic clock, so a run across midnight shows its true length.
    const auto start = std::chrono::steady_clock::now();
    lastYield_ = start;
    lookup_.Clear();
    Stopped = false;
    if (!ahead_ && jobs_ > 1)
        startAhead(RowsToRead());
    const int count = Items.Count();
    // A result read ahead that is ready, or nearly, is taken before the
    // row's look, so that one look serves the refresh and proves the result.
    const auto soon
        = std::min<std::chrono::nanoseconds>(yieldInterval_, std::chrono::milliseconds(1));
    HashAhead::Result result;
    fileio::FileInfo file;
    for (int i = 0; i < count; ++i) {
        cutShort_ = false;
        const bool ready = ahead_ && ahead_->Take(i, result, soon) == HashAhead::Outcome::Ready;
        const bool found = RowFile(i, listDirectory_, pathBuffer_, file);
        refreshRow(i, found ? &file : nullptr);
        view_.RowChanged(i);
        setIndent(i, 1);
        view_.RowStarted(i, Items[i]);
        const RowState state = Items[i].State;
        if (state == Unchecked || state == NotOK) {
            if (ready && found && aheadHolds(i, result.file, file))
                applyAhead(i, result, file);
            else
                CheckFile(i);
        }
        if (i > 8)
            view_.ScrollOneRowDown();
        UpdateTotals();
        yieldIfDue();
        setIndent(i, 0);
        if (!cutShort_)
            view_.RowFinished(i, Items[i]);
        if (Stopped) {
            if (runFollowsLoad_)
                for (int j = i + 1; j < count; ++j)
                    refreshRow(j);
            UpdateTotals();
            tellCache();
            return;
        }
    }
    Stopped = true;
    tellCache();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    view_.ElapsedText(DoneText(elapsed.count()));
}

void Checker::startAhead(std::vector<int> rows)
{
    if (rows.empty())
        return;
    // No row changes its name or goes while workers run: a load or the
    // end of the run stops them first.
    ahead_ = std::make_unique<HashAhead>(
        jobs_, Mode, std::move(rows),
        [this](int row) {
            const std::string path = paths::ListedFilePath(listDirectory_, Items[row].Caption);
            return OpenFile(path, path);
        },
        settle_);
}

std::vector<int> Checker::RowsToRead()
{
    std::vector<int> rows;
    cache_->SetSteady(true);
    for (int i = 0; i < Items.Count(); ++i) {
        const CheckRow& row = Items[i];
        if ((row.State == Unchecked || row.State == NotOK) && !cache_->InFac(row.Caption))
            rows.push_back(i);
    }
    cache_->SetSteady(false);
    return rows;
}

bool Checker::aheadHolds(int index, const fileio::FileInfo& read, const fileio::FileInfo& now)
{
    if (!(now == read))
        return false;
    // Only the file under the name the worker opened vouches for its result.
    const CheckRow& row = Items[index];
    paths::ListedFilePath(listDirectory_, row.Caption, listedBuffer_);
    return pathBuffer_ == listedBuffer_;
}

void Checker::applyAhead(int index, HashAhead::Result& result, const fileio::FileInfo& now)
{
    view_.ProgressChanged(0, result.size, result.position);
    CheckRow& row = Items.Row(index);
    row.Size = result.size;
    // Settled when opened and unchanged since, or it would not be here.
    row.SetRead(VerifiedFile::Of(result.file));
    row.Actual = std::move(result.actual);
    refreshRow(index, &now);
    view_.RowChanged(index);
}

bool Checker::takeAhead(int index)
{
    // Waits are short enough to keep the front end as lively as a read at
    // the row's turn would.
    const auto wait
        = std::max<std::chrono::nanoseconds>(yieldInterval_, std::chrono::milliseconds(1));
    HashAhead::Result result;
    fileio::FileInfo file;
    for (;;) {
        const auto outcome = ahead_->Take(index, result, wait);
        if (outcome == HashAhead::Outcome::Yours)
            return false;
        // The look the refresh after a read makes anyway.
        if (outcome == HashAhead::Outcome::Ready) {
            if (!RowFile(index, listDirectory_, pathBuffer_, file)
                || !aheadHolds(index, result.file, file))
                return false;
            break;
        }
        view_.ProgressChanged(0, result.size, result.position);
        yieldIfDue();
        if (Stopped) {
            cutShort_ = true;
            return true;
        }
    }
    applyAhead(index, result, file);
    return true;
}

void Checker::CheckFile(int index)
{
    if (ahead_ && takeAhead(index))
        return;
    CheckRow& row = Items.Row(index);
    const std::string shown = listDirectory_ + row.Caption;
    std::unique_ptr<InputFile> file;
    try {
        file = openRowFile(index, shown);
    } catch (const EFOpenError& error) {
        row.Actual = std::string("Error : ") + error.what();
        view_.RowChanged(index);
        return;
    }
    // The size is asked anew only where the file seems to end, so a file that
    // grows or shrinks while it is read is followed without a system call per block.
    std::int64_t size = file->SizeAtOpen();
    view_.ProgressChanged(0, size, file->Position());
    FileDigest digest(Mode);
    for (;;) {
        if (file->Position() >= size && file->Position() >= (size = file->Size()))
            break;
        const auto count = std::min<std::int64_t>(BlockSize, size - file->Position());
        const std::int64_t got = file->Read(Buffer.data(), count);
        if (got == 0 && file->Position() >= (size = file->Size()))
            break; // cut short while we read it: what is there is the file
        // A failing read, or one that gets nothing before the end, must not
        // keep the loop going.
        if (got <= 0) {
            row.Actual = "Error : Cannot read file " + shown;
            view_.RowChanged(index);
            return;
        }
        view_.ProgressChanged(0, size, file->Position());
        yieldIfDue();
        if (Stopped) {
            cutShort_ = true;
            return;
        }
        digest.Add(Buffer.data(), static_cast<std::size_t>(got));
    }
    row.Size = size;
    row.SetRead(
        VerifiedFile::OfRead(file->InfoAtOpen(), file->OpenedAt(), file->InfoNow(), settle_));
    file.reset();
    row.Actual = digest.Text();
    UpdateItem(index);
}
