#pragma once
// Whether a file system keeps each file's change time itself, so that no
// program can set it back: only there can a record of a file's times tell
// that the file is still the one that was read. A FUSE file system (where
// the change time is whatever the program behind it says, often a copy of
// the write time), a read-only image (whose times were written into it)
// and FAT (which keeps no change time) cannot.

#include <string>

namespace platform {

// The file system that holds path: on Linux by the type statfs gives, on
// Windows a fixed NTFS or ReFS volume with its change journal switched on
// (there the journal's numbers stand for the change time, which a program
// may set: FileInfo::journal). False where it cannot be told.
bool KeepsChangeTimes(const std::string& path);

} // namespace platform
