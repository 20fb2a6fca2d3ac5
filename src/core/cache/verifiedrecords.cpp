/*
 * Keeps one line per verified name in a tab-separated file and answers from a table of views into
 * those lines. Refresh fills the table with names and whole lines, and Find parses a line only
 * when it is asked for. Put and Drop first force a Refresh, so they change what is on disk now,
 * then append a line or rewrite the file. The views point into the text last read or into
 * written_, so both must outlive the table's entries.
 */
#include "core/cache/verifiedrecords.h"

#include "core/text/paths.h"
#include "digest/md5.h"

#include <charconv>
#include <set>
#include <utility>
#include <vector>

namespace {

// The cache path follows the tab on the first line. A file whose first line lacks this prefix is
// read as the older format.
constexpr std::string_view Format = "quorvin records 2\t";

bool hex(std::string_view text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

template <typename Number> bool numberOf(std::string_view text, Number& value)
{
    // The whole field must be the number: "12x", a leading blank and a value too large for the
    // type are all refused.
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

// Calls f with each "kind:HEX" of a record's checksums.
template <typename F> void eachSum(std::string_view sums, F f)
{
    while (!sums.empty()) {
        const std::string_view sum = sums.substr(0, sums.find(','));
        // The comma goes with its entry, but the last entry has none: for "1:AB,2:CD" this removes
        // 5 characters, then 4 rather than 5, which would run past the end.
        sums.remove_prefix(std::min(sums.size(), sum.size() + 1));
        f(sum);
    }
}

// "kind:HEX" joined by ",", each kind and length once (a list chooses the
// length of a BLAKE2b digest); a checksum is upper-case hex of at least 8
// digits.
bool sumsOf(std::string_view text)
{
    std::set<std::pair<int, std::size_t>> kinds;
    bool valid = true;
    eachSum(text, [&](std::string_view sum) {
        const std::size_t colon = sum.find(':');
        int kind = 0;
        // Without a colon, npos + 1 wraps to 0, so substr stays in range and the test below
        // refuses the entry.
        const std::string_view digits = sum.substr(std::min(sum.size(), colon + 1));
        valid = valid && colon != std::string_view::npos && numberOf(sum.substr(0, colon), kind)
            && kind >= 0 && digits.size() >= 8 && hex(digits, digits.size())
            && kinds.emplace(kind, digits.size()).second;
    });
    return valid;
}

// Fields are taken from the end of the line, so a name holding a tab stays whole.
template <std::size_t N> bool fieldsOf(std::string_view line, std::string_view (&fields)[N])
{
    // Six fields need at least five tabs; in "a\tb\t5\t7\t9\t3\t1:ABCDEF01" the five rightmost
    // split off the fields and "a\tb" is left as the name.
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

// The name a line of this format is for, its fields left unread.
bool nameOf(std::string_view line, std::string_view& name)
{
    std::string_view fields[6];
    if (!fieldsOf(line, fields))
        return false;
    name = fields[0];
    return true;
}

bool parse(std::string_view line, std::string_view& name, VerifiedRecord& record)
{
    std::string_view fields[6];
    if (!fieldsOf(line, fields))
        return false;
    VerifiedFile& file = record.file;
    // Size -1 may stand without checksums, as a record that vouches for nothing; a real size needs
    // at least one. On failure the record may be partly overwritten.
    if (!numberOf(fields[1], file.size) || file.size < -1 || !numberOf(fields[2], file.modified)
        || !numberOf(fields[3], file.stamp) || !numberOf(fields[4], file.inode)
        || !sumsOf(fields[5]) || (file.size >= 0 && fields[5].empty()))
        return false;
    record.sums = fields[5];
    name = fields[0];
    return true;
}

// A line of the older format: the name folded, size, write time, CRC-32, MD5.
bool parseOlder(std::string_view line, std::string_view& name)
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

std::string_view VerifiedRecord::Sum(DigestKind kind, std::size_t digits) const
{
    // The colon belongs to the prefix, so kind 1 does not match an entry of kind 12. The result
    // views into sums and is empty when no entry has that kind and length.
    const std::string prefix = std::to_string(static_cast<int>(kind)) + ':';
    std::string_view found;
    eachSum(sums, [&](std::string_view sum) {
        if (sum.starts_with(prefix) && sum.size() == prefix.size() + digits)
            found = sum.substr(prefix.size());
    });
    return found;
}

std::string VerifiedRecords::FileNameFor(const std::string& cachePath)
{
    // The path is hashed byte for byte, so another spelling of the same path leads to another
    // records file.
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

void VerifiedRecords::SetPath(std::string path, std::string cachePath)
{
    records_.Clear();
    written_.clear();
    unread_.clear();
    current_ = false;
    lines_ = 0;
    cachePath_ = std::move(cachePath);
    file_.SetPath(std::move(path));
}

std::string VerifiedRecords::lineOf(std::string_view name, const VerifiedRecord& record)
{
    const VerifiedFile& file = record.file;
    std::string line(name);
    // The field order must stay the one parse expects. An empty record gives the name followed by
    // -1, 0, 0, 0 and an empty last field, which parse accepts.
    line += '\t' + std::to_string(file.size) + '\t' + std::to_string(file.modified) + '\t'
        + std::to_string(file.stamp) + '\t' + std::to_string(file.inode) + '\t' + record.sums;
    return line;
}

void VerifiedRecords::Refresh(bool force)
{
    if (Path().empty() || !file_.Refresh(force))
        return;
    records_.Clear();
    written_.clear();
    unread_.clear();
    const auto& lines = file_.Lines();
    // Counts the header and superseded lines too, as store weighs this against the live records.
    lines_ = lines.size();
    std::string cache;
    current_ = !lines.empty() && CacheNamed(lines.front(), cache);
    records_.Reserve(lines.size());
    std::string_view name;
    // A later line for a name supersedes an earlier one; a damaged line is
    // no record. The fields are read when a record is looked at.
    for (std::size_t i = current_ ? 1 : 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (current_ && nameOf(line, name)) {
            records_.Put(name, line);
        } else if (!current_ && parseOlder(line, name)) {
            // An older record names no file: it stays as one that vouches for nothing.
            const std::string_view kept = written_.emplace_back(lineOf(name, {}));
            // Key and value both view the string in written_, which has to stay there unmoved
            // until the table is cleared.
            records_.Put(kept.substr(0, name.size()), kept);
        } else {
            // Kept as it stands, so that rewrite puts it back instead of losing it.
            unread_.push_back(line);
        }
    }
}

const VerifiedRecord* VerifiedRecords::Find(std::string_view name)
{
    const std::string_view* line = records_.Find(name);
    std::string_view parsed;
    // A line with enough tabs but bad fields gets into the table and is refused only here. The
    // result lives in found_, so the next Find overwrites it.
    if (!line || !parse(*line, parsed, found_))
        return nullptr;
    return &found_;
}

bool VerifiedRecords::rewrite()
{
    const std::string header = HeaderFor(cachePath_);
    std::vector<std::string_view> lines;
    lines.reserve(records_.Size() + unread_.size() + 1);
    lines.push_back(header);
    // Only the live line of each name is in the table, so superseded ones drop out here; a file of
    // the older format comes out in the current one.
    records_.ForEach([&](std::string_view, std::string_view line) { lines.push_back(line); });
    lines.insert(lines.end(), unread_.begin(), unread_.end());
    if (!file_.Rewrite(lines))
        return false;
    lines_ = lines.size();
    current_ = true;
    return true;
}

bool VerifiedRecords::store(const std::string& name, const VerifiedRecord& record)
{
    std::string line = lineOf(name, record);
    const std::string_view* known = records_.Find(name);
    // The same file with the same checksums costs no write.
    if (known && *known == line)
        return true;
    const std::string_view kept = written_.emplace_back(std::move(line));
    records_.Put(kept.substr(0, name.size()), kept);
    // Superseded lines are dropped once they outnumber the live ones.
    if (current_ && file_.CanAppend() && lines_ < 2 * records_.Size() + 16) {
        // The table already holds the new line, but a failed append makes file_ forget what it
        // read, so the next Refresh rebuilds the table from disk.
        if (!file_.Append(kept))
            return false;
        ++lines_;
        return true;
    }
    return rewrite();
}

bool VerifiedRecords::Put(
    const std::string& name, const VerifiedFile& file, DigestKind kind, const std::string& checksum)
{
    if (Path().empty())
        return false;
    Refresh(true);
    VerifiedRecord record {file, {}};
    if (file.size >= 0) {
        const VerifiedRecord* known = Find(name);
        const std::string prefix = std::to_string(static_cast<int>(kind)) + ':';
        // The other kinds' checksums still hold only for the very same file;
        // one of another length is another digest (BLAKE2b-256 and -512).
        if (known && known->file == file)
            eachSum(known->sums, [&](std::string_view sum) {
                // The entry being replaced must go: sumsOf refuses a kind and length listed twice,
                // and the whole record would be lost with it.
                if (!sum.starts_with(prefix) || sum.size() != prefix.size() + checksum.size())
                    record.sums.append(sum).push_back(',');
            });
        // Each entry kept above ends in a comma, so the new checksum comes last and closes the
        // list without one.
        record.sums += prefix + checksum;
    }
    return store(name, record);
}

bool VerifiedRecords::Drop(const std::string& folded)
{
    if (Path().empty())
        return false;
    Refresh(true);
    const std::size_t before = records_.Size();
    // Only the stored name is folded here, so the caller must pass its own already folded; records
    // that differ just in the case of "a" to "z" go together.
    records_.RemoveIf(
        [&](std::string_view name, std::string_view) { return paths::UpperAZ(name) == folded; });
    if (records_.Size() == before)
        return true;
    // An appended line could only supersede a record, not remove it, so the file is written anew.
    return rewrite();
}
