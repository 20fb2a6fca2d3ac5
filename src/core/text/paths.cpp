#include "core/text/paths.h"

namespace paths {

namespace {
std::size_t dirEnd(std::string_view path)
{
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? 0 : at + 1;
}
} // namespace

std::string ExtractFilePath(std::string_view path)
{
    return std::string(path.substr(0, dirEnd(path)));
}

std::string ExtractFileName(std::string_view path)
{
    return std::string(path.substr(dirEnd(path)));
}

std::string ListedFilePath(std::string_view directory, std::string_view name)
{
    std::string path;
    ListedFilePath(directory, name, path);
    return path;
}

void ListedFilePath(std::string_view directory, std::string_view name, std::string& path)
{
    path.assign(directory);
    // A list without a folder part lies in the current folder, and a name
    // from a root or a drive joined to it must not leave it.
    const bool rooted = !name.empty() && (name[0] == '/' || name[0] == '\\');
    if (directory.empty() && (rooted || (name.size() > 1 && name[1] == ':')))
        path.assign("./");
    const std::size_t start = path.size();
    path.append(name);
    for (std::size_t i = start; i < path.size(); ++i)
        if (path[i] == '\\')
            path[i] = '/';
}

std::string UpperAZ(std::string_view text)
{
    std::string upper(text);
    UpperAZInPlace(upper);
    return upper;
}

void UpperAZInPlace(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    const std::string ua = UpperAZ(a), ub = UpperAZ(b);
    return ua != ub ? ua < ub : a < b;
}

} // namespace paths
