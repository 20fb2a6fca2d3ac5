/*
 * Checks the text of a progress line for given amounts read, seconds gone and terminal widths,
 * without reading a real file. A test starts a count with its total, names the file and then asks
 * for the line, in that order; halfway does this for one fixed state, so that only name and width
 * vary. Two tests compare whole lines, while the other two sweep over speeds or widths and check
 * what must hold for the layout throughout.
 */
#include "progressline.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
const std::string LongName = "folder/a-long-name-of-a-file-being-read-now.bin";
// Nine characters two columns wide each.
const std::string WideName = "\u6587\u4ef6\u540d\u79f0\u5f88\u957f\u7684\u6587\u4ef6.bin";

// Half of 100 MiB read in 5 seconds.
std::string halfway(const std::string& name, int columns)
{
    ProgressLine progress(nullptr);
    progress.Start(100 * MiB);
    progress.File(name);
    return progress.Line(50 * MiB, 5, columns);
}

TEST(ProgressLine, GivesWayInTurnBarSpeedBytesNameTimeLeftPercentage)
{
    struct Case {
        std::string name;
        int columns;
        std::string line;
    };
    // Each figure padded to its widest: the name's room does not follow the speed.
    const std::string all = "  50%   50.0 / 100.0 MiB    10.0 MiB/s   0:05 left";
    // As the width shrinks, LongName loses the bar at 80 columns, the speed at 70, the bytes at 60
    // and the name at 20. At 12 the time left goes and a short name returns; at 8 only the
    // percentage stays. WideName takes 2 * 9 + 4 = 22 columns, so at 30 it keeps two wide
    // characters where LongName keeps four narrow ones.
    const std::vector<Case> cases {
        {"f.bin", 80, "f.bin  [##########..........]" + all},
        {"", 80, "[##########..........]" + all},
        {LongName, 120,
            "folder/a-long-name-of...le-being-read-now.bin  [##########..........]" + all},
        {LongName, 100, "folder/a-lo...ead-now.bin  [##########..........]" + all},
        {LongName, 80, "folder/a-lon...-read-now.bin " + all},
        {LongName, 70, "folder/a-long-...ng-read-now.bin   50%   50.0 / 100.0 MiB   0:05 left"},
        {LongName, 60, "folder/a-long-name-...-being-read-now.bin   50%   0:05 left"},
        {LongName, 45, "folder/a-lo...read-now.bin   50%   0:05 left"},
        {LongName, 30, "fold....bin   50%   0:05 left"},
        {LongName, 20, " 50%   0:05 left"},
        {LongName, 12, "f...n   50%"},
        {LongName, 8, " 50%"},
        {LongName, 4, ""},
        {LongName, 0, ""},
        {WideName, 100, WideName + "  [##########..........]" + all},
        {WideName, 80, WideName + " " + all},
        {WideName, 30, "\u6587\u4ef6....bin   50%   0:05 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(halfway(c.name, c.columns), c.line) << c.columns << " " << c.name;
}

TEST(ProgressLine, TheNameKeepsItsWidthWhileAFileIsReadWhateverTheFigures)
{
    ProgressLine progress(nullptr);
    progress.Start(100 * MiB);
    progress.File(LongName);
    // Sets keep one copy of equal values, so a size of 1 after all 15 combinations means that the
    // name ended in the same column and the line had the same length each time.
    std::set<std::size_t> nameEnds, widths;
    // From no speed known to thousands of MiB/s, from 10% to 99%.
    for (const double seconds : {0.0, 0.01, 0.5, 5.0, 20.0})
        for (const std::int64_t done : {10 * MiB, 50 * MiB, 99 * MiB}) {
            const std::string line = progress.Line(done, seconds, 80);
            // Names hold no spaces here, so the first double space is where the name ends.
            nameEnds.insert(line.find("  "));
            widths.insert(line.size());
        }
    EXPECT_EQ(nameEnds.size(), 1u);
    EXPECT_EQ(widths.size(), 1u);
    // At 80 columns the bar gives way before the name is cut below this.
    EXPECT_GE(*nameEnds.begin(), 28u);
}

TEST(ProgressLine, NeverFillsTheLastColumnNorCutsAFigure)
{
    // The empty alternative at the end of the pattern allows an empty line, which is right where
    // not even a percentage fits. Other lines must end in a complete figure.
    const std::regex whole(R"(.*( \d+%|MiB|MiB/s| left)|)");
    for (int columns = 0; columns <= 130; ++columns) {
        const std::string line = halfway(LongName, columns);

        // At n columns at most n - 1 are used. The max makes the bound 1 for a width of 0, where
        // the line has to be empty.
        EXPECT_LT(static_cast<int>(line.size()), std::max(columns, 1)) << line;
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
    }
}

TEST(ProgressLine, CountsHoursAndGibibytesOnceThereAreThatMany)
{
    ProgressLine progress(nullptr);
    // The cast comes before the shift because 8 << 30 does not fit a 32-bit int.
    progress.Start(std::int64_t(8) << 30);
    progress.File("big.bin");

    // 1 GiB in 100 seconds: 7 GiB more take 700.
    EXPECT_EQ(progress.Line(std::int64_t(1) << 30, 100, 80),
        "big.bin  [##..................]  12%  1.0 / 8.0 GiB    10.2 MiB/s  11:40 left");
    // Ten times slower, the 7 GiB left take 7000 seconds, which is 1:56:40. One eighth is 12.5 %,
    // cut to 12, and 2.5 of the bar's 20 places, cut to 2.
    EXPECT_EQ(progress.Line(std::int64_t(1) << 30, 1000, 80),
        "big.bin  [##..................]  12%  1.0 / 8.0 GiB     1.0 MiB/s  1:56:40 left");
}

} // namespace
