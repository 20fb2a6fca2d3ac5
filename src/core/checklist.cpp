/*
 * Adds, restates and clears rows while keeping per-state counts in step.
 */
#include "core/checklist.h"

void CheckList::Clear()
{
    rows_.clear();
    counts_ = {};
    Selected = -1;
}

CheckRow& CheckList::Add(CheckRow row)
{
    ++counts_[row.State];
    return rows_.emplace_back(std::move(row));
}

void CheckList::SetState(int i, RowState state)
{
    CheckRow& row = Row(i);
    // Needs the old state, so it precedes the assignment.
    --counts_[row.State];
    row.State = state;
    ++counts_[state];
}
