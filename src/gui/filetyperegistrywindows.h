/*
 * Declares the Windows way to write a key's default value; elsewhere it declares nothing.
 */
#pragma once

#ifdef _WIN32

#include "gui/filetyperegistry.h"

// The Windows registry under HKEY_CLASSES_ROOT.
class FileTypeRegistryWindows final : public FileTypeRegistry {
public:
    WriteResult WriteDefault(const std::string& key, const std::string& value) override;
};

#endif
