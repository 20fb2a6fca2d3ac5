#pragma once
// The cache of verified files beside a list: one name per line. Names are
// compared with only "a" to "z" folded. The file is held in memory between
// calls and read again whenever it changed on disk, so another program's
// edits are seen; errors never leave this class.
//
// A listed name counts as verified only while this program's record of that
// very file (see VerifiedRecords) still matches it and holds the checksum
// the row expects; whoever wrote a line, it only names a file to be read.
// The cache and its records are read together and changed together under
// one lock between processes, each change after reading both again; a name
// enters the cache only once its record is written. A process that cannot
// have the lock, or has no folder for records, trusts and writes nothing.

#include "core/cache/cachefiles.h"
#include "core/cache/linefile.h"
#include "core/cache/verifiedrecords.h"
#include "core/text/viewtable.h"
#include "digest/digestkind.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FacCache {
public:
    // How long a process waits for the lock before it gives the cache up.
    static constexpr std::chrono::milliseconds LockWait {3000};

    // files: the file operations, as tests fail them.
    explicit FacCache(std::unique_ptr<CacheFiles> files = std::make_unique<CacheFiles>());
    // A cache that is never kept: it lists no name and writes nothing,
    // neither the cache file nor its records, as if no cache file could
    // exist beside the list.
    static std::unique_ptr<FacCache> Unkept();
    FacCache(const FacCache&) = delete;
    FacCache& operator=(const FacCache&) = delete;

    // The cache path that belongs to a list path: the extension of its last
    // part replaced by "FAC" ("set.sfv" -> "set.FAC"), or ".FAC" appended
    // to a name without one ("dir.d/set" -> "dir.d/set.FAC").
    static std::string PathFor(std::string_view listFile);

    // listKey tells the list itself (its kind and a digest of its bytes), so
    // a set that was moved or mounted elsewhere finds its records again.
    void SetPath(std::string path, std::string listKey = {});
    const std::string& Path() const { return file_.Path(); }
    void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    // While steady, the files are looked at once instead of before every
    // lookup: for a load, which runs through without yielding to anyone.
    void SetSteady(bool steady);

    bool InFac(const std::string& name);
    // Lists a name without a record, as another program would.
    void AddToFac(const std::string& name);
    // Removes the name's lines and their records.
    void RemoveFromFac(const std::string& name);

    // True when the name is listed and the file may count as verified
    // without being read: a regular file on the list's file system, which
    // keeps change times itself, that its record names (identity, size,
    // both times) with the expected checksum of the kind and length.
    bool Vouches(const std::string& name, const fileio::FileInfo& file, DigestKind kind,
        const std::string& expected);
    // Whether the name is listed and has a record that may vouch for its
    // file: a guess, without a look at the file, of what a run need not read.
    bool MayVouch(const std::string& name);
    // Lists a file that was just verified good, recording the file as read
    // and the checksum of the kind; a read that cannot vouch for the file
    // (size -1) lists nothing.
    void AddVerified(const std::string& name, const VerifiedFile& file, DigestKind kind,
        const std::string& checksum);

    // Why nothing was or will be written since the path was set, in words
    // for the user; empty while the cache works. A cache that is a link is
    // read, never written.
    const std::string& NotWritten() const
    {
        return notWritten_.empty() && file_.Linked() ? linkedNote_ : notWritten_;
    }
    // False once nothing more will be written: a cache that is never kept,
    // a link, or one given up (see NotWritten).
    bool Writes() const { return kept_ && notWritten_.empty() && !file_.Linked(); }

private:
    FacCache(std::unique_ptr<CacheFiles> files, bool kept);
    // Reads the cache and its records again where either changed, under the
    // lock; false when they cannot be trusted.
    bool refresh();
    bool lock(fileio::FileLock& held);
    void readBoth();
    void adopt();
    void index();
    bool addLine(const std::string& name);
    bool removeLines(const std::string& folded);
    void giveUp(std::string why);
    // Whether the list's folder lies on a file system that keeps change
    // times itself, where alone records vouch (see KeepsChangeTimes).
    void lookAtVolume();
    static bool listable(const std::string& name);
    const std::string& folded(const std::string& name);

    std::unique_ptr<CacheFiles> files_;
    LineFile file_;
    VerifiedRecords records_;
    std::string recordFolder_, lockPath_, indexPath_;
    // The cache's lines and each folded: views into the file's text as read
    // (and a folded copy of it), or into the names added since.
    std::vector<std::string_view> lines_;
    std::string foldedText_;
    ViewTable folded_;
    std::deque<std::string> added_;
    std::string probe_;
    std::string notWritten_, linkedNote_;
    std::chrono::milliseconds lockWait_ = LockWait;
    bool kept_;
    bool indexed_ = false; // the list's index names this cache's records
    bool volumeKept_ = false;
    std::uint64_t volume_ = 0; // the device of the list's folder
};
