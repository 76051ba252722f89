// Rebuilds the caches of a MIME database folder, which desktop tools read instead of the
// packages. The tool runs in the background, so that no window waits for it.
#pragma once

#include <functional>
#include <string>

#include "kits/support/SupportDefs.h"

// Runs `update-mime-database <folder>` when the tool is on the PATH, its output thrown
// away, and returns at once. It starts as the roster's launches do: no descriptor of ours
// beyond the standard three (here /dev/null), no signal blocked or ignored because this
// process had it so. One run at a time: a folder asked for while a run is going is run
// after it, and asking again for a folder whose run has not started adds nothing. Its
// outcome is not the caller's: the packages are the truth, and the next run catches up.
void UpdateMimeDatabase(const std::string& folder);

// Calls `done` once every run asked for before this call has ended: at once on the
// calling thread when there is none, else on the thread that watches the runs, with no
// lock of ours held. A run that could not start counts as ended.
void WhenMimeDatabaseUpdated(std::function<void()> done);

// For quitting: waits until every run asked for so far has ended, or until `timeout`
// (microseconds) has passed; true when they ended. Either way the calls still waiting
// are dropped, and none is running once this returns; a run still going is left to
// finish on its own. Not to be called from a waiting call.
bool FinishMimeDatabaseUpdates(bigtime_t timeout);
