#pragma once
// PAR2 sets as an attacker crafts them, for the tests, the benchmarks and
// the fuzz corpus: packets nested in packets, and a slice size no file
// needs.

#include "par2builder.h"

#include <cstdint>
#include <string>

namespace hostilepar2 {

// The ID of the file a nested description of the given tag and depth
// describes: every packet its own file.
inline std::string NestedId(const std::string& tag, std::uint64_t level)
{
    return (tag + std::string(8, '.')).substr(0, 8) + Par2Builder::le64(level);
}

// A file description of the set with the ID and the name field given (a
// multiple of 4 bytes).
inline std::string DescriptionNaming(
    const Par2Builder& set, const std::string& id, const std::string& name)
{
    return set.Packet(
        Par2Builder::kDescription, id + std::string(32, 'h') + Par2Builder::le64(4) + name);
}

// Descriptions nested depth deep, each holding the next one in its name
// field: one group of about 120 * depth bytes, every packet of it intact;
// the outermost is of level depth - 1. Groups of other tags (up to 8
// bytes) describe other files.
inline std::string NestedGroup(const Par2Builder& set, int depth, const std::string& tag = {})
{
    std::string packet = DescriptionNaming(set, NestedId(tag, 0), "the innermost name..");
    for (int level = 1; level < depth; ++level)
        packet = DescriptionNaming(set, NestedId(tag, std::uint64_t(level)), packet);
    return packet;
}

// The set's index, then groups of nested descriptions, each of other files,
// up to about bytes.
inline std::string Nested(const Par2Builder& set, std::size_t bytes, int depth)
{
    std::string file = set.Index();
    for (std::uint64_t group = 0;; ++group) {
        const std::string more = NestedGroup(set, depth, std::to_string(group));
        if (file.size() + more.size() > bytes)
            return file;
        file += more;
    }
}

// An index of a set whose slice size is sliceSize, far beyond its files,
// with a slice checksum for each file that no read can match.
inline std::string HugeSlice(std::uint64_t sliceSize, const std::string& name,
    const std::string& content, std::uint32_t recovery = 0)
{
    Par2Builder set(sliceSize);
    set.AddFile(name, content);
    const auto& id = set.Files()[0].id;
    std::string bytes = set.Main() + set.Description(0)
        + set.Packet(Par2Builder::kSlices,
            std::string(reinterpret_cast<const char*>(id.data()), id.size())
                + std::string(20, '\x5A'));
    for (std::uint32_t e = 0; e < recovery; ++e)
        bytes += set.Recovery(e, 4);
    return bytes + set.Creator("hostile");
}

} // namespace hostilepar2
