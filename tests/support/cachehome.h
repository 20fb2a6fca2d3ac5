#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// Points the user's cache folder, where the records of caches live, at a
// folder of its own for the whole test program: no test touches the real one.
class CacheHome final : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "quorvin-cachehome-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        ::setenv("XDG_CACHE_HOME", path_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(path_); }

private:
    std::string path_;
};
