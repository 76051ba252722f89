// Whole-file reads with a size limit, and files replaced atomically: the new contents go
// to a temporary file beside the target, which is synced and renamed over it, so readers
// see the old file or the new one, never one half written.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/SupportDefs.h"

// The file's bytes: B_ENTRY_NOT_FOUND when there is no regular file at `path` (a folder or
// a pipe is none), B_BAD_DATA when it holds more than `limit` bytes, else a read error.
status_t ReadFileWithin(const std::string& path, size_t limit, std::string* contents);

// Replaces `path` with `contents`, making its folders as needed; mode 0644.
status_t WriteFileAtomically(const std::string& path, const std::string& contents);

// Replaces `path` with what `write` puts into the temporary file it is given the path
// of, for writers that want a path rather than bytes. Nothing is replaced when `write`
// fails; its status is returned.
status_t ReplaceFileWith(const std::string& path,
                         const std::function<status_t(const std::string& temporary)>& write);

// Removes `path`; a file that is not there is no error.
status_t RemoveFileIfThere(const std::string& path);
