#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// One run of the built quorvin-check in a given folder, its standard input
// given, its standard output and error caught in files.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const std::string& folder,
        const std::string& input = {})
        : in_(std::tmpfile())
        , out_(std::tmpfile())
        , err_(std::tmpfile())
    {
        std::fwrite(input.data(), 1, input.size(), in_);
        std::fflush(in_);
        std::rewind(in_);
        std::vector<std::string> all {QUORVIN_CHECK};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(folder.c_str()) != 0)
                ::_exit(127);
            ::dup2(::fileno(in_), 0);
            ::dup2(::fileno(out_), 1);
            ::dup2(::fileno(err_), 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~CliProcess()
    {
        if (status_ < 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        std::fclose(in_);
        std::fclose(out_);
        std::fclose(err_);
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // The exit status; 128 + the signal's number when a signal ended it.
    int Wait()
    {
        if (status_ < 0) {
            int raw = 0;
            ::waitpid(pid_, &raw, 0);
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        }
        return status_;
    }
    std::string Out() { return read(out_); }
    std::string Err() { return read(err_); }

private:
    static std::string read(std::FILE* file)
    {
        std::string text;
        std::rewind(file);
        char block[4096];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, got);
        return text;
    }

    std::FILE* in_;
    std::FILE* out_;
    std::FILE* err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// What one finished run gave.
struct CliResult {
    int status;
    std::string out;
    std::string err;
};

inline CliResult RunCli(
    const std::vector<std::string>& args, const std::string& folder, const std::string& input = {})
{
    CliProcess process(args, folder, input);
    const int status = process.Wait();
    return {status, process.Out(), process.Err()};
}
