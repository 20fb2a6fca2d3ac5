#ifdef _WIN32

#include "gui/filetyperegistrywindows.h"

#include <QString>

#include <windows.h>

namespace {

std::wstring Wide(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

} // namespace

// Made, closed, opened again and written: a key that was made but cannot be
// opened is passed over without a value.
FileTypeRegistry::WriteResult FileTypeRegistryWindows::WriteDefault(
    const std::string& key, const std::string& value)
{
    const std::wstring path = Wide(key);
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
            &created, nullptr)
        != ERROR_SUCCESS) {
        return WriteResult::KeyNotCreated;
    }
    RegCloseKey(created);

    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, &opened)
        != ERROR_SUCCESS) {
        return WriteResult::KeyNotOpened;
    }
    // The text is stored with its terminating zero.
    const std::wstring data = Wide(value);
    const LONG set = RegSetValueExW(opened, L"", 0, REG_SZ,
        reinterpret_cast<const BYTE*>(data.c_str()), DWORD((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    return set == ERROR_SUCCESS ? WriteResult::Written : WriteResult::DataNotSet;
}

#endif
