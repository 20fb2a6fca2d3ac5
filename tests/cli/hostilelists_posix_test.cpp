// Lists and folders as an attacker prepares them, through the built
// quorvin-check: nothing is written where the folder's owner points, and a
// list read only in part says so.
#include "cliprocess.h"
#include "shellcommand.h"
#include "tempdir.h"
#include "userenv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

TEST(HostileListsCli, ACacheThatIsALinkIsLeftAloneAndThatIsSaidOnce)
{
    TempDir dir;
    dir.Write("good.txt", "hello");
    dir.Write("echo PWNED;#", "hello");
    // Both files hold "hello", whose CRC32 is 3610a686, so the set itself is good. The second name
    // is a shell command that comments out the rest of its line: written into bashrc, it would be
    // run by the next shell.
    dir.Write("set.sfv", "good.txt 3610a686\r\necho PWNED;# 3610a686\r\n");
    const std::string bashrc = dir.Write("bashrc", "alias ll='ls -l'\n");
    fs::create_symlink("bashrc", dir.Path("set.FAC"));
    const CliResult result = RunCli({"set.sfv"}, dir.Dir());
    EXPECT_EQ(result.status, 0) << result.err;
    // Two files are checked, yet the notice must come exactly once, so it is counted and not just
    // searched for.
    EXPECT_EQ(count(result.err,
                  "quorvin-check: set.FAC is left as it is: it is a symbolic link, which is never "
                  "written\n"),
        1u)
        << result.err;
    EXPECT_EQ(TempDir::Read(bashrc), "alias ll='ls -l'\n");
    // Checked apart from the content: a new file renamed over the link would leave bashrc whole
    // and still replace the link.
    EXPECT_TRUE(fs::is_symlink(dir.Path("set.FAC")));
}

TEST(HostileListsCli, CreateWritesNoListThroughALinkNorOverAFileItLists)
{
    TempDir dir;
    dir.Write("a", "1");
    dir.Write("b", "2");
    // --force is given so that the refusal must come from b being an input as well, not from a
    // file of that name being there.
    const CliResult itself = RunCli({"--create", "md5", "--force", "-o", "b", "a", "b"}, dir.Dir());
    EXPECT_EQ(itself.status, 2);
    EXPECT_EQ(itself.err, "quorvin-check: b is one of the files to list: it is not overwritten\n");
    EXPECT_EQ(TempDir::Read(dir.Path("b")), "2");

    const std::string victim = dir.Write("victim", "mine\n");
    fs::create_symlink("victim", dir.Path("out.md5"));
    // This target does not exist, so a test that follows links would take the name for a free one;
    // writing through it would create "made".
    fs::create_symlink(dir.Path("made"), dir.Path("dangling.md5"));
    for (const char* list : {"out.md5", "dangling.md5"})
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::string(list) + (force ? " --force" : ""));
            std::vector<std::string> args {"--create", "md5", "-o", list, "a"};
            // Two places in is just behind "--create" and its value "md5"; one place earlier would
            // part the two.
            if (force)
                args.insert(args.begin() + 2, "--force");
            const CliResult linked = RunCli(args, dir.Dir());
            EXPECT_EQ(linked.status, 2);
            EXPECT_EQ(linked.err,
                "quorvin-check: " + std::string(list)
                    + " is a symbolic link: a list is never written through one\n");
            EXPECT_TRUE(fs::is_symlink(dir.Path(list)));
        }
    EXPECT_EQ(TempDir::Read(victim), "mine\n");
    EXPECT_FALSE(fs::exists(dir.Path("made")));

    // A write that fails says the system's reason: files may not grow here.
    const ShellResult full
        = RunShell("cd " + ShellQuoted(dir.Dir()) + " && (ulimit -f 0; trap '' XFSZ; exec "
            + ShellQuoted(QUORVIN_CHECK) + " --create md5 -o full.md5 a) 2>&1");
    // A write past the size limit raises SIGXFSZ, which by default ends the process. Ignored
    // signals stay ignored across exec, so the write fails with an error instead, and the status
    // is the program's own.
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.output, "quorvin-check: cannot write full.md5: File too large\n");
    EXPECT_FALSE(fs::exists(dir.Path("full.md5")));
}

TEST(HostileListsCli, AnSfvListCutAtANulSaysHowManyEntriesWereNotRead)
{
    using namespace std::string_literals;
    TempDir dir;
    dir.Write("good.txt", "hello");
    dir.Write("bad.txt", "hellO");
    const struct {
        const char* what;
        // The s suffix takes the literal's length with it; built from a plain char pointer, the
        // string would stop at its first NUL.
        std::string list;
        int status;
        std::string err;
    } cases[] = {
        {"a bad file behind the NUL", "good.txt 3610a686\0junk\r\nbad.txt 3610a686\r\n"s, 1,
            "quorvin-check: set.sfv ends early at a NUL byte: 2 lines after it were not read\n"},
        {"one line behind it", "good.txt 3610a686\0\r\nbad.txt 3610a686\r\n"s, 1,
            "quorvin-check: set.sfv ends early at a NUL byte: 1 line after it was not read\n"},
        {"only line ends and blanks behind it", "good.txt 3610a686\r\n\0\r\n \r\n\0\0"s, 0, ""},
    };
    for (const auto& c : cases) {
        dir.Write("set.sfv", c.list);
        const CliResult result = RunCli({"--no-cache", "set.sfv"}, dir.Dir());
        // In the first case "junk" and the bad.txt line are lost, which makes 2. In the second the
        // cut line has nothing after the NUL, so 1 is lost. In the third nothing but blanks and
        // NULs follows, so the check still succeeds.
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_NE(result.out.find("Files OK: 1\n"), std::string::npos) << c.what;
    }
    // In a checksum file a line holding a NUL fits no form; those after it are read.
    dir.Write("set.md5",
        "5d41402abc4b2a76b9719d911017c592  good.txt\0x\n"s
            + "5d41402abc4b2a76b9719d911017c592  bad.txt\n");
    const CliResult sums = RunCli({"--no-cache", "set.md5"}, dir.Dir());
    EXPECT_EQ(sums.status, 1);
    EXPECT_EQ(sums.err, "quorvin-check: set.md5: 1 line could not be read\n");
    // The row for bad.txt shows that reading went on behind the line with the NUL.
    EXPECT_NE(sums.out.find("bad.txt"), std::string::npos) << sums.out;
}

TEST(HostileListsCli, AListOnStandardInputLeavesNoCopyBehindAndHasABound)
{
    // The copy has no name while input comes, so a SIGTERM leaves nothing.
    TempDir dir, temporary;
    // Set after both folders are made and before a process starts, which then inherits it.
    const ScopedEnv copiesThere("TMPDIR", temporary.Dir());
    const auto files = [&] {
        return std::distance(fs::directory_iterator(temporary.Dir()), fs::directory_iterator());
    };
    {
        CliProcess endless({"-"}, dir.Dir(), CliProcess::EndlessInput {});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The process is still being fed here, so an entry would be a copy with a name.
        EXPECT_EQ(files(), 0);
        ::kill(endless.Pid(), SIGTERM);
        // 128 plus the signal's number, 143 for SIGTERM.
        EXPECT_EQ(endless.Wait(), 128 + SIGTERM);
    }
    EXPECT_EQ(files(), 0);
    // A list that comes whole is read; one beyond the bound is refused.
    dir.Write("good.txt", "hello");
    const CliResult read = RunCli({"-"}, dir.Dir(), "good.txt 3610a686\n");
    EXPECT_EQ(read.status, 0) << read.err;
    // The order of the redirections matters: stderr joins the captured output first, then stdout
    // alone is thrown away. The status of the pipeline is that of its last command, so how "yes"
    // ends does not count.
    const ShellResult endlessYes = RunShell("cd " + ShellQuoted(dir.Dir()) + " && yes | "
        + ShellQuoted(QUORVIN_CHECK) + " --no-cache - 2>&1 >/dev/null");
    EXPECT_EQ(endlessYes.status, 2);
    EXPECT_EQ(endlessYes.output,
        "quorvin-check: the list on standard input holds more than 256 MiB: give it as a file\n");
    EXPECT_EQ(files(), 0);
}
