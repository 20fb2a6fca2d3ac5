/*
 * Keeps verification records in a line file and mirrors them in memory. Refresh turns lines into
 * records_; Put and Drop refresh first, change the map and write back, either by appending one
 * line that supersedes the name's earlier one or by rewriting the file. Find answers from memory
 * alone, so it sees the state of the last Refresh or change. records_ is keyed by exact name and
 * folded_ holds the UpperAZ form of those names, so both must change together.
 */
#include "core/verifiedrecords.h"

#include "core/paths.h"
#include "digest/md5.h"

#include <charconv>
#include <vector>

namespace {

// The closing tab ends the version number, so a header with version 20 does not pass for version
// 2.
constexpr std::string_view Format = "quorvin records 2\t";

// Lower-case digits are refused.
bool hex(std::string_view text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The whole text must be one number in range: "12x" fails because parsing stops before the end,
// though value may have been written by then.
template <typename Number> bool numberOf(std::string_view text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

// Calls f with each "kind:HEX" of a record's checksums.
template <typename F> void eachSum(std::string_view sums, F f)
{
    // The extra 1 skips the comma; min keeps the last sum, which has none after it, from
    // overrunning.
    while (!sums.empty()) {
        const std::string_view sum = sums.substr(0, sums.find(','));
        sums.remove_prefix(std::min(sums.size(), sum.size() + 1));
        f(sum);
    }
}

// "kind:HEX" joined by ",", each kind once; a checksum is upper-case hex of
// at least 8 digits.
bool sumsOf(std::string_view text)
{
    // Catches a repeated kind: in "0:89ABCDEF,0:01234567" the second insert fails and the whole
    // text is refused. Empty text passes, so parse has to check for that itself.
    std::unordered_set<int> kinds;
    bool valid = true;
    eachSum(text, [&](std::string_view sum) {
        const std::size_t colon = sum.find(':');
        int kind = 0;
        // Without a colon, npos + 1 wraps to 0 and digits is the whole sum; the npos test below
        // then rejects it.
        const std::string_view digits = sum.substr(std::min(sum.size(), colon + 1));
        valid = valid && colon != std::string_view::npos && numberOf(sum.substr(0, colon), kind)
            && kind >= 0 && kinds.insert(kind).second && digits.size() >= 8
            && hex(digits, digits.size());
    });
    return valid;
}

// Fields are taken from the end of the line, so a name holding a tab stays whole.
template <std::size_t N> bool fieldsOf(std::string_view line, std::string_view (&fields)[N])
{
    // With six fields, "a\tb\t5\t1\t2\t3\t" gives the name "a\tb", the numbers 5, 1, 2 and 3, and
    // empty checksums. The views point into the caller's line.
    for (std::size_t i = N - 1; i > 0; --i) {
        const std::size_t tab = line.rfind('\t');
        if (tab == std::string_view::npos)
            return false;
        fields[i] = line.substr(tab + 1);
        line = line.substr(0, tab);
    }
    fields[0] = line;
    return true;
}

// The field order must stay that of lineOf. A size of -1 may come without checksums, but a real
// size needs at least one. On failure record.file may be partly overwritten, so the caller must
// not use it.
bool parse(std::string_view line, std::string& name, VerifiedRecord& record)
{
    std::string_view fields[6];
    if (!fieldsOf(line, fields))
        return false;
    VerifiedFile& file = record.file;
    if (!numberOf(fields[1], file.size) || file.size < -1 || !numberOf(fields[2], file.modified)
        || !numberOf(fields[3], file.changed) || !numberOf(fields[4], file.inode)
        || !sumsOf(fields[5]) || (file.size >= 0 && fields[5].empty()))
        return false;
    record.sums = fields[5];
    name = fields[0];
    return true;
}

// A line of the older format: the name folded, size, write time, CRC-32, MD5.
bool parseOlder(std::string_view line, std::string& name)
{
    std::string_view fields[5];
    std::int64_t number = 0;
    if (!fieldsOf(line, fields) || !numberOf(fields[1], number) || !numberOf(fields[2], number)
        || !(fields[3].empty() || hex(fields[3], 8)) || !(fields[4].empty() || hex(fields[4], 32)))
        return false;
    name = fields[0];
    return true;
}

} // namespace

std::string_view VerifiedRecord::Sum(int kind) const
{
    // The colon belongs to the prefix so that kind 1 does not match "10:". The view returned
    // points into sums and lasts only as long as that string is unchanged; it is empty if the kind
    // is absent.
    const std::string prefix = std::to_string(kind) + ':';
    std::string_view found;
    eachSum(sums, [&](std::string_view sum) {
        if (sum.starts_with(prefix))
            found = sum.substr(prefix.size());
    });
    return found;
}

// The path cannot be recovered from the digest, so HeaderFor also puts it in the first line, where
// CacheNamed reads it.
std::string VerifiedRecords::FileNameFor(const std::string& cachePath)
{
    TMD5 md5;
    md5.Init();
    md5.Update(cachePath.data(), static_cast<std::int32_t>(cachePath.size()));
    return HexDigest(md5) + ".rec";
}

std::string VerifiedRecords::HeaderFor(const std::string& cachePath)
{
    return std::string(Format) + cachePath;
}

bool VerifiedRecords::CacheNamed(std::string_view firstLine, std::string& cachePath)
{
    if (!firstLine.starts_with(Format) || firstLine.size() == Format.size())
        return false;
    cachePath = firstLine.substr(Format.size());
    return true;
}

// Everything learned from the former file is forgotten, so none of its records can be written to
// the new path.
void VerifiedRecords::SetPath(std::string path, std::string cachePath)
{
    records_.clear();
    folded_.clear();
    unread_.clear();
    lines_ = 0;
    current_ = damaged_ = false;
    cachePath_ = std::move(cachePath);
    file_.SetPath(std::move(path));
}

std::string VerifiedRecords::lineOf(const std::string& name, const VerifiedRecord& record)
{
    const VerifiedFile& file = record.file;
    return name + '\t' + std::to_string(file.size) + '\t' + std::to_string(file.modified) + '\t'
        + std::to_string(file.changed) + '\t' + std::to_string(file.inode) + '\t' + record.sums;
}

void VerifiedRecords::Refresh(bool force)
{
    std::vector<std::string> lines;
    // When the line file reports nothing to take over, the tables stay as they are.
    if (Path().empty() || !file_.Refresh(lines, force))
        return;
    records_.clear();
    folded_.clear();
    lines_ = lines.size();
    std::string cache;
    // Without a current header, an empty file included, every line is read as the older format,
    // and the next store rewrites the file with a header.
    current_ = !lines.empty() && CacheNamed(lines.front(), cache);
    damaged_ = file_.Unreadable();
    unread_.clear();
    records_.reserve(lines.size());
    std::string name;
    VerifiedRecord record;
    // A later line for a name supersedes an earlier one; a damaged line is no record.
    for (std::size_t i = current_ ? 1 : 0; i < lines.size(); ++i) {
        const bool read = current_ ? parse(lines[i], name, record) : parseOlder(lines[i], name);
        if (!read) {
            damaged_ = true;
            // Unparsed lines are kept so that rewrite can put them back rather than lose them.
            unread_.push_back(lines[i]);
            continue;
        }
        // parseOlder yields just a name, so the record is reset to defaults and the older line's
        // values are not taken over.
        if (!current_)
            record = {};
        // This has to come before the insertion below, which moves name away.
        if (!records_.contains(name))
            folded_.insert(paths::UpperAZ(name));
        records_.insert_or_assign(std::move(name), std::move(record));
    }
}

const VerifiedRecord* VerifiedRecords::Find(const std::string& name) const
{
    const auto found = records_.find(name);
    return found == records_.end() ? nullptr : &found->second;
}

// Writes one line per live name, which drops superseded ones; map order does not matter since
// names are unique. lines_ and current_ change only after success, as they describe the file on
// disk.
bool VerifiedRecords::rewrite()
{
    std::vector<std::string> lines;
    lines.reserve(records_.size() + unread_.size() + 1);
    lines.push_back(HeaderFor(cachePath_));
    for (const auto& [name, record] : records_)
        lines.push_back(lineOf(name, record));
    lines.insert(lines.end(), unread_.begin(), unread_.end());
    if (!file_.Rewrite(lines))
        return false;
    lines_ = lines.size();
    current_ = true;
    return true;
}

bool VerifiedRecords::store(const std::string& name, const VerifiedRecord& record)
{
    const auto found = records_.find(name);
    // An identical record needs no write, so repeated verification does not grow the file.
    if (found != records_.end() && found->second == record)
        return true;
    if (found == records_.end())
        folded_.insert(paths::UpperAZ(name));
    records_.insert_or_assign(name, record);
    // Superseded lines are dropped once they outnumber the live ones.
    if (current_ && file_.CanAppend() && lines_ < 2 * records_.size() + 16) {
        if (!file_.Append(lineOf(name, record)))
            return false;
        ++lines_;
        return true;
    }
    return rewrite();
}

bool VerifiedRecords::Put(
    const std::string& name, const VerifiedFile& file, int kind, const std::string& checksum)
{
    if (Path().empty())
        return false;
    Refresh(true);
    // A negative size is stored without checksums, superseding those known for the name.
    VerifiedRecord record {file, {}};
    if (file.size >= 0) {
        const VerifiedRecord* known = Find(name);
        // The other kinds' checksums still hold only for the very same file.
        const std::string prefix = std::to_string(kind) + ':';
        // For a known "0:X,1:Y" and a new kind 0 checksum Z, the result is "1:Y,0:Z". If the file
        // differs, just "0:Z" remains.
        if (known && known->file == file)
            eachSum(known->sums, [&](std::string_view sum) {
                if (!sum.starts_with(prefix))
                    record.sums.append(sum).push_back(',');
            });
        record.sums += prefix + checksum;
    }
    return store(name, record);
}

bool VerifiedRecords::Drop(const std::string& folded)
{
    if (Path().empty())
        return false;
    Refresh(true);
    // Nothing recorded under this folded name means success without touching the file.
    if (!folded_.contains(folded))
        return true;
    // Several spellings can share one folded name, and all of them go. A removal has no line of
    // its own to append, hence the full rewrite.
    std::erase_if(
        records_, [&](const auto& entry) { return paths::UpperAZ(entry.first) == folded; });
    folded_.erase(folded);
    return rewrite();
}
