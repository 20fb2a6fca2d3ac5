#pragma once
// What a whole run over a PAR2 set says of its repair: for each file found
// bad, how many of its slices are intact, then whether the set's recovery
// slices can make up for those damaged or missing (the plan of Par2Repair).
// It takes of the run only its rows, the look at a row's file and the
// progress of a read, so a set of another kind gets a verdict of its own
// beside this one on the same terms.

#include "core/run/checklist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Par2Repair;
class Par2Set;

class Par2Verdict {
public:
    // The path a look at row's file found it at, valid until the next look;
    // null when it found none.
    using Look = std::function<const std::string*(int row)>;
    // Bytes read so far of a file of size; false stops.
    using Progress = std::function<bool(std::int64_t size, std::int64_t position)>;

    // folder: the list's, with its separator; the set's rows are its files;
    // jobs: how many files are searched for their slices at once.
    Par2Verdict(const Par2Set& set, std::string folder, int jobs);
    ~Par2Verdict();
    Par2Verdict(const Par2Verdict&) = delete;
    Par2Verdict& operator=(const Par2Verdict&) = delete;

    // Reads the files the run found bad for the slices that survived; false
    // when progress asked for a stop.
    bool Check(const CheckList& rows, const Look& look, const Progress& progress);
    // The verdict's lines.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The repair the lines describe; null where the set is too damaged to
    // weigh its slices.
    std::unique_ptr<Par2Repair> TakeRepair();

private:
    const Par2Set& set_;
    std::string folder_;
    int jobs_;
    std::vector<std::string> lines_;
    std::unique_ptr<Par2Repair> repair_;
};
