/*
 * Gathers what the intact packets of a PAR2 set say and turns it into a list of files and recovery
 * slices. The constructor reads the given file first, then its siblings of the same base name, and
 * readFile passes each intact packet on to accept. Packets come in no dependable order and may
 * belong to several sets, so accept files them by set ID without needing the main packet first.
 * Only finish, once reading is over, picks one set and joins file IDs with their descriptions and
 * slice checksums.
 */
#include "core/lists/par2set.h"

#include "core/platform/directory.h"
#include "core/text/paths.h"
#include "digest/littleendian.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace {

using Type = Par2Packets::Type;

// Little-endian whatever the host's byte order. Each byte is widened to unsigned before the shift:
// as a plain int, a top byte of 0x80 or more would be shifted into the sign bit.
std::uint32_t little32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

// Text fields are padded with NULs to a multiple of 4 bytes.
std::string unpadded(const std::uint8_t* text, std::size_t size)
{
    while (size > 0 && text[size - 1] == 0)
        --size;
    return {reinterpret_cast<const char*>(text), size};
}

} // namespace

// Letter case is ignored for the match, but the result keeps the name's own case.
// "a.vol07+08.par2" loses ".par2", then ".vol07+08" since only digits and signs follow ".vol",
// giving "a"; "a.volume.par2" keeps "a.volume", as "ume" is no range.
std::string Par2Set::BaseName(std::string_view name)
{
    if (!paths::UpperAZ(name).ends_with(".PAR2"))
        return {};
    std::string_view base = name.substr(0, name.size() - 5);
    const std::size_t vol = paths::UpperAZ(base).rfind(".VOL");
    if (vol != std::string::npos) {
        const std::string_view range = base.substr(vol + 4);
        const bool numbers = !range.empty() && std::all_of(range.begin(), range.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '+' || c == '-';
        });
        if (numbers)
            base = base.substr(0, vol);
    }
    return std::string(base);
}

Par2Set::Par2Set(
    const std::string& path, const std::string& source, std::function<bool()> keepReading)
    : packets_(std::move(keepReading))
{
    bool going = true;
    {
        // Opened outside the try block used for the siblings, so a failure here reaches the
        // caller.
        InputFile given(source.empty() ? path : source, path);
        setFiles_.push_back(path);
        going = readFile(given, path, true);
    }
    if (going && source.empty()) {
        // The rest of the set, by name; what cannot be read is left out.
        const std::string folder = paths::ExtractFilePath(path);
        const std::string base = BaseName(paths::ExtractFileName(path));
        std::vector<platform::DirectoryEntry> entries;
        if (!base.empty() && platform::ListDirectory(folder, entries)) {
            std::vector<std::string> names;
            // The extension matches in either case, the base only exactly. The given file is left
            // out, as it was already read.
            for (const auto& entry : entries)
                if (entry.Type == platform::EntryType::File && BaseName(entry.Name) == base
                    && folder + entry.Name != path)
                    names.push_back(entry.Name);
            // Where packets repeat, the first one accepted counts, so sorting keeps the outcome
            // independent of the order the directory lists its entries in.
            std::sort(names.begin(), names.end());
            for (std::size_t i = 0; going && i < names.size(); ++i) {
                try {
                    InputFile file(folder + names[i], folder + names[i]);
                    setFiles_.push_back(folder + names[i]);
                    going = readFile(file, folder + names[i], false);
                } catch (const std::exception&) {
                }
            }
        }
    }
    finish();
}

// The given file's first intact packet of any kind chooses the set provisionally; its first main
// packet then overrides that choice and settles it. Siblings have no say here.
bool Par2Set::readFile(InputFile& file, const std::string& path, bool given)
{
    return packets_.Read(file, [&](const Par2Packets::Packet& packet) {
        if (given && !givenSetByMain_) {
            Id set;
            std::memcpy(set.data(), packet.Bytes, set.size());
            if (packet.Kind == Type::Main || !haveGivenSet_) {
                givenSet_ = set;
                haveGivenSet_ = true;
                givenSetByMain_ = packet.Kind == Type::Main;
            }
        }
        accept(packet, path);
    });
}

void Par2Set::accept(const Par2Packets::Packet& packet, const std::string& path)
{
    const std::uint8_t* bytes = packet.Bytes;
    Id set;
    std::memcpy(set.data(), bytes, set.size());
    // A packet is at least 64 bytes long and its checked bytes begin at 32, so the set ID and type
    // are present and the subtraction below cannot wrap.
    const std::uint8_t* body = bytes + 32;
    // Of a recovery packet only the exponent is kept: at most 4 bytes here.
    const std::size_t bodySize = packet.Size - 32;
    // Creates the entry even if the packet is rejected below, so a set ID chosen by readFile has
    // an entry when finish looks it up.
    Packets& p = sets_[set];
    switch (packet.Kind) {
    case Type::Main: {
        if (p.hasMain || bodySize < 12)
            return;
        const std::uint64_t sliceSize = LoadLittle64(body);
        const std::uint32_t recoverable = little32(body + 8);
        const std::uint64_t ids = (bodySize - 12) / 16;
        // Checked before anything is stored: a malformed main packet leaves hasMain false, and a
        // later copy can still count. With a 60-byte body there are (60 - 12) / 16 = 3 IDs; if
        // recoverable is 2, the third goes to others.
        if (sliceSize == 0 || sliceSize % 4 != 0 || (bodySize - 12) % 16 != 0 || recoverable > ids)
            return;
        p.hasMain = true;
        p.sliceSize = sliceSize;
        if (!haveMainSet_) {
            firstMainSet_ = set;
            haveMainSet_ = true;
        }
        for (std::uint64_t i = 0; i < ids; ++i) {
            Id id;
            std::memcpy(id.data(), body + 12 + 16 * i, id.size());
            (i < recoverable ? p.recoverable : p.others).push_back(id);
        }
        break;
    }
    case Type::Description: {
        if (bodySize < 56)
            return;
        Id id;
        std::memcpy(id.data(), body, id.size());
        Description d;
        std::memcpy(d.hash.data(), body + 16, d.hash.size());
        // The 16 bytes at 32 to 47, between the whole file's hash and the length, are passed over.
        d.length = LoadLittle64(body + 48);
        d.name = unpadded(body + 56, bodySize - 56);
        p.descriptions.try_emplace(id, std::move(d));
        break;
    }
    case Type::Slices: {
        if (bodySize < 16 || (bodySize - 16) % 20 != 0)
            return;
        Id id;
        std::memcpy(id.data(), body, id.size());
        // Each entry is a 16-byte MD5 and a 4-byte CRC after the file ID. A 56-byte body holds
        // two; the second has its hash at 36 and its CRC at 52.
        std::vector<Par2Slice> slices((bodySize - 16) / 20);
        for (std::size_t i = 0; i < slices.size(); ++i) {
            std::memcpy(slices[i].Hash.data(), body + 16 + 20 * i, 16);
            slices[i].Crc = little32(body + 32 + 20 * i);
        }
        p.slices.try_emplace(id, std::move(slices));
        break;
    }
    // Only the data's place is noted, not the data. A packet at 200 that is 1092 bytes long has
    // 1024 bytes of data at 268. The size is judged in finish, as the main packet may come later.
    case Type::Recovery:
        if (bodySize < 4)
            return;
        // Exponents equal modulo 65535 give the same coefficients: one slice.
        p.recovery.try_emplace(little32(body) % 65535,
            Packets::Slice {packet.End - packet.Start - Par2Packets::HeaderSize - 4, path,
                packet.Start + Par2Packets::HeaderSize + 4});
        break;
    case Type::Creator:
        if (p.creator.empty())
            p.creator = unpadded(body, bodySize);
        break;
    case Type::Other:
        break;
    }
}

void Par2Set::finish()
{
    // Without any packet of its own in the file given, the set is the
    // first with a main packet among the others.
    if (!haveGivenSet_ && !haveMainSet_)
        return;
    const Packets* chosen = &sets_[haveGivenSet_ ? givenSet_ : firstMainSet_];
    hasMain_ = chosen->hasMain;
    sliceSize_ = chosen->sliceSize;
    creator_ = chosen->creator;
    // Only slices of the set's size can stand in for its slices.
    for (const auto& [exponent, slice] : chosen->recovery)
        if (hasMain_ && slice.size == sliceSize_) {
            ++recoverySlices_;
            recovery_.push_back({exponent, slice.path, slice.offset});
        }
    // A file ID named twice is one file; a copy per name would cost memory
    // the bytes never held.
    std::set<Id> added;
    // The first mention of an ID decides, also for the undescribed counts. Since the recoverable
    // IDs are added first, one named in both lists counts as recoverable.
    const auto add = [&](const Id& id, bool recoverable) {
        if (!added.insert(id).second)
            return;
        const auto d = chosen->descriptions.find(id);
        if (d == chosen->descriptions.end()) {
            ++undescribed_;
            undescribedRecoverable_ += recoverable;
            return;
        }
        Par2File file;
        file.Name = d->second.name;
        file.Hash = d->second.hash;
        file.Length = d->second.length;
        file.Recoverable = recoverable;
        const auto s = chosen->slices.find(id);
        if (s != chosen->slices.end())
            file.Slices = s->second;
        files_.push_back(std::move(file));
    };
    for (const Id& id : chosen->recoverable)
        add(id, true);
    for (const Id& id : chosen->others)
        add(id, false);
}
