// An arbitrary cache file, then lookups, an addition and a removal: every
// line is found, and the changes touch nothing but the names they name. A
// cache holding NUL is never written.
#include "core/cache/faccache.h"
#include "core/platform/fileio.h"
#include "core/text/paths.h"
#include "core/text/textlines.h"

#include "fuzzfolder.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzFolder& folder = FuzzFolder::Get();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FacCache cache;
    // The raw input goes to disk before anything is looked up, so the cache works from arbitrary
    // bytes while lines, split from the same bytes, is the model it is compared with.
    cache.SetPath(folder.Write("set.FAC", bytes));
    auto lines = textlines::SplitLines(bytes);
    for (const auto& line : lines)
        if (!cache.InFac(line))
            __builtin_trap();

    const auto same = [](const std::string& a, const std::string& b) {
        return paths::UpperAZ(a) == paths::UpperAZ(b);
    };
    const bool writable = bytes.find('\0') == std::string::npos;
    const std::string added = "added name.bin";
    const bool listed
        = std::any_of(lines.begin(), lines.end(), [&](auto& l) { return same(l, added); });
    bool written = false;
    // A name already listed must not be added twice, and a refused addition must leave the file
    // alone; in both cases written stays false.
    if (!listed && writable) {
        lines.push_back(added);
        written = true;
    }
    cache.AddToFac(added);
    if (cache.InFac(added) != (listed || writable))
        __builtin_trap();
    if (writable && lines.size() > 1 && !same(lines.front(), added)) {
        // Copied, because erase_if moves the elements that a reference to front() would point
        // into.
        const std::string gone = lines.front();
        std::erase_if(lines, [&](auto& l) { return same(l, gone); });
        cache.RemoveFromFac(gone);
        if (cache.InFac(gone))
            __builtin_trap();
        written = true;
    }
    // With no change made, the file must equal the raw input, not a split and rejoined form of it.
    std::string now;
    fileio::FileInfo info;
    if (!fileio::ReadFile(folder.Path("set.FAC"), now, info, false)
        || now != (written ? textlines::JoinLines(lines) : bytes))
        __builtin_trap();
    return 0;
}
