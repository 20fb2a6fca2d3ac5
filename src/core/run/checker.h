#pragma once
// The checking core: loads a list into rows (through a ListLoader), verifies
// the listed files and keeps the cache of verified names. Loads and runs go on in the caller's
// thread, which alone touches the rows and the cache; with more than one job,
// workers read files ahead of the run (see HashAhead). A load or a run yields
// to the front end through CheckView::ProcessMessages by time, inside a file
// and between rows, so the front end stays responsive without costing a
// yield per block.

#include "core/cache/faccache.h"
#include "core/lists/listkinds.h"
#include "core/platform/fileio.h"
#include "core/platform/inputfile.h"
#include "core/run/checklist.h"
#include "core/run/checkview.h"
#include "core/run/hashahead.h"
#include "core/run/listloader.h"
#include "core/run/namelookup.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Par1Repair;
class Par2Repair;
class SetRepair;

class Checker : private ListLoader::Rows {
public:
    static constexpr std::size_t BlockSize = 32768;
    // How often a file that changes while it is read is read at its turn.
    static constexpr int ReadsOfAChangingFile = 3;

    explicit Checker(
        CheckView& view, std::unique_ptr<FacCache> cache = std::make_unique<FacCache>());
    virtual ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // False while a load or a run goes on; true again as soon as a stop is
    // asked for.
    bool Stopped() const { return stopped_; }
    // Asks the load or run under way to stop at its next yield.
    void Stop() { stopped_ = true; }
    const std::string& ListFile() const { return listFile_; }
    // The rows' kind, which the caption names (of a list of several kinds,
    // its first row's): CRC-32 for SFV lists, MD5 for PAR files and sets.
    DigestKind Mode = DigestKind::CRC32;
    // The kind of the list loaded last.
    ListKind Format = ListKind::Sfv;
    CheckList Items;
    // After a whole run over a PAR2 set: for each file found bad, how many
    // of its slices are intact, then whether the set's recovery slices can
    // make up for those damaged or missing. Empty for other lists.
    std::vector<std::string> Repairability;

    // After a whole run over a PAR2 set: its repair, as the verdict in
    // Repairability describes it; null otherwise.
    Par2Repair* Repair() { return repair_.get(); }
    // The repair of the PAR2 or PAR set last run over, as Repairability
    // describes it; null for other lists.
    SetRepair* ListRepair();

    const std::string& FacFile() const { return cache_->Path(); }
    // The folder of the list, with its trailing separator: every row's
    // name is relative to it.
    const std::string& ListDirectory() const { return listDirectory_; }
    // True from the start of a load or a run until it has returned, also
    // after a stop was asked for: no other load or run may begin meanwhile.
    bool RunActive() const { return runActive_; }

    // Reads a list: a PAR file or a PAR2 set, known by their signatures; an
    // SFV list, where the name ends in ".sfv"; a checksum file of the
    // md5sum family (see SumFile::Recognizes); and else an SFV list.
    // Throws EFOpenError, leaving everything as it was, when the list cannot
    // be read (an SFV list that fails only on its second reading keeps the
    // rows read so far). Does nothing while a load or a run is active. The
    // bytes come from source when it is given (a copy of a list that has no
    // file of its own); fileName still names the list, its folder and its
    // cache.
    // A load counts as active and yields to the front end as a run does, and
    // a stop ends it there: the rows read so far stand (none when it is
    // stopped before the first), and false tells the caller that the list
    // was not read to its end.
    bool Load(const std::string& fileName, const std::string& source = {});

    // How long a run goes between two yields to the front end; zero yields
    // after every block and every row.
    void SetYieldInterval(std::chrono::nanoseconds interval) { yieldInterval_ = interval; }

    // How many files a run reads at once: 1 reads each file at its turn;
    // more start that many workers that read and hash the files ahead of the
    // row being reported (see HashAhead). Rows and cache come out the same.
    void SetJobs(int jobs, std::chrono::nanoseconds settle = HashAhead::SettleTime)
    {
        jobs_ = jobs;
        settle_ = settle;
    }

    // For a front end that runs straight after every load and shows nothing
    // in between: the load leaves its look at each listed file to the run
    // (a stopped run then looks at the rows it did not reach, so the totals
    // count them as before), and with more than one job the workers start
    // reading an SFV list's files as soon as its rows are made.
    void SetRunFollowsLoad(bool follows) { runFollowsLoad_ = follows; }

    // The rows a run will read unless something changes before their turn:
    // those not found good, whose names the cache does not list with a
    // record (such a name is most likely vouched for, and is read at its
    // turn if not).
    std::vector<int> RowsToRead();

    // One verification run over all rows.
    void Checkit();
    // Whether there is a file for row i: its name as listed under the list's
    // folder, else the file a Windows-style lookup finds (letter case,
    // trailing blanks and dots, code page); info is what the look at it
    // found. One thread at a time: the lookup keeps the folders it listed.
    bool RowFile(int index, fileio::FileInfo& info) { return lookAt(index, info) != nullptr; }
    void UpdateItem(int index);
    void UpdateTotals();
    // Puts a row back to unchecked and out of the cache; -1, no row, does
    // nothing.
    void MarkUnchecked(int index);

    // Told while a file is read outside the rows: its size and the bytes
    // read of it so far; shows them, yields when due, and says false once a
    // stop was asked for.
    using ReadProgress = std::function<bool(std::int64_t size, std::int64_t position)>;
    // Runs work as a run goes (list making reads its files so): active
    // until it returns, yielding and ended by a stop through the progress
    // work is given. False when stopped, or when a load or a run is active.
    bool RunGuarded(const std::function<bool(const ReadProgress&)>& work);
    // How many files a run reads at once (see SetJobs).
    int Jobs() const { return jobs_; }
    // Row i takes a read of its file made outside a run (the files a list
    // was just made from) as if the row had been read now: it shows as
    // checked and the cache keeps it as a check does. Nothing while a load
    // or a run is active.
    void TakeRead(int index, std::int64_t size, const VerifiedFile& read, std::string actual);

    // A list being made shows in place of the list loaded, which is set
    // aside as it stands: the caption names the list made (fileName, of
    // format and mode), as a load of it would, and its rows come as their
    // files are read. A load ends it, and PutBack brings the list set aside
    // back as it was. Only while RunGuarded's work runs.
    void ShowMaking(const std::string& fileName, ListKind format, DigestKind mode);
    bool ShowsMaking() const { return aside_ != nullptr; }
    // The read of a file of the list being made begins: its row, added now
    // unless an earlier read of the file added it (row), shows as a run
    // shows the row it reads. left: the files still to read, this one too,
    // which the totals count as left.
    int MakingRow(const std::string& name, DigestKind kind, int row, int left);
    // The file of the row was read to its end: its checksum, or why it is
    // left out of the list.
    void MadeRow(
        int row, std::int64_t size, const std::string& sum, const std::string& error, int left);
    // The list set aside comes back as it was, unless a load replaced it.
    void PutBack();

    bool InFac(const std::string& name) { return cache_->InFac(name); }
    void AddToFac(const std::string& name) { cache_->AddToFac(name); }
    void RemoveFromFac(const std::string& name) { cache_->RemoveFromFac(name); }

protected:
    // A listed file opened for reading; null when it cannot be opened or is
    // no regular file. Seam for tests that inject failing reads. With more
    // than one job the workers call it too, from their own threads, until
    // the run ends or the next load: a subclass must not be destroyed
    // between a load its run follows and that run.
    virtual std::unique_ptr<InputFile> OpenFile(const std::string& path);

private:
    bool LoadGoesOn() override;
    bool LoadStopped() const override { return stopped_; }
    void Begin(const ListLoader::List& list) override;
    void Reserve(std::size_t rows) override { Items.Reserve(rows); }
    void Add(std::string caption, std::string expected, DigestKind kind, std::string fullName,
        bool keepsBackslash) override;
    void End() override;
    // The length a PAR2 set gives row i's file, or -1 where the list gives none.
    std::int64_t listedLength(int index) const;
    // Fills Repairability after a whole run over a PAR2 set (see
    // Par2Verdict); false when a stop cut it short.
    bool checkSlices();
    // Fills Repairability after a whole run over a PAR file read where its
    // volumes may be (see Par1Verdict); false when a stop cut it short.
    bool checkVolumes();
    // A verdict's check over the rows, then its repair and its lines
    // (Repairability); false when a stop cut it short.
    template <class Verdict, class SomeRepair>
    bool weigh(Verdict& verdict, std::unique_ptr<SomeRepair>& repair);
    // Shows a read outside the rows, yields when due; false once stopped.
    ReadProgress readProgress();
    void refreshRow(int index);
    // With what a look at row i's file found; null when it found none.
    void refreshRow(int index, const fileio::FileInfo* found);
    // Looks for row i's file (see RowFile): the path it was found at, valid
    // until the next look, or null.
    const std::string* lookAt(int index, fileio::FileInfo& info);
    // The same with the row's listed path already in listed_, for a second
    // look in the same row.
    const std::string* lookAgain(int index, fileio::FileInfo& info);
    // The look at a file the run is to read made by opening it, so a file
    // found costs no more than its read; file is then open. Where the open
    // finds nothing the look is made as lookAt makes it. After a row without
    // a file the next one is looked at before it is opened: a list of
    // missing files must not pay for two looks a row.
    const std::string* openAt(int index, fileio::FileInfo& info, std::unique_ptr<InputFile>& file);
    void setIndent(int index, int indent);
    void yieldIfDue();
    // Tells the front end, once, when the cache stopped being kept.
    void tellCache();
    // With more than one job, starts workers over the rows (RowsToRead),
    // unless they run already.
    void startAhead(const std::vector<int>& rows);
    // Row i's turn in a run, toRead when RowsToRead gave it; false when a
    // stop cut its read short.
    bool checkRow(int index, bool toRead);
    // Reads row i's file, found at path and opened there unless file is
    // null, at its turn; false when stopped.
    bool readAtTurn(int index, const std::string& path, std::unique_ptr<InputFile> file);
    // Takes what a worker read for row i, which the look at it proved.
    void applyAhead(int index, HashAhead::Result& result, const fileio::FileInfo& found);

    CheckView& view_;
    ListLoader loader_;
    bool stopped_ = true;
    std::string listFile_;
    std::array<std::uint8_t, BlockSize> buffer_ {};
    std::unique_ptr<FacCache> cache_;
    NameLookup lookup_; // cleared at the start of every load and run
    std::string listDirectory_;
    // A row's path as listed and as the lookup found it, kept between rows
    // so that a look allocates nothing.
    std::string listed_;
    std::string found_;
    bool opensFirst_ = true; // the last row's look found its file (see openAt)
    bool runActive_ = false;
    std::chrono::nanoseconds yieldInterval_ = std::chrono::milliseconds(10);
    std::chrono::steady_clock::time_point lastYield_;
    int jobs_ = 1;
    bool runFollowsLoad_ = false;
    std::chrono::nanoseconds settle_ = HashAhead::SettleTime;
    // With more than one job: during a run, and from a load the run follows.
    std::unique_ptr<HashAhead> ahead_;
    std::unique_ptr<Par2Repair> repair_; // what the last whole run found of it
    bool parBeside_ = false; // a PAR file read where its volumes may be
    std::unique_ptr<Par1Repair> par1Repair_; // what the last whole run found of its set
    bool toldCache_ = false;
    // The list loaded, set aside while a list being made shows.
    struct SetAside;
    std::unique_ptr<SetAside> aside_;
    int makingLeft_ = 0;
};
