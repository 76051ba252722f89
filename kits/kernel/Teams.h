// The programs this process started. Each is held by a pidfd, so a signal can never hit
// a process id that the system has handed to someone else since. One thread, started
// with the first program, waits on all of them and reaps each as it ends; it stops when
// the process exits.
#pragma once

#include <functional>
#include <memory>

#include "kernel/OS.h"

class TeamTable
{
public:
    // Called in the reaping thread, once per program, after it has been reaped.
    using EndHook = std::function<void(team_id team)>;

    static TeamTable& Default();

    // Starts the program at `path` (no shell, no PATH search) with the null-terminated
    // `argv`, argv[0] first, and the caller's environment. B_OK and the team, or
    // B_ENTRY_NOT_FOUND, B_LAUNCH_FAILED_EXECUTABLE (not an executable file),
    // B_PERMISSION_DENIED, B_NO_MORE_FDS, B_LAUNCH_FAILED; no team is left behind then.
    status_t Spawn(const char* path, const char* const* argv, team_id* team);

    // SIGKILL through the pidfd. B_BAD_TEAM_ID for a team not started here, or one that
    // has ended already (reaped or not).
    status_t Kill(team_id team);
    // True from Spawn until the program has ended.
    bool IsRunning(team_id team);

    // Replaces the hook; a null hook stops the calls. Once this returns the old hook is
    // not running and will not be called again.
    void SetEndHook(EndHook hook);

    ~TeamTable();
    TeamTable(const TeamTable&) = delete;
    TeamTable& operator=(const TeamTable&) = delete;

private:
    TeamTable();
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};
