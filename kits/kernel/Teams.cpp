#include "kernel/Teams.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace
{

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fFd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fFd(other.fFd) { other.fFd = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fFd = other.fFd;
            other.fFd = -1;
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fFd; }
    void Reset()
    {
        if (fFd >= 0)
            close(fFd);
        fFd = -1;
    }

private:
    int fFd = -1;
};

int PidfdOpen(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

int PidfdSendSignal(int pidfd, int signal)
{
    return int(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

status_t SpawnStatus(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return B_ENTRY_NOT_FOUND;
    case ENOEXEC:
    case EISDIR:
    case ELIBBAD:
        return B_LAUNCH_FAILED_EXECUTABLE;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case EMFILE:
    case ENFILE:
        return B_NO_MORE_FDS;
    case ENOMEM:
        return B_NO_MEMORY;
    default:
        return B_LAUNCH_FAILED;
    }
}

// The attributes and file actions of a spawn, released however it ends.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        fActionsOk = posix_spawn_file_actions_init(&fActions) == 0;
        fAttributesOk = posix_spawnattr_init(&fAttributes) == 0;
        if (!fActionsOk || !fAttributesOk)
            return;
        // The program starts clean: no signal blocked or ignored because this process
        // had it so, and none of this process's descriptors beyond the standard three.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&fAttributes, &none);
        posix_spawnattr_setsigdefault(&fAttributes, &all);
        posix_spawnattr_setflags(&fAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_addclosefrom_np(&fActions, 3);
    }
    ~SpawnSetup()
    {
        if (fActionsOk)
            posix_spawn_file_actions_destroy(&fActions);
        if (fAttributesOk)
            posix_spawnattr_destroy(&fAttributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool IsValid() const { return fActionsOk && fAttributesOk; }
    const posix_spawn_file_actions_t* Actions() const { return &fActions; }
    const posix_spawnattr_t* Attributes() const { return &fAttributes; }

private:
    posix_spawn_file_actions_t fActions;
    posix_spawnattr_t fAttributes;
    bool fActionsOk = false;
    bool fAttributesOk = false;
};

} // namespace

struct TeamTable::Impl {
    struct Team {
        pid_t pid;
        UniqueFd pidfd;
    };

    void EnsureThread(); // with `mutex` held
    void Wake();
    void Reap();
    void ReportEnded(const std::vector<team_id>& ended);

    std::mutex mutex; // guards everything below but the hook
    std::map<team_id, Team> teams;
    // Programs that had ended before we could hold them; reported by the thread.
    std::vector<team_id> endedUntracked;
    UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::thread thread;
    bool stopping = false;

    // Held while the hook runs, so that replacing it waits for a call in progress.
    std::mutex hookMutex;
    EndHook hook;
};

void TeamTable::Impl::EnsureThread()
{
    if (!thread.joinable())
        thread = std::thread([this] { Reap(); });
}

void TeamTable::Impl::Wake()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake.Get(), &one, sizeof(one));
}

void TeamTable::Impl::ReportEnded(const std::vector<team_id>& ended)
{
    std::lock_guard guard(hookMutex);
    for (team_id team : ended)
        if (hook)
            hook(team);
}

void TeamTable::Impl::Reap()
{
    std::vector<pollfd> fds;
    std::vector<team_id> ids;
    for (;;) {
        std::vector<team_id> ended;
        // Their pidfds are closed once the hook has run: the end is announced first.
        std::vector<Team> reaped;
        fds.assign(1, pollfd{wake.Get(), POLLIN, 0});
        ids.assign(1, -1);
        {
            std::lock_guard guard(mutex);
            if (stopping)
                return;
            ended.swap(endedUntracked);
            for (const auto& [id, team] : teams) {
                fds.push_back(pollfd{team.pidfd.Get(), POLLIN, 0});
                ids.push_back(id);
            }
        }
        if (!ended.empty()) {
            ReportEnded(ended);
            continue;
        }
        // Only this thread removes teams, so the descriptors stay open while we wait.
        if (poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0) {
            uint64_t count;
            [[maybe_unused]] ssize_t got = read(wake.Get(), &count, sizeof(count));
        }
        {
            std::lock_guard guard(mutex);
            for (size_t i = 1; i < fds.size(); i++) {
                if (fds[i].revents == 0)
                    continue;
                auto found = teams.find(ids[i]);
                if (found == teams.end())
                    continue;
                siginfo_t info{};
                int result = waitid(idtype_t(P_PIDFD), id_t(found->second.pidfd.Get()), &info,
                                    WEXITED | WNOHANG);
                if (result < 0 && errno == EINVAL) {
                    // Kernels before 5.4 cannot wait on a pidfd; the pid is still ours.
                    if (waitpid(found->second.pid, nullptr, WNOHANG) == 0)
                        continue;
                } else if (result == 0 && info.si_pid == 0) {
                    continue; // still running
                }
                // Reaped, or reaped by someone else (ECHILD): either way it is gone.
                reaped.push_back(std::move(found->second));
                teams.erase(found);
                ended.push_back(ids[i]);
            }
        }
        ReportEnded(ended);
    }
}

TeamTable& TeamTable::Default()
{
    static TeamTable table;
    return table;
}

TeamTable::TeamTable() : fImpl(std::make_unique<Impl>()) {}

TeamTable::~TeamTable()
{
    {
        std::lock_guard guard(fImpl->mutex);
        fImpl->stopping = true;
    }
    fImpl->Wake();
    if (fImpl->thread.joinable())
        fImpl->thread.join();
}

status_t TeamTable::Spawn(const char* path, const char* const* argv, team_id* team)
{
    if (path == nullptr || path[0] == '\0' || argv == nullptr || argv[0] == nullptr)
        return B_BAD_VALUE;
    if (fImpl->wake.Get() < 0)
        return B_NO_MORE_FDS;
    struct stat st;
    if (stat(path, &st) != 0)
        return SpawnStatus(errno);
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return B_LAUNCH_FAILED_EXECUTABLE;

    SpawnSetup setup;
    if (!setup.IsValid())
        return B_NO_MEMORY;
    pid_t pid = -1;
    // glibc starts the child with vfork semantics and hands back exec's own error, so a
    // file that cannot be run is reported here and leaves no child behind.
    int error = posix_spawn(&pid, path, setup.Actions(), setup.Attributes(),
                            const_cast<char* const*>(argv), environ);
    if (error != 0)
        return SpawnStatus(error);

    UniqueFd pidfd(PidfdOpen(pid));
    std::lock_guard guard(fImpl->mutex);
    if (pidfd.Get() < 0) {
        if (errno != ESRCH) {
            // Without a pidfd we could not kill it safely later: refuse it now, while
            // its unreaped id cannot have been reused.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return B_LAUNCH_FAILED;
        }
        // Already ended and reaped by someone else: its end is still announced.
        fImpl->endedUntracked.push_back(team_id(pid));
    } else {
        fImpl->teams.emplace(team_id(pid), Impl::Team{pid, std::move(pidfd)});
    }
    fImpl->EnsureThread();
    fImpl->Wake();
    if (team != nullptr)
        *team = team_id(pid);
    return B_OK;
}

status_t TeamTable::Kill(team_id team)
{
    std::lock_guard guard(fImpl->mutex);
    auto found = fImpl->teams.find(team);
    if (found == fImpl->teams.end())
        return B_BAD_TEAM_ID;
    int pidfd = found->second.pidfd.Get();
    // An ended program that is not reaped yet still takes signals; it counts as gone.
    siginfo_t info{};
    if (waitid(idtype_t(P_PIDFD), id_t(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
        return B_BAD_TEAM_ID;
    if (PidfdSendSignal(pidfd, SIGKILL) != 0)
        return errno == ESRCH ? B_BAD_TEAM_ID : StatusFromErrno(errno);
    return B_OK;
}

bool TeamTable::IsRunning(team_id team)
{
    std::lock_guard guard(fImpl->mutex);
    auto found = fImpl->teams.find(team);
    if (found == fImpl->teams.end())
        return false;
    siginfo_t info{};
    return !(waitid(idtype_t(P_PIDFD), id_t(found->second.pidfd.Get()), &info,
                    WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid != 0);
}

void TeamTable::SetEndHook(EndHook hook)
{
    std::lock_guard guard(fImpl->hookMutex);
    fImpl->hook = std::move(hook);
}
