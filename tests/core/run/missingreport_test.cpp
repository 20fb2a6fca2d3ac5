/*
 * Checks the text that MissingReport makes from a list's rows. Missing and NotOK rows go into one
 * line in list order, while OK and Unchecked rows add nothing. The first bad row is written whole
 * and each later one as a backslash and its extension. Without a bad row that has a caption, the
 * text is empty, heading included.
 */
#include "core/run/missingreport.h"
#include "listedrows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ReportCase {
    const char* name;
    ListedRows rows;
    std::string listLine; // empty: no report at all
};

// In the mixed set r00 is OK and drops out, r01 is written whole, and r02 and r05 shrink to their
// extensions: "movie.r01\.r02\.r05". An extension starts at the last dot, but a backslash, slash
// or colon after that dot means there is none, and only the separating backslash is left.
const std::vector<ReportCase> reportCases = {
    {"noRows_nothing", {}, ""},
    {"onlyGoodAndUnchecked_nothing", {{"a.r00", OK}, {"a.r01", Unchecked}}, ""},
    {"mixedSet_firstInFullThenExtensions",
        {{"movie.r00", OK}, {"movie.r01", Missing}, {"movie.r02", NotOK}, {"movie.r05", Missing}},
        "movie.r01\\.r02\\.r05"},
    {"singleBad_captionAlone", {{"one.bin", NotOK}}, "one.bin"},
    {"firstKeepsDirectory", {{"sub\\dir\\x.r00", Missing}, {"sub\\dir\\x.r01", Missing}},
        "sub\\dir\\x.r00\\.r01"},
    {"furtherWithoutDot_loneBackslash", {{"a.r00", Missing}, {"README", NotOK}}, "a.r00\\"},
    {"dotBeforeBackslash_noExtension", {{"a.r00", Missing}, {"dir.v2\\file", Missing}}, "a.r00\\"},
    {"dotBeforeColon_noExtension", {{"a.r00", Missing}, {"c.d:file", Missing}}, "a.r00\\"},
    {"dotBeforeSlash_noExtension", {{"a.r00", Missing}, {"dir.v2/file", Missing}}, "a.r00\\"},
    {"lastDotCounts", {{"a.r00", Missing}, {"x.tar.gz", NotOK}}, "a.r00\\.gz"},
    {"trailingDot_dotOnly", {{"a.r00", Missing}, {"name.", NotOK}}, "a.r00\\."},
    {"emptyCaptionFirst_nextWrittenWhole", {{"", Missing}, {"b.r01", NotOK}, {"b.r02", Missing}},
        "b.r01\\.r02"},
    {"onlyEmptyCaptions_nothing", {{"", Missing}, {"", NotOK}}, ""},
    {"emptyCaptionLater_loneBackslash", {{"b.r01", NotOK}, {"", Missing}}, "b.r01\\"},
};

TEST(MissingReport, ListLineFollowsRowsInListOrder)
{
    for (const ReportCase& c : reportCases) {
        SCOPED_TRACE(c.name);
        const std::string text = MissingReport(Listed(c.rows));
        // The heading has to be absent too, so the whole text is compared, not just the list line.
        if (c.listLine.empty())
            EXPECT_EQ(text, "");
        else
            EXPECT_EQ(text, "i'm missing the following files \r\n" + c.listLine);
    }
}

} // namespace
