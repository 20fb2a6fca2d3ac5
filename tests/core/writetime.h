/*
 * Reads and sets a file's last-write time as a plain 64-bit count of ticks. Length and origin of a
 * tick depend on the platform, so pass a value back to SetWriteTime as it is, or moved by
 * multiples of WriteTimeTicksPerSecond.
 */
#pragma once

#include "tempdir.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

// A file's last-write time, read and set to the system's full precision:
// on Windows the standard library keeps whole seconds only.
#ifdef _WIN32
inline std::int64_t WriteTime(const std::string& path)
{
    const HANDLE file = CreateFileW(TempDir::Native(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME time {};
    GetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    // FILETIME holds the count in two 32-bit halves. The high one is widened before the shift,
    // which would otherwise lose it.
    return std::int64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

inline void SetWriteTime(const std::string& path, std::int64_t time)
{
    const HANDLE file = CreateFileW(TempDir::Native(path).c_str(), FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // The first conversion keeps the low 32 bits, the second the high ones.
    const FILETIME at {DWORD(time), DWORD(time >> 32)};
    SetFileTime(file, nullptr, nullptr, &at);
    CloseHandle(file);
}

// FILETIME counts steps of 100 nanoseconds.
constexpr std::int64_t WriteTimeTicksPerSecond = 10'000'000;
#else
inline std::int64_t WriteTime(const std::string& path)
{
    return std::filesystem::last_write_time(path).time_since_epoch().count();
}

inline void SetWriteTime(const std::string& path, std::int64_t time)
{
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type(std::filesystem::file_time_type::duration(time)));
}

// Follows the library's own clock: with nanosecond ticks this is 1'000'000'000.
constexpr std::int64_t WriteTimeTicksPerSecond
    = std::filesystem::file_time_type::duration(std::chrono::seconds(1)).count();
#endif
