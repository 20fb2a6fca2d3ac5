// Arbitrary bytes loaded as a list through the real loader.
#include "core/run/checker.h"

#include "fuzzfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzFolder& folder = FuzzFolder::Get();
    Checker checker(folder);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checker.Load(folder.Write("list.sfv", bytes));
    // Every row takes at least one byte of the list (or 56 of a PAR file),
    // and a line gives 8 CRC characters at most.
    if (static_cast<std::size_t>(checker.Items.Count()) > size)
        __builtin_trap();
    for (const auto& row : checker.Items.Rows())
        if (row.Expected.size() > (checker.Mode == DigestKind::CRC32 ? 8u : 32u)
            || row.State > Missing)
            __builtin_trap();
    return 0;
}
