#pragma once
// Path rules shared by the loaders, the run and the cache. Paths and names
// are byte strings; nothing here decodes them.

#include <string>
#include <string_view>

namespace paths {

// Everything up to and including the last "/" or "\"; empty when neither occurs.
std::string ExtractFilePath(std::string_view path);
// Everything after the last "/" or "\".
std::string ExtractFileName(std::string_view path);
// The file a listed name stands for: the list's directory followed by the
// name, whose "\" separators (lists made on Windows) are read as "/". An
// empty directory is the current folder, as "./" is, also for a name that
// starts with a separator or a drive.
std::string ListedFilePath(std::string_view directory, std::string_view name);
// The same into a buffer the caller keeps, for loops over many rows.
void ListedFilePath(std::string_view directory, std::string_view name, std::string& path);
// Upper-cases "a" to "z" only; every other byte stays.
std::string UpperAZ(std::string_view text);
void UpperAZInPlace(std::string& text);
// Name order as folders are shown: "a" to "z" letter case ignored, then
// the bytes, so that no two names are equal.
bool LessIgnoringCase(const std::string& a, const std::string& b);

} // namespace paths
