// A PAR2 set from arbitrary bytes. An input starting with an even byte is
// the index file's bytes as they are; any other is read as records
// (type, two length bytes, body) that become packets with true checksums,
// so that the reader's handling of each packet's body is reached too. The
// packets go to the index and, from a record marked so on, to a volume.
#include "core/lists/par2set.h"
#include "digest/md5.h"

#include "fuzzfolder.h"

#include <cstring>

namespace {

std::string packet(const std::string& type, const std::string& body, char set)
{
    const std::string checked = std::string(16, set) + type + body;
    TMD5 md5;
    md5.Init();
    md5.Update(checked.data(), static_cast<std::int32_t>(checked.size()));
    std::string header("PAR2\0PKT", 8);
    const std::uint64_t length = 32 + checked.size();
    for (int i = 0; i < 8; ++i)
        header += static_cast<char>(length >> (8 * i));
    for (int i = 0; i < 16; ++i)
        header += static_cast<char>(DigestByte(md5, i));
    return header + checked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string types[]
        = {{"PAR 2.0\0Main\0\0\0\0", 16}, {"PAR 2.0\0FileDesc", 16}, {"PAR 2.0\0IFSC\0\0\0\0", 16},
            {"PAR 2.0\0RecvSlic", 16}, {"PAR 2.0\0Creator\0", 16}, {"PAR 2.0\0Other\0\0\0", 16}};
    FuzzFolder& folder = FuzzFolder::Get();
    std::string index, volume;
    if (size == 0 || data[0] % 2 == 0) {
        index.assign(reinterpret_cast<const char*>(data), size);
    } else {
        std::string* into = &index;
        for (std::size_t at = 1; at + 3 <= size;) {
            const std::uint8_t kind = data[at];
            const std::size_t length = std::min<std::size_t>(
                data[at + 1] | std::size_t(data[at + 2]) << 8, size - at - 3);
            const std::string body(reinterpret_cast<const char*>(data + at + 3), length);
            at += 3 + length;
            if (kind & 0x80)
                into = &volume;
            // A body off the 4-byte grid makes a packet of a false length.
            *into += packet(types[(kind & 0x7F) % 6], body, (kind & 0x40) ? 'B' : 'A');
        }
    }
    folder.Write("set.vol0+1.par2", volume);
    const Par2Set set(folder.Write("set.par2", index));
    const std::size_t total = index.size() + volume.size();
    // Nothing read is more than the bytes hold: a file takes a description
    // of 120 bytes, a slice 20, a recovery slice 68.
    if (set.Files().size() * 120 > total
        || static_cast<std::size_t>(set.RecoverySlices()) * 68 > total
        || (!set.HasMain() && !set.Files().empty()))
        __builtin_trap();
    std::size_t slices = 0;
    for (const auto& file : set.Files())
        slices += file.Slices.size();
    if (slices * 20 > total)
        __builtin_trap();
    return 0;
}
