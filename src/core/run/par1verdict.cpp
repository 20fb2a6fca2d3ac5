/*
 * Weighs a PAR set's repair once some row is not OK, keeping the plan and its one-line verdict
 * until the plan is taken.
 */
#include "core/run/par1verdict.h"

#include "core/repair/par1repair.h"
#include "core/run/foundfiles.h"

Par1Verdict::Par1Verdict(std::string list, std::string folder, int jobs)
    : list_(std::move(list))
    , folder_(std::move(folder))
    , jobs_(jobs)
{
}

// Defined here because unique_ptr can delete a Par1Repair only where its type is complete; the
// header merely declares it.
Par1Verdict::~Par1Verdict() = default;

std::unique_ptr<Par1Repair> Par1Verdict::TakeRepair()
{
    return std::move(repair_);
}

bool Par1Verdict::Check(const CheckList& rows, const Look& look, const Progress& progress)
{
    if (rows.Counted(OK) == rows.Count())
        return true;
    auto repair = std::make_unique<Par1Repair>(list_, folder_);
    if (repair->Entries() != static_cast<std::size_t>(rows.Count()))
        return true;
    // The volumes are read for their control hashes.
    if (!TellFoundAndScan(rows, look, *repair, progress, jobs_))
        return false;
    // Set only after the scan ran through, so a stopped one leaves both members as they were.
    lines_ = {repair->Verdict()};
    repair_ = std::move(repair);
    return true;
}
