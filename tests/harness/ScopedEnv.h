// An environment variable set for a test, or unset when given no value, and put back as
// it was when the object goes, also after a failed assertion.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace harness
{

class ScopedEnv
{
public:
    // Keeps the variable as it is until Set.
    explicit ScopedEnv(const char* name) : fName(name)
    {
        if (const char* old = getenv(name))
            fOld = old;
    }
    ScopedEnv(const char* name, const std::optional<std::string>& value) : ScopedEnv(name)
    {
        Set(value);
    }
    ~ScopedEnv() { Set(fOld); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(fName.c_str(), value->c_str(), 1);
        else
            unsetenv(fName.c_str());
    }

private:
    std::string fName;
    std::optional<std::string> fOld;
};

} // namespace harness
