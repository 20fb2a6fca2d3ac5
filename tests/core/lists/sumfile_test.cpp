/*
 * Feeds handwritten checksum lists to SumFile and compares what comes out with tables of expected
 * results. A list's text is split into lines, which go in order through one SumFile; each line
 * becomes an entry, is passed over or raises the count of unreadable lines. Order matters, because
 * an earlier line can settle how later ones are read, so each case starts with a new SumFile.
 * Further tables cover the two decisions made about a list as a whole: which kind its name tells,
 * and whether it is a checksum file at all rather than an SFV list.
 */
#include "core/lists/sumfile.h"
#include "core/text/textlines.h"

#include "sumrecognized.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// What one list gave, flattened to text so that a whole case compares and prints at once. KIND is
// the enumerator's number: 1 for MD5, 2 to 6 for SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512, 7
// for BLAKE2b. Renumbering DigestKind therefore breaks the tables below, though no parsing has
// changed.
struct Read {
    std::vector<std::string> entries; // "KIND:HEX:name"
    int unreadable;
    bool operator==(const Read&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Read& r)
{
    for (const auto& e : r.entries)
        out << "[" << e << "] ";
    return out << r.unreadable << " unreadable";
}

// The same entry object serves all lines, so it is looked at only when Read says the line was an
// entry.
Read readAll(std::string_view text, std::string_view listName)
{
    SumFile list(listName);
    Read read {{}, 0};
    SumEntry entry;
    for (const auto line : textlines::SplitLineViews(text))
        if (list.Read(line, entry) == SumFile::Line::Entry)
            read.entries.push_back(std::to_string(static_cast<int>(entry.Kind)) + ":"
                + entry.Expected + ":" + entry.Name);
    // Asked after the last line, as the count grows while lines are read.
    read.unreadable = list.Unreadable();
    return read;
}

const std::string kMd5Hello = "5d41402abc4b2a76b9719d911017c592";
// The upper-case twins are what entries must hold: digests are accepted in either case and given
// back in upper case.
const std::string kMd5HelloUp = "5D41402ABC4B2A76B9719D911017C592";
const std::string kSha256A = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
const std::string kSha256AUp = "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824";

// The first GNU entry settles the separator for its list. After "digest, two blanks, a" a line
// with one blank is unreadable; after "digest, one blank, a" everything behind the first blank is
// the name, so two blanks before "b" give " b". Blanks that belong to a name are kept, at its end
// too.
TEST(SumFile, LinesAsTheToolsWriteThem)
{
    // Each as md5sum, sha*sum, b2sum, rhash or openssl wrote it for a file
    // holding "hello".
    const struct {
        const char* what;
        // In tagged lines the name runs from the first parenthesis to the last one before the
        // equals sign, so "MD5 ( (x) = y ) = ..." names " (x) = y ", blanks included. The digest
        // must fill the rest of the line: a blank behind it makes the line unreadable.
        std::string list;
        // Decides the kind of untagged lines only. "set.sha256" refuses a digest of 32 digits, and
        // "B2SUMS" takes any even number up to 128, so "2e" fits while "abc" and 130 digits do
        // not. "list" tells nothing and leaves it to the length: 32, 40, 56, 64, 96 or 128 digits,
        // but not 48.
        std::string listName;
        // A tag overrides the list's name, and its length must agree with the digest.
        // "BLAKE2b-256" wants 64 digits and refuses 128; 12 is no whole number of bytes and 520
        // exceeds the 512 bits BLAKE2b can give, so both lines are unreadable.
        Read read;
    } cases[] = {
        {"GNU text", kMd5Hello + "  a\n", "x.md5", {{"1:" + kMd5HelloUp + ":a"}, 0}},
        {"GNU binary", kSha256A + " *a\n", "x.sha256", {{"4:" + kSha256AUp + ":a"}, 0}},
        {"GNU, name with blanks at both ends", kMd5Hello + "   b c \n", "MD5SUMS",
            {{"1:" + kMd5HelloUp + ": b c "}, 0}},
        {"GNU, escaped newline", "\\" + kMd5Hello + "  new\\nline\n", "x.md5",
            {{"1:" + kMd5HelloUp + ":new\nline"}, 0}},
        {"GNU, escaped backslash and carriage return", "\\" + kMd5Hello + "  b\\\\s\\rr\n", "x.md5",
            {{"1:" + kMd5HelloUp + ":b\\s\rr"}, 0}},
        {"GNU, backslash in a name that is not escaped", kMd5Hello + "  dir\\file\n", "x.md5",
            {{"1:" + kMd5HelloUp + ":dir\\file"}, 0}},
        {"GNU, an escape that is none", "\\" + kMd5Hello + "  a\\tb\n", "x.md5", {{}, 1}},
        {"GNU, a name ending in its escape", "\\" + kMd5Hello + "  a\\\n", "x.md5", {{}, 1}},
        {"GNU, blanks before the digest, tab after", "  " + kMd5Hello + "\t a\n", "x.md5",
            {{"1:" + kMd5HelloUp + ":a"}, 0}},
        {"GNU, one blank only", kMd5Hello + " a\n" + kMd5Hello + "  b\n", "x.md5",
            {{"1:" + kMd5HelloUp + ":a", "1:" + kMd5HelloUp + ": b"}, 0}},
        {"GNU, the first line's two blanks hold for the list",
            kMd5Hello + "  a\n" + kMd5Hello + " b\n", "x.md5", {{"1:" + kMd5HelloUp + ":a"}, 1}},
        {"GNU, no name, or a blank for one", kMd5Hello + " \n" + kMd5Hello + "  \n", "x.md5",
            {{"1:" + kMd5HelloUp + ": "}, 1}},
        {"BSD, coreutils", "MD5 (a) = " + kMd5Hello + "\n", "list",
            {{"1:" + kMd5HelloUp + ":a"}, 0}},
        {"BSD, rhash pads the tag",
            "MD5   (a) = " + kMd5Hello
                + "\nSHA1  (b) = " + "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d\n",
            "list",
            {{"1:" + kMd5HelloUp + ":a", "2:AAF4C61DDCC5E8A2DABEDE0F3B482CD9AEA9434D:b"}, 0}},
        {"BSD, libcrypto's tools", "SHA2-256(a)= " + kSha256A + "\n", "list",
            {{"4:" + kSha256AUp + ":a"}, 0}},
        {"BSD, name with parentheses and blanks", "MD5 ( (x) = y ) = " + kMd5Hello + "\n", "list",
            {{"1:" + kMd5HelloUp + ": (x) = y "}, 0}},
        {"BSD, escaped", "\\MD5 (new\\nline) = " + kMd5Hello + "\n", "list",
            {{"1:" + kMd5HelloUp + ":new\nline"}, 0}},
        {"BSD, upper-case hex", "SHA256 (a) = " + kSha256AUp + "\n", "list",
            {{"4:" + kSha256AUp + ":a"}, 0}},
        {"BSD, kinds mixed, whatever the name says",
            "SHA256 (a) = " + kSha256A + "\nMD5 (b) = " + kMd5Hello + "\n", "x.md5",
            {{"4:" + kSha256AUp + ":a", "1:" + kMd5HelloUp + ":b"}, 0}},
        {"BSD, every length of BLAKE2b",
            "BLAKE2b (a) = " + std::string(128, 'e') + "\nBLAKE2b-256 (b) = " + std::string(64, 'f')
                + "\nBLAKE2b-8 (c) = 2e\n",
            "list",
            {{"7:" + std::string(128, 'E') + ":a", "7:" + std::string(64, 'F') + ":b", "7:2E:c"},
                0}},
        {"BSD, digests of the wrong length or no digits",
            "MD5 (a) = " + kSha256A + "\nSHA1 (b) = " + kMd5Hello + "\nBLAKE2b-256 (c) = "
                + std::string(128, 'e') + "\nBLAKE2b-12 (d) = abc\nBLAKE2b-520 (e) = "
                + std::string(130, 'e') + "\nMD5 (f) = " + kMd5Hello.substr(1) + "x\n",
            "list", {{}, 6}},
        {"BSD, what is missing or behind the digest",
            "MD5 a) = " + kMd5Hello + "\nMD5 (a = " + kMd5Hello + "\nMD5 (a) " + kMd5Hello
                + "\nMD5 (a) = " + kMd5Hello + " \nMD4 (a) = " + kMd5Hello + "\n",
            "list", {{}, 5}},
        {"GNU kind from the length where the name tells none",
            kMd5Hello + "  a\n" + std::string(40, '1') + "  b\n" + std::string(56, '2') + "  c\n"
                + kSha256A + "  d\n" + std::string(96, '3') + "  e\n" + std::string(128, '4')
                + "  f\n" + std::string(48, '5') + "  g\n",
            "list",
            {{"1:" + kMd5HelloUp + ":a", "2:" + std::string(40, '1') + ":b",
                 "3:" + std::string(56, '2') + ":c", "4:" + kSha256AUp + ":d",
                 "5:" + std::string(96, '3') + ":e", "6:" + std::string(128, '4') + ":f"},
                1}},
        {"GNU kind from the name: another length does not fit",
            kMd5Hello + "  a\n" + kSha256A + "  b\n", "set.sha256",
            {{"4:" + kSha256AUp + ":b"}, 1}},
        {"GNU in a b2sum list: any even length up to 128 digits",
            std::string(128, 'a') + "  a\n" + std::string(64, 'b') + "  b\n2e  c\nabc  d\n"
                + std::string(130, 'a') + "  e\n",
            "B2SUMS",
            {{"7:" + std::string(128, 'A') + ":a", "7:" + std::string(64, 'B') + ":b", "7:2E:c"},
                2}},
        {"comments and blank lines are skipped, anything else is counted",
            "# made today\n\n" + kMd5Hello + "  a\n; a comment of SFV\n   \nnot a line\n"
                + kMd5Hello + "a\n",
            "x.md5", {{"1:" + kMd5HelloUp + ":a"}, 4}},
        {"CR LF and a last line without its end",
            kMd5Hello + "  a\r\n" + kMd5Hello + "  b\r\n\r\n" + kMd5Hello + "  c", "x.md5",
            {{"1:" + kMd5HelloUp + ":a", "1:" + kMd5HelloUp + ":b", "1:" + kMd5HelloUp + ":c"}, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAll(c.list, c.listName), c.read) << c.what;
}

// Only the last part of a path counts, behind either kind of slash: "dir.sha256/list" tells
// nothing. Letter case does not matter. The kind may be the extension, also with "sum" behind it,
// or stand before "sum" or "sums" with or without ".txt"; a bare "md5" is not enough.
TEST(SumFile, KindOfTheListsName)
{
    const struct {
        const char* name;
        // An empty optional means that the name tells no kind, which is also the answer for
        // "set.sfv" and for "CHECKSUMS", where nothing before "SUMS" names a digest.
        std::optional<DigestKind> kind;
    } cases[] = {
        {"set.md5", DigestKind::MD5},
        {"dir/SET.MD5", DigestKind::MD5},
        {"dir\\set.sha1", DigestKind::SHA1},
        {"set.sha224", DigestKind::SHA224},
        {"set.sha256", DigestKind::SHA256},
        {"set.sha384", DigestKind::SHA384},
        {"set.sha512", DigestKind::SHA512},
        {"set.b2", DigestKind::BLAKE2b},
        {"set.sha256sum", DigestKind::SHA256},
        {"MD5SUMS", DigestKind::MD5},
        {"SHA1SUMS", DigestKind::SHA1},
        {"SHA256SUMS", DigestKind::SHA256},
        {"SHA512SUMS", DigestKind::SHA512},
        {"B2SUMS", DigestKind::BLAKE2b},
        {"b2sums.txt", DigestKind::BLAKE2b},
        {"sha256sums.txt", DigestKind::SHA256},
        {"sha256sum.txt", DigestKind::SHA256},
        {"dir.sha256/list", std::nullopt},
        {"set.sfv", std::nullopt},
        {"CHECKSUMS", std::nullopt},
        {"sums.txt", std::nullopt},
        {"set.txt", std::nullopt},
        {"md5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SumFile::KindOfName(c.name), c.kind) << c.name;
}

// SFV lines put the name first and eight hex digits last, so some lines could be either. A digest
// followed by " 12345678" might name a file "12345678", but is taken as SFV, and so is "MD5 (a) =
// 12345678". Wrongly claiming an SFV list would leave its rows unreadable.
TEST(SumFile, RecognizesChecksumFilesByNameOrFirstLinesAndNoSfvList)
{
    const struct {
        const char* what;
        // The search passes over comments, blank lines and a few lines that fit nothing, such as
        // the start of a signed message. It does not go on for ever: after eight unfitting lines,
        // a good ninth no longer counts.
        std::string text;
        bool recognized;
    } cases[] = {
        {"GNU", kMd5Hello + "  a\n", true},
        {"BSD", "SHA256 (a) = " + kSha256A + "\n", true},
        {"behind comments, blank lines and a signature's armour",
            "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# the image\nSHA256 (a.iso) = "
                + kSha256A + "\n",
            true},
        {"behind an SFV header", "; made today\n; a 5 12:00 2024-01-01\n" + kMd5Hello + "  a\n",
            true},
        {"an SFV list", "; comment\na.bin 0a1b2c3d\nb 12345678\n", false},
        {"an SFV line of a digest's length", kMd5Hello + "\n", false},
        {"an SFV line whose name looks like a digest", kMd5Hello + " 12345678\n", false},
        {"GNU lines of one blank after one of two", kMd5Hello + " a\n" + kMd5Hello + "  b\n", true},
        {"an SFV line whose name is a tag", "MD5 (a) = 12345678\n", false},
        {"eight lines that fit nothing come first",
            "1\n2\n3\n4\n5\n6\n7\n8\n" + kMd5Hello + "  a\n", false},
        {"nothing", "", false},
    };
    // The name "list" tells no kind, so the text alone decides here.
    for (const auto& c : cases)
        EXPECT_EQ(SumRecognized(c.text, "list"), c.recognized) << c.what;
    // A name that tells a kind is enough; an SFV list's is not.
    EXPECT_TRUE(SumRecognized("", "SHA256SUMS"));
    EXPECT_TRUE(SumRecognized("2e  a\n", "x.b2"));
    // "list.txt" tells no kind either, so the answer comes from the line, which has the form of an
    // SFV row.
    EXPECT_FALSE(SumRecognized("a.bin 0a1b2c3d\n", "list.txt"));
}

} // namespace
