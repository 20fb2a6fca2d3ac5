#pragma once
// The environment as the tests change it, alike on every system.

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
// The user's cache folder comes from here on Windows.
inline constexpr const char* CacheHomeVariable = "LOCALAPPDATA";
#else
inline constexpr const char* CacheHomeVariable = "XDG_CACHE_HOME";
#endif

inline void SetEnv(const char* name, const std::string& value)
{
#ifdef _WIN32
    // An empty value would remove the variable on Windows.
    _putenv_s(name, value.empty() ? " " : value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name)
{
#ifdef _WIN32
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

// The value, empty when unset.
inline std::string GetEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Sets a variable for as long as it lives, then puts back what was there:
// the value, or no variable at all.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : name_(name)
    {
        if (const char* before = std::getenv(name))
            before_ = before;
        SetEnv(name, value);
    }
    ~ScopedEnv()
    {
        if (before_)
            SetEnv(name_, *before_);
        else
            UnsetEnv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};
