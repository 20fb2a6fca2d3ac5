// A repair attacked while it runs: a link planted at a file's name, or a
// folder on its path swapped for a link to a folder outside the list's,
// at each moment between the check and the renames (the repair's progress
// calls are the moments). Nothing outside the list's folder is touched,
// nothing is written through a link, no file is left worse than it was,
// no temporary file is left.
#include "core/repair/par2repair.h"
#include "core/run/checker.h"

#include "foldersnapshot.h"
#include "randombytes.h"
#include "recordingview.h"
#include "shellcommand.h"
#include "tempdir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every change made in a folder, itself and what is in it, while watched.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder)
        : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        inotify_add_watch(fd_, folder.c_str(),
            IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE
                | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF);
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // The names changed since the watch began.
    std::vector<std::string> Changed()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(fd_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                names.push_back(event->len > 0 ? event->name : "(the folder)");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return names;
    }

private:
    int fd_;
};

class RepairAttackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("par2"))
            GTEST_SKIP() << "par2 is not installed";
        checker.SetYieldInterval(std::chrono::hours(1));
        checker.SetJobs(1);
    }

public: // for the cases' lambdas
    TempDir dir;
    const std::string list = dir.Path("list/"), outside = dir.Path("outside/");
    RecordingView view;
    Checker checker {view, FacCache::Unkept()};
    const std::map<std::string, std::string> files {
        {"a.bin", RandomBytes(40000, 1)}, {"sub/d.bin", RandomBytes(9000, 2)}};

    // The set, both files damaged; outside, a user's files of the same
    // names.
    void make()
    {
        fs::remove_all(TempDir::Native(dir.Dir()));
        fs::create_directories(TempDir::Native(list + "sub"));
        fs::create_directories(TempDir::Native(outside));
        for (const auto& [name, bytes] : files)
            std::ofstream(TempDir::Native(list + name), std::ios::binary) << bytes;
        const auto made = RunShell("cd " + ShellQuoted(list)
            + " && par2 create -q -q -s4096 -c6 set.par2 a.bin sub/d.bin 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        for (const auto& [name, bytes] : files)
            std::ofstream(TempDir::Native(list + name), std::ios::binary) << damaged(name);
        for (const char* name : {"a.bin", "d.bin"})
            std::ofstream(TempDir::Native(outside + name), std::ios::binary) << "a user's file";
    }
    std::string damaged(const std::string& name) const
    {
        std::string bytes = files.at(name);
        bytes[100] ^= 1;
        return bytes;
    }
    void plantLink(const std::string& name, const std::string& to)
    {
        fs::rename(TempDir::Native(list + name), TempDir::Native(list + name + ".moved"));
        fs::create_symlink(TempDir::Native(to), TempDir::Native(list + name));
    }
};

TEST_F(RepairAttackTest, ALinkPlantedMidRepairIsNeverWrittenThroughAndNothingOutsideIsTouched)
{
    using Moment = std::function<bool(const std::string& what, std::uint64_t total)>;
    const struct {
        const char* when;
        Moment now;
    } moments[] = {
        {"while the intact slices are copied",
            [](const std::string& what, std::uint64_t) { return !what.empty(); }},
        {"while the lost slices are computed",
            [](const std::string& what, std::uint64_t total) { return what.empty() && total; }},
        {"once every file is rebuilt, before the renames",
            [](const std::string& what, std::uint64_t total) { return what.empty() && !total; }},
    };
    const struct {
        const char* what;
        std::function<void(RepairAttackTest&)> attack;
    } attacks[] = {
        {"a link at a damaged file's name",
            [](auto& t) { t.plantLink("a.bin", t.outside + "a.bin"); }},
        {"a link at a file's name in a folder",
            [](auto& t) { t.plantLink("sub/d.bin", t.outside + "d.bin"); }},
        {"the file's folder swapped for a link to a folder outside",
            [](auto& t) { t.plantLink("sub", t.outside); }},
    };
    for (const auto& moment : moments)
        for (const auto& attack : attacks) {
            SCOPED_TRACE(std::string(attack.what) + ", " + moment.when);
            make();
            checker.Load(list + "set.par2");
            checker.Checkit();
            Par2Repair* repair = checker.Repair();
            ASSERT_TRUE(repair && repair->Repairable()) << checker.Repairability.back();
            const auto outsideBefore = FolderSnapshot(TempDir::Native(outside));
            FolderWatch watch(outside);
            bool attacked = false;
            const auto outcome = repair->Repair(
                {}, [&](const std::string& what, std::uint64_t, std::uint64_t total) {
                    if (!attacked && moment.now(what, total)) {
                        attack.attack(*this);
                        attacked = true;
                    }
                    return true;
                });
            ASSERT_TRUE(attacked);
            EXPECT_TRUE(watch.Changed().empty()) << "something outside the list's folder changed";
            EXPECT_EQ(FolderSnapshot(TempDir::Native(outside)), outsideBefore);
            // Each file of the set is whole, at its name, or as it was
            // wherever the attack put it; a damaged file kept beside a
            // repaired one is as it was.
            const auto after = FolderSnapshot(TempDir::Native(list));
            for (const auto& [name, bytes] : after) {
                // Save in a folder moved away mid-repair: there the temporary
                // file is under a name the repair never learns, and the old
                // name leads through the link.
                if (name.rfind("sub.moved/", 0) != 0) {
                    EXPECT_EQ(name.find(".repair-"), std::string::npos)
                        << name << ": a temporary file left (" << repair->Error() << ")";
                }
                std::string file = name;
                for (const std::string suffix : {".1", ".moved"})
                    if (file.size() > suffix.size()
                        && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
                        file.resize(file.size() - suffix.size());
                if (file.rfind("sub.moved/", 0) == 0)
                    file = "sub/" + file.substr(10);
                if (!files.count(file) || bytes.rfind("<link to ", 0) == 0)
                    continue;
                const bool repaired = outcome == Par2Repair::Outcome::Repaired && name == file;
                EXPECT_TRUE(bytes == (repaired ? files.at(file) : damaged(file)))
                    << name << " left worse than it was (" << repair->Error() << ")";
            }
            for (const auto& [name, bytes] : files)
                EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                    [&](const auto& entry) {
                        return entry.second == bytes || entry.second == damaged(name);
                    }))
                    << name << " lost";
        }
}

TEST_F(RepairAttackTest, AFileWrittenAtANameAfterTheCheckIsNeverThrownAway)
{
    const struct {
        const char* what;
        bool missing; // the file missing at the check, written meanwhile
        bool backup;
    } cases[] = {
        {"a damaged file replaced, no backup", false, false},
        {"a damaged file replaced, with a backup", false, true},
        {"a missing file written, no backup", true, false},
        {"a missing file written, with a backup", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        if (c.missing)
            fs::remove(TempDir::Native(list + "sub/d.bin"));
        checker.Load(list + "set.par2");
        checker.Checkit();
        Par2Repair* repair = checker.Repair();
        ASSERT_TRUE(repair && repair->Repairable()) << checker.Repairability.back();
        Par2Repair::Options options;
        options.Backup = c.backup;
        // Someone's new file, once every file is rebuilt.
        const auto outcome = repair->Repair(
            options, [&](const std::string& what, std::uint64_t, std::uint64_t total) {
                if (what.empty() && total == 0)
                    std::ofstream(TempDir::Native(list + "sub/d.bin"), std::ios::binary) << "new";
                return true;
            });
        const auto after = FolderSnapshot(TempDir::Native(list));
        EXPECT_TRUE(std::any_of(
            after.begin(), after.end(), [](const auto& entry) { return entry.second == "new"; }))
            << "the new file is gone (" << repair->Error() << ")";
        for (const auto& [name, bytes] : after)
            EXPECT_EQ(name.find(".repair-"), std::string::npos) << name;
        if (outcome != Par2Repair::Outcome::Repaired) {
            EXPECT_EQ(outcome, Par2Repair::Outcome::Failed);
            EXPECT_EQ(after.at("sub/d.bin"), "new");
            EXPECT_TRUE(after.at("a.bin") == damaged("a.bin"));
        }
    }
}

} // namespace
