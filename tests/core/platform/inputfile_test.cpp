/*
 * Checks that InputFile hands over a file's bytes unchanged, fixes its size and write time when it
 * opens, shares the file with writers and deletion, and refuses folders, missing files and
 * malformed names. The tests write files into a TempDir, open them by path together with a name
 * for messages, and read them back through readAll. The Windows part adds over-long paths, mixed
 * separators and device names, with FarFile building and removing a path beyond the old limit.
 */
#include "core/platform/fileio.h"
#include "core/platform/inputfile.h"
#include "core/platform/openerror.h"

#include "tempdir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::string readAll(InputFile& file)
{
    std::string bytes;
    // A small block makes longer files take several reads: 11 bytes need at least two.
    std::uint8_t block[7];
    for (std::int64_t got; (got = file.Read(block, sizeof block)) > 0;)
        bytes.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(got));
    return bytes;
}

} // namespace

TEST(InputFile, ReadsTheBytesAndKnowsTheSizeAtOpen)
{
    TempDir dir;
    // The length is given because a string made from the literal alone would end at the NUL.
    const std::string bytes("line\r\n\x1a\0end\n", 11);
    InputFile file(dir.Write("data.bin", bytes), "data.bin");
    EXPECT_EQ(file.SizeAtOpen(), 11);
    // No text-mode translation of CR LF, no end at Ctrl+Z or NUL.
    EXPECT_EQ(readAll(file), bytes);
    EXPECT_EQ(file.Position(), 11);
    std::uint8_t byte;
    EXPECT_EQ(file.Read(&byte, 1), 0);
}

TEST(InputFile, KnowsTheWriteTimeAtOpenAsTheCacheRecordsIt)
{
    TempDir dir;
    const std::string path = dir.Write("data.bin", "abc");
    fileio::FileInfo info;
    ASSERT_TRUE(fileio::Stat(path, info));
    InputFile file(path, "data.bin");
    EXPECT_EQ(file.ModifiedAtOpen(), info.modified);
    // Somewhere after 2001 and before 2100, in nanoseconds.
    EXPECT_GT(file.ModifiedAtOpen(), 1'000'000'000'000'000'000);
    EXPECT_LT(file.ModifiedAtOpen(), 4'102'444'800'000'000'000);
}

TEST(InputFile, SeesAnotherWriterAndLetsTheFileGoWhileOpen)
{
    TempDir dir;
    const std::string path = dir.Write("growing", "1234");
    InputFile file(path, "growing");
    {
        // The inner scope closes the stream, so the four new bytes are written out before the size
        // is asked for again.
        std::ofstream out(TempDir::Native(path), std::ios::binary | std::ios::app);
        out << "5678";
    }
    EXPECT_EQ(file.SizeAtOpen(), 4);
    EXPECT_EQ(file.InfoNow().size, 8);
    EXPECT_EQ(readAll(file), "12345678");
    EXPECT_TRUE(std::filesystem::remove(TempDir::Native(path)));
}

TEST(InputFile, RefusesWhatIsNoRegularFileNamingTheShownName)
{
    TempDir dir;
    std::filesystem::create_directory(TempDir::Native(dir.Path("folder")));
    dir.Write("real", "x");
    // The name with a NUL inside would open "real" if it were passed on as a C string, and a
    // trailing slash asks for a folder where a file is.
    const std::string paths[] = {
        dir.Path("folder"),
        dir.Path("missing"),
        "",
        dir.Path("real") + std::string(1, '\0') + "tail",
        dir.Path("real") + "/",
    };
    for (const std::string& path : paths) {
        try {
            InputFile file(path, "shown name");
            ADD_FAILURE() << "opened " << path;
        } catch (const EFOpenError& e) {
            EXPECT_STREQ(e.what(), "Cannot open file shown name");
        }
    }
}

TEST(InputFile, OpensANameWithLettersBeyondAscii)
{
    TempDir dir;
    // The literal is split after \x9f because the e that follows is a hex digit and would join the
    // escape.
    const std::string name = "Gr\xc3\xb6\xc3\x9f"
                             "e \xe6\x97\xa5\xd0\x96.bin";
    InputFile file(dir.Write(name, "abc"), name);
    EXPECT_EQ(readAll(file), "abc");
    EXPECT_EQ(std::filesystem::file_size(TempDir::Native(dir.Path(name))), 3u);
}

#ifdef _WIN32
#include <windows.h>

namespace {

// The standard library's file calls stop at the old length limit; a path
// under \\?\ passes it.
std::filesystem::path longPath(const std::string& path)
{
    return std::filesystem::path(L"\\\\?\\") += TempDir::Native(path).make_preferred();
}

// A file at the end of 30 nested folders, its path longer than the old
// limit; taken down by hand, as the standard library cannot.
class FarFile {
public:
    explicit FarFile(const TempDir& dir)
        : base_(dir.Dir())
        , path_(base_)
    {
        // Ten names of 8 characters and twenty of 9, slashes included, add 260, and "far.txt" 7
        // more, so the path passes 260 whatever the base.
        for (int level = 0; level < 30; ++level) {
            path_ += "level-" + std::to_string(level) + "/";
            std::filesystem::create_directory(longPath(path_));
        }
        path_ += "far.txt";
        std::ofstream(longPath(path_), std::ios::binary) << "far";
    }
    ~FarFile()
    {
        DeleteFileW(longPath(path_).c_str());
        // The deepest folder goes first, since RemoveDirectoryW takes only empty ones. The loop
        // ends once the path is shorter than base_.
        for (std::string folder = path_.substr(0, path_.rfind('/')); folder.size() >= base_.size();
             folder.erase(folder.rfind('/')))
            RemoveDirectoryW(longPath(folder).c_str());
    }
    FarFile(const FarFile&) = delete;
    FarFile& operator=(const FarFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string base_;
    std::string path_;
};

} // namespace

TEST(InputFile, OpensAsWindowsDoes)
{
    TempDir dir;
    std::filesystem::create_directories(TempDir::Native(dir.Path("a/b")));
    dir.Write("a/b/c.txt", "abc");
    // Declared after dir and so destroyed before it, which clears the deep folders before TempDir
    // goes.
    const FarFile deep(dir);
    ASSERT_GT(deep.Path().size(), 260u);
    // Takes off the 7 characters of "far.txt" and keeps the slash, so the last case goes up from
    // level-29 and back into it.
    const std::string deepFolder = deep.Path().substr(0, deep.Path().size() - 7);
    const struct {
        std::string path;
        std::string bytes;
    } cases[] = {
        {dir.Path("a\\b\\c.txt"), "abc"},
        {dir.Path("a/b\\c.txt"), "abc"},
        {dir.Path("a\\.\\b\\..\\b\\c.txt"), "abc"},
        {deep.Path(), "far"},
        {deepFolder + "..\\level-29\\far.txt", "far"},
    };
    for (const auto& c : cases) {
        InputFile file(c.path, c.path);
        EXPECT_EQ(readAll(file), c.bytes) << c.path;
    }
}

TEST(InputFile, RefusesDevices)
{
    TempDir dir;
    for (const std::string& path : {std::string("NUL"), dir.Path("CON"), std::string("\\\\.\\NUL")})
        EXPECT_THROW(InputFile(path, path), EFOpenError) << path;
}
#endif
