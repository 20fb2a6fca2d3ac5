#include "gui/platform/filetyperegistrywindows.h"

#include "core/platform/widetext.h"

#include <vector>

// Made, closed, opened again and written: a key that was made but cannot be
// opened is passed over without a value.
FileTypeRegistry::WriteResult FileTypeRegistryWindows::WriteDefault(
    const std::string& key, const std::string& value)
{
    const std::optional<std::wstring> path = WideFromUtf8(under_ + key);
    HKEY created = nullptr;
    if (!path
        || RegCreateKeyExW(
               root_, path->c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr)
            != ERROR_SUCCESS) {
        return WriteResult::KeyNotCreated;
    }
    RegCloseKey(created);

    HKEY opened = nullptr;
    if (RegOpenKeyExW(root_, path->c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS)
        return WriteResult::KeyNotOpened;
    // The text is stored with its terminating zero.
    const std::optional<std::wstring> data = WideFromUtf8(value);
    const LONG set = data
        ? RegSetValueExW(opened, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(data->c_str()),
            DWORD((data->size() + 1) * sizeof(wchar_t)))
        : ERROR_INVALID_DATA;
    RegCloseKey(opened);
    return set == ERROR_SUCCESS ? WriteResult::Written : WriteResult::DataNotSet;
}

std::optional<std::string> FileTypeRegistryWindows::ReadDefault(const std::string& key)
{
    const std::optional<std::wstring> path = WideFromUtf8(under_ + key);
    DWORD size = 0;
    if (!path
        || RegGetValueW(root_, path->c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size)
            != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
    size = DWORD(text.size() * sizeof(wchar_t));
    if (RegGetValueW(root_, path->c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &size)
        != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size counts the terminating zero.
    const std::size_t units = size / sizeof(wchar_t);
    return Utf8FromWide(std::wstring_view(text.data(), units > 0 ? units - 1 : 0));
}

// HKEY_CURRENT_USER\Software\Classes: written without rights over the
// machine, for the user alone, and seen first through HKEY_CLASSES_ROOT,
// whose writes would go to the machine's classes.
std::unique_ptr<FileTypeRegistry> FileTypeRegistry::OpenSystem()
{
    return std::make_unique<FileTypeRegistryWindows>(HKEY_CURRENT_USER, "Software\\Classes\\");
}
