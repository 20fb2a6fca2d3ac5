#pragma once
// The core's access to the file system: every system call the cache and its
// records make, in one place per platform (the build picks the file). Paths
// are byte strings as the lists give them; a path holding NUL names nothing.
// Nothing here throws.

#include <chrono>
#include <cstdint>
#include <string>

namespace fileio {

struct FileInfo {
    bool regular = false; // a plain file, not a folder, FIFO, socket or device
    bool directory = false;
    std::int64_t size = 0;
    // Nanoseconds since 1970: when the contents last changed, and when the
    // contents or the file's own record (name, rights) last changed.
    std::int64_t modified = 0, changed = 0;
    // Where the volume keeps a change journal (Windows), the file's last
    // update sequence number in it: it moves with every change, and unlike
    // the change time no program can set it back. 0 where there is none.
    std::int64_t journal = 0;
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileInfo&) const = default;

    // What tells a later look that the file changed in any way: the
    // journal's number where there is one, else the change time.
    std::int64_t ChangeStamp() const { return journal != 0 ? journal : changed; }
};

// The wall clock in nanoseconds since 1970, as file times are kept.
inline std::int64_t WallClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// False when nothing is at the path. Links are followed.
bool Stat(const std::string& path, FileInfo& info);

// The whole of a regular file, and what it was when opened. Anything else
// (a FIFO, a device, a link to one) is never read and gives false. With
// untilNul, reading stops at the first NUL byte, which it keeps.
bool ReadFile(const std::string& path, std::string& bytes, FileInfo& info, bool untilNul);

// The name itself is a symbolic link (on Windows, a reparse point): what
// the owner of its folder points it to is never written.
bool IsLink(const std::string& path);

// The writes below never follow a link at the path's last part: a link
// there is left as it is and the call is false, whatever it leads to.

// Appends bytes in one write to an existing regular file; info is the file
// right after the write. A write that fails (a full disk) is cut off again, so
// no torn line is left behind to be read as a name.
bool AppendFile(const std::string& path, const std::string& bytes, FileInfo& info);

// Puts bytes in place of the file at path, or creates it: a temporary file
// made beside it where no name was, flushed to disk, renamed over it, and the
// folder flushed, so a crash leaves the old file or the new one. An existing
// file must be a regular file that we may open for writing; its permission
// bits (and its owner, where we may) are kept. On failure the old file stays
// as it was. The first rewrite of a path in a process removes the temporary
// files an earlier process left there when it was killed.
bool ReplaceFile(const std::string& path, const std::string& bytes);

// Writes a new file as ReplaceFile does, through a temporary file renamed
// into place, but only where nothing is at path: whatever is there, also
// when it came meanwhile, stays, and the call is false.
bool CreateNewFile(const std::string& path, const std::string& bytes);

// The system's words for why the last call above failed ("No space left on
// device").
std::string LastError();

// Removes a file (not a folder); false when nothing was removed.
bool RemoveFile(const std::string& path);

// The path with its folder made absolute and free of links, so every process
// names one file alike; empty when the folder cannot be resolved.
std::string CanonicalPath(const std::string& path);

// The folder where this program keeps what it learns about the user's files
// ($XDG_CACHE_HOME/quorvin or ~/.cache/quorvin); empty when there is none.
// Nothing is created.
std::string UserCacheFolder();

// Creates the folder and its missing parents, for this user only.
bool MakeFolders(const std::string& path);

// An advisory lock between processes, held on a lock file until released.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file if needed and waits for the lock, at most for
    // wait: a process stopped while it holds the lock must not hang this one.
    bool Acquire(const std::string& path, std::chrono::milliseconds wait);
    void Release();
    bool Held() const { return handle_ >= 0; }

    // Removes a lock file nobody holds or waits for; one in use stays.
    static bool RemoveUnused(const std::string& path);

private:
    std::intptr_t handle_ = -1;
};

} // namespace fileio
