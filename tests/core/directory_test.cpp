#include "core/platform/directory.h"

#include "tempdir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

TEST(Directory, FilesAndFoldersAreListedByTheirNames)
{
    TempDir dir;
    dir.Write("file", "x");
    dir.Write("Gr\xc3\xb6\xc3\x9f"
              "e.txt",
        "");
    std::filesystem::create_directory(TempDir::Native(dir.Path("folder")));
    std::vector<platform::DirectoryEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir.Dir(), entries));
    std::vector<std::pair<std::string, platform::EntryType>> listed;
    for (const auto& entry : entries)
        listed.emplace_back(entry.Name, entry.Type);
    std::sort(listed.begin(), listed.end());
    using enum platform::EntryType;
    EXPECT_EQ(listed,
        (std::vector<std::pair<std::string, platform::EntryType>> {
            {"Gr\xc3\xb6\xc3\x9f"
             "e.txt",
                File},
            {"file", File},
            {"folder", Folder},
        }));
    // Without a trailing separator the folder is the same.
    std::vector<platform::DirectoryEntry> again;
    ASSERT_TRUE(platform::ListDirectory(dir.Path("folder"), again));
    EXPECT_TRUE(again.empty());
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
