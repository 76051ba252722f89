/*
 * Makes folders for tests and removes them again. One constructor tries its base folders in turn
 * and keeps the first that serves, the other clears and remakes a given path. Both leave fPath
 * empty on failure, which tells the destructor that there is nothing to remove. The Make methods
 * report a failure to the running test and still return the path.
 */
#include "tests/harness/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sys/xattr.h>
#include <vector>

namespace fs = std::filesystem;

namespace harness
{

namespace
{

// The running test's name, as much of it as keeps paths short (sockets are made in these
// folders, and a socket's path has at most 107 bytes), in letters a shell takes as they are.
std::string Prefix()
{
    std::string prefix = "tvk";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return prefix;
    std::string name = info->name();
    // With "tvk-" before it and the seven characters mkdtemp's pattern adds, the folder's own name
    // has at most 51 bytes.
    if (name.size() > 40)
        name.resize(40);
    // A test named "Reads/0" gives "tvk-Reads-0"; a slash left in would name a folder that doesn't
    // exist.
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '-';
    }
    return prefix + "-" + name;
}

bool TakesUserAttributes(const fs::path& folder)
{
    // Tried on the folder itself, since support depends on the file system it lies on.
    if (setxattr(folder.c_str(), "user.tvk-probe", "1", 1, 0) != 0)
        return false;
    removexattr(folder.c_str(), "user.tvk-probe");
    return true;
}

// Gives every folder below `folder` (not through links) back to its owner, so that what
// it holds can be listed and removed; what cannot be changed is left as it is.
void MakeRemovable(const fs::path& folder)
{
    std::error_code ignored;
    // Must come before the listing, which needs read permission. If the folder still can't be
    // opened, the iterator equals the end and the loop doesn't run.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::directory_iterator entry(folder, ignored);
    for (; entry != fs::directory_iterator(); entry.increment(ignored)) {
        // symlink_status looks at the entry itself, so a link to a folder doesn't count as one and
        // isn't entered.
        if (entry->symlink_status(ignored).type() == fs::file_type::directory)
            MakeRemovable(entry->path());
    }
}

void Remove(const fs::path& path, std::error_code& error)
{
    std::error_code missing;
    // A link whose target is gone still counts as present here, and so gets removed. A path that
    // isn't there leaves `error` untouched.
    if (!fs::exists(fs::symlink_status(path, missing)))
        return;
    MakeRemovable(path);
    fs::remove_all(path, error);
}

} // namespace

TempFolder::TempFolder(Place place)
{
    std::error_code error;
    std::vector<fs::path> bases = {fs::temp_directory_path(error)};
    if (error)
        bases[0] = "/tmp";
    if (place == kWithUserAttributes)
        bases.push_back(fs::current_path());
    for (const fs::path& base : bases) {
        std::string pattern = (base / (Prefix() + "-XXXXXX")).string();
        // mkdtemp writes the name it chose over the X's, so from here on `pattern` is the folder's
        // real path.
        if (mkdtemp(pattern.data()) == nullptr)
            continue;
        if (place == kTemporary || TakesUserAttributes(pattern)) {
            fPath = fs::canonical(pattern, error);
            if (!error)
                return;
        }
        // A folder that was made but can't be used goes before the next base is tried.
        fs::remove_all(pattern, error);
        fPath.clear();
    }
    ADD_FAILURE() << "no temporary folder could be made under " << bases[0].string();
}

TempFolder::TempFolder(const fs::path& path)
{
    std::error_code error;
    Remove(path, error);
    if (error || !fs::create_directories(path, error) || error)
        return;
    fPath = fs::canonical(path, error);
    if (error)
        fPath.clear();
}

TempFolder::~TempFolder()
{
    if (fPath.empty())
        return;
    std::error_code ignored;
    Remove(fPath, ignored);
}

std::string TempFolder::Path(std::string_view name) const
{
    // `name` must be relative: an absolute one would replace fPath instead of extending it.
    return (fPath / name).string();
}

std::string TempFolder::MakeFile(std::string_view name, std::string_view bytes) const
{
    const fs::path path = fPath / name;
    std::error_code error;
    // The error isn't looked at here: without its folder the file can't be opened, and the check
    // after the write reports that.
    fs::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    if (!file)
        ADD_FAILURE() << "cannot write " << path.string();
    return path.string();
}

std::string TempFolder::MakeFolder(std::string_view name) const
{
    const fs::path path = fPath / name;
    std::error_code error;
    // A folder that already exists is no error.
    fs::create_directories(path, error);
    if (error)
        ADD_FAILURE() << "cannot make " << path.string() << ": " << error.message();
    return path.string();
}

std::string TempFolder::MakeLink(std::string_view name, const fs::path& target) const
{
    const fs::path path = fPath / name;
    std::error_code error;
    // Unlike the other two, this doesn't make the folders above the link; they must exist already.
    // The target need not.
    fs::create_symlink(target, path, error);
    if (error)
        ADD_FAILURE() << "cannot make " << path.string() << ": " << error.message();
    return path.string();
}

} // namespace harness
