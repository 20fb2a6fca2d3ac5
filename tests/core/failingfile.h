#pragma once

#include "core/platform/inputfile.h"

#include <memory>
#include <utility>

// Reads through the real file but fails the reads after a number of them.
class FailingFile final : public InputFile {
public:
    FailingFile(const std::string& path, int failAfter)
        : InputFile(path, path)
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

// A file of a test's own kind as Checker::OpenFile gives one: null where
// it cannot be opened.
template <class File, class... Arguments>
std::unique_ptr<InputFile> OpenedAs(const std::string& path, Arguments&&... arguments)
{
    try {
        return std::make_unique<File>(path, std::forward<Arguments>(arguments)...);
    } catch (const EFOpenError&) {
        return nullptr;
    }
}
