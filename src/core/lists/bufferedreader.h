#pragma once

#include "core/platform/inputfile.h"

#include <cstdint>
#include <vector>

// Sequential reads of small pieces from an InputFile.
class BufferedReader {
public:
    explicit BufferedReader(InputFile& file)
        : file_(file)
        , buffer_(65536)
    {
    }

    // False, with nothing promised about dest, when the file ends first.
    bool ReadExact(std::uint8_t* dest, std::size_t count);
    // Bytes between the read position and the end of the file as it was
    // opened; asked once per PAR entry, so it makes no system call.
    std::int64_t Remaining() const;

private:
    InputFile& file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;
};
