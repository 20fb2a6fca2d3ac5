#pragma once
// What this program saw of each file it put into a cache: the file's size and
// modification time, and the checksum it verified the file against, by kind
// (an SFV list and a PAR file of one set share a cache). They are kept apart
// from the cache file, which other programs share in its plain format: one
// record file per cache in the user's cache folder, a line per name (the name
// folded as the cache folds it, size, time, CRC-32, MD5; tab-separated, a kind
// not verified left empty). Records only ever withdraw trust: a missing or
// damaged one leaves the cache's own rule, and no error leaves this class.

#include "core/cachefiles.h"
#include "core/linefile.h"

#include <cstdint>
#include <string>
#include <unordered_map>

struct VerifiedRecord {
    std::int64_t size = -1; // -1: nothing vouched for
    std::int64_t modified = 0; // nanoseconds since 1970
    std::string crc, md5; // upper-case hex; empty when not verified by that kind
    bool operator==(const VerifiedRecord&) const = default;
};

class VerifiedRecords {
public:
    explicit VerifiedRecords(CacheFiles& files)
        : file_(files)
    {
    }

    // The record file of the cache whose absolute path is given: its name is
    // the MD5 of that path. Empty paths: no records.
    static std::string FileNameFor(const std::string& cachePath);

    void SetPath(std::string path) { file_.SetPath(std::move(path)); }
    const std::string& Path() const { return file_.Path(); }
    void SetSteady(bool steady) { file_.SetSteady(steady); }

    // The record of a folded name, or none.
    const VerifiedRecord* Find(const std::string& folded);

    // Records that the file of this name, as it was when read (size and
    // time), gave the checksum of the kind (0 CRC-32, 1 MD5). A record of the
    // same size and time keeps its other kind. The caller holds the lock.
    void Put(const std::string& folded, std::int64_t size, std::int64_t modified, int kind,
        const std::string& checksum);
    // The caller holds the lock.
    void Drop(const std::string& folded);

private:
    void refresh(bool force);
    bool rewrite();
    static std::string lineOf(const std::string& folded, const VerifiedRecord& record);

    LineFile file_;
    std::unordered_map<std::string, VerifiedRecord> records_;
    std::size_t lines_ = 0; // lines in the file, superseded ones included
};
