// The platform's limits on names and paths, shared by every kit that handles them.
#pragma once

#include <cstddef>

// Buffer sizes, each counting the terminating NUL.
constexpr size_t B_PATH_NAME_LENGTH = 1024;
constexpr size_t B_FILE_NAME_LENGTH = 256;
constexpr size_t B_ATTR_NAME_LENGTH = 256;
constexpr size_t B_MIME_TYPE_LENGTH = 256;
