#include "listfolder.h"

#include "core/paths.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

namespace {

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    const std::string ua = paths::UpperAZ(a), ub = paths::UpperAZ(b);
    return ua != ub ? ua < ub : a < b;
}

// The upper-cased extension after the last ".", and the name before it.
void splitName(const std::string& name, std::string& base, std::string& extension)
{
    const auto dot = name.rfind('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : paths::UpperAZ(name.substr(dot + 1));
}

bool isVolume(const std::string& extension)
{
    return extension.size() == 3 && extension[0] == 'P' && std::isdigit(extension[1])
        && std::isdigit(extension[2]) && extension != "P00";
}

void search(const std::string& folder, bool recursive, ListFolder& found)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        found.Unreadable.push_back(folder);
        return;
    }
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::vector<std::string> lists, folders;
    std::map<std::string, std::string> firstVolume; // by upper-cased base name
    std::vector<std::string> parSets;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st { };
        if (::stat((prefix + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            struct stat link { };
            if (recursive && ::lstat((prefix + name).c_str(), &link) == 0 && S_ISDIR(link.st_mode))
                folders.push_back(name);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        std::string base, extension;
        splitName(name, base, extension);
        if (extension == "SFV") {
            lists.push_back(name);
        } else if (extension == "PAR") {
            lists.push_back(name);
            parSets.push_back(paths::UpperAZ(base));
        } else if (isVolume(extension)) {
            auto& first = firstVolume[paths::UpperAZ(base)];
            if (first.empty() || lessIgnoringCase(name, first))
                first = name;
        }
    }
    ::closedir(dir);
    for (const auto& [base, volume] : firstVolume)
        if (std::find(parSets.begin(), parSets.end(), base) == parSets.end())
            lists.push_back(volume);
    std::sort(lists.begin(), lists.end(), lessIgnoringCase);
    std::sort(folders.begin(), folders.end(), lessIgnoringCase);
    for (const auto& name : lists)
        found.Lists.push_back(prefix + name);
    for (const auto& name : folders)
        search(prefix + name, recursive, found);
}

} // namespace

ListFolder ListFolder::Search(const std::string& folder, bool recursive)
{
    ListFolder found;
    search(folder, recursive, found);
    return found;
}
