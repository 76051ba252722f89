// Rebuilds the caches of a MIME database folder, which desktop tools read instead of the
// packages.
#pragma once

#include <string>

// Runs `update-mime-database <folder>` when the tool is on the PATH and waits for it, its
// output thrown away. Its outcome is not the caller's: the packages are the truth, and
// the next run catches up.
void UpdateMimeDatabase(const std::string& folder);
