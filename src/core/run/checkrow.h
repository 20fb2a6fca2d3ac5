#pragma once

#include "core/cache/verifiedfile.h"
#include "core/run/checksumtext.h"
#include "digest/digestkind.h"

#include <cstdint>
#include <string>
#include <string_view>

// A row's state is also the index of its icon.
enum RowState : std::uint8_t { Unchecked = 0, OK = 1, NotOK = 2, Missing = 3 };

// What the Info column says; the texts are InfoText's.
enum class RowInfo : std::uint8_t { NotYet, NotFound, FacOK, FileOK, Unchecked, ErrorInFile };

// One listed file. Columns, left to right: Caption ("FileName"), then the
// five sub-items Expected, Actual, Info, the list's folder ("Filename and
// path", hidden) and Size ("FileSize"). Lists run to millions of rows, so a
// row holds only what differs between rows, as small as it can be: 120 bytes
// besides a name too long to fit in its string.
struct CheckRow {
    std::string Caption; // the name exactly as listed
    // What a read that could not be made shows in Actual, before why.
    static constexpr std::string_view ErrorStart = "Error : ";

    std::string Actual = "?"; // "?" until read to its end, or ErrorStart and why
    std::int64_t Size = -1; // as read to its end; -1: not known ("?")
    // The file the read that gave Actual saw, as a fingerprint, when the
    // read may vouch for it (see VerifiedFile): neither its record in the
    // cache nor a later run's trust in Actual holds for any other file.
    std::uint64_t ReadFingerprint = 0;
    ChecksumText Expected; // upper-case hex from the list
    RowInfo Info = RowInfo::NotYet;
    RowState State = Unchecked;
    std::uint8_t Indent = 0; // 1 while the run reads this row
    bool ReadVouches = false;
    // The digest the list gives; a list may mix kinds.
    DigestKind Kind = DigestKind::CRC32;
    // A "\" in the caption is a character of the name, not a folder's end
    // (SumEntry::Escaped).
    bool KeepsBackslash = false;

    // The digest's length in bytes, which a BLAKE2b row's list chooses;
    // 0 for the kind's usual one.
    std::size_t DigestBytes() const
    {
        return Kind == DigestKind::BLAKE2b ? Expected.size() / 2 : 0;
    }

    // What the read saw, as far as the file now there is still that one.
    VerifiedFile ReadFile(const fileio::FileInfo& now) const
    {
        const VerifiedFile file = VerifiedFile::Of(now);
        return ReadVouches && file.Fingerprint() == ReadFingerprint ? file : VerifiedFile {};
    }
    void SetRead(const VerifiedFile& file)
    {
        ReadVouches = file.size >= 0;
        ReadFingerprint = ReadVouches ? file.Fingerprint() : 0;
    }

    std::string_view InfoText() const
    {
        switch (Info) {
        case RowInfo::NotFound:
            return "File Not Found";
        case RowInfo::FacOK:
            return "FAC OK";
        case RowInfo::FileOK:
            return "File OK";
        case RowInfo::Unchecked:
            return "Unchecked";
        case RowInfo::ErrorInFile:
            return "Error in file";
        case RowInfo::NotYet:
            break;
        }
        return "?";
    }
    std::string SizeText() const { return Size < 0 ? "?" : std::to_string(Size); }
    // The file could not be read, or not as its list has it (Actual says why).
    bool ReadFailed() const { return Actual.starts_with(ErrorStart); }
};
