/*
 * Takes the name's bytes in a single read, narrows them, and decodes them in full only when a unit
 * is not ASCII.
 */
#include "core/parname.h"

#include "core/textcodec.h"

#include <vector>

bool ReadParName(
    BufferedReader& stream, std::int64_t byteCount, std::string& name, std::string& fullName)
{
    name.clear();
    fullName.clear();
    // A negative count gives 0 units, and 7 bytes give 3.
    const std::int64_t units = byteCount < 2 ? 0 : byteCount / 2;
    if (units == 0)
        return true;
    if (units * 2 > stream.Remaining())
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(units) * 2);
    if (!stream.ReadExact(bytes.data(), bytes.size()))
        return false;
    name.resize(static_cast<std::size_t>(units));
    bool plain = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        name[i] = static_cast<char>(bytes[2 * i]);
        // One other unit is enough: é is E9 00, so fullName gets filled.
        plain = plain && bytes[2 * i] < 0x80 && bytes[2 * i + 1] == 0;
    }
    if (!plain)
        fullName = textcodec::Utf16LeToUtf8(bytes.data(), name.size());
    return true;
}
