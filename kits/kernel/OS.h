// Kernel-level identifiers: threads and teams (processes).
#pragma once

#include <sys/types.h>

#include "support/SupportDefs.h"

using thread_id = int32;
using team_id = int32; // the process id of a program the roster launched

// The calling thread's kernel id.
thread_id find_thread(const char* name);
