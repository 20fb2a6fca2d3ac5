#pragma once
// What the Win32 side of the layer shares between its files.

#include "core/platform/fileio.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace win32file {

// Describes the file behind an open handle (a HANDLE) as fileio does; false
// when the system cannot say.
bool Describe(void* handle, fileio::FileInfo& info);

// A file time (100 ns steps since 1601) as nanoseconds since 1970.
std::int64_t UnixNanoseconds(std::int64_t fileTime);

} // namespace win32file
