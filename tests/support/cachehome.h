#pragma once

#include "tempdir.h"
#include "userenv.h"

#include <gtest/gtest.h>
#include <memory>

// Points the user's cache folder, where the records of caches live, at a
// folder of its own for the whole test program: no test touches the real one.
class CacheHome final : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<TempDir>();
        SetEnv(CacheHomeVariable, folder_->Dir());
    }
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<TempDir> folder_;
};
