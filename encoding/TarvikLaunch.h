// Starts one run of the encoder: the program named by ref, launched as a team of its own
// (leading its own process group, its standard error read by the roster) with the
// arguments EncoderArguments builds from the options and the file.
#pragma once

#include "kits/kernel/OS.h"
#include "kits/support/EntryRef.h"

// The roster's result, passed on unchanged; *team is the new team on B_OK. B_BAD_VALUE
// for a null argument.
status_t TarvikLaunch(const entry_ref* ref, const char* optionsBefore, const char* path,
                      const char* optionsAfter, team_id* team);
