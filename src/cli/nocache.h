#pragma once

#include "core/faccache.h"

// A cache that never touches the disk: every name counts as not listed and
// nothing is written, neither the cache file nor its records, as if no cache
// file could exist beside the list.
class NoCache final : public FacCache {
protected:
    bool StatFile(const std::string&, fileio::FileInfo&) override { return false; }
    bool ReadFile(const std::string&, std::string&, fileio::FileInfo&) override { return false; }
    bool AppendFile(const std::string&, const std::string&, fileio::FileInfo&) override
    {
        return false;
    }
    bool ReplaceFile(const std::string&, const std::string&) override { return false; }
    std::string RecordFolder() override { return {}; }
};
