/*
 * Holds the ListKinds tables against the other places that name the same kinds: the name tests of
 * the readers, the globs of the MIME package and the words of the bash completion. The last two
 * are texts, picked apart with regular expressions and compared exactly with what the tables
 * yield. Most loops run over the tables themselves, so a kind added there but forgotten in a text
 * fails here. The globs are also turned into patterns and tried on sample names, to compare their
 * answers with those of the readers.
 */
#include "core/lists/listkinds.h"
#include "core/lists/par2set.h"
#include "core/lists/sumfile.h"

#include "datafiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST(ListKinds, KindsGoByTheNamesOfTheirExtensions)
{
    // These kinds are listed by hand, so a new one has to be added here. CRC32 is left out of the
    // SumFile check, and its name in the table is not crc32, as the refusal below shows.
    for (const DigestKind kind :
        {DigestKind::CRC32, DigestKind::MD5, DigestKind::SHA1, DigestKind::SHA224,
            DigestKind::SHA256, DigestKind::SHA384, DigestKind::SHA512, DigestKind::BLAKE2b}) {
        const std::string name(ListKinds::Of(kind).Name);
        EXPECT_EQ(ListKinds::Named(name), kind) << name;
        if (kind != DigestKind::CRC32) {
            EXPECT_EQ(SumFile::KindOfName("x." + name), kind) << name;
        }
    }
    EXPECT_EQ(ListKinds::Named("SHA256"), DigestKind::SHA256);
    EXPECT_FALSE(ListKinds::Named("crc32"));
    EXPECT_FALSE(ListKinds::Named(""));
}

// The globs of each type in the MIME package.
std::map<std::string, std::vector<std::string>> packageGlobs()
{
    std::map<std::string, std::vector<std::string>> globs;
    const std::string package = MimePackage;
    const std::regex element(R"re(<mime-type type="([^"]+)"|<glob pattern="([^"]+)")re");
    std::string type;
    for (auto it = std::sregex_iterator(package.begin(), package.end(), element);
         it != std::sregex_iterator(); ++it) {
        // The expression finds types and globs in document order, so a glob belongs to the type
        // seen last. After type="a/b", a glob with pattern="*.x" goes to the list of a/b.
        if ((*it)[1].matched)
            type = (*it)[1];
        else
            globs[type].push_back((*it)[2]);
    }
    return globs;
}

TEST(ListKinds, TheMimePackageHoldsEachKindsTypeAndGlobs)
{
    std::map<std::string, std::vector<std::string>> expected;
    for (const ListKindName& kind : ListKinds::Lists())
        expected[std::string(kind.MimeType)] = ListKinds::MimeGlobs(kind.Kind);
    EXPECT_EQ(packageGlobs(), expected);
}

TEST(ListKinds, TheBashCompletionOffersEveryKindsNameAndPar2)
{
    const std::smatch words = [] {
        // The match holds iterators into this string and is returned from the lambda, so the
        // string has to be static to outlive the call.
        static const std::string completion = BashCompletion;
        std::smatch found;
        std::regex_search(
            completion, found, std::regex(R"re(--create[^']*compgen -W '([^']*)')re"));
        return found;
    }();
    // A match has two parts, the whole and the quoted word list; no match has none, and there
    // would be no list to compare.
    ASSERT_EQ(words.size(), 2u);
    std::string names;
    for (const DigestKindName& kind : ListKinds::Digests())
        names += std::string(kind.Name) + " ";
    // A PAR2 set is made by a maker of its own, not from a digest kind.
    EXPECT_EQ(words[1], names + "par2");
}

// A glob of the MIME package ("*", "[0-9]" and letters) as a pattern.
std::regex globPattern(const std::string& glob)
{
    std::string pattern;
    for (const char c : glob) {
        // Only the star and the dot differ between such a glob and a regular expression, while
        // [0-9] means the same in both. "*.sfv" becomes ".*\.sfv", and regex_match then demands
        // the whole name.
        if (c == '*')
            pattern += ".*";
        else if (c == '.')
            pattern += "\\.";
        else
            pattern += c;
    }
    return std::regex(pattern, std::regex::icase);
}

bool matchesAny(ListKind kind, const std::string& name)
{
    for (const std::string& glob : ListKinds::MimeGlobs(kind))
        if (std::regex_match(name, globPattern(glob)))
            return true;
    return false;
}

// The desktop hands the window exactly the files the readers and the folder
// search take for a list of that kind.
TEST(ListKinds, TheMimeGlobsTakeTheNamesTheReadersTake)
{
    std::vector<std::string> names = {"set.sfv", "SET.SFV", "set.sfvx", "set.par", "set.PAR",
        "set.par2", "set.vol0+1.par2", "set.p", "set.q00", "sfv", "set.txt", "SUMS", "sums.txt"};
    // Two digits throughout, as in set.p07 and set.p42. The range includes set.p00, which is not a
    // volume.
    for (int i = 0; i < 100; ++i)
        names.push_back("set.p" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    for (const DigestKindName& kind : ListKinds::Digests()) {
        const std::string word(kind.Word);
        std::string lower = word;
        // tolower is undefined for negative values, which a plain char can have, hence the cast.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& name : {"set." + std::string(kind.Name), word + "SUMS",
                 lower + "sums.txt", lower + "sum.txt", "set." + lower + "sum"})
            names.push_back(name);
    }
    for (const std::string& name : names) {
        EXPECT_EQ(matchesAny(ListKind::Sfv, name), ListKinds::IsSfvName(name)) << name;
        EXPECT_EQ(matchesAny(ListKind::Par, name),
            ListKinds::IsParName(name) || ListKinds::IsParVolumeName(name))
            << name;
        EXPECT_EQ(matchesAny(ListKind::Par2, name), !Par2Set::BaseName(name).empty()) << name;
        // The package names the usual names of checksum files; the reader
        // takes a few more ("SHA256SUM", "set.sha256sum").
        if (matchesAny(ListKind::Sums, name)) {
            EXPECT_TRUE(SumFile::KindOfName(name)) << name;
        }
    }
    // The comparisons above would also hold if globs and readers were wrong in the same way, so a
    // few answers are fixed here.
    EXPECT_TRUE(ListKinds::IsParVolumeName("set.p01"));
    EXPECT_TRUE(ListKinds::IsParVolumeName("set.P99"));
    EXPECT_FALSE(ListKinds::IsParVolumeName("set.p00"));
}

} // namespace
