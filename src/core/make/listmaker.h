#pragma once
// Makes a list from files and folders: finds the files, reads each for its
// checksum (several at once with more than one job, see HashAhead) and
// writes the list. Names are relative to the list's folder, with "/"
// between folders on every system; a folder stands for its files in name
// order (letter case ignored), then its sub-folders when recursive, whose
// links are not followed. The list itself and its cache are never listed.

#include "core/cache/verifiedfile.h"
#include "core/lists/listwriter.h"
#include "core/platform/fileio.h"
#include "digest/digestkind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class HashAhead;

struct MadeFile {
    std::string Path; // as opened: the argument, or its folder and the name found there
    std::string Name; // as listed
    std::string Sum; // the checksum as FileDigest gives it, once read
    std::int64_t Size = 0; // as found, then as read
    std::int64_t Modified = 0; // nanoseconds since 1970
    VerifiedFile Read; // the file the read saw, where it may vouch for it
    std::string Error; // why the file is left out; empty while it is listed
};

class ListMaker {
public:
    // Told while a file is read: bytes of it read so far, and of every file
    // read in all. False asks for a stop.
    using Progress
        = std::function<bool(const MadeFile& file, std::int64_t position, std::int64_t done)>;

    // list: the list's path; empty for a list on standard output, whose
    // names are relative to the current folder.
    ListMaker(DigestKind kind, ListForm form, std::string list);

    // The list's path; empty for one on standard output.
    const std::string& List() const { return list_; }
    DigestKind Kind() const { return kind_; }
    ListForm Form() const { return form_; }
    // False when the list's folder cannot be found.
    bool HasFolder() const { return !folder_.empty(); }

    // Adds a file, or a folder's files; what cannot be found or listed
    // comes as a file with an error.
    void Add(const std::string& argument, bool recursive);
    // The bytes to read, as the files were found.
    std::int64_t Bytes() const { return bytes_; }
    // A file given was the list itself, which is then not listed.
    bool ListsItself() const { return listsItself_; }

    // Reads every file that has no error; false when progress asked for a
    // stop. jobs: files read at once.
    bool Read(int jobs, const Progress& progress);
    const std::vector<MadeFile>& Files() const { return files_; }
    // How many files were left out.
    int Errors() const;

    // The list of the files read.
    std::string Text(std::string_view generator) const;

private:
    void addFolder(const std::string& path, const std::string& prefix, bool recursive);
    void addFile(std::string path, std::string name);
    void fail(const std::string& path, std::string error);
    // Reads files_[i] itself; false when stopped.
    bool readFile(std::size_t i, const Progress& progress);
    // Takes what a worker read of files_[i], else reads it; false when stopped.
    bool takeAhead(HashAhead& ahead, std::size_t i, const Progress& progress);
    // The name of a file or folder (its canonical path) relative to the
    // list's folder; none where no path leads there (another drive).
    std::optional<std::string> nameOf(const std::string& canonical) const;

    DigestKind kind_;
    ListForm form_;
    ListWriter writer_; // for the names it can hold
    std::string list_;
    std::string folder_; // the list's folder, absolute, links resolved, with "/" after it
    // The list and its cache, when they are there: never listed.
    fileio::FileInfo listFile_, cacheFile_;
    std::int64_t bytes_ = 0;
    std::int64_t done_ = 0;
    bool listsItself_ = false;
    std::vector<MadeFile> files_;
    std::vector<std::uint8_t> buffer_;
};
