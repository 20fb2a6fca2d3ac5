#pragma once

#include <cstdint>
#include <string>

// A file opened for reading while other programs may go on reading and
// writing it. Its size is asked anew on every call, so a file that grows or
// shrinks while it is read is followed.
class InputFile {
public:
    // Throws EFOpenError naming shownName when the file cannot be opened or
    // is no regular file.
    InputFile(const std::string& path, const std::string& shownName);
    virtual ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    virtual std::int64_t Size();
    std::int64_t Position() const { return position_; }
    // Reads up to count bytes; the number got, 0 at the end, -1 on an error.
    virtual std::int64_t Read(std::uint8_t* buffer, std::int64_t count);

protected:
    int fd_ = -1;
    std::int64_t position_ = 0;
};
