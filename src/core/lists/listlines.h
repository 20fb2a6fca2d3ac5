#pragma once

#include "core/platform/inputfile.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The lines of a list file, read a block at a time: a list of any size
// holds no more memory than a block or its longest line, never its whole
// text. Lines end as textlines::SplitLineViews ends them, at CR LF, a lone
// LF or a lone CR, and a NUL byte ends the text (unless told it is a byte
// of its line); a UTF-8 byte-order mark is skipped. A list in UTF-16 (with its byte-order mark) is
// held whole, decoded to UTF-8, as the loaders read names in UTF-8 only.
class ListLines {
public:
    static constexpr std::size_t BlockSize = 256 * 1024;

    // Throws EFOpenError naming path when the file cannot be opened or
    // read. keepReading is asked after every block read: false ends the
    // lines there, so a reader that yields to the user can stop at once.
    ListLines(const std::string& path, std::function<bool()> keepReading,
        std::size_t blockSize = BlockSize);

    // The next line, valid until the next call; false at the end of the
    // text, after a failed read, or once keepReading said no.
    bool Next(std::string_view& line);
    // A read failed: the lines given are not all of the list.
    bool Failed() const { return failed_; }
    // Back before the first line.
    void Rewind();
    // Whether a NUL byte ends the text, from the next rewind on; else it is
    // a byte of its line like any other.
    void SetNulEndsText(bool ends) { nulEnds_ = ends; }
    // Once the lines ended at a NUL byte: how many lines after it would
    // have named a file, read to the end of the file (a line holding more
    // than blanks and NULs whose first byte, NULs aside, is no ";"). The rest
    // of the NUL's own line counts as one.
    std::uint64_t EntriesAfterNul();

private:
    void start();
    // Reads the next block behind what is held, keeping the line begun;
    // false when nothing more comes.
    bool readBlock();
    void endAtNul(std::size_t from);

    InputFile file_;
    std::function<bool()> keepReading_;
    std::size_t blockSize_;
    // The bytes held, grown by realloc: the system moves a large block
    // without copying it, so a line costs about its own length, not twice.
    std::unique_ptr<char, void (*)(void*)> held_ {nullptr, std::free};
    std::size_t room_ = 0; // of held_
    void makeRoom(std::size_t bytes);
    std::size_t begin_ = 0; // of the next line
    std::size_t scanned_ = 0; // no line ends between begin_ and here
    std::size_t end_ = 0; // of the bytes held
    bool atEnd_ = false; // nothing more to read
    bool failed_ = false;
    bool stopped_ = false;
    bool detecting_ = false; // looking for a byte-order mark
    bool whole_ = false; // held_ is the whole decoded text
    bool nulEnds_ = true;
    // After a NUL ended the text: the bytes held behind it.
    std::size_t afterNul_ = 0, heldEnd_ = 0;
    bool cutAtNul_ = false;
};
