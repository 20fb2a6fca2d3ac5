/*
 * Serves small sequential reads from one block, refilled from the file only once it is used up.
 */
#include "core/lists/bufferedreader.h"

#include <algorithm>
#include <cstring>

bool BufferedReader::ReadExact(std::uint8_t* dest, std::size_t count)
{
    while (count > 0) {
        if (begin_ == end_) {
            const std::int64_t got
                = file_.Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
            if (got <= 0)
                return false;
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        const std::size_t n = std::min(count, end_ - begin_);
        std::memcpy(dest, buffer_.data() + begin_, n);
        begin_ += n;
        dest += n;
        count -= n;
    }
    return true;
}

std::int64_t BufferedReader::Remaining() const
{
    // The file's position is already past these bytes, so they are added back; a file read beyond
    // its opening size counts 0, not less.
    const std::int64_t buffered = static_cast<std::int64_t>(end_ - begin_);
    return std::max<std::int64_t>(0, file_.SizeAtOpen() - file_.Position()) + buffered;
}
