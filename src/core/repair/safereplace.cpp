#include "core/repair/safereplace.h"

#include "core/platform/fileio.h"

#include <random>

namespace {

std::vector<std::string> components(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = name.find('/', from);
        parts.push_back(name.substr(from, slash - from));
        if (slash == std::string::npos)
            return parts;
        from = slash + 1;
    }
}

// A name that stays in the list's folder: relative, no "." or ".." part;
// on Windows nothing its paths read as a separator or a drive.
bool staysInside(const std::string& name)
{
    if (name.empty())
        return false;
#ifdef _WIN32
    if (name.find_first_of("\\:") != std::string::npos)
        return false;
#endif
    for (const auto& part : components(name))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// Whether no name on path below folder, its own included, is a link.
bool noLinkBelow(const std::string& folder, const std::string& path)
{
    std::string at = folder;
    for (const auto& part : components(path.substr(folder.size()))) {
        at += part;
        if (RandomFile::IsLink(at))
            return false;
        at += '/';
    }
    return true;
}

std::string randomSuffix()
{
    static std::mt19937_64 random(std::random_device {}());
    static constexpr char hex[] = "0123456789abcdef";
    std::string suffix = ".repair-";
    std::uint64_t value = random();
    for (int i = 0; i < 12; ++i, value >>= 4)
        suffix += hex[value & 15];
    return suffix;
}

} // namespace

SafeReplace::SafeReplace(std::string folder)
    : folder_(std::move(folder))
{
}

SafeReplace::~SafeReplace()
{
    Discard();
}

std::string SafeReplace::WritablePath(
    const std::string& folder, const std::string& name, const std::string& found)
{
    if (!staysInside(name))
        return {};
    // A file the check found under another spelling is written where it is.
    const std::string path = found.empty() ? folder + name : found;
    if (path.compare(0, folder.size(), folder) != 0 || !staysInside(path.substr(folder.size())))
        return {};
    // Never through a link: none of its folders under the list's, nor the name.
    return noLinkBelow(folder, path) ? path : std::string();
}

std::unique_ptr<RandomFile> SafeReplace::Create(
    const std::string& path, const fileio::FileInfo* seen, std::string& temp)
{
    temp.clear();
    // Folders a missing file needs are made, and go again on failure.
    for (std::size_t slash = path.find('/', folder_.size()); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (!RandomFile::Exists(folder)) {
            if (!RandomFile::MakeFolder(folder)) {
                error_ = "Cannot create folder " + folder;
                return nullptr;
            }
            madeFolders_.push_back(folder);
        }
    }
    std::unique_ptr<RandomFile> out;
    std::string name;
    for (int attempt = 0; attempt < 8 && !out; ++attempt) {
        name = path + randomSuffix();
        out = RandomFile::CreateNew(name);
    }
    if (!out) {
        error_ = "Cannot create a file beside " + path;
        return nullptr;
    }
    targets_.push_back(
        {path, name, {}, seen != nullptr, seen ? *seen : fileio::FileInfo {}, false, {}});
    temp = name;
    return out;
}

void SafeReplace::rollBack()
{
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        if (!noLinkBelow(folder_, it->path))
            continue;
        // Only our own file goes back: another repair may have put its own
        // in its place since, and that one stays.
        fileio::FileInfo now;
        if (it->renamedIn && fileio::Stat(it->path, now) && now.device == it->ours.device
            && now.inode == it->ours.inode && RandomFile::Rename(it->path, it->temp, false))
            it->renamedIn = false;
        if (!it->kept.empty() && !it->renamedIn && RandomFile::Rename(it->kept, it->path, false))
            it->kept.clear();
    }
}

bool SafeReplace::Install(bool backup)
{
    // The damaged file aside first, so a failure can put it back.
    for (auto& t : targets_) {
        if (!noLinkBelow(folder_, t.path)) {
            rollBack();
            error_ = t.path.substr(folder_.size()) + " cannot be written safely";
            return false;
        }
        // Only the file the check saw goes aside; one written since stays.
        fileio::FileInfo now;
        const bool there = RandomFile::Exists(t.path);
        if (there && (!t.seen || !fileio::Stat(t.path, now) || !(now == t.what))) {
            rollBack();
            error_ = t.path.substr(folder_.size()) + " changed since it was checked";
            return false;
        }
        if (there) {
            for (int k = 1; k < 1000 && t.kept.empty(); ++k) {
                const std::string kept
                    = backup ? t.path + "." + std::to_string(k) : t.path + randomSuffix();
                if (!RandomFile::Exists(kept) && RandomFile::Rename(t.path, kept, false))
                    t.kept = kept;
            }
            if (t.kept.empty()) {
                rollBack();
                error_ = "Cannot rename file " + t.path;
                return false;
            }
        }
        if (!fileio::Stat(t.temp, t.ours) || !RandomFile::Rename(t.temp, t.path, false)) {
            rollBack();
            error_ = "Cannot rename file " + t.temp;
            return false;
        }
        t.renamedIn = true;
    }
    for (auto& t : targets_) {
        if (!t.kept.empty()) {
            if (backup)
                kept_.push_back(t.kept);
            else
                fileio::RemoveFile(t.kept);
        }
    }
    targets_.clear();
    madeFolders_.clear();
    return true;
}

void SafeReplace::Discard()
{
    // Names behind a folder swapped for a link meanwhile are not ours: left alone.
    for (const auto& t : targets_)
        if (noLinkBelow(folder_, t.temp))
            fileio::RemoveFile(t.temp);
    targets_.clear();
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it)
        if (noLinkBelow(folder_, *it))
            RandomFile::RemoveFolder(*it);
    madeFolders_.clear();
}
