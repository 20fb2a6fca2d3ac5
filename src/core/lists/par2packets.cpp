#include "core/lists/par2packets.h"

#include "digest/littleendian.h"
#include "digest/md5.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t kMagic[8] = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};
// The checksum covers the packet from its set ID on.
constexpr std::size_t kChecked = 32;
constexpr std::size_t kChunk = 1 << 16;

using Type = Par2Packets::Type;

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

} // namespace

// A packet whose header looked right, checked while its bytes stream past.
struct Par2Packets::Candidate {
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

bool Par2Packets::Recognizes(InputFile& file)
{
    std::uint8_t head[sizeof kMagic];
    return file.Read(head, sizeof head) == sizeof head
        && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

Par2Packets::Par2Packets(std::function<bool()> keepReading)
    : keepReading_(std::move(keepReading))
{
}

bool Par2Packets::Read(InputFile& file, const Take& take)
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
    const auto tell = [&](const Candidate& c) {
        take({c.type, c.bytes.data(), c.bytes.size(), c.start, c.end});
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
                tell(inside);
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
            tell(*c);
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
            if (at + HeaderSize > bufferEnd) {
                if (!ended)
                    break;
                ++damaged_; // cut short inside its header
                searchAt = at + 1;
                continue;
            }
            const std::uint8_t* header = buffer.data() + (at - bufferStart);
            const std::uint64_t length = LoadLittle64(header + 8);
            const Type type = typeOf(header + 48);
            searchAt = at + 1;
            if (type == Type::Other)
                continue;
            if (length < HeaderSize || length % 4 != 0 || length > size - std::min(size, at)) {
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
