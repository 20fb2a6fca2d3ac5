#pragma once
// Keeps the folder of records from growing for ever: the records, locks and
// list indexes of caches that are gone are removed, at most once a day.

#include <string>

namespace recordpruning {

// A cache gone from a folder that is still there was deleted: its records
// go a day later. A cache whose folder is gone too may be on a disk that is
// not mounted now, and one whose list's index still leads to its records
// may have moved with its list: their records are kept half a year, so
// such a set is not read again in full once it is found.
constexpr long long DayNs = 86'400'000'000'000;
constexpr long long GoneFolderNs = 182 * DayNs;

// Prunes the folder of records unless it was pruned less than a day ago.
void PruneIfDue(const std::string& folder);

} // namespace recordpruning
