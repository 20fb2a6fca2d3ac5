#pragma once
// What a run found of a set's files, told its repair: each row's file where
// a look finds it, good or bad; unchecked and missing rows stay missing.
// Then the repair weighs it, its reads shown as a run's.

#include "core/repair/setrepair.h"
#include "core/run/checklist.h"

#include <cstdint>
#include <functional>
#include <string>

// look: the path a look at row's file found it at, or null. progress: bytes
// read so far of a file of size; false stops, and then so does this.
inline bool TellFoundAndScan(const CheckList& rows,
    const std::function<const std::string*(int row)>& look, SetRepair& repair,
    const std::function<bool(std::int64_t size, std::int64_t position)>& progress, int jobs)
{
    for (int i = 0; i < rows.Count(); ++i) {
        const RowState state = rows[i].State;
        if (state != OK && state != NotOK)
            continue;
        if (const std::string* path = look(i))
            repair.SetFound(static_cast<std::size_t>(i), *path, state == OK);
    }
    return repair.Scan(
        [&](const std::string&, std::uint64_t done, std::uint64_t size) {
            return progress(static_cast<std::int64_t>(size), static_cast<std::int64_t>(done));
        },
        jobs);
}
