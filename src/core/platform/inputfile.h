#pragma once

#include "core/platform/fileio.h"
#include "core/platform/openerror.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

// A regular file opened for reading while other programs may go on reading
// and writing it.
class InputFile {
public:
    // Throws EFOpenError naming shownName when the file cannot be opened or
    // is no regular file.
    InputFile(const std::string& path, const std::string& shownName)
    {
        if (!open(path))
            throw EFOpenError(shownName);
    }
    // The same without an exception: null when the file cannot be opened or
    // is no regular file. A run tries many files that may be gone, and
    // unwinding costs more than the failed open.
    static std::unique_ptr<InputFile> Open(const std::string& path)
    {
        std::unique_ptr<InputFile> file(new InputFile());
        if (!file->open(path))
            return nullptr;
        return file;
    }
    virtual ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size as it was when opened.
    std::int64_t SizeAtOpen() const { return infoAtOpen_.size; }
    // Nanoseconds since 1970.
    std::int64_t ModifiedAtOpen() const { return infoAtOpen_.modified; }
    std::int64_t Position() const { return position_; }
    // Reads up to count bytes; the number got, 0 at the end, -1 on an error.
    virtual std::int64_t Read(std::uint8_t* buffer, std::int64_t count);
    // Back to the file's start; false on an error.
    bool Rewind();
    // Up to count bytes from the start of the file at path, and its size;
    // false when it cannot be opened.
    static bool Head(
        const std::string& path, std::size_t count, std::string& head, std::int64_t& size)
    {
        const std::unique_ptr<InputFile> file = Open(path);
        if (!file)
            return false;
        head.resize(count);
        const std::int64_t got
            = file->Read(reinterpret_cast<std::uint8_t*>(head.data()), std::int64_t(count));
        head.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        size = file->SizeAtOpen();
        return true;
    }
    // The file's state as it was when opened.
    const fileio::FileInfo& InfoAtOpen() const { return infoAtOpen_; }
    // The wall clock right before the open, in nanoseconds since 1970.
    std::int64_t OpenedAt() const { return openedAt_; }
    // The file's state now, its size included; a file that cannot be looked
    // at is no regular one.
    virtual fileio::FileInfo InfoNow();

protected:
    int fd_ = -1;
    std::int64_t position_ = 0;
    fileio::FileInfo infoAtOpen_;
    std::int64_t openedAt_ = 0;

private:
    InputFile() = default;
    // False when the file cannot be opened or is no regular file.
    bool open(const std::string& path);
};
