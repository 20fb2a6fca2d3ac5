#pragma once
// What both systems share of clearing away the temporary files of a rewrite
// whose process was killed before its rename: only the system calls differ.

#include "core/platform/directory.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fileio {

// The temporary file a rewrite of path writes first: path, ".tmp", the
// process number, "-" and a serial.
inline std::string TemporaryName(const std::string& path, std::uint64_t process, unsigned serial)
{
    return path + ".tmp" + std::to_string(process) + "-" + std::to_string(serial);
}

// Once per path and process: removes the temporary files of path in its
// folder whose process is gone. A listing of the folder costs too much to
// repeat at every rewrite.
template <typename Gone, typename Remove>
void RemoveLeftovers(const std::string& folder, const std::string& name, Gone gone, Remove remove)
{
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        const std::lock_guard lock(mutex);
        if (!done.insert(folder + '/' + name).second)
            return;
    }
    std::vector<platform::DirectoryEntry> entries;
    if (!platform::ListDirectory(folder, entries))
        return;
    const std::string prefix = name + ".tmp";
    for (const auto& entry : entries) {
        if (entry.Type != platform::EntryType::File || !entry.Name.starts_with(prefix))
            continue;
        const std::string_view rest = std::string_view(entry.Name).substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()
            || rest.find_first_not_of("0123456789-") != std::string_view::npos
            || rest.find('-', dash + 1) != std::string_view::npos || dash > 19)
            continue;
        const std::uint64_t process = std::stoull(std::string(rest.substr(0, dash)));
        if (gone(process))
            remove(folder + '/' + entry.Name);
    }
}

} // namespace fileio
