#pragma once
// Raised when a count would not fit in its integer type.

#include <stdexcept>

class EIntOverflow : public std::runtime_error {
public:
    EIntOverflow()
        : std::runtime_error("Integer overflow")
    {
    }
};
