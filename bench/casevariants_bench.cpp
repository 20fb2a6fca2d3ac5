// A hostile folder: 100,000 files whose names differ from each other only in
// letter case, and 10,000 names that are further case variants of them, so
// no name is there as listed and every lookup for names from Windows lands
// among the 100,000 (finding several, so none). Timed once as 10,000 lookups
// that start by listing the folder, and once as the load of an SFV list of
// the 10,000 names.

#include "core/run/checker.h"
#include "core/run/namelookup.h"
#include "core/run/silentview.h"

#include "tempdir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Variants = 100000;
constexpr int LookedUp = 10000;
constexpr char Letters[] = "abcdefghijklmnopq"; // 17 letters: 131,072 variants

// The case variant whose upper-case letters are the bits of number.
std::string variant(int number)
{
    std::string name(Letters);
    for (std::size_t i = 0; i < name.size(); ++i)
        if (number >> i & 1)
            name[i] = static_cast<char>(name[i] - 'a' + 'A');
    return name;
}

class CaseVariants {
public:
    CaseVariants()
    {
        std::filesystem::create_directory(dir_.Path("v"));
        for (int i = 0; i < Variants; ++i)
            dir_.Write("v/" + variant(i), "");
        std::string sfv;
        for (int i = 0; i < LookedUp; ++i) {
            names_.push_back(variant(Variants + i));
            sfv += "v\\" + names_.back() + " 0000ABCD\r\n";
        }
        dir_.Write("variants.sfv", sfv);
    }

    std::string Folder() const { return dir_.Path("v/"); }
    std::string Sfv() const { return dir_.Path("variants.sfv"); }
    const std::vector<std::string>& Names() const { return names_; }

private:
    TempDir dir_;
    std::vector<std::string> names_;
};

const CaseVariants& variants()
{
    static const CaseVariants made;
    return made;
}

void BM_LookUp10kAmong100kCaseVariants(benchmark::State& state)
{
    const CaseVariants& made = variants();
    NameLookup lookup;
    std::string path;
    int found = 0;
    for (auto _ : state) {
        lookup.Clear();
        for (const auto& name : made.Names())
            found += lookup.Find(made.Folder(), name, {}, path) ? 1 : 0;
    }
    if (found != 0)
        state.SkipWithError("a name that differs from several only in case was found");
    state.SetItemsProcessed(state.iterations() * LookedUp);
}
BENCHMARK(BM_LookUp10kAmong100kCaseVariants)->Unit(benchmark::kMillisecond);

void BM_LoadSfv10kAmong100kCaseVariants(benchmark::State& state)
{
    const CaseVariants& made = variants();
    SilentView view;
    Checker checker(view);
    for (auto _ : state) {
        checker.Load(made.Sfv());
        benchmark::DoNotOptimize(checker.Items.Count());
    }
    if (checker.Items.Counted(Missing) != LookedUp)
        state.SkipWithError("not every row was missing");
    state.SetItemsProcessed(state.iterations() * LookedUp);
}
BENCHMARK(BM_LoadSfv10kAmong100kCaseVariants)->Unit(benchmark::kMillisecond);

} // namespace
