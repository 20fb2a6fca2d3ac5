#pragma once

#include <stdexcept>
#include <string>

// A registry write that failed; the message is shown by the application's error box.
class ERegistryException final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
