#pragma once

#include "gui/platform/filetyperegistry.h"

#include <windows.h>

// The Windows registry under HKEY_CLASSES_ROOT, or under another open key
// (tests use a key of their own).
class FileTypeRegistryWindows final : public FileTypeRegistry {
public:
    explicit FileTypeRegistryWindows(HKEY root = HKEY_CLASSES_ROOT)
        : root_(root)
    {
    }

    WriteResult WriteDefault(const std::string& key, const std::string& value) override;

private:
    HKEY root_;
};
