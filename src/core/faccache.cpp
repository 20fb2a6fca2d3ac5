#include "core/faccache.h"

#include "core/paths.h"

FacCache::FacCache()
    : FacCache(true)
{
}

FacCache::FacCache(bool kept)
    : file_(*this)
    , records_(*this)
    , kept_(kept)
{
}

std::string FacCache::PathFor(std::string_view listFile)
{
    while (!listFile.empty() && listFile.back() != '.')
        listFile.remove_suffix(1);
    return std::string(listFile) + "FAC";
}

void FacCache::SetPath(std::string path)
{
    lines_.clear();
    folded_.clear();
    lockPath_.clear();
    std::string recordPath;
    recordFolder_ = kept_ ? RecordFolder() : std::string();
    const std::string canonical
        = recordFolder_.empty() ? std::string() : fileio::CanonicalPath(path);
    if (!canonical.empty()) {
        recordPath = recordFolder_ + "/" + VerifiedRecords::FileNameFor(canonical);
        lockPath_ = recordPath.substr(0, recordPath.size() - 3) + "lock";
    }
    file_.SetPath(std::move(path));
    records_.SetPath(std::move(recordPath));
}

void FacCache::SetSteady(bool steady)
{
    file_.SetSteady(steady);
    records_.SetSteady(steady);
}

void FacCache::refresh(bool force)
{
    if (!file_.Refresh(lines_, force))
        return;
    folded_.clear();
    folded_.reserve(lines_.size());
    for (const auto& line : lines_)
        folded_.insert(paths::UpperAZ(line));
}

const std::string& FacCache::folded(const std::string& name)
{
    // Folded into a kept buffer: a load asks once per row.
    probe_.assign(name);
    paths::UpperAZInPlace(probe_);
    return probe_;
}

bool FacCache::InFac(const std::string& name)
{
    if (!kept_)
        return false;
    refresh();
    return folded_.contains(folded(name));
}

bool FacCache::Vouches(
    const std::string& name, const fileio::FileInfo& file, int kind, const std::string& expected)
{
    if (!file.regular || !InFac(name))
        return false;
    const VerifiedRecord* record = records_.Find(probe_);
    if (!record)
        return true;
    if (record->size != file.size || record->modified != file.modified)
        return false;
    const std::string& checksum = kind == 0 ? record->crc : record->md5;
    return checksum.empty() || checksum == expected;
}

void FacCache::lock(fileio::FileLock& held)
{
    // Without a folder for the lock the old unlocked way is all there is.
    if (!lockPath_.empty() && fileio::MakeFolders(recordFolder_))
        held.Acquire(lockPath_);
    // Whatever another process changed meanwhile is read before we write.
    refresh(true);
}

bool FacCache::listable(const std::string& name)
{
    // Such a name could not be read back and would damage the lines around it.
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

void FacCache::addLine(const std::string& name)
{
    if (folded_.contains(folded(name)) || !listable(name))
        return;
    // A cache we cannot read is left alone rather than replaced by one name.
    if (file_.Unreadable())
        return;
    bool written;
    if (file_.CanAppend()) {
        written = file_.Append(name);
    } else {
        lines_.push_back(name);
        written = file_.Rewrite(lines_);
        lines_.pop_back();
    }
    if (written) {
        lines_.push_back(name);
        folded_.insert(probe_);
    }
}

void FacCache::AddToFac(const std::string& name)
{
    if (!kept_ || InFac(name))
        return;
    fileio::FileLock held;
    lock(held);
    addLine(name);
}

void FacCache::AddVerified(const std::string& name, std::int64_t size, std::int64_t modified,
    int kind, const std::string& checksum)
{
    if (!kept_ || !listable(name))
        return;
    fileio::FileLock held;
    lock(held);
    if (file_.Unreadable())
        return;
    // The record goes first: a name listed without its record would be
    // trusted by the old rule.
    records_.Put(folded(name), size, modified, kind, checksum);
    addLine(name);
}

void FacCache::RemoveFromFac(const std::string& name)
{
    if (!InFac(name))
        return;
    fileio::FileLock held;
    lock(held);
    if (!folded_.contains(folded(name)))
        return;
    const std::string gone = probe_;
    std::vector<std::string> kept;
    kept.reserve(lines_.size());
    for (const auto& line : lines_)
        if (paths::UpperAZ(line) != gone)
            kept.push_back(line);
    if (!file_.Rewrite(kept))
        return;
    lines_ = std::move(kept);
    folded_.erase(gone);
    // Only once the line is gone: the record keeps a stale name untrusted.
    records_.Drop(gone);
}
