/*
 * Lists a folder by a wildcard search, turning each wide name into UTF-8 and its attributes into a
 * type and a link flag. An entry that fails to give its attributes is still listed, as Other, but
 * a search that breaks off gives no entries at all.
 */
#include "core/platform/directory.h"

#include "core/platform/widetext.h"
#include "core/platform/win32file.h"

#include <windows.h>

namespace platform {

namespace {

// A link or junction counts as what it points to, as opening it would.
EntryType typeOf(const std::wstring& folder, const WIN32_FIND_DATAW& found)
{
    DWORD attributes = found.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        attributes = GetFileAttributesW((folder + found.cFileName).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return EntryType::Other;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::Folder : EntryType::File;
}

} // namespace

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries)
{
    entries.clear();
    auto folder = WidePath(path.empty() ? "." : path);
    if (!folder)
        return false;
    // Without the separator a folder "a" would give the pattern "a*", which matches its siblings,
    // and typeOf would join names wrongly.
    if (!folder->ends_with(L'\\') && !folder->ends_with(L'/'))
        *folder += L'\\';
    WIN32_FIND_DATAW found {};
    const HANDLE search = FindFirstFileExW((*folder + L'*').c_str(), FindExInfoBasic, &found,
        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // The opening call has already filled found with the first entry, so the body runs before the
    // next is asked for.
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..")
            continue;
        entries.push_back({Utf8FromWide(name), typeOf(*folder, found),
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileW(search, &found));
    // The loop ends alike at the end and on failure; the error code is read before FindClose can
    // change it.
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    if (!complete)
        entries.clear();
    return complete;
}

} // namespace platform
