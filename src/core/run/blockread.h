#pragma once
// The one read of a file into its digests, for the run at a row's turn, the
// workers that read ahead of it and the list maker.

#include "core/platform/inputfile.h"

#include <cstddef>
#include <cstdint>

struct BlockRead {
    enum class End {
        Met, // a read got less than a whole block: the end of the file as it was then
        Failed, // a read failed
        Stopped // goOn said no
    };
    End end = End::Met;
    // What the last read got: 0 when it got nothing, else a short block.
    std::int64_t last = 0;
};

// Reads file from where it stands in whole blocks of size bytes, giving each
// to take(bytes, count) (which adds it to every digest the caller keeps) and
// then asking goOn() whether to go on. A read that gets less than it asked
// for met the end of the file as it was then, which spares the read that
// would get nothing, a good part of the cost of a small file; whoever must
// know whether the file grew meanwhile looks at it after.
template <class Take, class GoOn>
BlockRead ReadBlocks(
    InputFile& file, std::uint8_t* buffer, std::size_t size, Take&& take, GoOn&& goOn)
{
    for (;;) {
        const std::int64_t got = file.Read(buffer, static_cast<std::int64_t>(size));
        if (got < 0)
            return {BlockRead::End::Failed, got};
        if (got == 0)
            return {BlockRead::End::Met, 0};
        take(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(got));
        if (!goOn())
            return {BlockRead::End::Stopped, got};
        if (got < static_cast<std::int64_t>(size))
            return {BlockRead::End::Met, got};
    }
}
