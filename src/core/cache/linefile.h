#pragma once

#include "core/cache/cachefiles.h"

#include <string>
#include <string_view>
#include <vector>

// A file of lines held in memory and read again only when it changed on disk
// (size, time or identity), so another program's edits are still seen. Lines
// are read as lists of lines are, except that a byte-order mark is never
// decoded: these files are our own byte format. Written lines end in CR LF.
class LineFile {
public:
    explicit LineFile(CacheFiles& files)
        : files_(files)
    {
    }

    void SetPath(std::string path);
    const std::string& Path() const { return path_; }

    // While steady, the file is looked at once instead of at every refresh:
    // for a load, which runs through without yielding to anyone.
    void SetSteady(bool steady);

    // Looks at the file and reads it anew when it changed: true when Lines
    // now holds its lines (none when it is gone or unreadable). A forced
    // refresh looks even while steady.
    bool Refresh(bool force = false);
    // The lines as last read: views into a text kept until the next read,
    // which the writes below leave alone.
    const std::vector<std::string_view>& Lines() const { return lines_; }
    const std::string& Text() const { return text_; }
    // Whether a refresh would read the file: it changed since it was read,
    // or was never read. While steady, only the first look counts.
    bool Changed();

    // The file is there but is no regular file or could not be read: it is
    // neither trusted nor written.
    bool Unreadable() const { return exists_ && !readable_; }
    // A file holding NUL (UTF-16 text, say) lists nothing beyond it, and a
    // rewrite would lose what follows: it is read, never written. Nor is a
    // link, which leads where the owner of the folder points it.
    bool Writable() const { return !Unreadable() && !nul_ && !linked_; }
    bool Linked() const { return linked_; }

    // Appends one line in a single write; only for an existing file in the
    // form we write (every line ended by CR LF, no NUL).
    bool Append(std::string_view line);
    bool Rewrite(const std::vector<std::string_view>& lines);
    // The last look found no file.
    bool Absent() const { return absent_; }
    bool CanAppend() const { return exists_ && readable_ && ourForm_ && !nul_ && !linked_; }

    // Drops what is held, so the next refresh reads the file.
    void Forget();

private:
    CacheFiles& files_;
    std::string path_;
    bool steady_ = false;
    bool looked_ = false; // the file was looked at since it became steady
    bool held_ = false; // the lines mirror the file whose identity is id_
    bool exists_ = false;
    bool absent_ = false; // the last look found no file, and the lines are empty
    bool readable_ = false;
    bool ourForm_ = false;
    bool nul_ = false;
    bool linked_ = false;
    fileio::FileInfo id_;
    std::string text_;
    std::vector<std::string_view> lines_;
};
