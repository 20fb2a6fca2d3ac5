#include "core/repair/slicefinder.h"

#include "core/platform/randomfile.h"
#include "core/repair/paddedmd5.h"
#include "core/repair/rollingcrc.h"
#include "digest/crc32.h"

#include <algorithm>

namespace {

constexpr std::size_t kChunk = 1 << 20;

} // namespace

SliceFinder::SliceFinder(std::uint64_t sliceSize, std::vector<Wanted> wanted)
    : sliceSize_(sliceSize)
    , wanted_(std::move(wanted))
    , found_(wanted_.size())
    , bits_((std::size_t(1) << 20) / 64)
    , finalXor_(CRC32Final(0))
{
    for (std::size_t i = 0; i < wanted_.size(); ++i)
        if (wanted_[i].Known && wanted_[i].Length == sliceSize_) {
            byCrc_.emplace_back(wanted_[i].Crc, i);
            bits_[wanted_[i].Crc >> 18] |= std::uint64_t(1) << (wanted_[i].Crc >> 12 & 63);
        }
    std::sort(byCrc_.begin(), byCrc_.end());
}

void SliceFinder::Place(std::size_t slice, SliceSource source)
{
    if (!found_[slice])
        found_[slice] = std::move(source);
}

bool SliceFinder::matchFull(std::uint32_t crc, const std::uint8_t* window, std::uint64_t offset,
    Finds& finds, std::vector<bool>& seen) const
{
    auto [from, to]
        = std::equal_range(byCrc_.begin(), byCrc_.end(), std::make_pair(crc, std::size_t(0)),
            [](const auto& a, const auto& b) { return a.first < b.first; });
    if (from == to)
        return false;
    const TMD5Digest digest = PaddedMd5(window, sliceSize_, sliceSize_);
    bool matched = false;
    for (auto it = from; it != to; ++it)
        if (wanted_[it->second].Hash == digest) {
            matched = true;
            if (!seen[it->second]) {
                seen[it->second] = true;
                finds.Slices.push_back({it->second, {finds.Path, offset, sliceSize_}});
            }
        }
    return matched;
}

bool SliceFinder::tailAt(
    RandomFile& file, std::uint64_t size, std::size_t tail, std::uint64_t at) const
{
    const std::uint64_t length = wanted_[tail].Length;
    if (length > size || at > size - length)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (file.ReadAt(at, bytes.data(), bytes.size()) != static_cast<std::int64_t>(length))
        return false;
    const std::uint32_t r = RollingCrc::AppendZeros(
        CRC32UpdateBuffer(bytes.data(), bytes.size(), CRC32Init()), sliceSize_ - length);
    return CRC32Final(r) == wanted_[tail].Crc
        && PaddedMd5(bytes.data(), length, sliceSize_) == wanted_[tail].Hash;
}

bool SliceFinder::Scan(
    const std::string& path, std::size_t tail, std::uint64_t tailOffset, const GoOn& goOn)
{
    Finds finds;
    if (!Search(path, tail, tailOffset, goOn, finds))
        return false;
    Take(finds);
    return true;
}

void SliceFinder::Take(const Finds& finds)
{
    for (const auto& [slice, source] : finds.Slices)
        Place(slice, source);
    // Bytes inserted or removed before the short last slice and appended
    // after it leave it right after the slice before it: where that was
    // found first, in this file or before it, is known only now.
    const std::size_t tail = finds.Tail;
    if (tail == None || found_[tail] || !found_[tail - 1] || found_[tail - 1]->Path != finds.Path)
        return;
    const std::unique_ptr<RandomFile> file = RandomFile::OpenRead(finds.Path);
    const std::uint64_t at = found_[tail - 1]->Offset + sliceSize_;
    if (file && tailAt(*file, finds.Size, tail, at))
        found_[tail] = SliceSource {finds.Path, at, wanted_[tail].Length};
}

bool SliceFinder::Search(const std::string& path, std::size_t tail, std::uint64_t tailOffset,
    const GoOn& goOn, Finds& finds) const
{
    finds = Finds {};
    finds.Path = path;
    const std::unique_ptr<RandomFile> file = RandomFile::OpenRead(path);
    if (!file)
        return true;
    const std::int64_t fileSize = file->Size();
    if (fileSize <= 0)
        return true;
    const auto size = static_cast<std::uint64_t>(fileSize);
    const std::uint64_t n = sliceSize_;
    finds.Size = size;
    std::vector<bool> seen(wanted_.size());

    // The short last slice, at its place and at the end.
    const bool tailWanted = tail != None && wanted_[tail].Known;
    bool tailFound = false;
    const auto tryTail = [&](std::uint64_t at) {
        if (tailWanted && !tailFound && tailAt(*file, size, tail, at)) {
            tailFound = true;
            finds.Slices.push_back({tail, {path, at, wanted_[tail].Length}});
        }
    };
    tryTail(tailOffset);
    if (tailWanted && wanted_[tail].Length <= size)
        tryTail(size - wanted_[tail].Length);
    if (byCrc_.empty() || size < n)
        return true;

    const RollingCrc rolling(n);
    // buffer holds the file's bytes from bufferStart on; the window starts at p.
    // It holds at most what is kept behind the window, the window and two
    // chunks ahead: room for that once, not grown by doubling.
    std::vector<std::uint8_t> buffer;
    buffer.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(size, std::max<std::uint64_t>(n, 8 * kChunk) + n + 2 * kChunk)));
    std::uint64_t bufferStart = 0, p = 0, read = 0;
    const auto fill = [&](std::uint64_t upTo) {
        while (read < std::min(upTo, size)) {
            const std::size_t had = buffer.size();
            const auto want
                = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - read));
            buffer.resize(had + want);
            const std::int64_t got = file->ReadAt(read, buffer.data() + had, want);
            buffer.resize(had + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
            if (got <= 0)
                return false;
            read += static_cast<std::uint64_t>(got);
        }
        return true;
    };
    bool haveRegister = false;
    std::uint32_t r = 0;
    std::uint64_t told = 0;
    while (p + n <= size) {
        if (p - told >= kChunk || told == 0) {
            told = std::max<std::uint64_t>(p, 1);
            if (goOn && !goOn(p, size))
                return false;
        }
        // Bytes before the window are not needed again: dropped a few
        // chunks at a time, so the bytes kept are moved seldom.
        if (p - bufferStart > std::max<std::uint64_t>(n, 8 * kChunk)) {
            buffer.erase(
                buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(p - bufferStart));
            bufferStart = p;
        }
        if (!fill(p + n + kChunk) && read < p + n)
            break; // the file shrank: what is left is no slice
        const std::uint8_t* base = buffer.data();
        std::uint64_t i = p - bufferStart;
        if (!haveRegister) {
            r = CRC32UpdateBuffer(base + i, static_cast<std::size_t>(n), CRC32Init());
            haveRegister = true;
        }
        // Roll while the byte after the window is in the buffer.
        const std::uint64_t end = read - bufferStart;
        bool jumped = false;
        for (;;) {
            const std::uint32_t crc = r ^ finalXor_;
            if (mayBe(crc) && matchFull(crc, base + i, bufferStart + i, finds, seen)) {
                p = bufferStart + i + n;
                haveRegister = false;
                jumped = true;
                break;
            }
            if (i + n >= end || i - (p - bufferStart) >= kChunk)
                break;
            r = rolling.Roll(r, base[i], base[i + n]);
            ++i;
        }
        if (jumped)
            continue;
        if (bufferStart + i + n >= size)
            break;
        if (i + n >= end) {
            p = bufferStart + i;
            continue; // the next byte is read first
        }
        p = bufferStart + i;
    }
    if (tailWanted && !tailFound && tailOffset >= n)
        finds.Tail = tail;
    // The whole file was looked through: its progress ends full.
    return !goOn || goOn(size, size);
}
