#pragma once
// What the command line needs of the system besides the core's file access:
// its arguments, its streams and the terminal. The build picks the file for
// the system.

#include <cstdio>
#include <string>
#include <vector>

namespace console {

// The arguments as UTF-8 on every system (on POSIX the bytes as given).
std::vector<std::string> Arguments(int argc, char** argv);

// Sets the standard streams up to pass bytes unchanged: UTF-8 text out, no
// line-end translation. A stream the caller closed stays unusable, and no
// file opened later takes its place.
void PrepareStreams();

// The processors this process may run on.
int Processors();

bool IsTerminal(std::FILE* stream);
// The terminal's width in columns; 80 when the system cannot say.
int TerminalColumns(std::FILE* terminal);

// Why the file or folder at path cannot be opened, as the system words it;
// empty when it now can be.
std::string WhyUnreadable(const std::string& path);

} // namespace console
