#include "kits/kernel/Teams.h"

#include "kits/kernel/OutputLines.h"
#include "kits/kernel/SpawnSetup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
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

using Clock = std::chrono::steady_clock;

// What the reaping thread reads from a program's standard error. Once its team is in the
// table only that thread touches it, so it is read and fed without the table's lock.
struct Output {
    UniqueFd pipe; // the read end, non-blocking; closed at its end of file
    OutputLines lines;
    bool endOfFile = false; // in this turn of the loop: the program may have ended too
    bool ended = false;
    // The status line waiting for its turn, and the earliest time of that turn.
    bool statusWaiting = false;
    Clock::time_point nextStatus{};
    std::string sentStatus;
};

constexpr size_t kReadSize = 64 * 1024;
// Reads in one turn from one pipe, so that a program writing without pause cannot keep
// the thread from the others.
constexpr int kReadsPerTurn = 16;

// Reads what the pipe holds now, up to kReadsPerTurn reads.
void ReadSome(Output& output, char* buffer)
{
    for (int i = 0; i < kReadsPerTurn && output.pipe.Get() >= 0; i++) {
        ssize_t got = read(output.pipe.Get(), buffer, kReadSize);
        if (got > 0) {
            output.statusWaiting |= output.lines.Feed(std::string_view(buffer, size_t(got)));
            if (size_t(got) < kReadSize)
                return; // emptied
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            return;
        } else {
            // End of file: the program and every helper holding the pipe have closed it.
            output.pipe.Reset();
            output.endOfFile = true;
        }
    }
}

// Once the program has ended: what it wrote is all in the pipe by now. Only that is read,
// so that a helper still writing to the pipe cannot hold its end back.
void Drain(Output& output, char* buffer)
{
    int available = 0;
    if (output.pipe.Get() >= 0 && ioctl(output.pipe.Get(), FIONREAD, &available) == 0) {
        while (available > 0) {
            ssize_t got = read(output.pipe.Get(), buffer, std::min(size_t(available), kReadSize));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            output.lines.Feed(std::string_view(buffer, size_t(got)));
            available -= int(got);
        }
    }
    output.pipe.Reset();
    output.lines.Finish();
}

void SetCause(TeamTable::End* end, int code, int status)
{
    if (code == CLD_EXITED) {
        end->cause = TeamTable::End::Cause::kExited;
        end->status = status;
    } else if (code == CLD_KILLED || code == CLD_DUMPED) {
        end->cause = TeamTable::End::Cause::kSignalled;
        end->status = status;
    }
}

} // namespace

struct TeamTable::Impl {
    struct Team {
        pid_t pid;
        UniqueFd pidfd;
        bool ownGroup;
        std::unique_ptr<Output> output; // with kReadErrors
    };
    // One descriptor of the poll set: a team's pidfd, or its pipe.
    struct Polled {
        team_id team;
        Output* output;
        bool isPipe;
    };
    struct Status {
        team_id team;
        std::string line;
    };

    void EnsureThread(); // with `mutex` held
    void Wake();
    void Reap();
    void Report(const std::vector<Status>& statuses, const std::vector<End>& ends);

    std::mutex mutex; // guards everything below but the hooks
    std::map<team_id, Team> teams;
    // Programs that had ended before we could hold them; reported by the thread.
    std::vector<End> endedUntracked;
    UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::thread thread;
    bool stopping = false;

    // Held while the hooks run, so that replacing them waits for a call in progress.
    std::mutex hookMutex;
    EndHook endHook;
    StatusHook statusHook;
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

void TeamTable::Impl::Report(const std::vector<Status>& statuses, const std::vector<End>& ends)
{
    std::lock_guard guard(hookMutex);
    for (const Status& status : statuses)
        if (statusHook)
            statusHook(status.team, status.line);
    for (const End& end : ends)
        if (endHook)
            endHook(end);
}

void TeamTable::Impl::Reap()
{
    std::vector<pollfd> fds;
    std::vector<Polled> polled;
    std::vector<Status> statuses;
    std::unique_ptr<char[]> buffer(new char[kReadSize]);
    for (;;) {
        std::vector<End> ends;
        // Closed once the hooks have run: the end is announced first.
        std::vector<Team> reaped;
        statuses.clear();
        fds.assign(1, pollfd{wake.Get(), POLLIN, 0});
        polled.assign(1, Polled{-1, nullptr, false});
        Clock::time_point wakeUp = Clock::time_point::max();
        {
            std::lock_guard guard(mutex);
            if (stopping)
                return;
            ends.swap(endedUntracked);
            for (const auto& [id, team] : teams) {
                Output* output = team.output.get();
                fds.push_back(pollfd{team.pidfd.Get(), POLLIN, 0});
                polled.push_back(Polled{id, output, false});
                if (output == nullptr)
                    continue;
                if (output->pipe.Get() >= 0) {
                    fds.push_back(pollfd{output->pipe.Get(), POLLIN, 0});
                    polled.push_back(Polled{id, output, true});
                }
                if (output->statusWaiting)
                    wakeUp = std::min(wakeUp, output->nextStatus);
            }
        }
        if (!ends.empty()) {
            Report({}, ends);
            continue;
        }
        int timeout = -1;
        if (wakeUp != Clock::time_point::max()) {
            // Rounded up: waking before the time would only mean waiting again.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeUp - Clock::now());
            timeout = int(std::max<int64_t>(0, left.count()));
        }
        // Only this thread removes teams, so the descriptors stay open while we wait.
        if (poll(fds.data(), nfds_t(fds.size()), timeout) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0) {
            uint64_t count;
            [[maybe_unused]] ssize_t got = read(wake.Get(), &count, sizeof(count));
        }
        for (size_t i = 1; i < fds.size(); i++) {
            if (polled[i].isPipe && fds[i].revents != 0)
                ReadSome(*polled[i].output, buffer.get());
        }
        {
            std::lock_guard guard(mutex);
            for (size_t i = 1; i < fds.size(); i++) {
                Output* output = polled[i].output;
                // A pipe at its end of file often means that the program is ending.
                if (polled[i].isPipe ||
                    (fds[i].revents == 0 && (output == nullptr || !output->endOfFile)))
                    continue;
                auto found = teams.find(polled[i].team);
                if (found == teams.end())
                    continue;
                Team& team = found->second;
                End end;
                end.team = polled[i].team;
                siginfo_t info{};
                int result =
                    waitid(idtype_t(P_PIDFD), id_t(team.pidfd.Get()), &info, WEXITED | WNOHANG);
                if (result < 0 && errno == EINVAL) {
                    // Kernels before 5.4 cannot wait on a pidfd; the pid is still ours.
                    int status = 0;
                    pid_t waited = waitpid(team.pid, &status, WNOHANG);
                    if (waited == 0)
                        continue;
                    if (waited == team.pid && WIFEXITED(status))
                        SetCause(&end, CLD_EXITED, WEXITSTATUS(status));
                    else if (waited == team.pid && WIFSIGNALED(status))
                        SetCause(&end, CLD_KILLED, WTERMSIG(status));
                } else if (result == 0 && info.si_pid == 0) {
                    continue; // still running
                } else if (result == 0) {
                    SetCause(&end, info.si_code, info.si_status);
                }
                // Reaped, or reaped by someone else (ECHILD): either way it is gone.
                end.errorsRead = output != nullptr;
                if (output != nullptr)
                    output->ended = true;
                ends.push_back(std::move(end));
                reaped.push_back(std::move(team));
                teams.erase(found);
            }
        }
        // Both were empty before the programs that ended were added: ends[i] is reaped[i]'s.
        for (size_t i = 0; i < reaped.size(); i++) {
            if (Output* output = reaped[i].output.get()) {
                Drain(*output, buffer.get());
                ends[i].lastLines = output->lines.Tail();
            }
        }
        const Clock::time_point now = Clock::now();
        for (size_t i = 1; i < fds.size(); i++) {
            Output* output = polled[i].output;
            if (output == nullptr || polled[i].isPipe)
                continue;
            output->endOfFile = false;
            // The status still waiting of one that ended is dropped: its end follows.
            if (output->ended || !output->statusWaiting || now < output->nextStatus)
                continue;
            output->statusWaiting = false;
            if (output->lines.Status() == output->sentStatus)
                continue;
            output->sentStatus = output->lines.Status();
            output->nextStatus = now + kStatusInterval;
            statuses.push_back(Status{polled[i].team, output->sentStatus});
        }
        Report(statuses, ends);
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

status_t TeamTable::Spawn(const char* path, const char* const* argv, team_id* team, uint32 options)
{
    if (path == nullptr || path[0] == '\0' || argv == nullptr || argv[0] == nullptr ||
        (options & ~(kOwnGroup | kReadErrors)) != 0)
        return B_BAD_VALUE;
    if (fImpl->wake.Get() < 0)
        return B_NO_MORE_FDS;
    struct stat st;
    if (stat(path, &st) != 0)
        return SpawnStatus(errno);
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return B_LAUNCH_FAILED_EXECUTABLE;

    const bool ownGroup = (options & kOwnGroup) != 0;
    std::unique_ptr<Output> output;
    UniqueFd errors; // the pipe's write end, the program's standard error
    if ((options & kReadErrors) != 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return SpawnStatus(errno);
        output = std::make_unique<Output>();
        output->pipe = UniqueFd(ends[0]);
        errors = UniqueFd(ends[1]);
        // Only our end: the program's writes block as usual when the pipe is full.
        int flags = fcntl(ends[0], F_GETFL);
        if (flags < 0 || fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0)
            return B_LAUNCH_FAILED;
    }

    SpawnSetup setup({errors.Get(), ownGroup, false});
    if (!setup.IsValid())
        return B_NO_MEMORY;
    pid_t pid = -1;
    // glibc starts the child with vfork semantics and hands back exec's own error, so a
    // file that cannot be run is reported here and leaves no child behind.
    int error = posix_spawn(&pid, path, setup.Actions(), setup.Attributes(),
                            const_cast<char* const*>(argv), environ);
    // The program holds its own copy; ours would keep the pipe from its end of file.
    errors.Reset();
    if (error != 0)
        return SpawnStatus(error);

    UniqueFd pidfd(PidfdOpen(pid));
    std::lock_guard guard(fImpl->mutex);
    if (pidfd.Get() < 0) {
        if (errno != ESRCH) {
            // Without a pidfd we could not kill it safely later: refuse it now, while
            // its unreaped id cannot have been reused.
            kill(pid, SIGKILL);
            if (ownGroup)
                kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return B_LAUNCH_FAILED;
        }
        // Already ended and reaped by someone else: its end is still announced.
        End end;
        end.team = team_id(pid);
        if (output != nullptr) {
            std::unique_ptr<char[]> buffer(new char[kReadSize]);
            Drain(*output, buffer.get());
            end.errorsRead = true;
            end.lastLines = output->lines.Tail();
        }
        fImpl->endedUntracked.push_back(std::move(end));
    } else {
        fImpl->teams.emplace(team_id(pid),
                             Impl::Team{pid, std::move(pidfd), ownGroup, std::move(output)});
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
    const Impl::Team& held = found->second;
    int pidfd = held.pidfd.Get();
    // An ended program that is not reaped yet still takes signals; it counts as gone.
    siginfo_t info{};
    status_t status = B_OK;
    if (waitid(idtype_t(P_PIDFD), id_t(pidfd), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
        status = B_BAD_TEAM_ID;
    else if (PidfdSendSignal(pidfd, SIGKILL) != 0)
        status = errno == ESRCH ? B_BAD_TEAM_ID : StatusFromErrno(errno);
    // Not reaped while we hold the lock, so neither its id nor its group's can have been
    // handed to anyone else; helpers still running after the leader's end are ended too.
    if (held.ownGroup)
        kill(-held.pid, SIGKILL);
    return status;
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

void TeamTable::SetHooks(EndHook endHook, StatusHook statusHook)
{
    std::lock_guard guard(fImpl->hookMutex);
    fImpl->endHook = std::move(endHook);
    fImpl->statusHook = std::move(statusHook);
}
