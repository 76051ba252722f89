/*
 * Tries the folders of PATH in order and returns the first candidate that passes the same test a
 * name holding a slash must pass.
 */
#include "kits/storage/FindExecutable.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool is_executable_file(const std::string& path)
{
    struct stat st;
    // A folder usually grants execute permission too, so access alone would accept one; S_ISREG
    // rules it out.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_executable(const std::string& name)
{
    if (name.empty())
        return std::string();
    if (name.find('/') != std::string::npos)
        return is_executable_file(name) ? name : std::string();
    const char* variable = getenv("PATH");
    const std::string folders = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
    // For "/a:/b" start goes 0, 3, 6, and 6 exceeds the size of 5, which ends the loop.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = folder.back() == '/' ? folder + name : folder + "/" + name;
        if (is_executable_file(candidate))
            return candidate;
    }
    return std::string();
}
