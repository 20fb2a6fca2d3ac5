#pragma once
// Raised when an index or a field lies outside the range it must have.

#include <stdexcept>

class ERangeError : public std::runtime_error {
public:
    ERangeError()
        : std::runtime_error("Range check error")
    {
    }
};
