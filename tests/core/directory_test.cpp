#include "core/platform/directory.h"

#include "tempdir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Directory, EntriesComeWithWhatTheyAreWhenOpened)
{
    TempDir dir;
    dir.Write("file", "x");
    std::filesystem::create_directory(dir.Path("folder"));
    std::filesystem::create_symlink(dir.Path("file"), dir.Path("link to file"));
    std::filesystem::create_directory_symlink(dir.Path("folder"), dir.Path("link to folder"));
    std::filesystem::create_symlink(dir.Path("nothing"), dir.Path("broken link"));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    dir.Write("St\xfc"
              "ck",
        "bytes that are not UTF-8 stay as they are");

    std::vector<platform::DirectoryEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir.Dir(), entries));
    std::vector<std::pair<std::string, platform::EntryType>> listed;
    for (const auto& entry : entries)
        listed.emplace_back(entry.Name, entry.Type);
    std::sort(listed.begin(), listed.end());
    using enum platform::EntryType;
    EXPECT_EQ(listed,
        (std::vector<std::pair<std::string, platform::EntryType>> {
            {"St\xfc"
             "ck",
                File},
            {"broken link", Other},
            {"fifo", Other},
            {"file", File},
            {"folder", Folder},
            {"link to file", File},
            {"link to folder", Folder},
        }));
}

TEST(Directory, WhatIsNoFolderCannotBeListed)
{
    TempDir dir;
    dir.Write("file", "x");
    std::vector<platform::DirectoryEntry> entries {{"left over", platform::EntryType::File}};
    EXPECT_FALSE(platform::ListDirectory(dir.Path("file"), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(platform::ListDirectory(dir.Path("none"), entries));
    EXPECT_FALSE(platform::ListDirectory(dir.Dir() + std::string(1, '\0') + "tail", entries));
    // An empty path is the current folder.
    EXPECT_TRUE(platform::ListDirectory("", entries));
}
