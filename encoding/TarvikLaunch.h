// Starts one run of the encoder: the command line is split into arguments and the
// program named by ref is launched with them as a team of its own.
#pragma once

#include "kernel/OS.h"
#include "storage/EntryRef.h"

// The roster's result, passed on unchanged; *team is the new team on B_OK.
status_t TarvikLaunch(const entry_ref* ref, const char* commandLine, team_id* team);
