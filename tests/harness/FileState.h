// What the tests that save over a user's file check afterwards: its extended attributes,
// and that the file the links lead to is the same file, with its mode, owner and note.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace harness
{

// An extended attribute's value, "<none>" when the file has none of that name.
inline std::string Attribute(const std::filesystem::path& path, const char* name)
{
    char value[256];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof(value));
    return size < 0 ? "<none>" : std::string(value, size_t(size));
}

// After a save through `path`, which reaches `real` over `links` links: the links are
// still links to it, and it is still a plain file of this mode, with the owner it had
// (`before`), the same inode when it had to be written in place, the note "mine" in
// "user.note", and nothing left beside it.
inline void ExpectKeptFile(const std::filesystem::path& path, const std::filesystem::path& real,
                           const struct stat& before, mode_t mode, int links, bool inPlace)
{
    namespace fs = std::filesystem;
    if (links > 0) {
        EXPECT_TRUE(fs::is_symlink(path)) << "the link was replaced";
        std::error_code error;
        EXPECT_TRUE(fs::equivalent(path, real, error)) << "the link leads elsewhere";
    }
    struct stat after;
    ASSERT_EQ(lstat(real.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (inPlace) {
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(Attribute(real, "user.note"), "mine");
    std::set<std::string> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(real.parent_path()))
        beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, std::set<std::string>{real.filename().string()})
        << "a file was left beside it";
}

} // namespace harness
