#include "core/run/namelookup.h"

#include "core/text/casefold.h"
#include "core/text/paths.h"
#include "core/text/textcodec.h"

#include <algorithm>
#include <tuple>

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Each part of a name in turn, "\" and "/" alike between them.
class Parts {
public:
    explicit Parts(std::string_view name)
        : rest_(name)
    {
    }
    bool Next(std::string_view& part, bool& last)
    {
        if (done_)
            return false;
        const auto end = std::find_if(rest_.begin(), rest_.end(), isSeparator);
        part = rest_.substr(0, static_cast<std::size_t>(end - rest_.begin()));
        last = end == rest_.end();
        done_ = last;
        rest_.remove_prefix(last ? rest_.size() : part.size() + 1);
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// How far above its folder a name reaches at its highest point, through
// ".." parts.
int climb(std::string_view name)
{
    int depth = 0, lowest = 0;
    Parts parts(name);
    std::string_view part;
    bool last;
    while (parts.Next(part, last)) {
        if (part == "..")
            lowest = std::min(lowest, --depth);
        else if (!part.empty() && part != ".")
            ++depth;
    }
    return -lowest;
}

std::string_view withoutTrailingBlanksAndDots(std::string_view part)
{
    const auto end = part.find_last_not_of(" .");
    return end == std::string_view::npos ? std::string_view() : part.substr(0, end + 1);
}

} // namespace

bool NameLookup::Find(const std::string& directory, std::string_view name,
    std::string_view fullName, std::string& path)
{
    // A UTF-16 name holding U+0000 leaves a NUL in its low-byte name too.
    if (name.find('\0') != std::string_view::npos)
        return false;
    if constexpr (platform::SystemFindsNamesAsWindows) {
        // The system finds names as Windows does by itself; only a PAR
        // entry's full name, which its low bytes may not spell, is left.
        if (fullName.empty() || fullName == name || climb(fullName) > climb(name))
            return false;
        paths::ListedFilePath(directory, fullName, path);
        return true;
    }
    if (fullName.empty())
        return walk(directory, name, path);
    return climb(fullName) <= climb(name) && walk(directory, fullName, path);
}

bool NameLookup::walk(const std::string& directory, std::string_view name, std::string& path)
{
    std::string& at = at_;
    at = directory; // empty: the current folder, whatever the name starts with
    Parts parts(name);
    std::string_view part;
    bool last = false;
    std::string entry;
    while (parts.Next(part, last)) {
        if (part.empty() || part == "." || part == "..") {
            if (last)
                return false; // the file itself would be a folder
            if (!part.empty())
                at.append(part).push_back('/');
            continue;
        }
        const auto type = last ? platform::EntryType::File : platform::EntryType::Folder;
        if (!match(listed(at), part, type, entry))
            return false;
        at += entry;
        if (!last)
            at.push_back('/');
    }
    path = at;
    return true;
}

bool NameLookup::match(
    const Folder& folder, std::string_view part, platform::EntryType type, std::string& entry)
{
    // From the likeliest spelling to the least likely; the first that any
    // entry fits decides.
    std::string_view spellings[4];
    std::size_t count = 0;
    const auto add = [&](std::string_view spelling) {
        if (!spelling.empty() && (count == 0 || spellings[count - 1] != spelling))
            spellings[count++] = spelling;
    };
    add(part);
    add(withoutTrailingBlanksAndDots(part));
    std::string decoded;
    if (!textcodec::IsUtf8(part)) {
        decoded = textcodec::Windows1252ToUtf8(part);
        add(decoded);
        add(withoutTrailingBlanksAndDots(decoded));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int found = matchSpelling(folder, spellings[i], type, entry);
        if (found != 0)
            return found > 0;
    }
    return false;
}

int NameLookup::matchSpelling(
    const Folder& folder, std::string_view spelling, platform::EntryType type, std::string& entry)
{
    casefold::FoldName(spelling, folded_);
    // Plain algorithms with comparisons of keys: clang 14, which builds the
    // fuzz targets, cannot take the standard library's ranges.
    const FoldedType key(folded_, type);
    const auto [first, last] = std::equal_range(folder.begin(), folder.end(), key,
        [](const auto& a, const auto& b) { return keyOf(a) < keyOf(b); });
    if (first == last)
        return 0;
    const auto exact = std::lower_bound(first, last, spelling,
        [](const Entry& e, std::string_view name) { return listedName(e) < name; });
    if (exact != last && exact->Listed.Name == spelling) {
        entry = exact->Listed.Name;
        return 1;
    }
    if (last - first > 1)
        return -1;
    entry = first->Listed.Name;
    return 1;
}

const NameLookup::Folder& NameLookup::listed(const std::string& path)
{
    const auto known = folders_.find(path);
    if (known != folders_.end())
        return known->second;
    Folder& folder = folders_[path];
    std::vector<platform::DirectoryEntry> entries;
    platform::ListDirectory(path, entries);
    folder.reserve(entries.size());
    for (auto& entry : entries)
        if (entry.Type != platform::EntryType::Other)
            folder.push_back({casefold::FoldName(entry.Name), std::move(entry)});
    std::sort(folder.begin(), folder.end(), [](const Entry& a, const Entry& b) {
        return std::tuple(foldedType(a), listedName(a)) < std::tuple(foldedType(b), listedName(b));
    });
    return folder;
}
