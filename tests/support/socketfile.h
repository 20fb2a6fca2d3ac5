#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifndef _WIN32
// A socket in the file system exists, yet nobody can open it as a file, not
// even the superuser: the one dependable way to make opening a listed file fail.
inline void MakeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}
#endif

// A file that exists, yet no other process can open it while this object
// lives: a socket on POSIX; on Windows a file held open without sharing.
class UnopenableFile {
public:
    explicit UnopenableFile(const std::string& path)
    {
#ifdef _WIN32
        const std::u8string utf8(path.begin(), path.end());
        handle_ = CreateFileW(std::filesystem::path(utf8).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
#else
        MakeSocket(path);
#endif
    }
    ~UnopenableFile()
    {
#ifdef _WIN32
        CloseHandle(handle_);
#endif
    }
    UnopenableFile(const UnopenableFile&) = delete;
    UnopenableFile& operator=(const UnopenableFile&) = delete;

private:
#ifdef _WIN32
    HANDLE handle_;
#endif
};
