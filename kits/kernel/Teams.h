// The programs this process started. Each is held by a pidfd, so a signal can never hit
// a process id that the system has handed to someone else since. One thread, started
// with the first program, waits on all of them in one poll set, reads the standard error
// of those started with kReadErrors, and reaps each as it ends; it stops when the process
// exits.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kits/kernel/OS.h"

class TeamTable
{
public:
    // Options of Spawn.
    enum : uint32 {
        // The program leads a process group of its own, which Kill ends as a whole.
        kOwnGroup = 0x1,
        // Its standard error goes to a pipe that the reaping thread reads as it comes (a
        // program that writes without pause never blocks), split by OutputLines.
        kReadErrors = 0x2,
    };

    // How a program ended.
    struct End {
        enum class Cause {
            kExited,    // `status` is its exit code
            kSignalled, // `status` is the number of the signal that ended it
            kUnknown,   // another part of this process reaped it first
        };
        team_id team = -1;
        Cause cause = Cause::kUnknown;
        int32 status = 0;
        // Started with kReadErrors: `lastLines` holds the message lines it wrote to
        // standard error (OutputLines::Tail), everything up to its end included.
        bool errorsRead = false;
        std::string lastLines;
    };

    // Called once per program, after it has been reaped.
    using EndHook = std::function<void(const End& end)>;
    // Called when the status line of a program started with kReadErrors changes, at most
    // once per kStatusInterval for each: a newer line within that time replaces the one
    // waiting, which is passed on when the interval has passed. A line still waiting when
    // the program ends is dropped; none comes after its end.
    using StatusHook = std::function<void(team_id team, const std::string& line)>;
    static constexpr std::chrono::milliseconds kStatusInterval{100};

    static TeamTable& Default();

    // Starts the program at `path` (no shell, no PATH search) with the null-terminated
    // `argv`, argv[0] first, the caller's environment, standard input and output, and
    // no other descriptor of ours. B_OK and the team, or B_ENTRY_NOT_FOUND,
    // B_LAUNCH_FAILED_EXECUTABLE (not an executable file), B_PERMISSION_DENIED,
    // B_NO_MORE_FDS, B_BAD_VALUE (unknown options), B_LAUNCH_FAILED; no team is left
    // behind then.
    status_t Spawn(const char* path, const char* const* argv, team_id* team, uint32 options = 0);

    // SIGKILL through the pidfd and, for a team with its own group, to that whole group
    // while its leader is not reaped (helpers that outlive the leader's end included).
    // B_BAD_TEAM_ID for a team not started here, or one that has ended already (reaped or
    // not).
    status_t Kill(team_id team);
    // True from Spawn until the program has ended.
    bool IsRunning(team_id team);

    // Replaces both hooks; a null hook stops its calls. They are called on the reaping
    // thread, never with the table's lock held, a program's status lines before its end.
    // Once this returns the old hooks are not running and will not be called again.
    void SetHooks(EndHook endHook, StatusHook statusHook);

    ~TeamTable();
    TeamTable(const TeamTable&) = delete;
    TeamTable& operator=(const TeamTable&) = delete;

private:
    TeamTable();
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};
