#pragma once

#include <stdexcept>
#include <string>

// A file could not be opened or read as a whole; the message names it.
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(const std::string& fileName)
        : std::runtime_error(Text(fileName))
    {
    }
    // The message, for a caller that tells it without throwing.
    static std::string Text(const std::string& fileName) { return "Cannot open file " + fileName; }
};
