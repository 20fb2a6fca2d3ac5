#include "gui/platform/filetyperegistrywindows.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using WriteResult = FileTypeRegistry::WriteResult;

// A key of the test's own under the user's classes, removed with everything
// below it afterwards: the real associations are never touched.
class TestRoot {
public:
    TestRoot()
        : name_(L"Software\\Classes\\QuorvinTest-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(GetTickCount64()))
    {
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key_, nullptr),
            ERROR_SUCCESS);
    }
    ~TestRoot()
    {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
    }
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    HKEY Key() const { return key_; }

    // The default value of a key below the root, when it is text.
    std::optional<std::wstring> Default(const std::wstring& key) const
    {
        wchar_t text[512];
        DWORD size = sizeof text;
        if (RegGetValueW(key_, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size)
            != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(text);
    }

private:
    std::wstring name_;
    HKEY key_ = nullptr;
};

} // namespace

TEST(FileTypeRegistryWindows, WritesDefaultTextsMakingMissingKeys)
{
    TestRoot root;
    FileTypeRegistryWindows registry(root.Key());
    const struct {
        std::string key;
        std::string value;
        std::wstring stored;
    } cases[] = {
        {".SFV", "SFVFile", L"SFVFile"},
        {"SFVFile\\shell\\open\\command", "\"C:\\Quorvin\\quorvin.exe\" \"%1\"",
            L"\"C:\\Quorvin\\quorvin.exe\" \"%1\""},
        {"SFVFile\\shell\\check", "", L""},
        // A second write replaces the text; letters beyond ASCII arrive whole.
        {".SFV",
            "Pr\xc3\xbc"
            "fsumme \xe6\x97\xa5",
            L"Pr\u00fcfsumme \u65e5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry.WriteDefault(c.key, c.value), WriteResult::Written) << c.key;
        const std::wstring key(c.key.begin(), c.key.end());
        EXPECT_EQ(root.Default(key), c.stored) << c.key;
        // Read back as it was written.
        EXPECT_EQ(registry.ReadDefault(c.key), c.value) << c.key;
    }
    EXPECT_EQ(root.Default(L"SFVFile\\shell"), std::nullopt);
    EXPECT_EQ(registry.ReadDefault("SFVFile\\shell"), std::nullopt);
    EXPECT_EQ(registry.ReadDefault(".NONE"), std::nullopt);
}

TEST(FileTypeRegistryWindows, WritesThatFailAreReportedByKind)
{
    TestRoot root;
    FileTypeRegistryWindows registry(root.Key());
    const std::string notUtf8 = "\xc3(";
    const struct {
        std::string key;
        std::string value;
        WriteResult result;
    } cases[] = {
        {".PAR" + notUtf8, "PARFile", WriteResult::KeyNotCreated},
        {".PAR\\" + std::string(300, 'k'), "PARFile", WriteResult::KeyNotCreated},
        {".PAR", "PARFile" + notUtf8, WriteResult::DataNotSet},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registry.WriteDefault(c.key, c.value), c.result) << c.key;
    // The key of a text that could not be stored is there, without a value.
    EXPECT_EQ(root.Default(L".PAR"), std::nullopt);
}

TEST(FileTypeRegistryWindows, SystemRegistryIsTheUsersOwnClasses)
{
    // A type of the test's own, not there before: a write through
    // HKEY_CLASSES_ROOT would land in the machine's classes.
    const std::string type = ".quorvintest-" + std::to_string(GetCurrentProcessId()) + "-"
        + std::to_string(GetTickCount64());
    const std::wstring wide(type.begin(), type.end());
    const WriteResult written
        = FileTypeRegistry::OpenSystem()->WriteDefault(type, "Quorvin Checker");
    wchar_t text[64];
    DWORD size = sizeof text;
    const LONG read = RegGetValueW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + wide).c_str(),
        nullptr, RRF_RT_REG_SZ, nullptr, text, &size);
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + wide).c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + wide).c_str());
    EXPECT_EQ(written, WriteResult::Written);
    ASSERT_EQ(read, ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), L"Quorvin Checker");
}
