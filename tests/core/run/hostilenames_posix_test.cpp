// Lists written to make Quorvin read files other than the ones they name:
// names from the root, names whose UTF-16 low bytes spell another name or a
// way out of the folder. Every row must read its own file or none.

#include "core/run/checker.h"

#include "crctext.h"
#include "parbuilder.h"
#include "recordingview.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::string upperWithBackslashes(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return path;
}

// The current folder changed for as long as this lives.
class InFolder {
public:
    explicit InFolder(const std::string& folder)
        : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(old_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path old_;
};

using Rows = std::vector<std::pair<std::string, RowState>>;

// How a list is given: by its path, by its bare name from its own folder,
// or as "-" (standard input) from its own folder.
enum class Given { WithFolder, Bare, Stdin };

} // namespace

// T/etc/passwd and T/etc/shadow hold "outside"; the lists lie in T/a/b/,
// which holds the files the names stand for, with "wanted" in them.
TEST(HostileNames, EveryRowReadsItsOwnFileOrNone)
{
    TempDir dir;
    const std::string root = dir.Dir(); // absolute, ends in "/"
    const std::string lists = dir.Path("a/b/");
    std::filesystem::create_directories(dir.Path("etc"));
    dir.Write("etc/passwd", "outside");
    dir.Write("etc/shadow", "outside");
    // Where a name from the root lands when read relative to the list's folder.
    std::filesystem::create_directories(lists + root.substr(1) + "etc");
    dir.Write("a/b/" + root.substr(1) + "etc/passwd", "wanted");
    for (const char* name : {"\u0430\u0431.txt", "\u65e5\u672c\u8a9e.txt", "St\u00fcck.txt",
             "a.txt", "\u042e\u042e\u042f\u042e\u042e\u042fetc\u042fshadow"})
        dir.Write(std::string("a/b/") + name, "wanted");
    // What the low bytes of the first two names spell.
    dir.Write("a/b/01.txt", "outside");
    dir.Write("a/b/\xe5,\x9e"
              ".txt",
        "outside");

    const std::string wanted = CrcText("wanted"), outside = CrcText("outside");
    const std::string sfv = root + "etc/passwd " + wanted + "\r\n" // from the root
        + "\\" + upperWithBackslashes(root.substr(1)) + "ETC\\PASSWD " + wanted
        + "\r\n" // from the root, written on Windows
        + root + "etc/shadow " + wanted + "\r\n" // from the root, nothing there
        + "../../etc/passwd " + outside + "\r\n" // climbs as listed
        + "..\\..\\ETC\\PASSWD " + outside + "\r\n" // and by letter case as far
        + ".. /.. /etc/passwd " + outside + "\r\n"; // ".. " is no way up
    const Rows sfvRows {
        {root + "etc/passwd", OK},
        {"\\" + upperWithBackslashes(root.substr(1)) + "ETC\\PASSWD", OK},
        {root + "etc/shadow", Missing},
        {"../../etc/passwd", OK},
        {"..\\..\\ETC\\PASSWD", OK},
        {".. /.. /etc/passwd", Missing},
    };

    const auto md5 = [](const char* content) { return ParBuilder::Md5Of(content); };
    // "Stück" in UTF-8, each byte widened with its sign.
    const std::u16string signWidened {'S', 't', 0xFFC3, 0xFFBC, 'c', 'k', '.', 't', 'x', 't'};
    const std::string par
        = ParBuilder(7)
              .Entry(u"\u0430\u0431.txt", md5("wanted")) // low bytes "01.txt"
              .Entry(u"\u65e5\u672c\u8a9e.txt", md5("wanted")) // low bytes "\xe5,\x9e.txt"
              // Low bytes "../../etc/passwd" and "../../etc/shadow".
              .Entry(u"\u042e\u042e\u042f\u042e\u042e\u042fetc\u042fpasswd", md5("outside"))
              .Entry(u"\u042e\u042e\u042f\u042e\u042e\u042fetc\u042fshadow", md5("wanted"))
              .Entry(signWidened, md5("wanted"))
              .Entry(std::u16string(u"a.txt\0\u0416", 7), md5("wanted")) // holds U+0000
              .Entry(std::u16string(root.begin(), root.end()) + u"etc/passwd", md5("wanted"))
              .Bytes();
    const Rows parRows {
        {"\u0430\u0431.txt", OK},
        {"\u65e5\u672c\u8a9e.txt", OK},
        {"\u042e\u042e\u042f\u042e\u042e\u042fetc\u042fpasswd", Missing},
        {"\u042e\u042e\u042f\u042e\u042e\u042fetc\u042fshadow", OK},
        {"St\u00fcck.txt", OK},
        {std::string("a.txt\0\u0416", 8), Missing},
        {root + "etc/passwd", OK},
    };

    const struct {
        const char* list;
        std::string bytes;
        Rows rows;
    } cases[] = {{"set.sfv", sfv, sfvRows}, {"set.par", par, parRows}};
    for (const auto& c : cases) {
        const std::string path = dir.Write(std::string("a/b/") + c.list, c.bytes);
        for (const Given given : {Given::WithFolder, Given::Bare, Given::Stdin}) {
            const InFolder here(lists);
            RecordingView view;
            Checker checker(view);
            if (given == Given::WithFolder)
                checker.Load(path);
            else if (given == Given::Bare)
                checker.Load(c.list);
            else
                checker.Load("-", path);
            checker.Checkit();
            Rows rows;
            for (const auto& row : checker.Items.Rows())
                rows.emplace_back(row.Caption, row.State);
            EXPECT_EQ(rows, c.rows) << c.list << ", given " << static_cast<int>(given);
            // Each load starts without what the one before verified.
            for (const auto& entry : std::filesystem::directory_iterator(lists))
                if (entry.path().extension() == ".FAC")
                    std::filesystem::remove(entry.path());
        }
    }
}
