/*
 * Finds or makes a folder where setting a user attribute fails with ENOTSUP. The constructor first
 * probes folders made on file systems already mounted, and only when none refuses does it enter a
 * new mount namespace and mount a ramfs. Both ways are judged by the same probe file, and success
 * is recorded by setting fPath. The destructor undoes whichever way succeeded, told apart by
 * fMounted.
 */
#include "tests/harness/FolderWithoutUserAttributes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace harness
{

namespace
{

// Whether a file made in `folder` is refused user attributes as unsupported.
bool RefusesUserAttributes(const fs::path& folder)
{
    const fs::path probe = folder / "probe";
    std::ofstream(probe).put('x');
    // Only ENOTSUP counts: a probe that fails with another error, such as EACCES, leaves the
    // folder unchosen. errno is read before the removal below can change it.
    const bool refused =
        setxattr(probe.c_str(), "user.tvk-probe", "1", 1, 0) != 0 && errno == ENOTSUP;
    std::error_code ignored;
    fs::remove(probe, ignored);
    return refused;
}

// The maps of a new user namespace take one write each.
bool WriteWhole(const char* path, const std::string& text)
{
    std::ofstream file(path);
    // The flush makes the kernel take or refuse the text now, so that a refusal shows in the
    // stream's state.
    file << text << std::flush;
    return bool(file);
}

std::string Why(const char* what, int error)
{
    return std::string(what) + ": " + strerror(error);
}

// A mount namespace of the process's own whose mounts reach no other: made directly with
// CAP_SYS_ADMIN, else inside a user namespace that maps the user and group to themselves.
bool OwnMountNamespace(std::string* reason)
{
    if (unshare(CLONE_NEWNS) != 0) {
        const std::string direct = Why("a mount namespace", errno);
        // Read before the second unshare: inside a user namespace without maps, the ids read as
        // the overflow ids. User 1000 gives the map "1000 1000 1".
        const std::string uid = std::to_string(geteuid());
        const std::string gid = std::to_string(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            *reason = direct + "; " + Why("a user namespace", errno);
            return false;
        }
        // The order matters: without privilege, the kernel refuses gid_map until setgroups is
        // denied.
        if (!WriteWhole("/proc/self/setgroups", "deny") ||
            !WriteWhole("/proc/self/uid_map", uid + " " + uid + " 1") ||
            !WriteWhole("/proc/self/gid_map", gid + " " + gid + " 1")) {
            *reason = "the user namespace's maps could not be written";
            return false;
        }
    }
    // A new mount namespace copies the propagation of its mounts, so a shared one would pass the
    // ramfs on to its peers.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *reason = Why("making the mounts private", errno);
        return false;
    }
    return true;
}

} // namespace

FolderWithoutUserAttributes::FolderWithoutUserAttributes(const fs::path& inside)
{
    if (!FindMounted() && !MountRamfs(inside))
        fReason = "no mounted file system refuses user attributes, and a ramfs could not be "
                  "mounted (" +
                  fReason + ")";
}

FolderWithoutUserAttributes::~FolderWithoutUserAttributes()
{
    std::error_code ignored;
    if (fMounted)
        umount2(fPath.c_str(), MNT_DETACH);
    else if (!fPath.empty())
        fs::remove_all(fPath, ignored);
}

bool FolderWithoutUserAttributes::FindMounted()
{
    std::vector<fs::path> places = {"/dev/shm"};
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"))
        places.push_back(runtime);
    places.push_back("/run/shm");
    places.push_back("/var/tmp");
    std::error_code error;
    places.push_back(fs::temp_directory_path(error));
    for (const fs::path& place : places) {
        // Also passes over the empty path that temp_directory_path returns on an error.
        if (!place.is_absolute())
            continue;
        std::string pattern = (place / "tvk-no-attributes-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern then holds the real folder's name.
        if (mkdtemp(pattern.data()) == nullptr)
            continue;
        if (RefusesUserAttributes(pattern)) {
            fPath = pattern;
            return true;
        }
        fs::remove_all(pattern, error);
    }
    return false;
}

bool FolderWithoutUserAttributes::MountRamfs(const fs::path& inside)
{
    const fs::path folder = inside / "no-user-attributes";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        fReason = "no folder for it: " + error.message();
        return false;
    }
    if (!OwnMountNamespace(&fReason))
        return false;
    if (mount("tvk-ramfs", folder.c_str(), "ramfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        fReason = Why("mounting it", errno);
        return false;
    }
    fPath = folder;
    fMounted = true;
    if (!RefusesUserAttributes(folder)) {
        // The mount is undone and fPath cleared, since IsValid() looks only at fPath.
        fReason = "this ramfs keeps user attributes";
        umount2(folder.c_str(), MNT_DETACH);
        fPath.clear();
        fMounted = false;
        return false;
    }
    return true;
}

} // namespace harness
