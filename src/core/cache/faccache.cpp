#include "core/cache/faccache.h"

#include "core/cache/recordpruning.h"
#include "core/platform/changetimes.h"
#include "core/text/paths.h"
#include "digest/md5.h"

FacCache::FacCache(std::unique_ptr<CacheFiles> files)
    : FacCache(std::move(files), true)
{
}

std::unique_ptr<FacCache> FacCache::Unkept()
{
    return std::unique_ptr<FacCache>(new FacCache(std::make_unique<CacheFiles>(), false));
}

FacCache::FacCache(std::unique_ptr<CacheFiles> files, bool kept)
    : files_(std::move(files))
    , file_(*files_)
    , records_(*files_)
    , kept_(kept)
{
}

std::string FacCache::PathFor(std::string_view listFile)
{
    const std::size_t name = listFile.find_last_of("/\\") + 1;
    const std::size_t dot = listFile.rfind('.');
    if (dot != std::string_view::npos && dot >= name)
        listFile = listFile.substr(0, dot);
    return std::string(listFile) + ".FAC";
}

void FacCache::SetPath(std::string path, std::string listKey)
{
    lines_.clear();
    folded_.Clear();
    added_.clear();
    foldedText_.clear();
    lockPath_.clear();
    indexPath_.clear();
    notWritten_.clear();
    indexed_ = false;
    std::string recordPath;
    recordFolder_ = kept_ ? files_->RecordFolder() : std::string();
    const std::string canonical
        = recordFolder_.empty() ? std::string() : fileio::CanonicalPath(path);
    linkedNote_ = path + " is left as it is: it is a symbolic link, which is never written";
    file_.SetPath(std::move(path));
    lookAtVolume();
    // Without records no name can be vouched for: said at once, not only
    // once something is to be written.
    if (kept_ && recordFolder_.empty())
        giveUp("there is no folder for the records of verified files, so no cached name is "
               "trusted");
    if (!canonical.empty()) {
        recordPath = recordFolder_ + "/" + VerifiedRecords::FileNameFor(canonical);
        lockPath_ = recordPath.substr(0, recordPath.size() - 3) + "lock";
        if (!listKey.empty()) {
            TMD5 md5;
            md5.Init();
            md5.Update(listKey.data(), static_cast<std::int32_t>(listKey.size()));
            indexPath_ = recordFolder_ + "/" + HexDigest(md5) + ".set";
        }
    }
    records_.SetPath(std::move(recordPath), canonical);
}

void FacCache::lookAtVolume()
{
    // The list's folder stands for the set: a file on another file system
    // (a mount below it, a name leading out of it) is read every time.
    const std::string folder = paths::ExtractFilePath(file_.Path());
    const std::string there = folder.empty() ? std::string(".") : folder;
    fileio::FileInfo info;
    volumeKept_ = kept_ && platform::KeepsChangeTimes(there) && fileio::Stat(there, info);
    volume_ = info.device;
}

void FacCache::SetSteady(bool steady)
{
    // Looked at again before every load and run: a window outlives mounts.
    if (steady)
        lookAtVolume();
    file_.SetSteady(steady);
    records_.SetSteady(steady);
}

void FacCache::giveUp(std::string why)
{
    if (notWritten_.empty())
        notWritten_ = Path() + " is left as it is: " + why;
}

bool FacCache::lock(fileio::FileLock& held)
{
    if (!notWritten_.empty())
        return false;
    if (lockPath_.empty()) {
        giveUp("there is no folder for the records of verified files");
        return false;
    }
    // Waited for once: a run does not crawl behind a lock that is not let go.
    if (!fileio::MakeFolders(recordFolder_) || !files_->Lock(held, lockPath_, lockWait_)) {
        giveUp("its lock in " + recordFolder_ + " could not be had");
        return false;
    }
    // Whatever another process changed meanwhile is read before we write.
    readBoth();
    return true;
}

void FacCache::readBoth()
{
    records_.Refresh(true);
    if (records_.Absent())
        adopt();
    if (file_.Refresh(true)) {
        added_.clear();
        const std::string& text = file_.Text();
        foldedText_ = text;
        paths::UpperAZInPlace(foldedText_);
        lines_ = file_.Lines();
        folded_.Clear();
        folded_.Reserve(lines_.size());
        for (const auto line : lines_)
            folded_.Put(std::string_view(foldedText_)
                            .substr(std::size_t(line.data() - text.data()), line.size()));
    }
}

void FacCache::adopt()
{
    // A set moved or mounted elsewhere: the records its list last had,
    // under the cache's new path. They still vouch only for the very files
    // they name, so a copy of the set is read again.
    std::string bytes, recordName, cachePath;
    fileio::FileInfo info;
    if (indexPath_.empty() || !files_->ReadFile(indexPath_, bytes, info))
        return;
    recordName = bytes.substr(0, bytes.find_first_of("\r\n"));
    const std::string from = recordFolder_ + "/" + recordName;
    if (recordName.empty() || recordName.find_first_of("/\\") != std::string::npos
        || from == records_.Path())
        return;
    fileio::FileLock theirs;
    if (!files_->Lock(theirs, from.substr(0, from.size() - 3) + "lock", lockWait_)
        || !files_->ReadFile(from, bytes, info))
        return;
    const std::size_t firstEnd = bytes.find("\r\n");
    if (firstEnd == std::string::npos
        || !VerifiedRecords::CacheNamed(std::string_view(bytes).substr(0, firstEnd), cachePath))
        return;
    if (files_->ReplaceFile(records_.Path(),
            VerifiedRecords::HeaderFor(records_.CachePath()) + bytes.substr(firstEnd)))
        records_.Refresh(true);
}

void FacCache::index()
{
    if (indexed_ || indexPath_.empty())
        return;
    const std::string& records = records_.Path();
    indexed_ = files_->ReplaceFile(indexPath_, records.substr(records.rfind('/') + 1) + "\r\n");
}

bool FacCache::refresh()
{
    if (!kept_)
        return false;
    if (!notWritten_.empty() && !lockPath_.empty())
        return false;
    if (!file_.Changed() && !records_.Changed())
        return true;
    // Without a folder for records no process keeps any: nothing to lock.
    if (lockPath_.empty()) {
        readBoth();
        return true;
    }
    fileio::FileLock held;
    return lock(held);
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
    return refresh() && folded_.Contains(folded(name));
}

bool FacCache::Vouches(const std::string& name, const fileio::FileInfo& file, DigestKind kind,
    const std::string& expected)
{
    if (!file.regular || !volumeKept_ || file.device != volume_ || !InFac(name))
        return false;
    // Whoever wrote the line, only our own record of this very file vouches.
    const VerifiedRecord* record = records_.Find(name);
    if (!record)
        return false;
    const std::string_view sum = record->Sum(kind, expected.size());
    return record->file.Matches(file) && !sum.empty() && sum == expected;
}

bool FacCache::MayVouch(const std::string& name)
{
    if (!volumeKept_ || !InFac(name))
        return false;
    const VerifiedRecord* record = records_.Find(name);
    return record && record->file.size >= 0;
}

bool FacCache::listable(const std::string& name)
{
    // Such a name could not be read back and would damage the lines around it.
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

bool FacCache::addLine(const std::string& name)
{
    if (folded_.Contains(folded(name)))
        return true;
    // A cache we would not write back as it is is left alone.
    if (!listable(name) || !file_.Writable())
        return false;
    bool written;
    if (file_.CanAppend()) {
        written = file_.Append(name);
    } else {
        lines_.push_back(name);
        written = file_.Rewrite(lines_);
        lines_.pop_back();
    }
    if (written) {
        lines_.push_back(added_.emplace_back(name));
        folded_.Put(added_.emplace_back(probe_));
    }
    return written;
}

void FacCache::AddToFac(const std::string& name)
{
    if (!kept_ || InFac(name))
        return;
    fileio::FileLock held;
    if (lock(held))
        addLine(name);
}

void FacCache::AddVerified(
    const std::string& name, const VerifiedFile& file, DigestKind kind, const std::string& checksum)
{
    // Other programs trust every line: a read that cannot vouch for the
    // file writes none.
    if (!kept_ || !listable(name) || file.size < 0)
        return;
    fileio::FileLock held;
    if (!lock(held) || !file_.Writable())
        return;
    // The record goes first, so no line of ours is ever without it.
    if (!records_.Put(name, file, kind, checksum))
        return;
    index();
    recordpruning::PruneIfDue(recordFolder_);
    addLine(name);
}

bool FacCache::removeLines(const std::string& folded)
{
    std::vector<std::string_view> kept;
    kept.reserve(lines_.size());
    for (const auto line : lines_)
        if (paths::UpperAZ(line) != folded)
            kept.push_back(line);
    if (!file_.Rewrite(kept))
        return false;
    lines_ = std::move(kept);
    folded_.RemoveIf([&](std::string_view key, std::string_view) { return key == folded; });
    return true;
}

void FacCache::RemoveFromFac(const std::string& name)
{
    if (!InFac(name) && !records_.Find(name))
        return;
    fileio::FileLock held;
    if (!lock(held))
        return;
    const std::string gone = folded(name);
    // The records go first: without them a line that cannot go (a cache we
    // may not write) is trusted no longer.
    records_.Drop(gone);
    if (folded_.Contains(gone))
        removeLines(gone);
}
