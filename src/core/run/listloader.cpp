#include "core/run/listloader.h"

#include "core/cache/faccache.h"
#include "core/lists/listlines.h"
#include "core/lists/par2packets.h"
#include "core/lists/par2set.h"
#include "core/lists/parfile.h"
#include "core/lists/sfvlist.h"
#include "core/lists/sumfile.h"
#include "core/platform/inputfile.h"
#include "core/platform/openerror.h"
#include "core/text/counted.h"
#include "core/text/paths.h"
#include "digest/md5.h"

#include <algorithm>

namespace {

// What tells a list apart wherever it lies: its kind, its size and a digest
// of its start, which holds the names of all but the largest lists.
std::string listKey(const std::string& fileName, DigestKind mode)
{
    std::string head;
    std::int64_t size = 0;
    if (!InputFile::Head(fileName, 65536, head, size))
        return {};
    TMD5 md5;
    md5.Init();
    md5.Update(head.data(), static_cast<std::int32_t>(head.size()));
    return std::to_string(static_cast<int>(mode)) + ':' + std::to_string(size) + ':'
        + HexDigest(md5);
}

// A CRC as an SFV list gives it: 8 hex digits.
bool isCrcText(std::string_view text)
{
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

// The caption's name of a kind: "SHA256", "BLAKE2B", "BLAKE2B-256".
std::string modeName(DigestKind kind, std::size_t bytes)
{
    switch (kind) {
    case DigestKind::CRC32:
        return "CRC32";
    case DigestKind::MD5:
        return "MD5";
    case DigestKind::SHA1:
        return "SHA1";
    case DigestKind::SHA224:
        return "SHA224";
    case DigestKind::SHA256:
        return "SHA256";
    case DigestKind::SHA384:
        return "SHA384";
    case DigestKind::SHA512:
        return "SHA512";
    case DigestKind::BLAKE2b:
        break;
    }
    return bytes == 0 || bytes == DigestSize(kind) ? "BLAKE2B"
                                                   : "BLAKE2B-" + std::to_string(8 * bytes);
}

} // namespace

ListLoader::ListLoader(Rows& rows, CheckView& view)
    : rows_(rows)
    , view_(view)
{
}

ListLoader::~ListLoader() = default;

ListLoader::Form ListLoader::FormOf(const std::string& fileName, const std::string& source)
{
    // One open tells both signatures.
    InputFile file(source.empty() ? fileName : source, fileName);
    if (ParFile::Recognizes(file))
        return Form::Par;
    if (file.Rewind() && Par2Packets::Recognizes(file))
        return Form::Par2;
    return Form::Text;
}

void ListLoader::Load(Form form, const std::string& fileName, const std::string& source)
{
    switch (form) {
    case Form::Par:
        Loadpar(fileName, source);
        break;
    case Form::Par2:
        Loadpar2(fileName, source);
        break;
    case Form::Text:
        loadText(fileName, source.empty() ? fileName : source);
        break;
    }
}

void ListLoader::begin(const std::string& fileName, ListKind kind, DigestKind mode,
    std::string modeText, const std::string& cacheOf)
{
    List list;
    list.FileName = fileName;
    list.Kind = kind;
    list.Mode = mode;
    list.ModeText = std::move(modeText);
    const std::string& cacheList = cacheOf.empty() ? fileName : cacheOf;
    list.CachePath = FacCache::PathFor(cacheList);
    list.CacheKey = listKey(cacheList, mode);
    par2_.reset();
    added_ = 0;
    rows_.Begin(list);
}

void ListLoader::add(std::string caption, std::string expected, DigestKind kind,
    std::string fullName, bool keepsBackslash)
{
    ++added_;
    rows_.Add(std::move(caption), std::move(expected), kind, std::move(fullName), keepsBackslash);
}

void ListLoader::loadText(const std::string& fileName, const std::string& path)
{
    // One reader gives the lines that tell the list's format, then its
    // rows: counted before anything changes, so a list that cannot be read
    // leaves the old one and the rows take no more room than they need,
    // then read again.
    ListLines lines(path, [this] { return rows_.LoadGoesOn(); });
    bool sum = false;
    if (!ListKinds::IsSfvName(paths::ExtractFileName(fileName))) {
        // Its first lines decide; a long start of comments is no list's.
        constexpr std::size_t kStart = 65536;
        std::size_t read = 0;
        sum = SumFile::Recognizes(fileName, [&](std::string_view& line) {
            return read < kStart && lines.Next(line) && (read += line.size() + 1, true);
        });
        if (lines.Failed())
            throw EFOpenError(path);
        // A checksum file's NUL is a byte of a line no form fits.
        lines.SetNulEndsText(!sum);
        lines.Rewind();
    }
    if (sum)
        Loadsum(fileName, lines);
    else
        Loadsfv(fileName, lines);
    // The rows read so far stand, as after a stop.
    if (lines.Failed())
        throw EFOpenError(path);
}

void ListLoader::Loadsfv(const std::string& fileName, ListLines& lines)
{
    SfvList list(lines);
    SfvEntry entry;
    std::size_t rows = 0;
    while (list.Next(entry))
        ++rows;
    // The text ends at a NUL; entries behind it must not pass unseen.
    const std::uint64_t after = lines.EntriesAfterNul();
    if (lines.Failed())
        return;
    begin(fileName, ListKind::Sfv, DigestKind::CRC32, " - CRC32 MODE");
    bool crcSeen = false;
    if (!rows_.LoadStopped()) {
        rows_.Reserve(rows);
        lines.Rewind();
        while (rows_.LoadGoesOn() && list.Next(entry)) {
            crcSeen = crcSeen || isCrcText(entry.Crc);
            add(std::string(entry.Name), paths::UpperAZ(entry.Crc), DigestKind::CRC32);
        }
    }
    rows_.End();
    if (!rows_.LoadStopped() && after > 0)
        view_.ListEndsAtNul(fileName
            + " ends early at a NUL byte: " + Counted(after, "line", "lines") + " after it "
            + (after == 1 ? "was" : "were") + " not read");
    // A picture or a program opened by mistake still reads as rows.
    if (!rows_.LoadStopped() && !lines.Failed() && added_ > 0 && !crcSeen)
        view_.NotAList(paths::ExtractFileName(fileName)
            + " does not look like a checksum list: no CRC of 8 hex digits in it");
}

void ListLoader::Loadsum(const std::string& fileName, ListLines& lines)
{
    // The kinds are seen for the caption while the rows are counted.
    SumFile list(fileName);
    SumEntry entry, first;
    std::size_t rows = 0;
    bool mixed = false;
    std::string_view line;
    while (lines.Next(line)) {
        if (list.Read(line, entry) != SumFile::Line::Entry)
            continue;
        if (rows++ == 0)
            first = entry;
        mixed = mixed || entry.Kind != first.Kind || entry.Expected.size() != first.Expected.size();
    }
    if (lines.Failed())
        return;
    const DigestKind mode
        = rows == 0 ? SumFile::KindOfName(fileName).value_or(DigestKind::MD5) : first.Kind;
    begin(fileName, ListKind::Sums, mode,
        mixed ? " - MIXED MODE" : " - " + modeName(mode, first.Expected.size() / 2) + " MODE");
    if (!rows_.LoadStopped()) {
        rows_.Reserve(rows);
        lines.Rewind();
        SumFile again(fileName);
        while (rows_.LoadGoesOn() && lines.Next(line))
            if (again.Read(line, entry) == SumFile::Line::Entry)
                add(std::move(entry.Name), std::move(entry.Expected), entry.Kind, {},
                    entry.Escaped);
    }
    rows_.End();
    if (!rows_.LoadStopped() && !lines.Failed() && list.Unreadable() > 0)
        view_.LinesNotRead(list.Unreadable());
}

void ListLoader::Loadpar2(const std::string& fileName, const std::string& source)
{
    // Read before anything changes, so an unreadable set leaves the old list.
    auto set = std::make_unique<Par2Set>(fileName, source, [this] { return rows_.LoadGoesOn(); });
    // One cache for the set, whichever of its files was opened: the index's.
    const std::string base = Par2Set::BaseName(paths::ExtractFileName(fileName));
    begin(fileName, ListKind::Par2, DigestKind::MD5, " - MD5 MODE",
        base.empty() ? std::string() : paths::ExtractFilePath(fileName) + base + ".par2");
    // A set stopped while it was read is not all of it: no rows.
    if (rows_.LoadStopped()) {
        rows_.End();
        return;
    }
    par2_ = std::move(set);
    const auto& files = par2_->Files();
    rows_.Reserve(files.size());
    for (std::size_t i = 0; i < files.size() && rows_.LoadGoesOn(); ++i)
        add(files[i].Name, paths::UpperAZ(RawDigestHex(files[i].Hash)), DigestKind::MD5);
    rows_.End();
    if (rows_.LoadStopped()) {
        par2_.reset(); // the rows read tell nothing of the set's slices
        return;
    }
    if (!par2_->HasMain())
        view_.ListEndsEarly(fileName + " holds no intact main packet: no file of its set is known");
    else if (par2_->Undescribed() > 0)
        view_.ListEndsEarly(fileName + ": "
            + Counted(static_cast<std::uint64_t>(par2_->Undescribed()), "file", "files") + " of "
            + std::to_string(par2_->Undescribed() + static_cast<int>(files.size())) + " in its set "
            + (par2_->Undescribed() == 1 ? "has" : "have") + " no intact description");
}

void ListLoader::Loadpar(const std::string& fileName, const std::string& source)
{
    // Opened before anything changes, so an unreadable file leaves the old list.
    InputFile file(source.empty() ? fileName : source, fileName);
    begin(fileName, ListKind::Par, DigestKind::MD5, " - MD5 MODE");
    ParFile par(file);
    if (par.Count() > 0)
        rows_.Reserve(
            static_cast<std::size_t>(std::min<std::int64_t>(par.Count(), par.MostEntries())));
    ParEntry entry;
    while (rows_.LoadGoesOn() && par.Next(entry))
        add(entry.Name, paths::UpperAZ(RawDigestHex(entry.Digest)), DigestKind::MD5,
            entry.FullName);
    rows_.End();
    if (rows_.LoadStopped())
        return;
    if (par.Ended() == ParFile::InHeader)
        view_.ListEndsEarly(fileName + " ends early, inside its header");
    else if (par.Ended() == ParFile::InTable)
        view_.ListEndsEarly(fileName + " ends early: " + std::to_string(par.EntriesRead())
            + " of its " + std::to_string(par.Count()) + " entries were read");
}
