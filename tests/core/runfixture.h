#pragma once

#include "recordingview.h"
#include "seamchecker.h"
#include "tempdir.h"

#include <gtest/gtest.h>

// A checker over a fresh folder that yields at every block and every row,
// so tests can act at each of them; files written a moment ago are settled
// enough to be vouched for.
class RunFixture : public ::testing::Test {
protected:
    RunFixture()
    {
        checker.SetYieldInterval({});
        checker.SetJobs(1, std::chrono::nanoseconds(0));
    }

    TempDir dir;
    RecordingView view;
    SeamChecker checker {view};
};
