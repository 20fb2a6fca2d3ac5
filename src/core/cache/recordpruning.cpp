#include "core/cache/recordpruning.h"

#include "core/cache/verifiedrecords.h"
#include "core/platform/directory.h"
#include "core/platform/fileio.h"
#include "core/platform/inputfile.h"
#include "core/text/paths.h"

#include <unordered_set>
#include <vector>

namespace recordpruning {

namespace {

// The first line of a file, read no further than a path can reach.
std::string firstLine(const std::string& path)
{
    std::string head;
    std::int64_t size = 0;
    if (!InputFile::Head(path, 65536, head, size))
        return {};
    return head.substr(0, head.find_first_of("\r\n"));
}

// indexed: a list's index still leads to the records, so the set may have
// moved with its list rather than been deleted.
bool gone(const std::string& cachePath, std::int64_t age, bool indexed)
{
    fileio::FileInfo info;
    if (fileio::Stat(cachePath, info))
        return false;
    const std::string folder = paths::ExtractFilePath(cachePath);
    return age > (!indexed && fileio::Stat(folder, info) ? DayNs : GoneFolderNs);
}

} // namespace

void PruneIfDue(const std::string& folder)
{
    const std::string stamp = folder + "/pruned";
    const std::int64_t now = fileio::WallClockNs();
    fileio::FileInfo info;
    if (fileio::Stat(stamp, info) && info.modified > now - DayNs && info.modified <= now)
        return;
    if (!fileio::ReplaceFile(stamp, {}))
        return;
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(folder, entries))
        return;
    const auto age = [&](const std::string& path) {
        return fileio::Stat(path, info) ? now - info.modified : -1;
    };
    std::unordered_set<std::string> indexed;
    for (const auto& entry : entries)
        if (entry.Name.ends_with(".set"))
            indexed.insert(firstLine(folder + "/" + entry.Name));
    // Records first, then what pointed to them.
    for (const auto& entry : entries) {
        const std::string path = folder + "/" + entry.Name;
        std::string cachePath;
        if (entry.Name.ends_with(".rec") && VerifiedRecords::CacheNamed(firstLine(path), cachePath)
            && gone(cachePath, age(path), indexed.contains(entry.Name))) {
            // Under its lock, so no run of that cache is writing meanwhile.
            fileio::FileLock held;
            if (held.Acquire(path.substr(0, path.size() - 3) + "lock", {}))
                fileio::RemoveFile(path);
        }
    }
    for (const auto& entry : entries) {
        const std::string path = folder + "/" + entry.Name;
        fileio::FileInfo records;
        if (age(path) <= DayNs)
            continue;
        if (entry.Name.ends_with(".lock")
            && !fileio::Stat(path.substr(0, path.size() - 4) + "rec", records))
            fileio::FileLock::RemoveUnused(path);
        if (entry.Name.ends_with(".set") && !fileio::Stat(folder + "/" + firstLine(path), records))
            fileio::RemoveFile(path);
    }
}

} // namespace recordpruning
