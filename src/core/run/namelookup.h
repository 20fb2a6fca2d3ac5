#pragma once
// Finds the file a name from a list made on Windows stands for, when the
// name as listed names nothing here. Windows looks names up without regard
// to letter case, drops trailing blanks and dots, and writes them in its
// code page; a PAR file holds them in UTF-16. So, per part of the path:
// the one entry that differs only in letter case, the part without trailing
// blanks and dots, a part that is not UTF-8 read as Windows-1252, and for a
// PAR entry kept as low bytes its reading as UTF-16. An exact entry wins;
// several that differ only in case match none. Only a regular file is ever
// found for the file itself, and a lookup never climbs out of the list's
// folder further than the name as listed does.

#include "core/platform/directory.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class NameLookup {
public:
    // Forgets the folders listed so far. Called at the start of every load
    // and run, so each folder is listed at most once in each, and what
    // changed on disk in between is seen.
    void Clear() { folders_.clear(); }

    // The path of the file that name (as listed, "\" or "/" between folders)
    // stands for under directory, which ends in a separator or is empty for
    // the current folder. fullName is a PAR entry's other reading of name
    // (ParEntry::FullName), else empty. False, path untouched, when nothing
    // fits.
    bool Find(const std::string& directory, std::string_view name, std::string_view fullName,
        std::string& path);

private:
    struct Entry {
        std::string Folded;
        platform::DirectoryEntry Listed;
    };
    // A listed folder's entries that can match, sorted by folded name, type
    // and name, so that a lookup costs a binary search however many entries
    // differ only in case: one block of memory however large the folder, and
    // cheap to build and to drop again for every run.
    using Folder = std::vector<Entry>;
    using FoldedType = std::pair<std::string_view, platform::EntryType>;
    static FoldedType foldedType(const Entry& e) { return {e.Folded, e.Listed.Type}; }
    static std::string_view listedName(const Entry& e) { return e.Listed.Name; }
    static FoldedType keyOf(const Entry& e) { return foldedType(e); }
    static FoldedType keyOf(const FoldedType& key) { return key; }

    bool walk(const std::string& directory, std::string_view name, std::string& path);
    bool match(
        const Folder& folder, std::string_view part, platform::EntryType type, std::string& entry);
    // 1: one entry of that spelling, 0: none, -1: several that differ in case only.
    int matchSpelling(const Folder& folder, std::string_view spelling, platform::EntryType type,
        std::string& entry);
    const Folder& listed(const std::string& path);

    std::unordered_map<std::string, Folder> folders_;
    std::string at_; // the path walked so far, kept between lookups
    std::string folded_;
};
