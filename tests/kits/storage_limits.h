// What makes a save fail or go another way, for the storage tests, each undone when it
// goes: a folder that takes no new file, a file size limit, a small disk.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Keeps a folder from taking new files while it lives, while its files may still be
// written. Root is held back only by the folder's immutable flag, anyone else by its mode.
class FolderLock
{
public:
    explicit FolderLock(const std::string& path) : fPath(path)
    {
        if (geteuid() == 0) {
            fImmutable = SetImmutable(true);
        } else {
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && chmod(path.c_str(), st.st_mode & 0555) == 0)
                fMode = st.st_mode & 07777;
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock()
    {
        if (fImmutable)
            SetImmutable(false);
        else if (fMode != 0)
            chmod(fPath.c_str(), fMode);
    }

    // Whether a new file made in the folder is refused.
    bool IsLocked() const
    {
        const std::string probe = fPath + "/.lock-probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        close(fd);
        unlink(probe.c_str());
        return false;
    }

private:
    bool SetImmutable(bool on) const
    {
        const int fd = open(fPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::string fPath;
    bool fImmutable = false;
    mode_t fMode = 0;
};

// Limits the size of the files this process writes while it lives: a write past the
// limit fails with EFBIG, as on a full disk, and the signal it would raise is ignored.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        fSignal = signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &fPrevious) != 0)
            return;
        const rlimit limit{bytes, fPrevious.rlim_max};
        fSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        if (fSet)
            setrlimit(RLIMIT_FSIZE, &fPrevious);
        signal(SIGXFSZ, fSignal);
    }

    bool IsSet() const { return fSet; }

private:
    rlimit fPrevious{};
    bool fSet = false;
    sighandler_t fSignal = SIG_DFL;
};

// A tmpfs of `bytes` at `path` (made if missing), mounted in a mount namespace of the
// calling thread's own, so that nobody else sees it and it cannot outlive the process.
// Root only: IsMounted says whether it is there.
class SmallDisk
{
public:
    SmallDisk(const std::string& path, size_t bytes) : fPath(path)
    {
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        mkdir(path.c_str(), 0755);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        fMounted = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (fMounted)
            umount2(fPath.c_str(), MNT_DETACH);
    }

    bool IsMounted() const { return fMounted; }

private:
    std::string fPath;
    bool fMounted = false;
};
