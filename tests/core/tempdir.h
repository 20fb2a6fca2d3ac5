/*
 * Gives a test its own folder under the system's temporary one, with helpers to build paths in it
 * and to write and read whole files as raw bytes.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvin-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // A copy would remove the same folder a second time, perhaps while the other is still in use.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with a trailing "/", ready to put a name behind.
    std::string Dir() const { return path_.string() + "/"; }
    std::string Path(const std::string& name) const { return Dir() + name; }

    // Creates no folders: one named in the path must exist already.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A file that does not exist reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};
