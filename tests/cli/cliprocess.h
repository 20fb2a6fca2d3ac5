#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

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
    CliProcess(const std::vector<std::string>& args, const std::string& folder,
        const std::string& input = {})
        : in_(temporary())
        , out_(temporary())
        , err_(temporary())
    {
        std::fwrite(input.data(), 1, input.size(), in_);
        std::fflush(in_);
        std::rewind(in_);
        std::wstring command = quoted(wide(QUORVIN_CHECK));
        for (const auto& arg : args)
            command += L" " + quoted(wide(arg));
        STARTUPINFOW start {};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = inherited(in_);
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
    ~CliProcess()
    {
        if (status_ < 0) {
            TerminateProcess(process_, 137);
            Wait();
        }
        if (process_)
            CloseHandle(process_);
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

private:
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
    int status_ = -1;
};
#else
// One run of the built quorvin-check in a given folder, its standard input
// given, its standard output and error caught in files.
class CliProcess {
public:
    // Standard input a pipe that stays open and empty for as long as the
    // process is kept.
    struct EndlessInput { };

    CliProcess(const std::vector<std::string>& args, const std::string& folder,
        const std::string& input = {})
        : in_(std::tmpfile())
        , out_(std::tmpfile())
        , err_(std::tmpfile())
    {
        std::fwrite(input.data(), 1, input.size(), in_);
        std::fflush(in_);
        std::rewind(in_);
        start(args, folder, ::fileno(in_));
    }
    CliProcess(const std::vector<std::string>& args, const std::string& folder, EndlessInput)
        : in_(std::tmpfile())
        , out_(std::tmpfile())
        , err_(std::tmpfile())
    {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            start(args, folder, ends[0]);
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
        if (endlessInput_ >= 0)
            ::close(endlessInput_);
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

private:
    static int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

    void start(const std::vector<std::string>& args, const std::string& folder, int input)
    {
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
            ::dup2(input, 0);
            ::dup2(::fileno(out_), 1);
            ::dup2(::fileno(err_), 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    std::FILE* in_;
    std::FILE* out_;
    std::FILE* err_;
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
