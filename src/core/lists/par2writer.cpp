/*
 * Builds the packets of a PAR2 set in memory. The constructor sorts the files by ID, derives the
 * set ID from the main packet's body and then joins the main, description, checksum and creator
 * packets in critical_. Recovery packets are made one at a time from data the caller has computed,
 * and carry the same set ID. Volumes and VolumeName work apart from that state: they share
 * recovery slices out among files and name those files.
 */
#include "core/lists/par2writer.h"

#include <algorithm>
#include <cstring>

namespace {

// The lengths are given because these literals hold zero bytes, at which a view made from the
// pointer alone would end.
constexpr std::string_view kMagic("PAR2\0PKT", 8);
constexpr std::string_view kMain("PAR 2.0\0Main\0\0\0\0", 16);
constexpr std::string_view kDescription("PAR 2.0\0FileDesc", 16);
constexpr std::string_view kChecksums("PAR 2.0\0IFSC\0\0\0\0", 16);
constexpr std::string_view kRecovery("PAR 2.0\0RecvSlic", 16);
constexpr std::string_view kCreator("PAR 2.0\0Creator\0", 16);
constexpr std::size_t kHeaderSize = 64;

// Low byte first, whatever the machine's byte order: 0x0102 in 4 bytes becomes 02 01 00 00. Bits
// above the width asked for are dropped.
void appendLittle(std::string& to, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to += static_cast<char>(value >> (8 * i));
}

void append(std::string& to, const TMD5Digest& digest)
{
    to.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Text padded with zeros to a multiple of 4 bytes, as the format stores names.
void appendPadded(std::string& to, std::string_view text)
{
    to += text;
    // The outer remainder keeps a full length as it is: 5 bytes get 3 zeros, 8 get none.
    to.append((4 - text.size() % 4) % 4, '\0');
}

TMD5Digest md5Of(std::string_view bytes)
{
    TMD5 md5;
    md5.Init();
    // The count is passed as a signed 32-bit number, so the bytes must stay below 2 GiB, a
    // recovery packet's whole slice included.
    md5.Update(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return RawDigest(md5);
}

} // namespace

TMD5Digest Par2Writer::FileId(const Par2MadeFile& file)
{
    std::string fields;
    append(fields, file.Hash16k);
    appendLittle(fields, file.Length, 8);
    // The name goes in without the padding its description packet has; padding it here would
    // change the ID.
    fields += file.Name;
    return md5Of(fields);
}

// Sizes double until count is used up: 10 slices give 1, 2, 4 and 3. A nonzero volumes is an upper
// limit whose last volume takes all that is left: with 3, the sizes are 1, 2 and 7. A count of 0
// gives none.
std::vector<Par2Writer::Volume> Par2Writer::Volumes(std::uint32_t count, std::uint32_t volumes)
{
    std::vector<Volume> laid;
    std::uint32_t first = 0;
    // The cap keeps the doubled size from wrapping to 0 in 32 bits, which would stop first from
    // advancing.
    for (std::uint32_t size = 1; first < count;
         size = std::min<std::uint64_t>(2ull * size, 1u << 31)) {
        const bool last = volumes > 0 && laid.size() + 1 == volumes;
        const std::uint32_t taken = last ? count - first : std::min(size, count - first);
        laid.push_back({first, taken});
        first += taken;
    }
    return laid;
}

std::string Par2Writer::VolumeName(
    std::string_view index, const Volume& volume, const std::vector<Volume>& all)
{
    std::string base(index);
    if (base.size() >= 5 && base.compare(base.size() - 5, 5, ".par2") == 0)
        base.resize(base.size() - 5);
    std::uint32_t firsts = 0, counts = 0;
    for (const Volume& v : all) {
        firsts = std::max(firsts, v.First);
        counts = std::max(counts, v.Count);
    }
    // Both numbers are as wide as the largest in all, so names sort in slice order: with 100
    // slices doubling freely, the third volume is ".vol03+04". The volume must be one of all, or
    // the width difference could go below zero.
    const auto padded = [](std::uint32_t n, std::uint32_t largest) {
        const std::string text = std::to_string(n);
        return std::string(std::to_string(largest).size() - text.size(), '0') + text;
    };
    return base + ".vol" + padded(volume.First, firsts) + "+" + padded(volume.Count, counts)
        + ".par2";
}

Par2Writer::Par2Writer(
    std::uint64_t sliceSize, std::vector<Par2MadeFile> files, std::string_view creator)
    : sliceSize_(sliceSize)
    , files_(std::move(files))
{
    std::vector<std::pair<TMD5Digest, std::size_t>> ids;
    for (std::size_t i = 0; i < files_.size(); ++i)
        ids.emplace_back(FileId(files_[i]), i);
    // Numerical order of the IDs as 16-byte integers: byte by byte from the
    // first, as the format stores them.
    std::sort(ids.begin(), ids.end());
    std::vector<Par2MadeFile> sorted;
    std::string main;
    appendLittle(main, sliceSize_, 8);
    // Every file counts as recoverable, so no IDs of other files follow.
    appendLittle(main, files_.size(), 4);
    for (const auto& [id, i] : ids) {
        append(main, id);
        sorted.push_back(std::move(files_[i]));
    }
    // From here files_[i] and ids[i] are the same file, which the loop below relies on.
    files_ = std::move(sorted);
    // Must be set before the first call of packet, which hashes it into each packet.
    setId_ = md5Of(main);

    critical_ = packet(kMain, main);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const Par2MadeFile& file = files_[i];
        std::string description;
        append(description, ids[i].first);
        append(description, file.Hash);
        append(description, file.Hash16k);
        appendLittle(description, file.Length, 8);
        appendPadded(description, file.Name);
        critical_ += packet(kDescription, description);
        std::string checksums;
        append(checksums, ids[i].first);
        for (const Par2Slice& slice : file.Slices) {
            append(checksums, slice.Hash);
            appendLittle(checksums, slice.Crc, 4);
        }
        critical_ += packet(kChecksums, checksums);
    }
    std::string text;
    appendPadded(text, creator);
    critical_ += packet(kCreator, text);
}

std::string Par2Writer::packet(std::string_view type, std::string_view body) const
{
    std::string hashed;
    hashed.reserve(32 + body.size());
    append(hashed, setId_);
    hashed += type;
    hashed += body;
    std::string whole(kMagic);
    // The length counts the header too: a main packet of two files has a 44-byte body and says
    // 108. The checksum covers only what follows it, here 76 bytes.
    appendLittle(whole, kHeaderSize + body.size(), 8);
    append(whole, md5Of(hashed));
    whole += hashed;
    return whole;
}

// data must hold sliceSize_ bytes; the exponent goes before them in the body.
std::string Par2Writer::RecoveryPacket(std::uint32_t exponent, const std::uint8_t* data) const
{
    std::string body;
    body.reserve(4 + sliceSize_);
    appendLittle(body, exponent, 4);
    body.append(reinterpret_cast<const char*>(data), sliceSize_);
    return packet(kRecovery, body);
}
