#pragma once

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

// Text split at its line feeds.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// All a file of the harness holds.
inline std::string ReadFromStart(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    return text;
}

#ifdef _WIN32
// One run of the built quorvin-check.exe in a given folder, its standard
// input given, its standard output and error caught in files.
class CliProcess {
public:
    // Standard input a pipe that stays open and empty for as long as the
    // process is kept.
    struct EndlessInput { };

    CliProcess(const std::vector<std::string>& args, const std::string& folder,
        const std::string& input = {})
        : in_(temporary())
        , out_(temporary())
        , err_(temporary())
    {
        std::fwrite(input.data(), 1, input.size(), in_);
        std::fflush(in_);
        std::rewind(in_);
        start(args, folder, inherited(in_));
    }
    CliProcess(const std::vector<std::string>& args, const std::string& folder, EndlessInput)
        : in_(temporary())
        , out_(temporary())
        , err_(temporary())
    {
        SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr;
        if (CreatePipe(&read, &endlessInput_, &inherit, 0)) {
            SetHandleInformation(endlessInput_, HANDLE_FLAG_INHERIT, 0);
            start(args, folder, read);
            CloseHandle(read);
        }
    }
    ~CliProcess()
    {
        if (status_ < 0)
            EndFromOutside();
        if (process_)
            CloseHandle(process_);
        if (endlessInput_)
            CloseHandle(endlessInput_);
        std::fclose(in_);
        std::fclose(out_);
        std::fclose(err_);
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    int Wait()
    {
        if (status_ < 0) {
            WaitForSingleObject(process_, INFINITE);
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            status_ = static_cast<int>(code);
        }
        return status_;
    }
    std::string Out() { return ReadFromStart(out_); }
    std::string Err() { return ReadFromStart(err_); }

    // Ended as the task manager ends a program: it runs no code of its own.
    int EndFromOutside()
    {
        if (status_ < 0)
            TerminateProcess(process_, 137);
        return Wait();
    }

private:
    void start(const std::vector<std::string>& args, const std::string& folder, HANDLE input)
    {
        std::wstring command = quoted(wide(QUORVIN_CHECK));
        for (const auto& arg : args)
            command += L" " + quoted(wide(arg));
        STARTUPINFOW start {};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = input;
        start.hStdOutput = inherited(out_);
        start.hStdError = inherited(err_);
        PROCESS_INFORMATION started {};
        if (CreateProcessW(wide(QUORVIN_CHECK).c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                nullptr, wide(folder).c_str(), &start, &started)) {
            CloseHandle(started.hThread);
            process_ = started.hProcess;
        } else {
            status_ = 127;
        }
    }
    static std::wstring wide(const std::string& utf8)
    {
        std::wstring text(utf8.size(), L'\0');
        text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
            static_cast<int>(utf8.size()), text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // As the C run-time of the started program splits its command line.
    static std::wstring quoted(const std::wstring& arg)
    {
        if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
            return arg;
        std::wstring text = L"\"";
        std::size_t backslashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            text.push_back(c);
            backslashes = 0;
        }
        text.append(2 * backslashes, L'\\');
        return text + L"\"";
    }
    // A file of its own in the temporary folder, gone once closed.
    static std::FILE* temporary()
    {
        wchar_t folder[MAX_PATH + 1] {}, name[MAX_PATH + 1] {};
        GetTempPathW(MAX_PATH + 1, folder);
        GetTempFileNameW(folder, L"qct", 0, name);
        return _wfopen(name, L"w+bD");
    }
    static HANDLE inherited(std::FILE* file)
    {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        return handle;
    }

    std::FILE* in_;
    std::FILE* out_;
    std::FILE* err_;
    HANDLE process_ = nullptr;
    HANDLE endlessInput_ = nullptr;
    int status_ = -1;
};
#else
// Where a run's standard output goes instead of a file the test reads.
enum class CliOutput {
    Caught,
    Full, // a device where every write fails
    Closed,
    BrokenPipe, // a pipe nobody reads any more, SIGPIPE as it comes by default
};

// One run of the built quorvin-check in a given folder, its standard input
// given, its standard output and error caught in files; or standard error
// a terminal of the given columns.
class CliProcess {
public:
    // Standard input a pipe that stays open and empty for as long as the
    // process is kept.
    struct EndlessInput { };

    CliProcess(const std::vector<std::string>& args, const std::string& folder,
        const std::string& input = {}, CliOutput output = CliOutput::Caught,
        int terminalColumns = 0)
        : in_(std::tmpfile())
        , out_(std::tmpfile())
        , err_(std::tmpfile())
    {
        std::fwrite(input.data(), 1, input.size(), in_);
        std::fflush(in_);
        std::rewind(in_);
        start(args, folder, ::fileno(in_), output, terminalColumns);
    }
    CliProcess(const std::vector<std::string>& args, const std::string& folder, EndlessInput)
        : in_(std::tmpfile())
        , out_(std::tmpfile())
        , err_(std::tmpfile())
    {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            start(args, folder, ends[0], CliOutput::Caught, 0);
            ::close(ends[0]);
            endlessInput_ = ends[1];
        }
    }
    ~CliProcess()
    {
        // Never a kill of pid -1, which would reach every process.
        if (status_ < 0 && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        for (const int fd : {terminal_, endlessInput_})
            if (fd >= 0)
                ::close(fd);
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
        if (status_ < 0 && pid_ <= 0)
            status_ = 127; // never started
        if (status_ < 0) {
            int raw = 0;
            ::waitpid(pid_, &raw, 0);
            status_ = statusOf(raw);
        }
        return status_;
    }
    // The same, or -1 when the process has not ended within the time given.
    int WaitFor(std::chrono::milliseconds limit)
    {
        if (pid_ <= 0)
            return Wait();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (status_ < 0) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_)
                status_ = statusOf(raw);
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }
    std::string Out() { return ReadFromStart(out_); }
    std::string Err() { return ReadFromStart(err_); }
    // What reached the terminal within the time given, once anything has.
    std::string ReadTerminal(std::chrono::milliseconds wait)
    {
        pollfd ready {terminal_, POLLIN, 0};
        std::string text;
        char block[4096];
        for (int timeout = static_cast<int>(wait.count());
             ::poll(&ready, 1, timeout) > 0 && (ready.revents & POLLIN); timeout = 0) {
            const ssize_t got = ::read(terminal_, block, sizeof block);
            if (got <= 0)
                break;
            text.append(block, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    static int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

    void start(const std::vector<std::string>& args, const std::string& folder, int input,
        CliOutput output, int terminalColumns)
    {
        std::vector<std::string> all {QUORVIN_CHECK};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int terminal = -1;
        if (terminalColumns > 0) {
            terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY);
            ::grantpt(terminal_);
            ::unlockpt(terminal_);
            const winsize size {24, static_cast<unsigned short>(terminalColumns), 0, 0};
            ::ioctl(terminal_, TIOCSWINSZ, &size);
            terminal = ::open(::ptsname(terminal_), O_RDWR | O_NOCTTY);
        }
        // The reading end is closed before the run starts: its first write breaks.
        int pipe[2] = {-1, -1};
        if (output == CliOutput::BrokenPipe && ::pipe(pipe) == 0)
            ::close(pipe[0]);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(folder.c_str()) != 0)
                ::_exit(127);
            ::dup2(input, 0);
            if (output == CliOutput::Caught)
                ::dup2(::fileno(out_), 1);
            else if (output == CliOutput::Full)
                ::dup2(::open("/dev/full", O_WRONLY), 1);
            else if (output == CliOutput::Closed)
                ::close(1);
            else {
                ::dup2(pipe[1], 1);
                ::signal(SIGPIPE, SIG_DFL);
            }
            ::dup2(terminal >= 0 ? terminal : ::fileno(err_), 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        for (const int fd : {pipe[1], terminal})
            if (fd >= 0)
                ::close(fd);
    }

    std::FILE* in_;
    std::FILE* out_;
    std::FILE* err_;
    int terminal_ = -1;
    int endlessInput_ = -1; // the pipe's end no one writes to
    pid_t pid_ = -1;
    int status_ = -1;
};

#endif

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
