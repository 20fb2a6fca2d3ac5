#pragma once

#include "gui/platform/filetyperegistry.h"

#include <windows.h>

#include <string>
#include <utility>

// The Windows registry below an open key and a path under it: the system's
// is the running user's classes (tests use a key of their own).
class FileTypeRegistryWindows final : public FileTypeRegistry {
public:
    explicit FileTypeRegistryWindows(HKEY root, std::string under = {})
        : root_(root)
        , under_(std::move(under))
    {
    }

    WriteResult WriteDefault(const std::string& key, const std::string& value) override;
    std::optional<std::string> ReadDefault(const std::string& key) override;

private:
    HKEY root_;
    std::string under_; // with a trailing "\", or empty
};
