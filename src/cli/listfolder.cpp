/*
 * Finds the lists in a folder that are worth checking, one for each PAR or PAR2 set. Each folder
 * is read once: plain lists are collected directly, while volumes go into maps by set name until
 * it is known which file stands for the set. The chosen names are then sorted and added with the
 * folder's path, and sub-folders are searched after that, all adding to one shared result.
 */
#include "listfolder.h"

#include "core/lists/listkinds.h"
#include "core/lists/par2set.h"
#include "core/lists/sumfile.h"
#include "core/platform/directory.h"
#include "core/text/paths.h"

#include <algorithm>
#include <map>

namespace {

// The name before the last ".", upper-cased: a PAR set's, which its volumes share.
std::string setOf(const std::string& name)
{
    return paths::UpperAZ(name.substr(0, name.rfind('.')));
}

void search(const std::string& folder, bool recursive, ListFolder& found)
{
    std::vector<platform::DirectoryEntry> entries;
    // One folder that cannot be listed does not end the search: it is noted, and its siblings are
    // still visited.
    if (!platform::ListDirectory(folder, entries)) {
        found.Unreadable.push_back(folder);
        return;
    }
    const std::string prefix
        = folder.ends_with('/') || folder.ends_with('\\') ? folder : folder + "/";
    std::vector<std::string> lists, folders;
    std::map<std::string, std::string> firstVolume; // by upper-cased base name
    std::vector<std::string> parSets;
    std::map<std::string, std::string> par2Sets; // by base name: the index, else the first volume
    for (const auto& entry : entries) {
        const std::string& name = entry.Name;
        if (entry.Type == platform::EntryType::Folder) {
            if (recursive && !entry.Link)
                folders.push_back(name);
            continue;
        }
        if (entry.Type != platform::EntryType::File)
            continue;
        if (ListKinds::IsSfvName(name)) {
            lists.push_back(name);
        } else if (ListKinds::IsParName(name)) {
            lists.push_back(name);
            parSets.push_back(setOf(name));
        } else if (ListKinds::IsParVolumeName(name)) {
            auto& first = firstVolume[setOf(name)];
            if (first.empty() || paths::LessIgnoringCase(name, first))
                first = name;
        } else if (const std::string set = Par2Set::BaseName(name); !set.empty()) {
            // Every file of a set reads the whole set: one stands for it.
            auto& chosen = par2Sets[set];
            // An index is the base name plus the five characters of ".par2": for the set "a",
            // "a.par2" has 6 and qualifies, "a.vol0+1.par2" does not. An index beats a volume
            // whatever the order of entries; between equals the lower name wins.
            const auto index
                = [&set](const std::string& file) { return file.size() == set.size() + 5; };
            if (chosen.empty() || index(name) > index(chosen)
                || (index(name) == index(chosen) && paths::LessIgnoringCase(name, chosen)))
                chosen = name;
        } else if (SumFile::KindOfName(name)) {
            lists.push_back(name);
        }
    }
    // Decided only after all entries are seen, since the .par file may come after its volumes.
    // "x.p01" is dropped when "X.PAR" exists, both being filed under "X".
    for (const auto& [base, volume] : firstVolume)
        if (std::find(parSets.begin(), parSets.end(), base) == parSets.end())
            lists.push_back(volume);
    for (const auto& [set, chosen] : par2Sets)
        lists.push_back(chosen);
    std::sort(lists.begin(), lists.end(), paths::LessIgnoringCase);
    std::sort(folders.begin(), folders.end(), paths::LessIgnoringCase);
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
