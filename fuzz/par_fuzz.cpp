// Arbitrary bytes behind the PAR signature: header, counts, entry sizes, names.
#include "core/run/checker.h"

#include "fuzzfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzFolder& folder = FuzzFolder::Get();
    Checker checker(folder);
    const std::string bytes
        = std::string("PAR\0\0\0\0\0", 8) + std::string(reinterpret_cast<const char*>(data), size);
    checker.Load(folder.Write("set.par", bytes));
    // Only a file longer than the signature is read as a PAR file.
    if (checker.Mode != (bytes.size() > 8 ? DigestKind::MD5 : DigestKind::CRC32))
        __builtin_trap();
    // An entry takes at least its 56 fixed bytes behind the 96-byte header.
    if (checker.Mode == DigestKind::MD5 && checker.Items.Count() > 0
        && static_cast<std::size_t>(checker.Items.Count()) * 56 + 96 > bytes.size())
        __builtin_trap();
    for (const auto& row : checker.Items.Rows())
        if (checker.Mode == DigestKind::MD5 && row.Expected.size() != 32)
            __builtin_trap();
    return 0;
}
