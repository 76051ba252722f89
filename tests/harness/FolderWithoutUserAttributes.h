// A folder of the test's own on a file system that refuses user extended attributes, for
// what the program does where it cannot keep them. It is the first of:
// - a folder made on a file system already mounted that refuses them (tmpfs before
//   Linux 6.6, say), found by trying /dev/shm, $XDG_RUNTIME_DIR, /run/shm, /var/tmp and
//   the temporary folder;
// - a ramfs, which keeps no extended attributes at all, mounted over a folder made in
//   `inside`, in a mount namespace of the test process's own: with CAP_SYS_ADMIN, or
//   else in a user namespace of its own where the system lets ordinary users make one.
//   The namespaces stay the process's for the rest of its life (CTest runs each test in
//   a process of its own), and the mount never reaches the rest of the system.
// Not valid, with the reason, when there is none. The folder (and the mount) go with
// the object.
#pragma once

#include <filesystem>
#include <string>

namespace harness
{

class FolderWithoutUserAttributes
{
public:
    explicit FolderWithoutUserAttributes(const std::filesystem::path& inside);
    ~FolderWithoutUserAttributes();
    FolderWithoutUserAttributes(const FolderWithoutUserAttributes&) = delete;
    FolderWithoutUserAttributes& operator=(const FolderWithoutUserAttributes&) = delete;

    bool IsValid() const { return !fPath.empty(); }
    const std::filesystem::path& Path() const { return fPath; }
    // Why there is none, for the test's skip.
    const std::string& Reason() const { return fReason; }

private:
    bool FindMounted();
    bool MountRamfs(const std::filesystem::path& inside);

    std::filesystem::path fPath;
    bool fMounted = false;
    std::string fReason;
};

} // namespace harness
