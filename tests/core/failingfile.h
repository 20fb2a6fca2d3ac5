#pragma once

#include "core/platform/inputfile.h"

// Reads through the real file but fails the reads after a number of them.
class FailingFile final : public InputFile {
public:
    FailingFile(const std::string& path, const std::string& shown, int failAfter)
        : InputFile(path, shown)
        , left_(failAfter)
    {
    }
    std::int64_t Read(std::uint8_t* buffer, std::int64_t count) override
    {
        return left_-- > 0 ? InputFile::Read(buffer, count) : -1;
    }

private:
    int left_;
};
