// A temporary folder for the storage tests, removed with everything in it. It is made
// where user extended attributes work: /tmp when it takes them, else the current folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/xattr.h>

class StorageTempDir
{
public:
    StorageTempDir()
    {
        for (std::string base : {std::string("/tmp"), std::filesystem::current_path().string()}) {
            std::string pattern = base + "/tvk-storage-XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
                continue;
            if (setxattr(pattern.c_str(), "user.tvk-probe", "1", 1, 0) == 0) {
                removexattr(pattern.c_str(), "user.tvk-probe");
                fPath = pattern;
                return;
            }
            std::filesystem::remove_all(pattern);
        }
    }
    StorageTempDir(const StorageTempDir&) = delete;
    StorageTempDir& operator=(const StorageTempDir&) = delete;
    ~StorageTempDir()
    {
        if (!fPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fPath, ignored);
        }
    }

    bool IsValid() const { return !fPath.empty(); }
    const std::string& Path() const { return fPath; }
    std::string Path(const std::string& name) const { return fPath + "/" + name; }

    // Makes a file holding `contents`; returns its path.
    std::string MakeFile(const std::string& name, const std::string& contents = "") const
    {
        std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

private:
    std::string fPath;
};
