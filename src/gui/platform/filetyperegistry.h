#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Where the program records itself as the handler of a file type: the
// system's file-type registry, or whatever stands in for it. Key paths use
// "\" between levels, as the registry does; texts are bytes in UTF-8.
class FileTypeRegistry {
public:
    enum class WriteResult {
        Written,
        KeyNotCreated, // the key was not there and could not be made
        KeyNotOpened, // the key exists but could not be opened: nothing written
        DataNotSet, // the key is there but its value could not be stored
    };
    // Opens the registry for one file type's writes; the object is released afterwards.
    using Opener = std::function<std::unique_ptr<FileTypeRegistry>()>;

    FileTypeRegistry() = default;
    virtual ~FileTypeRegistry() = default;
    FileTypeRegistry(const FileTypeRegistry&) = delete;
    FileTypeRegistry& operator=(const FileTypeRegistry&) = delete;

    // Creates the key, with any missing parents, when it is not there yet, then
    // sets its default (unnamed) value to the text.
    virtual WriteResult WriteDefault(const std::string& key, const std::string& value) = 0;
    // The key's default value; nothing when the key, or a text value of it,
    // is not there or cannot be read.
    virtual std::optional<std::string> ReadDefault(const std::string& key) = 0;

    // The registry of this system for the running user; each system's back
    // end defines it.
    static std::unique_ptr<FileTypeRegistry> OpenSystem();
};
