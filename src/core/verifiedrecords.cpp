#include "core/verifiedrecords.h"

#include "digest/md5.h"

#include <charconv>
#include <vector>

namespace {

bool hexOf(std::string_view text, std::size_t length)
{
    if (text.empty())
        return true;
    if (text.size() != length)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool numberOf(std::string_view text, std::int64_t& value)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

// Fields are taken from the end of the line, so a name holding a tab stays whole.
bool parse(std::string_view line, std::string& name, VerifiedRecord& record)
{
    std::string_view fields[4];
    for (int i = 3; i >= 0; --i) {
        const std::size_t tab = line.rfind('\t');
        if (tab == std::string_view::npos)
            return false;
        fields[i] = line.substr(tab + 1);
        line = line.substr(0, tab);
    }
    if (!numberOf(fields[0], record.size) || record.size < -1
        || !numberOf(fields[1], record.modified) || !hexOf(fields[2], 8) || !hexOf(fields[3], 32))
        return false;
    record.crc = fields[2];
    record.md5 = fields[3];
    name = line;
    return true;
}

} // namespace

std::string VerifiedRecords::FileNameFor(const std::string& cachePath)
{
    TMD5 md5;
    md5.Init();
    md5.Update(cachePath.data(), static_cast<std::int32_t>(cachePath.size()));
    return HexDigest(md5) + ".rec";
}

std::string VerifiedRecords::lineOf(const std::string& folded, const VerifiedRecord& record)
{
    return folded + '\t' + std::to_string(record.size) + '\t' + std::to_string(record.modified)
        + '\t' + record.crc + '\t' + record.md5;
}

void VerifiedRecords::refresh(bool force)
{
    std::vector<std::string> lines;
    if (!file_.Refresh(lines, force))
        return;
    records_.clear();
    records_.reserve(lines.size());
    lines_ = lines.size();
    std::string name;
    VerifiedRecord record;
    // A later line for a name supersedes an earlier one; a damaged line is no record.
    for (const auto& line : lines)
        if (parse(line, name, record))
            records_.insert_or_assign(std::move(name), std::move(record));
}

const VerifiedRecord* VerifiedRecords::Find(const std::string& folded)
{
    if (Path().empty())
        return nullptr;
    refresh(false);
    const auto found = records_.find(folded);
    return found == records_.end() ? nullptr : &found->second;
}

bool VerifiedRecords::rewrite()
{
    std::vector<std::string> lines;
    lines.reserve(records_.size());
    for (const auto& [name, record] : records_)
        lines.push_back(lineOf(name, record));
    if (!file_.Rewrite(lines))
        return false;
    lines_ = lines.size();
    return true;
}

void VerifiedRecords::Put(const std::string& folded, std::int64_t size, std::int64_t modified,
    int kind, const std::string& checksum)
{
    if (Path().empty())
        return;
    refresh(true);
    VerifiedRecord record;
    const auto found = records_.find(folded);
    // The other kind's checksum still holds only for the very same file.
    if (found != records_.end() && found->second.size == size && found->second.modified == modified)
        record = found->second;
    record.size = size;
    record.modified = modified;
    (kind == 0 ? record.crc : record.md5) = checksum;
    if (found != records_.end() && found->second == record)
        return;
    records_.insert_or_assign(folded, record);
    // Superseded lines are dropped once they outnumber the live ones.
    if (file_.CanAppend() && lines_ < 2 * records_.size() + 16) {
        if (file_.Append(lineOf(folded, record)))
            ++lines_;
    } else {
        rewrite();
    }
}

void VerifiedRecords::Drop(const std::string& folded)
{
    if (Path().empty())
        return;
    refresh(true);
    if (records_.erase(folded) != 0)
        rewrite();
}
