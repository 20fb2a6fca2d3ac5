// Checksum files made by the real tools, read back.
#include "core/lists/sumfile.h"
#include "core/text/textlines.h"
#include "digest/hasher.h"
#include "digest/hex.h"
#include "digest/md5.h"

#include "shellcommand.h"
#include "sumrecognized.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

// Upper case, because SumEntry gives its expected digest that way and the two are compared as
// plain text.
std::string upperHex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const std::uint8_t b : bytes)
        AppendHex(text, b);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The file's digest as the library computes it, for the entry's kind and size.
std::string digestOf(const std::string& content, DigestKind kind, std::size_t size)
{
    // MD5 goes through TMD5, which has its own interface; the other kinds share Hasher. The size
    // matters for BLAKE2b, whose digest length is part of the computation: a short digest is not
    // the beginning of a longer one.
    if (kind == DigestKind::MD5) {
        TMD5 md5;
        md5.Init();
        md5.Update(content.data(), static_cast<std::int32_t>(content.size()));
        std::string hex = HexDigest(md5);
        for (char& c : hex)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return hex;
    }
    auto hasher = Hasher::New(kind, size);
    hasher->Update(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    // Final writes into this buffer, so it must already have the digest's full size.
    std::vector<std::uint8_t> digest(size);
    hasher->Final(digest.data());
    return upperHex(digest);
}

// Holds a folder of files and what they contain. A test calls make first, then listBy to run a
// tool over them, then one of the expect methods, which computes the digests again from the
// remembered contents and so needs no digest written into the test.
class SumFileToolsTest : public ::testing::Test {
protected:
    TempDir dir;
    std::map<std::string, std::string> files;

    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running, and this holds for every test of the
        // fixture, those of coreutils included.
        if (!HasTool("rhash"))
            GTEST_SKIP() << "rhash is not installed";
    }

    void make(const std::map<std::string, std::string>& contents)
    {
        files = contents;
        for (const auto& [name, content] : files) {
            // A name such as "sub/in folder" needs its folder first. For a plain name the parent
            // is the temporary folder itself, and nothing happens.
            std::filesystem::create_directories(TempDir::Native(dir.Path(name)).parent_path());
            dir.Write(name, content);
        }
    }

    // The tool's output over every file, run in the folder.
    std::string listBy(const std::string& tool)
    {
        // Names are quoted because some hold blanks, a newline or a backslash. The "--" in the
        // command ends the options, so that "-dash" is taken as a file.
        std::string names;
        for (const auto& [name, content] : files)
            names += " " + ShellQuoted(name);
        const auto ran
            = RunShell("cd " + ShellQuoted(dir.Dir()) + " && LC_ALL=C " + tool + " --" + names);
        EXPECT_EQ(ran.status, 0) << tool;
        return ran.output;
    }

    // Every listed file once per kind, with its true digest, and nothing unreadable.
    void expectEveryFile(const std::string& what, const std::string& text,
        const std::string& listName, std::size_t kinds)
    {
        // A new SumFile for each pass: it counts unreadable lines and remembers how the list
        // separates digest and name, and neither may carry over from another list.
        SumFile list(listName);
        std::map<std::string, std::size_t> seen;
        SumEntry entry;
        for (const auto line : textlines::SplitLineViews(text)) {
            if (list.Read(line, entry) != SumFile::Line::Entry)
                continue;
            // This must come before files[entry.Name], which would add an unknown name to the map
            // and so change the size compared below.
            ASSERT_TRUE(files.count(entry.Name)) << what << ": unknown name " << entry.Name;
            // Two hex digits make a byte: the 64 digits of "b2sum -l 256" ask for a digest of 32
            // bytes, the two of "b2sum -l 8" for one.
            EXPECT_EQ(
                entry.Expected, digestOf(files[entry.Name], entry.Kind, entry.Expected.size() / 2))
                << what << ": " << entry.Name;
            ++seen[entry.Name];
        }
        EXPECT_EQ(list.Unreadable(), 0) << what;
        // All names seen are known ones, so equal sizes mean that no file was left out.
        EXPECT_EQ(seen.size(), files.size()) << what;
        for (const auto& [name, count] : seen)
            EXPECT_EQ(count, kinds) << what << ": " << name;
    }

    // The list as written, with CR LF line ends, and behind a byte-order mark.
    void expectEveryFileInEveryDress(const std::string& what, const std::string& text,
        const std::string& listName, std::size_t kinds = 1)
    {
        // Built from the split lines rather than by replacing characters, so each line gets
        // exactly one CR LF.
        std::string crlf;
        for (const auto line : textlines::SplitLineViews(text))
            crlf += std::string(line) + "\r\n";
        expectEveryFile(what, text, listName, kinds);
        expectEveryFile(what + ", CR LF", crlf, listName, kinds);
        expectEveryFile(
            what + ", BOM", textlines::DecodeByteOrderMark("\xEF\xBB\xBF" + text), listName, kinds);
        EXPECT_TRUE(SumRecognized(text, listName)) << what;
    }
};

TEST_F(SumFileToolsTest, ListsOfCoreutilsReadBackWhateverTheNames)
{
    // Newline, backslash and carriage return make the tools escape a name. The others try blanks
    // at the start and inside, a leading dash, UTF-8 and a folder; " lead" is also an empty file.
    make({{"a", "hello"}, {"b c", "x"}, {"new\nline", "y"}, {"back\\slash", "z"}, {"cr\rname", "w"},
        {" lead", ""}, {"-dash", "v"}, {"\xC3\xBCml", "u"}, {"sub/in folder", "t"}});
    // For untagged lines the list's name has to tell BLAKE2b: its 128 digits would pass for
    // SHA-512, 64 for SHA-256, and two fit no other kind. That is why b2sum is missing from the
    // last loop, where the name tells nothing.
    const struct {
        const char* tool;
        const char* listName;
    } tools[] = {{"md5sum", "x.md5"}, {"sha1sum", "SHA1SUMS"}, {"sha224sum", "x.sha224"},
        {"sha256sum", "SHA256SUMS"}, {"sha384sum", "x.sha384"}, {"sha512sum", "sha512sums.txt"},
        {"b2sum", "B2SUMS"}, {"b2sum -l 256", "b2sums.txt"}, {"b2sum -l 8", "x.b2"}};
    for (const auto& t : tools) {
        const std::string tool = t.tool;
        expectEveryFileInEveryDress(tool, listBy(tool), t.listName);
        expectEveryFileInEveryDress(tool + " -b", listBy(tool + " -b"), t.listName);
        // Tagged lines need no name to tell their kind.
        expectEveryFileInEveryDress(tool + " --tag", listBy(tool + " --tag"), "list");
    }
    // Where the name says nothing, the digest's length tells the kind.
    for (const char* tool :
        {"md5sum", "sha1sum", "sha224sum", "sha256sum", "sha384sum", "sha512sum"})
        expectEveryFileInEveryDress(
            std::string(tool) + " into a list of no kind", listBy(tool), "list");
}

TEST_F(SumFileToolsTest, ListsOfRhashReadBack)
{
    // rhash escapes nothing and reads "\" as a folder's end: plain names.
    make(
        {{"a", "hello"}, {"b c", "x"}, {" lead", ""}, {"\xC3\xBCml", "u"}, {"sub/in folder", "t"}});
    const struct {
        const char* option;
        const char* listName;
    } kinds[] = {{"--md5", "x.md5"}, {"--sha1", "x.sha1"}, {"--sha224", "x.sha224"},
        {"--sha256", "x.sha256"}, {"--sha384", "x.sha384"}, {"--sha512", "x.sha512"},
        {"--blake2b", "x.b2"}};
    for (const auto& k : kinds) {
        const std::string tool = std::string("rhash ") + k.option;
        expectEveryFileInEveryDress(tool, listBy(tool), k.listName);
        expectEveryFileInEveryDress(
            tool + " --uppercase", listBy(tool + " --uppercase"), k.listName);
        expectEveryFileInEveryDress(tool + " --bsd", listBy(tool + " --bsd"), "list");
    }
    // Seven options give seven lines for each file, hence the 7. Only the tag on each line can
    // tell the kinds apart, as SHA-512 and BLAKE2b digests are equally long here.
    expectEveryFileInEveryDress("rhash, kinds mixed",
        listBy("rhash --bsd --md5 --sha1 --sha224 --sha256 --sha384 --sha512 --blake2b"), "list",
        7);
}

TEST_F(SumFileToolsTest, LinesThatFitNoFormAreCountedAsSha256sumCountsThem)
{
    make({{"a", "hello"}, {"b", "x"}});
    const std::string good = listBy("sha256sum");
    // Only the "#" comment and the empty line are passed over; the other seven count as
    // unreadable. Among them are a digest too short for its tag, an escape that does not exist, a
    // digest without a name, and one of MD5's length in a list whose name says SHA-256.
    const std::string lines[] = {
        "# a comment",
        "",
        "; a comment of SFV",
        "   ",
        "no digest here",
        "SHA256 (a) = 2cf24dba",
        "\\2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824  a\\tb",
        "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824 ",
        "d41d8cd98f00b204e9800998ecf8427e  a",
    };
    std::string text = good;
    for (const auto& line : lines)
        text += line + "\n";
    dir.Write("list.sha256", text);
    // The warning goes to standard error, so that is joined to the output. LC_ALL=C keeps its
    // wording in English, which the search below relies on.
    const auto ran = RunShell(
        "cd " + ShellQuoted(dir.Dir()) + " && LC_ALL=C sha256sum -c " + "list.sha256 2>&1");
    const std::string warning = "WARNING: ";
    const std::size_t at = ran.output.find(warning);
    ASSERT_NE(at, std::string::npos) << ran.output;
    // The number stands right behind "WARNING: ", and atoi stops at the blank after it. Both files
    // still match their digests, so no warning about a failed checksum can come first.
    const int counted = std::atoi(ran.output.c_str() + at + warning.size());

    SumFile list("list.sha256");
    SumEntry entry;
    int entries = 0;
    for (const auto line : textlines::SplitLineViews(text))
        entries += list.Read(line, entry) == SumFile::Line::Entry;
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(list.Unreadable(), counted) << ran.output;
    // Fixes the number itself as well, so that the two sides cannot agree on a wrong count.
    EXPECT_EQ(counted, 7);
}

} // namespace
