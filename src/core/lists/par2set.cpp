#include "core/lists/par2set.h"

#include "core/platform/directory.h"
#include "core/text/paths.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

namespace {

constexpr std::uint8_t kMagic[8] = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
constexpr std::size_t kHeaderSize = 64;
// The checksum covers the packet from its set ID on.
constexpr std::size_t kChecked = 32;
constexpr std::size_t kChunk = 1 << 16;

enum class Type { Main, Description, Slices, Recovery, Creator, Other };

Type typeOf(const std::uint8_t* type)
{
    const std::string_view name(reinterpret_cast<const char*>(type), 16);
    if (name == std::string_view("PAR 2.0\0Main\0\0\0\0", 16))
        return Type::Main;
    if (name == std::string_view("PAR 2.0\0FileDesc", 16))
        return Type::Description;
    if (name == std::string_view("PAR 2.0\0IFSC\0\0\0\0", 16))
        return Type::Slices;
    if (name == std::string_view("PAR 2.0\0RecvSlic", 16))
        return Type::Recovery;
    if (name == std::string_view("PAR 2.0\0Creator\0", 16))
        return Type::Creator;
    return Type::Other;
}

std::uint64_t little64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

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

// A packet whose header looked right, checked while its bytes stream past.
struct Par2Set::Candidate {
    std::uint64_t start = 0, end = 0; // where it lies in the file
    std::uint64_t fed = 0; // bytes up to here went into the checksum
    TMD5Digest expected {};
    TMD5 md5;
    Type type = Type::Other;
    // The checked bytes (set ID, type, body) of a packet worth keeping;
    // of a recovery slice, its first 36, up to the exponent.
    std::vector<std::uint8_t> bytes;
    std::size_t keep = 0;
};

bool Par2Set::Recognizes(InputFile& file)
{
    std::uint8_t head[sizeof kMagic];
    return file.Read(head, sizeof head) == sizeof head
        && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

Par2Set::Par2Set(
    const std::string& path, const std::string& source, std::function<bool()> keepReading)
    : keepReading_(std::move(keepReading))
{
    bool going = true;
    {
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
            for (const auto& entry : entries)
                if (entry.Type == platform::EntryType::File && BaseName(entry.Name) == base
                    && folder + entry.Name != path)
                    names.push_back(entry.Name);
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

bool Par2Set::readFile(InputFile& file, const std::string& path, bool given)
{
    // buffer holds the file's bytes from bufferStart on; the search for a
    // packet's start goes on at searchAt, and every open packet has been fed
    // the bytes before it.
    std::vector<std::uint8_t> buffer;
    std::uint64_t bufferStart = 0, searchAt = 0;
    const std::uint64_t size
        = static_cast<std::uint64_t>(std::max<std::int64_t>(0, file.SizeAtOpen()));
    // Open packets by their start; intact packets that an open one encloses
    // wait for it by theirs: a packet inside an intact one is part of its
    // bytes, not a packet of the set.
    std::map<std::uint64_t, std::unique_ptr<Candidate>> open, held;

    const auto enclosed = [&](const Candidate& c) {
        return std::any_of(open.begin(), open.end(),
            [&](const auto& o) { return o.second->start < c.start && o.second->end >= c.end; });
    };
    const auto take = [&](const Candidate& c) {
        if (given && !givenSetByMain_) {
            Id set;
            std::memcpy(set.data(), c.bytes.data(), set.size());
            if (c.type == Type::Main || !haveGivenSet_) {
                givenSet_ = set;
                haveGivenSet_ = true;
                givenSetByMain_ = c.type == Type::Main;
            }
        }
        accept(c, path);
    };
    // A packet that is no longer open lets go of those it enclosed: dropped
    // when it was intact, taken when nothing else encloses them.
    const auto closed = [&](const Candidate& c, bool intact) {
        auto it = held.lower_bound(c.start);
        while (it != held.end() && it->first < c.end) {
            const Candidate& inside = *it->second;
            if (intact && inside.end <= c.end) {
                it = held.erase(it);
            } else if (!enclosed(inside)) {
                take(inside);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    };
    const auto complete = [&](std::unique_ptr<Candidate> c) {
        const bool intact = RawDigest(c->md5) == c->expected;
        damaged_ += !intact;
        closed(*c, intact);
        if (!intact)
            return;
        if (enclosed(*c))
            held.emplace(c->start, std::move(c));
        else
            take(*c);
    };
    // Feeds every open packet the bytes up to until, which the buffer holds,
    // and completes those that end there, inner ones first.
    const auto advance = [&](std::uint64_t until) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> whole; // end, start
        for (auto& [start, candidate] : open) {
            Candidate& c = *candidate;
            const std::uint64_t to = std::min(c.end, until);
            if (to > c.fed) {
                const std::uint8_t* from = buffer.data() + (c.fed - bufferStart);
                const std::uint64_t count = to - c.fed;
                if (c.bytes.size() < c.keep) {
                    const auto n = static_cast<std::size_t>(
                        std::min<std::uint64_t>(count, c.keep - c.bytes.size()));
                    c.bytes.insert(c.bytes.end(), from, from + n);
                }
                // TMD5 takes at most 2 GiB at a time; a chunk is far less.
                c.md5.Update(from, static_cast<std::int32_t>(count));
                c.fed = to;
            }
            if (c.fed == c.end)
                whole.emplace_back(c.end, start);
        }
        // Inner ones first, while those around them are still open.
        std::sort(whole.begin(), whole.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        });
        for (const auto& [end, start] : whole)
            complete(std::move(open.extract(start).mapped()));
        searchAt = std::max(searchAt, until);
    };

    for (bool ended = false; !ended;) {
        // Bytes before the search point are no longer needed: every open
        // packet was fed them.
        const std::uint64_t drop = searchAt - bufferStart;
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(drop));
        bufferStart = searchAt;
        const std::size_t had = buffer.size();
        buffer.resize(had + kChunk);
        const std::int64_t got = file.Read(buffer.data() + had, kChunk);
        buffer.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        ended = got <= 0;
        if (!ended && keepReading_ && !keepReading_())
            return false;
        const std::uint64_t bufferEnd = bufferStart + buffer.size();

        // Search every position; a header that the buffer does not hold
        // whole waits for the next chunk.
        for (;;) {
            std::uint64_t at = searchAt;
            bool found = false;
            while (at + sizeof kMagic <= bufferEnd) {
                const std::uint8_t* from = buffer.data() + (at - bufferStart);
                const auto* p = static_cast<const std::uint8_t*>(
                    std::memchr(from, 'P', static_cast<std::size_t>(bufferEnd - at)));
                if (!p) {
                    at = bufferEnd;
                    break;
                }
                at = bufferStart + static_cast<std::uint64_t>(p - buffer.data());
                if (at + sizeof kMagic > bufferEnd)
                    break;
                if (std::memcmp(p, kMagic, sizeof kMagic) == 0) {
                    found = true;
                    break;
                }
                ++at;
            }
            if (!found) {
                // A signature may begin in the last bytes; at the end there is none.
                advance(ended ? bufferEnd : std::min(at, bufferEnd));
                break;
            }
            advance(at);
            if (at + kHeaderSize > bufferEnd) {
                if (!ended)
                    break;
                ++damaged_; // cut short inside its header
                searchAt = at + 1;
                continue;
            }
            const std::uint8_t* header = buffer.data() + (at - bufferStart);
            const std::uint64_t length = little64(header + 8);
            const Type type = typeOf(header + 48);
            searchAt = at + 1;
            if (type == Type::Other)
                continue;
            if (length < kHeaderSize || length % 4 != 0 || length > size - std::min(size, at)) {
                ++damaged_;
                continue;
            }
            const bool kept = type != Type::Recovery;
            if (kept && length > MaxKeptPacket)
                continue;
            // Each byte is fed to a bounded number of packets. The newest one
            // inside another gives way, else the one begun first: headers
            // before a packet never hide it, nor do those inside it.
            if (open.size() >= MaxOpenPackets) {
                auto out = open.begin();
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (enclosed(*it->second)) {
                        out = std::next(it).base();
                        break;
                    }
                auto gone = open.extract(out);
                closed(*gone.mapped(), false);
            }
            auto c = std::make_unique<Candidate>();
            c->start = at;
            c->end = at + length;
            c->fed = at + kChecked;
            std::memcpy(c->expected.data(), header + 16, 16);
            c->md5.Init();
            c->type = type;
            c->keep = kept ? static_cast<std::size_t>(length - kChecked) : 36;
            open.emplace(at, std::move(c));
        }
    }
    // A packet the file ends inside is damaged.
    while (!open.empty()) {
        auto last = open.extract(open.begin());
        ++damaged_;
        closed(*last.mapped(), false);
    }
    return true;
}

void Par2Set::accept(const Candidate& packet, const std::string& path)
{
    const std::uint8_t* bytes = packet.bytes.data();
    Id set;
    std::memcpy(set.data(), bytes, set.size());
    const std::uint8_t* body = bytes + 32;
    // Of a recovery packet only the exponent is kept: at most 4 bytes here.
    const std::size_t bodySize = packet.bytes.size() - 32;
    Packets& p = sets_[set];
    switch (packet.type) {
    case Type::Main: {
        if (p.hasMain || bodySize < 12)
            return;
        const std::uint64_t sliceSize = little64(body);
        const std::uint32_t recoverable = little32(body + 8);
        const std::uint64_t ids = (bodySize - 12) / 16;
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
        d.length = little64(body + 48);
        d.name = unpadded(body + 56, bodySize - 56);
        p.descriptions.try_emplace(id, std::move(d));
        break;
    }
    case Type::Slices: {
        if (bodySize < 16 || (bodySize - 16) % 20 != 0)
            return;
        Id id;
        std::memcpy(id.data(), body, id.size());
        std::vector<Par2Slice> slices((bodySize - 16) / 20);
        for (std::size_t i = 0; i < slices.size(); ++i) {
            std::memcpy(slices[i].Hash.data(), body + 16 + 20 * i, 16);
            slices[i].Crc = little32(body + 32 + 20 * i);
        }
        p.slices.try_emplace(id, std::move(slices));
        break;
    }
    case Type::Recovery:
        if (bodySize < 4)
            return;
        // Exponents equal modulo 65535 give the same coefficients: one slice.
        p.recovery.try_emplace(little32(body) % 65535,
            Packets::Slice {
                packet.end - packet.start - kHeaderSize - 4, path, packet.start + kHeaderSize + 4});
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
