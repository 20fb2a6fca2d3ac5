#pragma once

#include "core/faccache.h"

// The cache of a run with --no-cache: every name counts as not listed and
// nothing is written, neither the cache file nor its records, as if no cache
// file could exist beside the list.
class NoCache final : public FacCache {
public:
    NoCache()
        : FacCache(false)
    {
    }
};
