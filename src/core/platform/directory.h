#pragma once
// What the system says a folder holds. Names are bytes as the file system
// gives them.

#include <string>
#include <vector>

namespace platform {

#ifdef _WIN32
// The system itself ignores letter case and trailing blanks and dots when it
// looks a name up, so a lookup of our own is never needed.
inline constexpr bool SystemFindsNamesAsWindows = true;
#else
inline constexpr bool SystemFindsNamesAsWindows = false;
#endif

// What an entry is when opened: a link counts as what it points to, a
// broken link as Other.
enum class EntryType { File, Folder, Other };

struct DirectoryEntry {
    std::string Name;
    EntryType Type;
    bool Link = false; // a symbolic link or junction, whatever it points to
};

// The entries of the folder at path (the current folder when path is empty),
// without "." and "..". False, with entries empty, when it cannot be listed;
// a path holding NUL names no folder.
bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);

} // namespace platform
