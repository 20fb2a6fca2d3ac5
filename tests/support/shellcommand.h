#pragma once
// Runs the real tools the tests compare with (md5sum, rhash, par2 ...)
// through the POSIX shell.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

struct ShellResult {
    std::string output; // standard output, and standard error where the command joins it
    int status; // the exit status, or -1 when the command did not exit
};

inline ShellResult RunShell(const std::string& command)
{
    ShellResult result {{}, -1};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

inline bool HasTool(const std::string& name)
{
    return RunShell("command -v " + name + " >/dev/null 2>&1").status == 0;
}

// A path in single quotes for the shell.
inline std::string ShellQuoted(const std::string& path)
{
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
