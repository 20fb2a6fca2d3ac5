#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// A fresh folder per test, removed afterwards. Paths are UTF-8 text, as the
// core takes them on every system.
class TempDir {
public:
    TempDir()
    {
        std::random_device random;
        do
            path_
                = std::filesystem::temp_directory_path() / ("quorvin-" + std::to_string(random()));
        while (!std::filesystem::create_directory(path_));
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with "/" between its parts, on Windows too as Qt writes
    // paths there, and a trailing "/", ready to put a name behind.
    std::string Dir() const
    {
        const std::u8string dir = path_.generic_u8string();
        return std::string(dir.begin(), dir.end()) + "/";
    }
    std::string Path(const std::string& name) const { return Dir() + name; }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        std::ofstream(Native(path), std::ios::binary) << bytes;
        return path;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(Native(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A UTF-8 path as the standard library's file calls take it.
    static std::filesystem::path Native(const std::string& path)
    {
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
    }

private:
    std::filesystem::path path_;
};
