#pragma once
// The cache of verified files beside a list: one name per line. Names are
// compared with only "a" to "z" folded. The file is held in memory between
// calls and read again whenever it changed on disk, so another program's
// edits are seen; errors never leave this class.
//
// A listed name is trusted only while this program's record of the file
// (size, time, checksum) still matches it, or when there is no record (a
// name another program listed). Changes of the cache and of its records are
// made under one lock between processes, each after reading the files again.

#include "core/cachefiles.h"
#include "core/linefile.h"
#include "core/verifiedrecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class FacCache : protected CacheFiles {
public:
    FacCache();
    FacCache(const FacCache&) = delete;
    FacCache& operator=(const FacCache&) = delete;

    // The cache path that belongs to a list path: the text after its last
    // "." replaced by "FAC" ("set.sfv" -> "set.FAC", "a.b/set" -> "a.FAC").
    static std::string PathFor(std::string_view listFile);

    void SetPath(std::string path);
    const std::string& Path() const { return file_.Path(); }

    // While steady, the files are looked at once instead of before every
    // lookup: for a load, which runs through without yielding to anyone.
    void SetSteady(bool steady);

    bool InFac(const std::string& name);
    // Lists a name without a record, as another program would.
    void AddToFac(const std::string& name);
    // Removes the name's lines and its record.
    void RemoveFromFac(const std::string& name);

    // True when the name is listed and the file may count as verified
    // without being read: a regular file that matches the name's record in
    // size and time, and whose record of this kind (0 CRC-32, 1 MD5), if
    // any, holds the expected checksum; or any listed file without a record.
    bool Vouches(const std::string& name, const fileio::FileInfo& file, int kind,
        const std::string& expected);
    // Lists a file that was just verified good, recording the size and time
    // it had when it was read and the checksum of the kind.
    void AddVerified(const std::string& name, std::int64_t size, std::int64_t modified, int kind,
        const std::string& checksum);

protected:
    // A cache that is never kept lists no name and writes nothing, neither
    // the cache file nor its records.
    explicit FacCache(bool kept);

private:
    void refresh(bool force = false);
    void addLine(const std::string& name);
    void lock(fileio::FileLock& held);
    static bool listable(const std::string& name);
    const std::string& folded(const std::string& name);

    LineFile file_;
    VerifiedRecords records_;
    std::string recordFolder_, lockPath_;
    std::vector<std::string> lines_;
    std::unordered_set<std::string> folded_; // every line, folded
    std::string probe_;
    bool kept_;
};
