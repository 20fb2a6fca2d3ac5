#pragma once

#include <QString>

#include <string>

// Names of files between Qt and the core. The core takes a name as the
// system's bytes on Linux, where a name need not be UTF-8, and as UTF-8 on
// Windows, whose names are Unicode: there Qt's 8-bit form, the ANSI code
// page, would lose what that page cannot hold.
namespace filenames {

std::string ToCore(const QString& name);
QString FromCore(const std::string& name);

} // namespace filenames
