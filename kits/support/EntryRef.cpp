/*
 * Turns a path into a reference made of its folder's identity and a leaf name. get_ref_for_path
 * makes the path absolute, then loops: each round canonicalises the folder and checks it, then
 * either follows a link at the leaf, starting over with the link's target, or fills in the
 * reference. The caller's reference is written only on success. System errors become status codes
 * on the way out, those about the folder through DirectoryError.
 */
#include "kits/support/EntryRef.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kits/support/Errors.h"
#include "kits/support/NameLengths.h"

namespace
{

// Linux resolves at most 40 links in one lookup; the same bound ends a loop here.
constexpr int kMaxLinks = 40;

// The root already ends in a slash: "/" and "etc" give "/etc", not "//etc".
std::string Join(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// realpath needs every component to exist, so callers pass only the part that must be there. On
// failure the result is untouched.
bool RealPath(const std::string& path, std::string* result, int* error)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) {
        *error = errno;
        return false;
    }
    *result = buffer;
    return true;
}

// Splits a canonical absolute path into directory and leaf; "/" becomes ("/", ".").
void Split(const std::string& path, std::string* directory, std::string* name)
{
    // Cutting "/" at its last slash would leave an empty leaf, hence the "." for it.
    if (path == "/") {
        *directory = "/";
        *name = ".";
        return;
    }
    size_t slash = path.rfind('/');
    *directory = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

// StatusFromErrno alone would report ENOTDIR as B_NOT_A_DIRECTORY.
status_t DirectoryError(int error)
{
    // A missing or non-directory component means there is no directory to hold the entry.
    if (error == ENOENT || error == ENOTDIR)
        return B_ENTRY_NOT_FOUND;
    return StatusFromErrno(error);
}

} // namespace

// Leaves directoryPath empty; get_ref_for_path fills it in afterwards.
entry_ref::entry_ref(dev_t device, ino_t directory, const char* name)
    : device(device), directory(directory)
{
    set_name(name);
}

// Neither the length nor the characters of the name are checked here.
status_t entry_ref::set_name(const char* name)
{
    if (name == nullptr)
        this->name.clear();
    else
        this->name = name;
    return B_OK;
}

// The inode is unique only within its device, so both are compared. The stored path takes no part:
// one folder reached by two paths gives equal references.
bool entry_ref::operator==(const entry_ref& other) const
{
    return device == other.device && directory == other.directory && name == other.name;
}

status_t get_ref_for_path(const char* path, entry_ref* ref, bool traverse)
{
    if (path == nullptr || path[0] == '\0' || ref == nullptr)
        return B_BAD_VALUE;

    std::string current;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            return StatusFromErrno(errno);
        current = cwd;
        current += "/";
    }
    current += path;
    // The limit counts the terminating NUL, so the longest path accepted has 1023 bytes.
    if (current.size() >= B_PATH_NAME_LENGTH)
        return B_NAME_TOO_LONG;

    // The count rises by one for each link followed: 40 links pass, and a 41st gives B_LINK_LIMIT.
    for (int links = 0;; links++) {
        // Trailing slashes would make the leaf empty; "/usr/bin//" becomes "/usr/bin", while a
        // lone "/" stays.
        while (current.size() > 1 && current.back() == '/')
            current.pop_back();
        size_t slash = current.rfind('/');
        std::string leaf = current.substr(slash + 1);
        std::string directory;
        std::string name;
        int error = 0;
        // Such a leaf is no real entry name: "/usr/bin/.." resolves to "/usr", which splits into
        // "/" and "usr".
        if (leaf == "." || leaf == ".." || current == "/") {
            // The entry is a directory named by its own path: resolve it whole.
            std::string resolved;
            if (!RealPath(current, &resolved, &error))
                return DirectoryError(error);
            Split(resolved, &directory, &name);
        } else {
            std::string parent = slash == 0 ? "/" : current.substr(0, slash);
            // Only the folder is resolved, so the leaf may be missing, and a link there is kept
            // rather than followed.
            if (!RealPath(parent, &directory, &error))
                return DirectoryError(error);
            name = leaf;
        }
        if (name.size() >= B_FILE_NAME_LENGTH)
            return B_NAME_TOO_LONG;

        struct stat st;
        if (stat(directory.c_str(), &st) != 0)
            return DirectoryError(errno);
        // realpath also accepts a plain file as the parent, so the type needs its own test.
        if (!S_ISDIR(st.st_mode))
            return B_ENTRY_NOT_FOUND;

        std::string full = name == "." ? directory : Join(directory, name);
        struct stat own;
        // A missing leaf makes lstat fail, which ends the search with a reference to the entry
        // that is not there yet.
        if (traverse && name != "." && lstat(full.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
            if (links >= kMaxLinks)
                return B_LINK_LIMIT;
            // The reported size of a link can be 0, as in /proc, so the buffer never gets smaller
            // than PATH_MAX.
            std::vector<char> target(size_t(own.st_size) + 1 > PATH_MAX ? size_t(own.st_size) + 1
                                                                        : PATH_MAX);
            ssize_t length = readlink(full.c_str(), target.data(), target.size());
            if (length < 0)
                return StatusFromErrno(errno);
            // readlink cuts a long target silently; a completely filled buffer may therefore hold
            // only part of it.
            if (size_t(length) >= target.size())
                return B_NAME_TOO_LONG;
            std::string next(target.data(), size_t(length));
            if (next.empty())
                return B_ENTRY_NOT_FOUND;
            // A relative target counts from the link's own folder: "../c" in "/a" becomes
            // "/a/../c", which the next round resolves.
            current = next[0] == '/' ? next : Join(directory, next);
            if (current.size() >= B_PATH_NAME_LENGTH)
                return B_NAME_TOO_LONG;
            continue;
        }

        *ref = entry_ref(st.st_dev, st.st_ino, name.c_str());
        ref->directoryPath = std::move(directory);
        return B_OK;
    }
}
