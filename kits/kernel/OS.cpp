#include "kits/kernel/OS.h"

#include "kits/kernel/Teams.h"

#include <sys/syscall.h>
#include <unistd.h>

thread_id find_thread(const char* name)
{
    // Looking up other threads by name is not needed by anyone; null names the caller.
    if (name != nullptr)
        return B_NAME_NOT_FOUND;
    return thread_id(syscall(SYS_gettid));
}

status_t kill_team(team_id team)
{
    return TeamTable::Default().Kill(team);
}
