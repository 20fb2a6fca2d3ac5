// The search for intact slices run on several files at once: what it finds,
// taken in the files' order, is what one search after another finds, down
// to which of two places holding a slice counts.
#include "core/repair/shareout.h"
#include "core/repair/slicefinder.h"
#include "core/run/checker.h"

#include "par2builder.h"
#include "randombytes.h"
#include "recordingview.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint64_t kSlice = 64;

struct Listed {
    std::string name, content;
};

std::string slice(const std::string& content, std::uint64_t s)
{
    return content.substr(static_cast<std::size_t>(s * kSlice), kSlice);
}

// Every slice of the files, one after another, as a set lists them.
std::vector<SliceFinder::Wanted> wantedOf(const std::vector<Listed>& files)
{
    std::vector<SliceFinder::Wanted> wanted;
    for (const auto& f : files)
        for (std::uint64_t at = 0; at < f.content.size(); at += kSlice) {
            std::string padded = f.content.substr(static_cast<std::size_t>(at), kSlice);
            const std::uint64_t length = padded.size();
            padded.resize(kSlice, '\0');
            wanted.push_back({true,
                CRC32Final(CRC32UpdateBuffer(reinterpret_cast<const std::uint8_t*>(padded.data()),
                    padded.size(), CRC32Init())),
                Par2Builder::Md5(padded), length});
        }
    return wanted;
}

std::string shown(const std::optional<SliceSource>& source)
{
    return source ? source->Path + " at " + std::to_string(source->Offset) + ", "
            + std::to_string(source->Length) + " bytes"
                  : "not found";
}

class SliceSearchTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingView view;
    Checker checker {view, FacCache::Unkept()};
    // w holds whole slices; x and y end in short slices and get bytes
    // inserted and appended, so those are found only after the slice before
    // them; z is missing.
    std::vector<Listed> files {{"w", RandomBytes(4 * kSlice, 1)},
        {"x", RandomBytes(5 * kSlice + 20, 2)}, {"y", RandomBytes(3 * kSlice + 30, 3)},
        {"z", RandomBytes(2 * kSlice, 4)}, {"v", RandomBytes(2 * kSlice, 5)}};
    // The first slice of each file in the wanted list.
    std::vector<std::size_t> first;

    void SetUp() override
    {
        checker.SetYieldInterval(std::chrono::hours(1));
        for (std::size_t i = 0, n = 0; i < files.size(); ++i) {
            first.push_back(n);
            n += (files[i].content.size() + kSlice - 1) / kSlice;
        }
        const std::string& w = files[0].content;
        const std::string& x = files[1].content;
        const std::string& y = files[2].content;
        const std::string& v = files[4].content;
        // w also holds slice 2 of x and the slice before y's short one, which
        // count where w has them, w coming first.
        std::string damagedW
            = w.substr(0, 2 * kSlice) + slice(x, 2) + slice(y, 2) + "junk" + w.substr(2 * kSlice);
        damagedW[damagedW.size() - 10] ^= 1;
        dir.Write("w", damagedW);
        std::string damagedX = x;
        damagedX.insert(100, "ins");
        dir.Write("x", damagedX + "app");
        std::string damagedY = y;
        damagedY.insert(5, "ins");
        dir.Write("y", damagedY + "app");
        // v again holds slice 2 of x, after w did.
        dir.Write("v", slice(x, 2) + "." + slice(v, 1));
    }

    std::size_t tailOf(std::size_t file) const
    {
        return files[file].content.size() % kSlice == 0
            ? SliceFinder::None
            : first[file] + files[file].content.size() / kSlice;
    }
    std::uint64_t tailOffset(std::size_t file) const
    {
        return files[file].content.size() / kSlice * kSlice;
    }
};

TEST_F(SliceSearchTest, FilesSearchedAtOnceAndTakenInOrderFindWhatOneAfterAnotherFinds)
{
    SliceFinder one(kSlice, wantedOf(files));
    for (std::size_t i = 0; i < files.size(); ++i)
        ASSERT_TRUE(one.Scan(dir.Path(files[i].name), tailOf(i), tailOffset(i), {}));

    for (const int jobs : {2, 5}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        SliceFinder many(kSlice, wantedOf(files));
        std::vector<SliceFinder::Finds> finds(files.size());
        ShareOut(files.size(), jobs, [&](std::size_t i, bool) {
            EXPECT_TRUE(
                many.Search(dir.Path(files[i].name), tailOf(i), tailOffset(i), {}, finds[i]));
        });
        for (const auto& f : finds)
            many.Take(f);
        ASSERT_EQ(many.Found().size(), one.Found().size());
        for (std::size_t s = 0; s < one.Found().size(); ++s)
            EXPECT_EQ(shown(many.Found()[s]), shown(one.Found()[s])) << "slice " << s;
    }

    const auto& found = one.Found();
    // Across files, the first file's place counts.
    EXPECT_EQ(shown(found[first[1] + 2]), shown(SliceSource {dir.Path("w"), 2 * kSlice, kSlice}));
    EXPECT_EQ(shown(found[first[2] + 2]), shown(SliceSource {dir.Path("w"), 3 * kSlice, kSlice}));
    // x's short slice right after the slice before it; y's slice before its
    // short one was found in w first, so that is not looked for in y.
    EXPECT_EQ(shown(found[tailOf(1)]), shown(SliceSource {dir.Path("x"), 5 * kSlice + 3, 20}));
    EXPECT_EQ(shown(found[tailOf(2)]), "not found");
    EXPECT_EQ(shown(found[first[2] + 1]), shown(SliceSource {dir.Path("y"), kSlice + 3, kSlice}));
    EXPECT_EQ(shown(found[first[3]]), "not found");
    EXPECT_EQ(shown(found[first[4] + 1]), shown(SliceSource {dir.Path("v"), kSlice + 1, kSlice}));
}

TEST_F(SliceSearchTest, ARunWithJobsGivesTheVerdictOfARunWithOne)
{
    Par2Builder set(kSlice);
    for (const auto& f : files)
        set.AddFile(f.name, f.content);
    const std::string index = dir.Write("set.par2", set.Index({0, 1, 2, 3, 4, 5, 6, 7}));
    std::vector<std::string> lines;
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        checker.SetJobs(jobs, std::chrono::nanoseconds(0));
        checker.Load(index);
        checker.Checkit();
        ASSERT_TRUE(checker.Repair());
        if (lines.empty())
            lines = checker.Repairability;
        else
            EXPECT_EQ(checker.Repairability, lines);
    }
    // Slices moved within a file and into another are counted intact; the
    // set lists y before w, so y's short slice is found after the slice
    // before it in y. z is missing.
    EXPECT_EQ(lines,
        (std::vector<std::string> {"y: 3 of 4 slices intact", "v: 1 of 2 slices intact",
            "x: 5 of 6 slices intact", "w: 3 of 4 slices intact",
            "6 slices damaged or missing, 8 recovery slices available: repairable"}));
}

} // namespace
