#pragma once

#include "core/bufferedreader.h"

#include <cstdint>
#include <string>

// Reads a name of byteCount bytes of UTF-16LE, keeping the low byte of each
// unit; an odd last byte stays unread, fewer than 2 bytes read nothing.
// fullName gets the whole name in UTF-8 when that differs from the low
// bytes, else it is left empty.
// False when the file ends before the name does: the name is then not read
// at all, so a bogus length never costs more than the file holds.
bool ReadParName(
    BufferedReader& stream, std::int64_t byteCount, std::string& name, std::string& fullName);
