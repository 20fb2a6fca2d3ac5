#pragma once
// What a whole run over a PAR file says of its set's repair, on the terms of
// Par2Verdict: when a row is bad or missing, whether the volumes beside the
// list can make up for the files lost (the plan of Par1Repair). A run that
// found every file good reads no volume and has no line.

#include "core/run/checklist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Par1Repair;

class Par1Verdict {
public:
    // The path a look at row's file found it at, valid until the next look;
    // null when it found none.
    using Look = std::function<const std::string*(int row)>;
    // Bytes read so far of a file of size; false stops.
    using Progress = std::function<bool(std::int64_t size, std::int64_t position)>;

    // list: the PAR file the rows come from; folder: its folder, with its
    // separator; jobs: how many volumes are read at once.
    Par1Verdict(std::string list, std::string folder, int jobs);
    ~Par1Verdict();
    Par1Verdict(const Par1Verdict&) = delete;
    Par1Verdict& operator=(const Par1Verdict&) = delete;

    // Reads the set's volumes when a row is not good; false when progress
    // asked for a stop.
    bool Check(const CheckList& rows, const Look& look, const Progress& progress);
    // The verdict's line; none when every row is good, or when the list no
    // longer holds the rows.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The repair the line describes; null where there is no line.
    std::unique_ptr<Par1Repair> TakeRepair();

private:
    std::string list_, folder_;
    int jobs_;
    std::vector<std::string> lines_;
    std::unique_ptr<Par1Repair> repair_;
};
