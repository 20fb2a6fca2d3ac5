#pragma once

#include <stdexcept>
#include <string>

// A file could not be opened or read as a whole; the message names it.
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& fileName)
        : std::runtime_error("Cannot open file " + fileName)
    {
    }
};
