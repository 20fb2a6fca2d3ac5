#pragma once
// A file read and written at any offset, for a repair: the slices it reads
// lie anywhere in the files of a set, and a rebuilt file is written slice
// by slice. Files are created only where no name is, never through a link,
// and replaced only by a rename. Nothing here throws.

#include <cstdint>
#include <memory>
#include <string>

class RandomFile final {
public:
    ~RandomFile();
    RandomFile(const RandomFile&) = delete;
    RandomFile& operator=(const RandomFile&) = delete;

    // A regular file opened for reading; null when it cannot be.
    static std::unique_ptr<RandomFile> OpenRead(const std::string& path);
    // A new empty file for reading and writing, only where nothing is at
    // path (a link there, even a dangling one, counts); null otherwise.
    static std::unique_ptr<RandomFile> CreateNew(const std::string& path);

    // Up to count bytes from offset; fewer only at the file's end; -1 on
    // an error.
    std::int64_t ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count);
    // All count bytes at offset, or false.
    bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);
    bool Resize(std::uint64_t size);
    // What was written is on the disk.
    bool Flush();
    std::int64_t Size();

    // Whether a symbolic link (or on Windows any reparse point) is at path,
    // the link itself looked at.
    static bool IsLink(const std::string& path);
    // Whether anything at all is at path, a dangling link too.
    static bool Exists(const std::string& path);
    // Renames from to to; with replace false only where nothing is at to.
    static bool Rename(const std::string& from, const std::string& to, bool replace);
    // Creates one folder, for this user and those the umask lets in.
    static bool MakeFolder(const std::string& path);
    // Removes an empty folder.
    static bool RemoveFolder(const std::string& path);

private:
    explicit RandomFile(std::intptr_t handle)
        : handle_(handle)
    {
    }
    std::intptr_t handle_;
};
