// A C stream for reading a regular file, for readers written against stdio.
//
// Opening never blocks and never hands out a stream on anything but a regular file, so
// that a document given by the user can neither hang nor spin its reader: a FIFO, a
// device such as /dev/zero, a socket or a folder is refused before a byte is read.
#pragma once

#include <cstdio>
#include <memory>

#include "kits/support/SupportDefs.h"

struct FileStreamCloser {
    void operator()(FILE* file) const;
};
using FileStream = std::unique_ptr<FILE, FileStreamCloser>;

// Opens the file at `path` (links followed) for reading. B_BAD_VALUE for a null or empty
// path, B_NAME_TOO_LONG for a path of B_PATH_NAME_LENGTH bytes or more, B_LINK_LIMIT for
// a loop of links, B_IS_A_DIRECTORY for a folder, B_BAD_TYPE for anything else that is
// no regular file, else the error that kept it from opening (B_ENTRY_NOT_FOUND,
// B_PERMISSION_DENIED, ...). `stream` is left empty on failure.
status_t OpenRegularFile(const char* path, FileStream* stream);
