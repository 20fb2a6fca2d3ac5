// Arbitrary bytes as a checksum file of the md5sum family; the first byte
// picks the list's name, which may tell the kind of its GNU lines.
#include "core/lists/sumfile.h"
#include "core/text/textlines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const names[] = {"list", "x.md5", "SHA1SUMS", "x.sha224", "sha256sums.txt",
        "x.sha384", "x.sha512", "B2SUMS", "list.sfv"};
    if (size == 0)
        return 0;
    const char* name = names[data[0] % (sizeof names / sizeof names[0])];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto lines = textlines::SplitLineViews(text);
    std::size_t next = 0;
    SumFile::Recognizes(name, [&](std::string_view& line) {
        if (next == lines.size())
            return false;
        line = lines[next++];
        return true;
    });
    SumFile list(name);
    SumEntry entry;
    std::size_t entries = 0;
    for (const auto line : lines) {
        if (list.Read(line, entry) != SumFile::Line::Entry)
            continue;
        ++entries;
        const std::size_t digits = entry.Expected.size();
        // Upper-case hex of the kind's length (BLAKE2b: any whole number of
        // bytes up to 64), and a name.
        const bool length = entry.Kind == DigestKind::BLAKE2b
            ? digits >= 2 && digits <= 128 && digits % 2 == 0
            : digits == 2 * DigestSize(entry.Kind);
        if (!length || entry.Name.empty() || entry.Kind == DigestKind::CRC32)
            __builtin_trap();
        for (const char c : entry.Expected)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
                __builtin_trap();
    }
    if (entries + static_cast<std::size_t>(list.Unreadable()) > lines.size())
        __builtin_trap();
    return 0;
}
