#pragma once
// What the POSIX side of the layer shares between its files: the rules for
// names, interrupted calls and regular files, once.

#include "core/platform/fileio.h"

#include <cerrno>
#include <string>

struct stat;

namespace posixfile {

// A path some file may have: not empty, no NUL.
bool Usable(const std::string& path);

// A system call again while a signal interrupted it.
template <typename Call> auto Retried(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

void Describe(const struct stat& st, fileio::FileInfo& info);

// Describes an open file; false when it is no regular file.
bool DescribeRegular(int fd, fileio::FileInfo& info);

// Opens without waiting (a FIFO without a writer would block the open) and
// keeps the descriptor only for a regular file, described in info; -1
// otherwise.
int OpenRegular(const std::string& path, int flags, fileio::FileInfo& info);

} // namespace posixfile
