#pragma once
// What a run found of a set's files, told its repair: each row's file where
// a look finds it, good or bad; unchecked and missing rows stay missing.

#include "core/repair/setrepair.h"
#include "core/run/checklist.h"

#include <functional>
#include <string>

// look: the path a look at row's file found it at, or null.
inline void TellFound(const CheckList& rows, const std::function<const std::string*(int row)>& look,
    SetRepair& repair)
{
    for (int i = 0; i < rows.Count(); ++i) {
        const RowState state = rows[i].State;
        if (state != OK && state != NotOK)
            continue;
        if (const std::string* path = look(i))
            repair.SetFound(static_cast<std::size_t>(i), *path, state == OK);
    }
}
