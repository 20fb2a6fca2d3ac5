/*
 * Decodes the PAR table in one forward pass: the constructor takes the 96-byte header, then each
 * Next takes an entry's 56 fixed bytes and the name behind them. All of them share the position of
 * stream_, so entries come only in file order. read_ moves only after a whole entry, which is how
 * Ended tells a table cut short from a complete one.
 */
#include "core/lists/parfile.h"

#include "core/text/textcodec.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t ParSignature[8] = {'P', 'A', 'R', 0, 0, 0, 0, 0};
constexpr std::size_t ParHeaderSize = 96;
constexpr std::size_t ParEntryFixedSize = 56;

std::uint32_t littleEndian32(const std::uint8_t* p)
{
    // Each byte is widened before its shift: as a plain int, a p[3] of 0x80 or more would reach
    // the sign bit. Bytes 38 00 00 00 give 56 on a host of either byte order.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

std::uint64_t littleEndian64(const std::uint8_t* p)
{
    return std::uint64_t(littleEndian32(p)) | std::uint64_t(littleEndian32(p + 4)) << 32;
}

} // namespace

bool ParFile::Recognizes(InputFile& file)
{
    std::uint8_t head[sizeof ParSignature];
    return file.SizeAtOpen() > 8 && file.Read(head, 8) == 8
        && std::memcmp(head, ParSignature, 8) == 0;
}

ParFile::ParFile(InputFile& file)
    : stream_(file)
{
    // The file table lies right behind the header; for the rows only the
    // count matters (its 64-bit field's low half).
    std::uint8_t header[ParHeaderSize];
    wholeHeader_ = stream_.ReadExact(header, sizeof header);
    if (!wholeHeader_)
        return;
    // Kept signed: FF FF FF FF becomes -1, and Next then returns false at once.
    count_ = static_cast<std::int32_t>(littleEndian32(header + 56));
    std::memcpy(header_.ControlHash.data(), header + 16, 16);
    std::memcpy(header_.SetHash.data(), header + 32, 16);
    header_.Volume = littleEndian64(header + 48);
    header_.DataStart = littleEndian64(header + 80);
    header_.DataSize = littleEndian64(header + 88);
}

std::int64_t ParFile::MostEntries() const
{
    // An entry without a name takes 56 bytes, the least possible, so 200 bytes left give 3. The
    // bound shrinks as Next reads on.
    return stream_.Remaining() / std::int64_t(ParEntryFixedSize);
}

bool ParFile::Next(ParEntry& entry)
{
    if (!wholeHeader_ || read_ >= count_)
        return false;
    std::uint8_t fixed[ParEntryFixedSize];
    if (!stream_.ReadExact(fixed, sizeof fixed))
        return false;
    // The size counts the fixed part too: 76 leaves 20 bytes, a name of 10 units. Below 56 the
    // difference turns negative, which ReadParName takes as an empty name; 64-bit arithmetic keeps
    // it from overflowing.
    const auto entrySize = static_cast<std::int32_t>(littleEndian32(fixed));
    if (!ReadParName(
            std::int64_t(entrySize) - std::int64_t(ParEntryFixedSize), entry.Name, entry.FullName))
        return false;
    std::memcpy(entry.Digest.data(), fixed + 24, entry.Digest.size());
    entry.Status = littleEndian64(fixed + 8);
    entry.Size = littleEndian64(fixed + 16);
    ++read_;
    return true;
}

ParFile::Ending ParFile::Ended() const
{
    if (!wholeHeader_)
        return InHeader;
    return read_ < count_ ? InTable : Whole;
}

bool ParFile::ReadParName(std::int64_t byteCount, std::string& name, std::string& fullName)
{
    name.clear();
    fullName.clear();
    const std::int64_t units = byteCount < 2 ? 0 : byteCount / 2;
    if (units == 0)
        return true;
    // Must come before the buffer is made, or a bogus size could claim up to 2 GB of memory.
    if (units * 2 > stream_.Remaining())
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(units) * 2);
    if (!stream_.ReadExact(bytes.data(), bytes.size()))
        return false;
    // Only widened bytes (high bytes of zero, or bytes widened with their
    // sign, as a UTF-8 name written through signed chars comes out) make the
    // low bytes the name. Anything else is UTF-16 proper, whose low bytes
    // would name another file.
    bool zeroWidened = true, signWidened = true, beyondAscii = false;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const bool negative = bytes[i] >= 0x80;
        zeroWidened = zeroWidened && bytes[i + 1] == 0;
        // Units FFC3 FFA9 pass here and leave the bytes C3 A9, a UTF-8 "é". Pure ASCII passes both
        // tests.
        signWidened = signWidened && bytes[i + 1] == (negative ? 0xFF : 0);
        beyondAscii = beyondAscii || negative;
    }
    const auto count = static_cast<std::size_t>(units);
    if (!zeroWidened && !signWidened) {
        name = textcodec::Utf16LeToUtf8(bytes.data(), count);
        return true;
    }
    name.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        name[i] = static_cast<char>(bytes[2 * i]);
    // The unit 00E9 gives the single byte E9 as name and C3 A9 as fullName. For pure ASCII both
    // readings agree, so fullName stays empty.
    if (zeroWidened && beyondAscii)
        fullName = textcodec::Utf16LeToUtf8(bytes.data(), count);
    return true;
}
