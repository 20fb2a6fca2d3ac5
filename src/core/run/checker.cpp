#include "core/run/checker.h"

#include "core/lists/listkinds.h"
#include "core/lists/listlines.h"
#include "core/lists/par2set.h"
#include "core/lists/parfile.h"
#include "core/lists/sfvlist.h"
#include "core/lists/sumfile.h"
#include "core/platform/fileio.h"
#include "core/platform/openerror.h"
#include "core/repair/par1repair.h"
#include "core/repair/par2repair.h"
#include "core/run/filedigest.h"
#include "core/run/runclock.h"
#include "core/text/paths.h"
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
std::string listKey(const std::string& fileName, DigestKind mode)
{
    std::string head;
    std::int64_t size = 0;
    if (!InputFile::Head(fileName, 65536, head, size))
        return {};
    TMD5 md5;
    md5.Init();
    md5.Update(head.data(), static_cast<std::int32_t>(head.size()));
    return std::to_string(static_cast<int>(mode)) + ':' + std::to_string(size) + ':'
        + HexDigest(md5);
}

// A CRC as an SFV list gives it: 8 hex digits.
bool isCrcText(std::string_view text)
{
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

// The caption's name of a kind: "SHA256", "BLAKE2B", "BLAKE2B-256".
std::string modeName(DigestKind kind, std::size_t bytes)
{
    switch (kind) {
    case DigestKind::CRC32:
        return "CRC32";
    case DigestKind::MD5:
        return "MD5";
    case DigestKind::SHA1:
        return "SHA1";
    case DigestKind::SHA224:
        return "SHA224";
    case DigestKind::SHA256:
        return "SHA256";
    case DigestKind::SHA384:
        return "SHA384";
    case DigestKind::SHA512:
        return "SHA512";
    case DigestKind::BLAKE2b:
        break;
    }
    return bytes == 0 || bytes == DigestSize(kind) ? "BLAKE2B"
                                                   : "BLAKE2B-" + std::to_string(8 * bytes);
}

// No system opens a longer path (Windows: 32767 UTF-16 units; Linux: 4096
// bytes): a row named longer names no file, and is not looked for.
constexpr std::size_t kLongestPath = std::size_t(1) << 17;

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// The file a row's name stands for under directory.
void rowPath(std::string_view directory, const CheckRow& row, std::string& path)
{
    if (row.KeepsBackslash)
        path.assign(directory).append(row.Caption);
    else
        paths::ListedFilePath(directory, row.Caption, path);
}

} // namespace

Checker::~Checker() = default;

Checker::Checker(CheckView& view, std::unique_ptr<FacCache> cache)
    : view_(view)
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
    const std::string& path = source.empty() ? fileName : source;
    enum class Form { Text, Par, Par2 } form = Form::Text;
    {
        // One open tells both signatures.
        InputFile file(path, fileName);
        if (ParFile::Recognizes(file))
            form = Form::Par;
        else if (file.Rewind() && Par2Set::Recognizes(file))
            form = Form::Par2;
    }
    // A load yields to the front end as a run does, so a list of any size
    // can be stopped; the guard keeps a second load or a run from starting
    // meanwhile.
    RunGuard guard(runActive_, stopped_);
    stopped_ = false;
    lastYield_ = std::chrono::steady_clock::now();
    switch (form) {
    case Form::Par:
        Loadpar(fileName, source);
        break;
    case Form::Par2:
        Loadpar2(fileName, source);
        break;
    case Form::Text:
        loadText(fileName, path);
        break;
    }
    // Workers start on the rows as soon as they are made, for a run that
    // comes straight after.
    if (runFollowsLoad_ && jobs_ > 1 && !stopped_)
        startAhead(RowsToRead());
    return !stopped_;
}

bool Checker::loadGoesOn()
{
    // Once stopped, the front end is not asked again.
    if (!stopped_)
        yieldIfDue();
    return !stopped_;
}

void Checker::prepare(const std::string& fileName, ListKind format, DigestKind mode,
    const std::string& modeText, const std::string& cacheOf)
{
    // Workers a previous load started read the rows and their folder.
    ahead_.reset();
    Format = format;
    Mode = mode;
    view_.CaptionChanged({paths::ExtractFileName(fileName), modeText});
    listFile_ = fileName;
    listDirectory_ = paths::ExtractFilePath(fileName);
    const std::string& cacheList = cacheOf.empty() ? fileName : cacheOf;
    cache_->SetPath(FacCache::PathFor(cacheList), listKey(cacheList, mode));
    toldCache_ = false;
    repair_.reset();
    par2_.reset();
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

void Checker::addRow(std::string caption, std::string expected, DigestKind kind,
    std::string fullName, bool keepsBackslash)
{
    CheckRow row;
    row.Caption = std::move(caption);
    row.Expected = expected;
    row.Kind = kind;
    row.KeepsBackslash = keepsBackslash;
    Items.Add(std::move(row), std::move(fullName));
    if (!runFollowsLoad_)
        refreshRow(Items.Count() - 1);
}

void Checker::loadText(const std::string& fileName, const std::string& path)
{
    // One reader gives the lines that tell the list's format, then its
    // rows: counted before anything changes, so a list that cannot be read
    // leaves the old one and the rows take no more room than they need,
    // then read again.
    ListLines lines(path, [this] { return loadGoesOn(); });
    bool sum = false;
    if (!ListKinds::IsSfvName(paths::ExtractFileName(fileName))) {
        // Its first lines decide; a long start of comments is no list's.
        constexpr std::size_t kStart = 65536;
        std::size_t read = 0;
        sum = SumFile::Recognizes(fileName, [&](std::string_view& line) {
            return read < kStart && lines.Next(line) && (read += line.size() + 1, true);
        });
        if (lines.Failed())
            throw EFOpenError(path);
        // A checksum file's NUL is a byte of a line no form fits.
        lines.SetNulEndsText(!sum);
        lines.Rewind();
    }
    if (sum)
        Loadsum(fileName, lines);
    else
        Loadsfv(fileName, lines);
    // The rows read so far stand, as after a stop.
    if (lines.Failed())
        throw EFOpenError(path);
}

void Checker::Loadsfv(const std::string& fileName, ListLines& lines)
{
    SfvList list(lines);
    SfvEntry entry;
    std::size_t rows = 0;
    while (list.Next(entry))
        ++rows;
    // The text ends at a NUL; entries behind it must not pass unseen.
    const std::uint64_t after = lines.EntriesAfterNul();
    if (lines.Failed())
        return;
    prepare(fileName, ListKind::Sfv, DigestKind::CRC32, " - CRC32 MODE");
    bool crcSeen = false;
    if (!stopped_) {
        Items.Reserve(rows);
        lines.Rewind();
        while (loadGoesOn() && list.Next(entry)) {
            crcSeen = crcSeen || isCrcText(entry.Crc);
            addRow(std::string(entry.Name), paths::UpperAZ(entry.Crc), DigestKind::CRC32);
        }
    }
    finishLoad();
    if (!stopped_ && after > 0)
        view_.ListEndsAtNul(fileName
            + " ends early at a NUL byte: " + counted(after, "line", "lines") + " after it "
            + (after == 1 ? "was" : "were") + " not read");
    // A picture or a program opened by mistake still reads as rows.
    if (!stopped_ && !lines.Failed() && Items.Count() > 0 && !crcSeen)
        view_.NotAList(paths::ExtractFileName(fileName)
            + " does not look like a checksum list: no CRC of 8 hex digits in it");
}

void Checker::Loadsum(const std::string& fileName, ListLines& lines)
{
    // The kinds are seen for the caption while the rows are counted.
    SumFile list(fileName);
    SumEntry entry, first;
    std::size_t rows = 0;
    bool mixed = false;
    std::string_view line;
    while (lines.Next(line)) {
        if (list.Read(line, entry) != SumFile::Line::Entry)
            continue;
        if (rows++ == 0)
            first = entry;
        mixed = mixed || entry.Kind != first.Kind || entry.Expected.size() != first.Expected.size();
    }
    if (lines.Failed())
        return;
    const DigestKind mode
        = rows == 0 ? SumFile::KindOfName(fileName).value_or(DigestKind::MD5) : first.Kind;
    prepare(fileName, ListKind::Sums, mode,
        mixed ? " - MIXED MODE" : " - " + modeName(mode, first.Expected.size() / 2) + " MODE");
    if (!stopped_) {
        Items.Reserve(rows);
        lines.Rewind();
        SumFile again(fileName);
        while (loadGoesOn() && lines.Next(line))
            if (again.Read(line, entry) == SumFile::Line::Entry)
                addRow(std::move(entry.Name), std::move(entry.Expected), entry.Kind, {},
                    entry.Escaped);
    }
    finishLoad();
    if (!stopped_ && !lines.Failed() && list.Unreadable() > 0)
        view_.LinesNotRead(list.Unreadable());
}

void Checker::Loadpar2(const std::string& fileName, const std::string& source)
{
    // Read before anything changes, so an unreadable set leaves the old list.
    auto set = std::make_unique<Par2Set>(fileName, source, [this] { return loadGoesOn(); });
    // One cache for the set, whichever of its files was opened: the index's.
    const std::string base = Par2Set::BaseName(paths::ExtractFileName(fileName));
    prepare(fileName, ListKind::Par2, DigestKind::MD5, " - MD5 MODE",
        base.empty() ? std::string() : paths::ExtractFilePath(fileName) + base + ".par2");
    // A set stopped while it was read is not all of it: no rows.
    if (stopped_) {
        finishLoad();
        return;
    }
    par2_ = std::move(set);
    const auto& files = par2_->Files();
    Items.Reserve(files.size());
    for (std::size_t i = 0; i < files.size() && loadGoesOn(); ++i)
        addRow(files[i].Name, paths::UpperAZ(RawDigestHex(files[i].Hash)), DigestKind::MD5);
    finishLoad();
    if (stopped_) {
        par2_.reset(); // the rows read tell nothing of the set's slices
        return;
    }
    if (!par2_->HasMain())
        view_.ListEndsEarly(fileName + " holds no intact main packet: no file of its set is known");
    else if (par2_->Undescribed() > 0)
        view_.ListEndsEarly(fileName + ": "
            + counted(static_cast<std::uint64_t>(par2_->Undescribed()), "file", "files") + " of "
            + std::to_string(par2_->Undescribed() + static_cast<int>(files.size())) + " in its set "
            + (par2_->Undescribed() == 1 ? "has" : "have") + " no intact description");
}

void Checker::Loadpar(const std::string& fileName, const std::string& source)
{
    // Opened before anything changes, so an unreadable file leaves the old list.
    InputFile file(source.empty() ? fileName : source, fileName);
    prepare(fileName, ListKind::Par, DigestKind::MD5, " - MD5 MODE");
    parBeside_ = source.empty();
    ParFile par(file);
    if (par.Count() > 0)
        Items.Reserve(
            static_cast<std::size_t>(std::min<std::int64_t>(par.Count(), par.MostEntries())));
    ParEntry entry;
    while (loadGoesOn() && par.Next(entry))
        addRow(entry.Name, paths::UpperAZ(RawDigestHex(entry.Digest)), DigestKind::MD5,
            entry.FullName);
    finishLoad();
    if (stopped_)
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
    view_.TotalsChanged(
        Items.Counted(OK), Items.Counted(NotOK), Items.Counted(Missing), Items.Counted(Unchecked));
}

void Checker::MarkUnchecked(int index)
{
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
    if ((par2_ && par2_->HasMain() && !checkSlices()) || (parBeside_ && !checkVolumes())) {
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

bool Checker::checkVolumes()
{
    par1Repair_.reset();
    const bool allGood = Items.Counted(OK) == Items.Count();
    if (!Repairability.empty()) {
        Repairability.clear();
        view_.RepairabilityChanged(Repairability);
    }
    if (allGood)
        return true;
    auto repair = std::make_unique<Par1Repair>(listFile_, listDirectory_);
    if (repair->Entries() != static_cast<std::size_t>(Items.Count()))
        return true; // the list changed since its rows were read
    for (int i = 0; i < Items.Count(); ++i) {
        const RowState state = Items[i].State;
        if (state != OK && state != NotOK)
            continue;
        fileio::FileInfo info;
        if (const std::string* path = lookAt(i, info))
            repair->SetFound(static_cast<std::size_t>(i), *path, state == OK);
    }
    // The volumes are read for their control hashes.
    const bool whole = repair->Scan(
        [this](const std::string&, std::uint64_t done, std::uint64_t size) {
            view_.ProgressChanged(
                0, static_cast<std::int64_t>(size), static_cast<std::int64_t>(done));
            yieldIfDue();
            return !stopped_;
        },
        jobs_);
    if (!whole)
        return false;
    Repairability = {repair->Verdict()};
    par1Repair_ = std::move(repair);
    view_.RepairabilityChanged(Repairability);
    return true;
}

bool Checker::checkSlices()
{
    const std::uint64_t sliceSize = par2_->SliceSize();
    const auto& files = par2_->Files();
    // A slice larger than every file needs a recovery slice as large to be
    // a maker's; otherwise padding a last slice would cost what no byte of
    // the set holds.
    std::uint64_t largest = 0;
    for (const auto& file : files)
        largest = std::max(largest, file.Length);
    if (sliceSize - 4 >= largest && par2_->RecoverySlices() == 0) {
        Repairability = {"the slice size of " + std::to_string(sliceSize)
            + " bytes is more than any file of the set needs: the set is damaged, its slices "
              "are not checked"};
        view_.RepairabilityChanged(Repairability);
        return true;
    }
    auto repair = std::make_unique<Par2Repair>(*par2_, listDirectory_);
    for (int i = 0; i < Items.Count(); ++i) {
        const RowState state = Items[i].State;
        if (state != OK && state != NotOK)
            continue;
        fileio::FileInfo info;
        const std::string* path = lookAt(i, info);
        if (path)
            repair->SetFound(static_cast<std::size_t>(i), *path, state == OK);
    }
    // Files found bad are read again for the slices that survived, at their
    // places or moved.
    const bool whole = repair->Scan([this](const std::string&, std::uint64_t done,
                                        std::uint64_t size) {
        view_.ProgressChanged(0, static_cast<std::int64_t>(size), static_cast<std::int64_t>(done));
        yieldIfDue();
        return !stopped_;
    });
    if (!whole)
        return false;
    std::vector<std::string> lines;
    for (int i = 0; i < Items.Count(); ++i)
        if (Items[i].State == NotOK) {
            const auto file = static_cast<std::size_t>(i);
            lines.push_back(Items[i].Caption + ": " + std::to_string(repair->IntactSlices(file))
                + " of " + counted(repair->Slices(file), "slice", "slices") + " intact");
        }
    lines.push_back(repair->Verdict());
    repair_ = std::move(repair);
    Repairability = std::move(lines);
    view_.RepairabilityChanged(Repairability);
    return true;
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
    // Reads ask for whole blocks: one that gets less met the end of the file
    // as it was then, which spares the read that would get nothing. Only
    // there is the file looked at anew, so one that grows, shrinks or
    // changes while it is read is told without a system call per block.
    fileio::FileInfo now = file->InfoAtOpen();
    int reads = 1;
    for (;;) {
        const std::int64_t got = file->Read(buffer_.data(), BlockSize);
        if (got > 0) {
            digest.Add(buffer_.data(), static_cast<std::size_t>(got));
            view_.ProgressChanged(0, std::max(size, file->Position()), file->Position());
            yieldIfDue();
            if (stopped_)
                return false;
            if (got == std::int64_t(BlockSize))
                continue;
        }
        if (got >= 0)
            size = (now = file->InfoNow()).size;
        const bool changed = now != file->InfoAtOpen();
        // A read that got nothing short of the size now met the end too: the
        // file grew after it.
        if (got >= 0 && (file->Position() >= size || (got == 0 && changed))) {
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
        if (got <= 0) {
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
    if (!par2_)
        return -1;
    // A length past what a file can have is no file's.
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(par2_->Files()[static_cast<std::size_t>(index)].Length, INT64_MAX));
}

bool Checker::RunGuarded(const std::function<bool(const ReadProgress&)>& work)
{
    if (runActive_)
        return false;
    RunGuard guard(runActive_, stopped_);
    stopped_ = false;
    lastYield_ = std::chrono::steady_clock::now();
    return work([this](std::int64_t size, std::int64_t position) {
        view_.ProgressChanged(0, size, position);
        yieldIfDue();
        return !stopped_;
    });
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
