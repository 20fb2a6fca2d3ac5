// PAR 1.0 sets built in code, their volumes computed the plain way: which
// volumes count, and the verdict where the choice of volumes matters.
#include "core/repair/setrepair.h"
#include "core/run/checker.h"

#include "par1setbuilder.h"
#include "runfixture.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Bytes of their own for file n.
std::string content(int n, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * (2 * n + 1) + n);
    return bytes;
}

class Par1VerdictTest : public RunFixture {
protected:
    // The index and the volumes given written, the files of the set as
    // they are told; a whole run over the index.
    std::vector<std::string> run(const Par1SetBuilder& set, const std::vector<int>& volumes)
    {
        for (const int v : volumes)
            dir.Write("set.p0" + std::to_string(v), set.Volume(static_cast<std::uint64_t>(v)));
        checker.Load(dir.Write("set.par", set.Index()));
        checker.Checkit();
        return checker.Repairability;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Par1VerdictTest, OnlyIntactVolumesOfTheSetCountEachNumberOnce)
{
    Par1SetBuilder set, other;
    set.AddFile("a", content(1, 300)).AddFile("b", content(2, 200)).AddFile("c", content(3, 100));
    other.AddFile("a", content(4, 300)).AddFile("b", content(2, 200)).AddFile("c", content(3, 100));
    const struct {
        const char* what;
        std::function<void()> change;
        const char* verdict;
    } cases[] = {
        {"both volumes intact", [] {},
            "1 file damaged or missing, 2 volumes available: repairable"},
        {"a byte of volume 1's data flipped: its control hash fails",
            [&] {
                std::string v1 = set.Volume(1);
                v1[v1.size() - 7] ^= 1;
                dir.Write("set.p01", v1);
            },
            "1 file damaged or missing, 1 volume available: repairable"},
        {"volume 2 of another set", [&] { dir.Write("set.p02", other.Volume(2)); },
            "1 file damaged or missing, 1 volume available: repairable"},
        {"volume 1 under volume 2's name too: one volume",
            [&] { dir.Write("set.p02", set.Volume(1)); },
            "1 file damaged or missing, 1 volume available: repairable"},
        {"volume 1 cut short", [&] { dir.Write("set.p01", set.Volume(1).substr(0, 400)); },
            "1 file damaged or missing, 1 volume available: repairable"},
        {"both volumes gone",
            [&] {
                std::filesystem::remove(dir.Path("set.p01"));
                std::filesystem::remove(dir.Path("set.p02"));
            },
            "1 file damaged or missing, 0 volumes available: not repairable: 1 more volume "
            "needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("a", content(1, 300));
        dir.Write("b", "damaged");
        dir.Write("c", content(3, 100));
        for (const int v : {1, 2})
            dir.Write("set.p0" + std::to_string(v), set.Volume(static_cast<std::uint64_t>(v)));
        c.change();
        checker.Load(dir.Write("set.par", set.Index()));
        checker.Checkit();
        EXPECT_EQ(checker.Repairability, Lines {c.verdict});
        SetRepair* repair = checker.ListRepair();
        ASSERT_TRUE(repair);
        if (!repair->Repairable())
            continue;
        ASSERT_EQ(repair->Repair({}, {}), SetRepair::Outcome::Repaired) << repair->Error();
        EXPECT_EQ(dir.Read(dir.Path("b")), content(2, 200));
        EXPECT_EQ(dir.Read(dir.Path("b.1")), "damaged");
        std::filesystem::remove(dir.Path("b.1"));
    }
}

TEST_F(Par1VerdictTest, WhatNoVolumeCanMakeWholeIsNotRepairable)
{
    // Files 1 and 10 of ten against volumes 1 and 6: i^0 and i^5 give the
    // rows (1, 1) and (1, 10^5), and 10^5 = 1 in GF(2^8).
    Par1SetBuilder ten;
    for (int i = 1; i <= 10; ++i) {
        ten.AddFile("f" + std::to_string(i), content(i, 50 + static_cast<std::size_t>(i)));
        if (i != 1 && i != 10)
            dir.Write("f" + std::to_string(i), content(i, 50 + static_cast<std::size_t>(i)));
    }
    EXPECT_EQ(run(ten, {1, 6}),
        (Lines {"2 files damaged or missing, 2 volumes available: not repairable: 1 more volume "
                "needed"}));
    EXPECT_EQ(checker.ListRepair()->Repair({}, {}), SetRepair::Outcome::NotRepairable);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("f1")));
    EXPECT_EQ(run(ten, {1, 6, 7}),
        (Lines {"2 files damaged or missing, 3 volumes available: repairable"}));
    ASSERT_EQ(checker.ListRepair()->Repair({}, {}), SetRepair::Outcome::Repaired)
        << checker.ListRepair()->Error();
    EXPECT_EQ(dir.Read(dir.Path("f1")), content(1, 51));
    EXPECT_EQ(dir.Read(dir.Path("f10")), content(10, 60));

    // The list damaged: its entries cannot be trusted to rebuild by.
    Par1SetBuilder set;
    set.AddFile("a", content(1, 30)).AddFile("b", content(2, 20));
    std::string index = set.Index();
    index[index.size() - 1] ^= 1; // the last byte of b's name
    dir.Write("a", content(1, 30));
    dir.Write("set.p01", set.Volume(1));
    checker.Load(dir.Write("set.par", index));
    checker.Checkit();
    EXPECT_EQ(checker.Repairability,
        (Lines {"1 file damaged or missing, 0 volumes available: not repairable: the list is "
                "damaged (its control hash does not match)"}));
    // An intact file listed with another size than its own: the volumes
    // were not made of what the list says, so nothing is rebuilt by it.
    Par1SetBuilder lying;
    lying.AddFile("a", content(1, 30)).ListedSize(40).AddFile("b", content(2, 50));
    EXPECT_EQ(run(lying, {1}),
        (Lines {"1 file damaged or missing, 1 volume available: not repairable: a is not of the "
                "size the list gives"}));
    EXPECT_EQ(checker.ListRepair()->Repair({}, {}), SetRepair::Outcome::NotRepairable);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("b")));
    // A file listed outside the recovery set, missing.
    Par1SetBuilder outside;
    outside.AddFile("a", content(1, 30)).AddFile("notes", "only checked", false);
    EXPECT_EQ(run(outside, {1}),
        (Lines {"0 files damaged or missing, 1 volume available: not repairable: 1 file outside "
                "the recovery set is damaged or missing"}));
}

} // namespace
