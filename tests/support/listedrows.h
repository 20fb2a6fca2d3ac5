#pragma once

#include "core/run/checklist.h"

#include <string>
#include <utility>
#include <vector>

using ListedRows = std::vector<std::pair<std::string, RowState>>;

// A check list holding rows with just these captions and states, in order.
inline CheckList Listed(const ListedRows& rows)
{
    CheckList items;
    for (const auto& [caption, state] : rows) {
        CheckRow row;
        row.Caption = caption;
        row.State = state;
        items.Add(row);
    }
    return items;
}
