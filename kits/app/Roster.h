// What the platform knows about running applications.
#pragma once

#include "kernel/OS.h"
#include "storage/EntryRef.h"

struct app_info {
    thread_id thread = -1;
    team_id team = -1;
    uint32 flags = 0;
    entry_ref ref; // the running executable
    char signature[256] = {};
};
