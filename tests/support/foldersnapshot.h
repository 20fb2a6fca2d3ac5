#pragma once
// Every name in a folder and below it with what it holds, links as links:
// two snapshots equal when nothing in the folder changed.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

inline std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> all;
    if (!fs::exists(fs::symlink_status(folder)))
        return all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_symlink())
            all[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            all[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        } else
            all[name] = "<folder>";
    }
    return all;
}
