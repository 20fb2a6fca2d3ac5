#include "core/run/missingreport.h"

#include "core/run/checklist.h"

#include <string_view>

namespace {

// From the last "." to the end, unless a separator follows that dot; "/" counts
// as one too, because names read on POSIX may use it between folders.
std::string_view Extension(std::string_view caption)
{
    const std::size_t dot = caption.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    if (caption.find_first_of("\\:/", dot + 1) != std::string_view::npos)
        return {};
    return caption.substr(dot);
}

} // namespace

std::string MissingReport(const CheckList& items)
{
    std::string line;
    for (const CheckRow& row : items.Rows()) {
        if (row.State != NotOK && row.State != Missing)
            continue;
        // An empty caption leaves the line empty, so the next one is written whole.
        if (line.empty()) {
            line = row.Caption;
        } else {
            line += '\\';
            line += Extension(row.Caption);
        }
    }
    if (line.empty())
        return {};
    return "i'm missing the following files \r\n" + line;
}
