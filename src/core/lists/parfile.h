#pragma once
// The table of files in a PAR version 1 file, read entry by entry. Entries
// are read only while the file holds them whole, whatever the count and the
// sizes in it claim, so a bogus number never costs more than the file holds.

#include "core/lists/bufferedreader.h"
#include "core/platform/inputfile.h"
#include "digest/md5.h"

#include <cstdint>
#include <string>

struct ParEntry {
    // The name the row shows and opens: the low byte of each UTF-16 unit
    // where the units are bytes widened with zeros or with their sign, else
    // the whole name in UTF-8.
    std::string Name;
    // For low bytes beyond ASCII widened with zeros, their UTF-16 reading
    // in UTF-8 (a Latin-1 name), for the lookup of names from Windows; else empty.
    std::string FullName;
    TMD5Digest Digest {};
    // Bit 0: the file's bytes went into the set's volumes.
    std::uint64_t Status = 0;
    std::uint64_t Size = 0;
};

// The fields of the header a repair needs.
struct ParHeader {
    TMD5Digest ControlHash {}; // of the file from offset 32 to its end
    TMD5Digest SetHash {}; // of the MD5s of the recovery set's files
    std::uint64_t Volume = 0; // 0 in the index file
    std::uint64_t DataStart = 0, DataSize = 0; // a volume's recovery data
};

class ParFile {
public:
    enum Ending {
        Whole, // every entry the header counts was read (none for a count below 1)
        InHeader, // the file ends inside its header: there are no entries
        InTable, // the file ends before the last entry the header counts
    };

    // True when the file starts with the PAR signature and holds more than
    // it: a file of the bare signature is no PAR file.
    static bool Recognizes(InputFile& file);

    // Reads the header from the file's start.
    explicit ParFile(InputFile& file);

    // The entries the header counts, which may be negative or far more than
    // the file holds.
    std::int32_t Count() const { return count_; }
    // The most entries the rest of the file could hold.
    std::int64_t MostEntries() const;
    // The next entry; false after the last one or where the file ends first.
    bool Next(ParEntry& entry);
    // Where reading stopped; final once Next has returned false.
    Ending Ended() const;
    std::int32_t EntriesRead() const { return read_; }
    // The header; zeros where it was not whole.
    const ParHeader& Header() const { return header_; }

private:
    // Reads a name of byteCount bytes of UTF-16LE into a ParEntry's Name
    // and FullName; an odd last byte stays unread, fewer than 2 bytes read
    // nothing. False when the file ends before the name does: the name is
    // then not read at all.
    bool ReadParName(std::int64_t byteCount, std::string& name, std::string& fullName);

    BufferedReader stream_;
    bool wholeHeader_ = false;
    ParHeader header_;
    std::int32_t count_ = 0;
    std::int32_t read_ = 0;
};
