#pragma once
// What this program saw of each file it put into a cache: which file it was
// (see VerifiedFile) and the checksum of each kind it verified the file
// against (an SFV list and a PAR file of one set share a cache). They are
// kept apart from the cache file, which other programs share in its plain
// format: one record file per cache in the user's cache folder. Its first
// line names the format and the cache; then a line per name as listed:
// name, size, write time, change stamp, inode, and the checksums as
// "kind:HEX" joined by ","; tab-separated. A record of size -1 vouches for
// nothing. Records of an older format, kept by the name with "a" to "z"
// upper-cased and without the file's identity, are read as records that
// vouch for nothing. No error leaves this class.

#include "core/cache/cachefiles.h"
#include "core/cache/linefile.h"
#include "core/cache/verifiedfile.h"
#include "core/text/viewtable.h"
#include "digest/digestkind.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct VerifiedRecord {
    VerifiedFile file;
    std::string sums; // "kind:HEX,kind:HEX"; empty when it vouches for nothing
    // The checksum of a kind of so many hex digits, or empty.
    std::string_view Sum(DigestKind kind, std::size_t digits) const;
    bool operator==(const VerifiedRecord&) const = default;
};

class VerifiedRecords {
public:
    explicit VerifiedRecords(CacheFiles& files)
        : file_(files)
    {
    }

    // The record file of the cache whose absolute path is given: its name is
    // the MD5 of that path.
    static std::string FileNameFor(const std::string& cachePath);
    // The first line of the record file of that cache.
    static std::string HeaderFor(const std::string& cachePath);
    // The cache a record file's first line names; false for a file of no
    // or another format.
    static bool CacheNamed(std::string_view firstLine, std::string& cachePath);

    // Empty paths: no records.
    void SetPath(std::string path, std::string cachePath);
    const std::string& Path() const { return file_.Path(); }
    const std::string& CachePath() const { return cachePath_; }
    void SetSteady(bool steady) { file_.SetSteady(steady); }
    bool Changed() { return !Path().empty() && file_.Changed(); }
    void Refresh(bool force);
    // No record file at all.
    bool Absent() const { return file_.Absent(); }

    // The record of a name as listed, or none; valid until the next call.
    const VerifiedRecord* Find(std::string_view name);

    // The caller holds the lock for these; each reads the file again first
    // and is true once the file holds the change.
    // Records that the file of this name, as read, gave the checksum of the
    // kind. A record of the very same file keeps its other kinds.
    bool Put(const std::string& name, const VerifiedFile& file, DigestKind kind,
        const std::string& checksum);
    // Drops the records of every name of that folded form.
    bool Drop(const std::string& folded);

private:
    bool store(const std::string& name, const VerifiedRecord& record);
    bool rewrite();
    static std::string lineOf(std::string_view name, const VerifiedRecord& record);

    LineFile file_;
    std::string cachePath_;
    // Each name's last line: views into the file's text as read, or into
    // the lines written since.
    ViewTable records_;
    std::deque<std::string> written_;
    VerifiedRecord found_;
    std::size_t lines_ = 0; // lines in the file, superseded ones included
    bool current_ = false; // the file is in this format, its first line first
    // Lines that could not be read: kept at a rewrite, as they may be the
    // record of any name.
    std::vector<std::string_view> unread_;
};
