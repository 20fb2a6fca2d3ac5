#include "core/run/par2verdict.h"

#include "core/lists/par2set.h"
#include "core/repair/par2repair.h"
#include "core/run/foundfiles.h"
#include "core/text/counted.h"

#include <algorithm>

Par2Verdict::Par2Verdict(const Par2Set& set, std::string folder, int jobs)
    : set_(set)
    , folder_(std::move(folder))
    , jobs_(jobs)
{
}

Par2Verdict::~Par2Verdict() = default;

std::unique_ptr<Par2Repair> Par2Verdict::TakeRepair()
{
    return std::move(repair_);
}

bool Par2Verdict::Check(const CheckList& rows, const Look& look, const Progress& progress)
{
    const std::uint64_t sliceSize = set_.SliceSize();
    // A slice larger than every file needs a recovery slice as large to be
    // a maker's; otherwise padding a last slice would cost what no byte of
    // the set holds.
    std::uint64_t largest = 0;
    for (const auto& file : set_.Files())
        largest = std::max(largest, file.Length);
    if (sliceSize - 4 >= largest && set_.RecoverySlices() == 0) {
        lines_ = {"the slice size of " + std::to_string(sliceSize)
            + " bytes is more than any file of the set needs: the set is damaged, its slices "
              "are not checked"};
        return true;
    }
    auto repair = std::make_unique<Par2Repair>(set_, folder_);
    // Files found bad are read again for the slices that survived, at their
    // places or moved.
    if (!TellFoundAndScan(rows, look, *repair, progress, jobs_))
        return false;
    std::vector<std::string> lines;
    for (int i = 0; i < rows.Count(); ++i)
        if (rows[i].State == NotOK) {
            const auto file = static_cast<std::size_t>(i);
            lines.push_back(rows[i].Caption + ": " + std::to_string(repair->IntactSlices(file))
                + " of " + Counted(repair->Slices(file), "slice", "slices") + " intact");
        }
    lines.push_back(repair->Verdict());
    repair_ = std::move(repair);
    lines_ = std::move(lines);
    return true;
}
