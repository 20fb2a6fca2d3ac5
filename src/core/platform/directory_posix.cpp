/*
 * Lists a folder through one descriptor: ListDirectory opens it, reads it as a stream and has
 * describe look names up relative to it, so a folder renamed meanwhile is still the one asked
 * about. A stat call is spent only where the entry's own type doesn't settle the matter.
 */
#include "core/platform/directory.h"

#include "core/platform/posixfile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

DirectoryEntry describe(int folder, const dirent& entry)
{
    DirectoryEntry described {entry.d_name, EntryType::Other};
    switch (entry.d_type) {
    case DT_REG:
        described.Type = EntryType::File;
        return described;
    case DT_DIR:
        described.Type = EntryType::Folder;
        return described;
    case DT_LNK:
        described.Link = true;
        break;
    case DT_UNKNOWN: {
        struct stat own { };
        described.Link = posixfile::Retried([&] {
            return ::fstatat(folder, entry.d_name, &own, AT_SYMLINK_NOFOLLOW);
        }) == 0
            && S_ISLNK(own.st_mode);
        break;
    }
    default:
        return described;
    }
    struct stat st { };
    // This look follows links: a link to a folder ends as Folder with Link set, while a broken one
    // fails here and stays Other.
    if (posixfile::Retried([&] { return ::fstatat(folder, entry.d_name, &st, 0); }) != 0)
        return described;
    if (S_ISREG(st.st_mode))
        described.Type = EntryType::File;
    else if (S_ISDIR(st.st_mode))
        described.Type = EntryType::Folder;
    return described;
}

} // namespace

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries)
{
    entries.clear();
    if (!path.empty() && !posixfile::Usable(path))
        return false;
    const int fd = posixfile::Retried([&] {
        return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    });
    if (fd < 0)
        return false;
    // From here the stream owns fd and closedir closes it; only when this call fails is closing
    // left to us.
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart;
        // describe may have left ENOENT there from a broken link.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno == EINTR)
                continue;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        entries.push_back(describe(fd, *entry));
    }
    // Read before closedir, which may set errno itself.
    const bool complete = errno == 0;
    ::closedir(folder);
    if (!complete)
        entries.clear();
    return complete;
}

} // namespace platform
