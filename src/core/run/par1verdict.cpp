#include "core/run/par1verdict.h"

#include "core/repair/par1repair.h"
#include "core/run/foundfiles.h"

Par1Verdict::Par1Verdict(std::string list, std::string folder, int jobs)
    : list_(std::move(list))
    , folder_(std::move(folder))
    , jobs_(jobs)
{
}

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
    TellFound(rows, look, *repair);
    // The volumes are read for their control hashes.
    const bool whole = repair->Scan(
        [&](const std::string&, std::uint64_t done, std::uint64_t size) {
            return progress(static_cast<std::int64_t>(size), static_cast<std::int64_t>(done));
        },
        jobs_);
    if (!whole)
        return false;
    lines_ = {repair->Verdict()};
    repair_ = std::move(repair);
    return true;
}
