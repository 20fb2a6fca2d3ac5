#pragma once
// Tests that need a record of the cache to vouch for a file run only where
// one can: not on a file system that keeps no change time of its own, nor
// on a Windows volume without a change journal (Wine's drives keep none).

#include "core/platform/changetimes.h"

#include <gtest/gtest.h>

#define SKIP_UNLESS_RECORDS_VOUCH_IN(folder)                                                       \
    if (!platform::KeepsChangeTimes(folder))                                                       \
    GTEST_SKIP() << "no record vouches for a file here: the volume keeps no change time that no "  \
                    "program can set"
