// Kernel-level identifiers: threads and teams (processes).
#pragma once

#include <sys/types.h>

#include "kits/support/SupportDefs.h"

using thread_id = int32;
using team_id = int32; // the process id of a program the roster launched

// The calling thread's kernel id.
thread_id find_thread(const char* name);

// Ends a program this process launched at once (SIGKILL): for one launched with a process
// group of its own (B_LAUNCH_OWN_GROUP), the whole group, helpers it started included.
// B_BAD_TEAM_ID for a program that has ended already (the helpers left in its group are
// still ended until the roster has reaped it) or that this process did not launch: no
// other process is hit.
status_t kill_team(team_id team);
