#include "core/lists/listlines.h"

#include "core/platform/openerror.h"
#include "core/text/textlines.h"

#include <algorithm>
#include <cstring>
#include <new>

ListLines::ListLines(
    const std::string& path, std::function<bool()> keepReading, std::size_t blockSize)
    : file_(path, path)
    , keepReading_(std::move(keepReading))
    , blockSize_(blockSize)
{
    start();
    if (failed_)
        throw EFOpenError(path);
}

void ListLines::start()
{
    begin_ = scanned_ = end_ = heldEnd_ = 0;
    atEnd_ = failed_ = stopped_ = cutAtNul_ = false;
    // Enough of the start to tell its byte-order mark, if any, before a
    // NUL byte may cut anything: text in UTF-16 holds them everywhere.
    detecting_ = true;
    while (end_ < 3 && readBlock()) { }
    const std::string_view head(held_.get(), end_);
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
        while (readBlock()) { }
        const std::string text = textlines::DecodeByteOrderMark(std::string(held_.get(), end_));
        makeRoom(text.size());
        std::memcpy(held_.get(), text.data(), text.size());
        end_ = text.size();
        whole_ = true;
    } else if (head.starts_with("\xEF\xBB\xBF")) {
        begin_ = scanned_ = 3;
    }
    detecting_ = false;
    endAtNul(begin_);
}

void ListLines::makeRoom(std::size_t bytes)
{
    if (bytes <= room_)
        return;
    void* more = std::realloc(held_.get(), bytes);
    if (!more)
        throw std::bad_alloc();
    static_cast<void>(held_.release()); // realloc took it
    held_.reset(static_cast<char*>(more));
    room_ = bytes;
}

void ListLines::Rewind()
{
    if (whole_) {
        begin_ = scanned_ = 0;
        stopped_ = false;
        cutAtNul_ = heldEnd_ > end_;
        return;
    }
    if (!file_.Rewind()) {
        failed_ = true;
        return;
    }
    start();
}

bool ListLines::readBlock()
{
    if (atEnd_)
        return false;
    // The line begun moves to the front; a line longer than what is held
    // makes room for itself.
    if (begin_ > 0) {
        std::memmove(held_.get(), held_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    if (room_ < end_ + blockSize_)
        makeRoom(std::max(room_ + room_ / 2, end_ + blockSize_));
    const std::int64_t got = file_.Read(
        reinterpret_cast<std::uint8_t*>(held_.get() + end_), static_cast<std::int64_t>(blockSize_));
    if (got <= 0) {
        atEnd_ = true;
        failed_ = got < 0;
        return false;
    }
    const std::size_t from = end_;
    end_ += static_cast<std::size_t>(got);
    if (!detecting_)
        endAtNul(from);
    if (!keepReading_()) {
        stopped_ = true;
        return false;
    }
    return true;
}

void ListLines::endAtNul(std::size_t from)
{
    if (!nulEnds_)
        return;
    const void* nul = std::memchr(held_.get() + from, '\0', end_ - from);
    if (!nul)
        return;
    heldEnd_ = end_;
    end_ = static_cast<std::size_t>(static_cast<const char*>(nul) - held_.get());
    afterNul_ = end_ + 1;
    cutAtNul_ = atEnd_ = true;
}

std::uint64_t ListLines::EntriesAfterNul()
{
    if (!cutAtNul_ || stopped_)
        return 0;
    std::uint64_t entries = 0;
    // Of the line being looked at: its first byte other than NUL, and
    // whether it holds more than blanks and NULs.
    char first = '\0';
    bool filled = false;
    const auto endLine = [&] {
        entries += filled && first != ';';
        first = '\0';
        filled = false;
    };
    const auto look = [&](const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = bytes[i];
            if (c == '\r' || c == '\n') {
                endLine();
                continue;
            }
            if (first == '\0')
                first = c;
            filled = filled || (c != ' ' && c != '\t' && c != '\0');
        }
    };
    look(held_.get() + afterNul_, heldEnd_ - afterNul_);
    // The rest of the file a block at a time, in the room a block takes.
    std::string block(blockSize_, '\0');
    for (;;) {
        const std::int64_t got = whole_ ? 0
                                        : file_.Read(reinterpret_cast<std::uint8_t*>(block.data()),
                                            static_cast<std::int64_t>(block.size()));
        if (got <= 0) {
            failed_ = got < 0;
            break;
        }
        look(block.data(), static_cast<std::size_t>(got));
        if (!keepReading_()) {
            stopped_ = true;
            return 0;
        }
    }
    endLine();
    cutAtNul_ = false;
    return entries;
}

bool ListLines::Next(std::string_view& line)
{
    while (!failed_ && !stopped_) {
        // A plain scan: a search for either of two characters tests each
        // against both through a library call, a large part of a load.
        const char* text = held_.get();
        std::size_t at = scanned_;
        while (at < end_ && text[at] != '\r' && text[at] != '\n')
            ++at;
        // A CR at the end of what is held may be the start of a CR LF.
        if (at < end_ && (text[at] == '\n' || at + 1 < end_ || atEnd_)) {
            line = std::string_view(text + begin_, at - begin_);
            begin_ = at + 1;
            if (text[at] == '\r' && begin_ < end_ && text[begin_] == '\n')
                ++begin_;
            scanned_ = begin_;
            return true;
        }
        scanned_ = at;
        // At the end now, a CR held back ends its line after all.
        if (readBlock() || (atEnd_ && scanned_ < end_))
            continue;
        // A last line without an end counts.
        if (failed_ || stopped_ || begin_ == end_)
            return false;
        line = std::string_view(held_.get() + begin_, end_ - begin_);
        begin_ = scanned_ = end_;
        return true;
    }
    return false;
}
