/*
 * Builds small folders on the real disk and compares what platform::ListDirectory reports with a
 * written-out table. The helper listing() turns the entries into sorted tuples, so one comparison
 * covers names, types and link flags together. Names must come back byte for byte, links carry the
 * type of their target, and a path that cannot be listed gives false with an empty result.
 */
#include "core/platform/directory.h"

#include "tempdir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <tuple>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using enum platform::EntryType;
using Listed = std::vector<std::tuple<std::string, platform::EntryType, bool>>;

// The folder's entries in name order: name, type, and whether it is a link.
Listed listing(const std::string& folder)
{
    std::vector<platform::DirectoryEntry> entries;
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
    EXPECT_TRUE(platform::ListDirectory(folder, entries)) << folder;
    Listed listed;
    for (const auto& entry : entries)
        listed.emplace_back(entry.Name, entry.Type, entry.Link);
    // Directories come in no set order. Tuples sort by name first and by byte, so "G" comes before
    // "f".
    std::sort(listed.begin(), listed.end());
    return listed;
}

} // namespace

TEST(Directory, FilesAndFoldersAreListedByTheirNames)
{
    TempDir dir;
    dir.Write("file", "x");
    // The literal is split because "e" is a hex digit and would be read as part of the \x9f
    // escape.
    dir.Write("Gr\xc3\xb6\xc3\x9f"
              "e.txt",
        "");
    std::filesystem::create_directory(TempDir::Native(dir.Path("folder")));
    EXPECT_EQ(listing(dir.Dir()),
        (Listed {
            {"Gr\xc3\xb6\xc3\x9f"
             "e.txt",
                File, false},
            {"file", File, false},
            {"folder", Folder, false},
        }));
    // Without a trailing separator the folder is the same.
    EXPECT_TRUE(listing(dir.Path("folder")).empty());
}

TEST(Directory, LinksComeAsWhatTheyPointToAndFifosAsOther)
{
#ifdef _WIN32
    GTEST_SKIP() << "links need rights Windows seldom gives, and it has no FIFOs";
#else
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
    // A broken link has no target to take a type from, so it is Other but still flagged as a link.
    EXPECT_EQ(listing(dir.Dir()),
        (Listed {
            {"St\xfc"
             "ck",
                File, false},
            {"broken link", Other, true},
            {"fifo", Other, false},
            {"file", File, false},
            {"folder", Folder, false},
            {"link to file", File, true},
            {"link to folder", Folder, true},
        }));
#endif
}

TEST(Directory, WhatIsNoFolderCannotBeListed)
{
    TempDir dir;
    dir.Write("file", "x");
    // Starts with an entry in it, to show that a failed call empties the list.
    std::vector<platform::DirectoryEntry> entries {{"left over", platform::EntryType::File}};
    EXPECT_FALSE(platform::ListDirectory(dir.Path("file"), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(platform::ListDirectory(dir.Path("none"), entries));
    // Cut at the NUL, this path would name the existing folder and the call would wrongly succeed.
    EXPECT_FALSE(platform::ListDirectory(dir.Dir() + std::string(1, '\0') + "tail", entries));
    // An empty path is the current folder.
    EXPECT_TRUE(platform::ListDirectory("", entries));
}
