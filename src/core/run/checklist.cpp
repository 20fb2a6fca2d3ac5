/*
 * Keeps the per-state counts in step with the rows and looks up the few full names by row.
 */
#include "core/run/checklist.h"

#include <algorithm>

void CheckList::Clear()
{
    // Let go of the room too: the next list may be much shorter.
    rows_ = {};
    fullNames_ = {};
    counts_ = {};
}

CheckRow& CheckList::Add(CheckRow row, std::string fullName)
{
    ++counts_[row.State];
    // Count() is the new row's index only until the append below; ascending indices keep
    // fullNames_ sorted for FullName's binary search.
    if (!fullName.empty())
        fullNames_.emplace_back(Count(), std::move(fullName));
    return rows_.emplace_back(std::move(row));
}

void CheckList::SetState(int i, RowState state)
{
    CheckRow& row = Row(i);
    --counts_[row.State];
    row.State = state;
    ++counts_[state];
}

const std::string& CheckList::FullName(int i) const
{
    // Static, so the returned reference outlives the call.
    static const std::string none;
    const auto found = std::lower_bound(fullNames_.begin(), fullNames_.end(), i,
        [](const std::pair<int, std::string>& named, int row) { return named.first < row; });
    return found != fullNames_.end() && found->first == i ? found->second : none;
}
