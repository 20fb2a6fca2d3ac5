#include "core/parname.h"

bool ReadParName(BufferedReader& stream, std::int64_t byteCount, std::string& name)
{
    name.clear();
    const std::int64_t units = byteCount < 2 ? 0 : byteCount / 2;
    if (units == 0)
        return true;
    if (units * 2 > stream.Remaining())
        return false;
    name.resize(static_cast<std::size_t>(units));
    std::uint8_t unit[2];
    for (char& c : name) {
        if (!stream.ReadExact(unit, 2))
            return false;
        c = static_cast<char>(unit[0]);
    }
    return true;
}
