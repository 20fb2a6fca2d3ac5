/*
 * Checks how a path is split into folder and name, how a name from a list is joined to the list's
 * folder, and how upper-casing treats bytes beyond ASCII. Slash and backslash both count as
 * separators when splitting; when joining, only the listed name has its backslashes turned into
 * slashes.
 */
#include "core/text/paths.h"

#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(Paths, DirectoryEndsAtTheLastSlashOrBackslash)
{
    const struct {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"/dl/set.sfv", "/dl/", "set.sfv"},
        {"dl\\sub\\set.sfv", "dl\\sub\\", "set.sfv"},
        {"/dl\\mixed/set.sfv", "/dl\\mixed/", "set.sfv"},
        {"set.sfv", "", "set.sfv"},
        {"/dl/", "/dl/", ""},
        {"", "", ""},
    };
    // The two parts put together give the path back in each row, since the separator stays with
    // the folder.
    for (const auto& c : cases) {
        EXPECT_EQ(paths::ExtractFilePath(c.path), c.directory) << c.path;
        EXPECT_EQ(paths::ExtractFileName(c.path), c.name) << c.path;
    }
}

TEST(Paths, ListedNameReadsBackslashAsFolderSeparator)
{
    EXPECT_EQ(paths::ListedFilePath("/dl/", "cd1\\a b.r00"), "/dl/cd1/a b.r00");
    EXPECT_EQ(paths::ListedFilePath("", "x"), "x");
    EXPECT_EQ(paths::ListedFilePath("a\\", "x"), "a\\x"); // the list's own path is kept
}

// With an empty folder nothing would stand before the name, and "/etc/passwd" would be read from
// the root. A leading separator, or one letter and a colon, therefore gets "./" in front; "ab:c"
// and ":" do not look like a drive and stay as they are.
TEST(Paths, ListedNamesFromARootOrADriveStayInTheListsFolderWhenItIsTheCurrentOne)
{
    const struct {
        const char* directory;
        const char* name;
        const char* path;
    } cases[] = {
        {"./", "/etc/passwd", ".//etc/passwd"},
        {"", "/etc/passwd", ".//etc/passwd"},
        {"", "\\ETC\\PASSWD", ".//ETC/PASSWD"},
        {"", "C:\\boot.ini", "./C:/boot.ini"},
        {"", "C:boot.ini", "./C:boot.ini"},
        {"", "../x", "../x"}, // climbs as listed
        {"", "a:b", "./a:b"},
        {"", "ab:c", "ab:c"},
        {"", ":", ":"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths::ListedFilePath(c.directory, c.name), c.path)
            << "'" << c.directory << "' '" << c.name << "'";
}

// The bytes of a UTF-8 "é" and a lone 0xE9 must come through unchanged.
TEST(Paths, UpperCasingChangesOnlyAToZ)
{
    EXPECT_EQ(paths::UpperAZ("abz09_AZ{}\xC3\xA9\xE9"), "ABZ09_AZ{}\xC3\xA9\xE9");
}
