#include "core/faccache.h"

#include "core/paths.h"
#include "core/textlines.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string FacCache::PathFor(std::string_view listFile)
{
    while (!listFile.empty() && listFile.back() != '.')
        listFile.remove_suffix(1);
    return std::string(listFile) + "FAC";
}

void FacCache::SetPath(std::string path)
{
    path_ = std::move(path);
    forget();
}

void FacCache::SetSteady(bool steady)
{
    steady_ = steady;
    looked_ = false;
}

void FacCache::forget()
{
    held_ = exists_ = readable_ = ourForm_ = looked_ = false;
    lines_.clear();
    folded_.clear();
}

void FacCache::remember(std::vector<std::string> lines, bool ourForm)
{
    lines_ = std::move(lines);
    folded_.clear();
    folded_.reserve(lines_.size());
    for (const auto& line : lines_)
        folded_.insert(paths::UpperAZ(line));
    ourForm_ = ourForm;
    readable_ = true;
}

void FacCache::refresh()
{
    if (steady_ && looked_)
        return;
    FileId now;
    const bool present = StatFile(path_, now);
    if (!present || !held_ || !(now == id_)) {
        forget();
        exists_ = present;
        std::string bytes;
        // An unreadable file counts as empty, and is tried again next time.
        if (present && ReadFile(path_, bytes)) {
            auto lines = textlines::SplitLines(textlines::DecodeByteOrderMark(bytes));
            const bool ourForm = textlines::JoinLines(lines) == bytes;
            remember(std::move(lines), ourForm);
            id_ = now;
            held_ = true;
        }
    }
    looked_ = true;
}

bool FacCache::InFac(const std::string& name)
{
    refresh();
    // Folded into a kept buffer: a load asks once per row.
    probe_.assign(name);
    paths::UpperAZInPlace(probe_);
    return folded_.contains(probe_);
}

void FacCache::AddToFac(const std::string& name)
{
    if (InFac(name))
        return;
    // Such a name could not be read back and would damage the lines around it.
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return;
    // A cache we cannot read is left alone rather than replaced by one name.
    if (exists_ && !readable_)
        return;
    const std::string line = name + "\r\n";
    bool written;
    if (exists_ && ourForm_) {
        written = AppendFile(path_, line);
    } else {
        written = ReplaceFile(path_, textlines::JoinLines(lines_) + line);
    }
    if (!written) {
        forget();
        return;
    }
    lines_.push_back(name);
    folded_.insert(paths::UpperAZ(name));
    ourForm_ = exists_ = readable_ = true;
    held_ = StatFile(path_, id_);
}

void FacCache::RemoveFromFac(const std::string& name)
{
    if (!InFac(name))
        return;
    const std::string folded = paths::UpperAZ(name);
    std::vector<std::string> kept;
    kept.reserve(lines_.size());
    for (auto& line : lines_)
        if (paths::UpperAZ(line) != folded)
            kept.push_back(std::move(line));
    if (!ReplaceFile(path_, textlines::JoinLines(kept))) {
        forget();
        return;
    }
    remember(std::move(kept), true);
    held_ = StatFile(path_, id_);
}

bool FacCache::StatFile(const std::string& path, FileId& id)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool FacCache::ReadFile(const std::string& path, std::string& bytes)
{
    return textlines::ReadFileBytes(path, bytes);
}

namespace {
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

bool FacCache::AppendFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool FacCache::ReplaceFile(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    static std::atomic<unsigned> serial {0};
    const std::string temp
        = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat old { };
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && RenameFile(temp, path);
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool FacCache::RenameFile(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}
