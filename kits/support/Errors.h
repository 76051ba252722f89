// Status codes: B_OK or a negative error, with the platform's names and values.
#pragma once

#include <cstdint>

using status_t = int32_t;

// The lowest 32-bit value, 0x80000000 as bits. Codes count upwards from it and stay negative, so a
// test for less than zero catches them all.
constexpr status_t B_GENERAL_ERROR_BASE = INT32_MIN;
// The bases lie at multiples of 0x1000 above the general one, which gives a family 4096 codes
// before it could run into the next multiple.
constexpr status_t B_OS_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x1000;
constexpr status_t B_APP_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x2000;
constexpr status_t B_INTERFACE_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x3000;
constexpr status_t B_STORAGE_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x6000;

constexpr status_t B_OK = 0;
// Belongs to no family: -1 is the top of the negative range, far above the bases.
constexpr status_t B_ERROR = -1;
// Equals INT32_MIN, which has no positive counterpart in 32 bits; negating a status code would
// overflow here.
constexpr status_t B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0;
constexpr status_t B_IO_ERROR = B_GENERAL_ERROR_BASE + 1;
constexpr status_t B_PERMISSION_DENIED = B_GENERAL_ERROR_BASE + 2;
constexpr status_t B_BAD_INDEX = B_GENERAL_ERROR_BASE + 3;
constexpr status_t B_BAD_TYPE = B_GENERAL_ERROR_BASE + 4;
constexpr status_t B_BAD_VALUE = B_GENERAL_ERROR_BASE + 5;
constexpr status_t B_MISMATCHED_VALUES = B_GENERAL_ERROR_BASE + 6;
constexpr status_t B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE + 7;
constexpr status_t B_NAME_IN_USE = B_GENERAL_ERROR_BASE + 8;
constexpr status_t B_TIMED_OUT = B_GENERAL_ERROR_BASE + 9;
constexpr status_t B_INTERRUPTED = B_GENERAL_ERROR_BASE + 10;
constexpr status_t B_WOULD_BLOCK = B_GENERAL_ERROR_BASE + 11;
// The offsets jump from 11 to 15; of those between, 14 is taken by B_BUSY, defined at the end of
// the list.
constexpr status_t B_NOT_ALLOWED = B_GENERAL_ERROR_BASE + 15;
constexpr status_t B_BAD_DATA = B_GENERAL_ERROR_BASE + 16;
constexpr status_t B_NO_INIT = B_GENERAL_ERROR_BASE + 17;
constexpr status_t B_UNSUPPORTED = B_GENERAL_ERROR_BASE + 20;

// Thread and team codes start 0x100 apart within the family: 0x80001300 and 0x80001400 as bits.
constexpr status_t B_BAD_THREAD_ID = B_OS_ERROR_BASE + 0x300;
constexpr status_t B_BAD_TEAM_ID = B_OS_ERROR_BASE + 0x400;

// This family runs without gaps from offset 0 to 16, that is 0x80002000 to 0x80002010; a new code
// must not reuse one of these.
constexpr status_t B_BAD_REPLY = B_APP_ERROR_BASE + 0;
constexpr status_t B_DUPLICATE_REPLY = B_APP_ERROR_BASE + 1;
constexpr status_t B_MESSAGE_TO_SELF = B_APP_ERROR_BASE + 2;
constexpr status_t B_BAD_HANDLER = B_APP_ERROR_BASE + 3;
constexpr status_t B_ALREADY_RUNNING = B_APP_ERROR_BASE + 4;
constexpr status_t B_LAUNCH_FAILED = B_APP_ERROR_BASE + 5;
constexpr status_t B_AMBIGUOUS_APP_LAUNCH = B_APP_ERROR_BASE + 6;
constexpr status_t B_UNKNOWN_MIME_TYPE = B_APP_ERROR_BASE + 7;
constexpr status_t B_BAD_SCRIPT_SYNTAX = B_APP_ERROR_BASE + 8;
constexpr status_t B_LAUNCH_FAILED_NO_RESOLVE_LINK = B_APP_ERROR_BASE + 9;
constexpr status_t B_LAUNCH_FAILED_EXECUTABLE = B_APP_ERROR_BASE + 10;
constexpr status_t B_LAUNCH_FAILED_APP_NOT_FOUND = B_APP_ERROR_BASE + 11;
constexpr status_t B_LAUNCH_FAILED_APP_IN_TRASH = B_APP_ERROR_BASE + 12;
constexpr status_t B_LAUNCH_FAILED_NO_PREFERRED_APP = B_APP_ERROR_BASE + 13;
constexpr status_t B_LAUNCH_FAILED_FILES_APP_NOT_FOUND = B_APP_ERROR_BASE + 14;
constexpr status_t B_BAD_MIME_SNIFFER_RULE = B_APP_ERROR_BASE + 15;
constexpr status_t B_NOT_A_MESSAGE = B_APP_ERROR_BASE + 16;

constexpr status_t B_FILE_ERROR = B_STORAGE_ERROR_BASE + 0;
// StatusFromErrno does not return this for ENOENT but B_ENTRY_NOT_FOUND, so code checking for a
// missing file after a system call must compare with that one.
constexpr status_t B_FILE_NOT_FOUND = B_STORAGE_ERROR_BASE + 1;
constexpr status_t B_FILE_EXISTS = B_STORAGE_ERROR_BASE + 2;
constexpr status_t B_ENTRY_NOT_FOUND = B_STORAGE_ERROR_BASE + 3;
constexpr status_t B_NAME_TOO_LONG = B_STORAGE_ERROR_BASE + 4;
constexpr status_t B_NOT_A_DIRECTORY = B_STORAGE_ERROR_BASE + 5;
constexpr status_t B_DIRECTORY_NOT_EMPTY = B_STORAGE_ERROR_BASE + 6;
constexpr status_t B_DEVICE_FULL = B_STORAGE_ERROR_BASE + 7;
constexpr status_t B_READ_ONLY_DEVICE = B_STORAGE_ERROR_BASE + 8;
constexpr status_t B_IS_A_DIRECTORY = B_STORAGE_ERROR_BASE + 9;
constexpr status_t B_NO_MORE_FDS = B_STORAGE_ERROR_BASE + 10;
constexpr status_t B_CROSS_DEVICE_LINK = B_STORAGE_ERROR_BASE + 11;
constexpr status_t B_LINK_LIMIT = B_STORAGE_ERROR_BASE + 12;
// Counted from the general base although it stands among the storage codes: its bits are
// 0x8000000e, so a range check on the storage family would miss it.
constexpr status_t B_BUSY = B_GENERAL_ERROR_BASE + 14;

// Maps a POSIX errno value to the nearest status code.
status_t StatusFromErrno(int error);
