/*
 * Folds errno values into status codes with one switch. It takes the value as an argument and does
 * not read errno, so callers must pick it up before another call changes it. Several values share
 * a code, so the original cannot be recovered.
 */
#include "kits/support/Errors.h"

#include <cerrno>

status_t StatusFromErrno(int error)
{
    switch (error) {
    case 0:
        return B_OK;
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case ENOMEM:
        return B_NO_MEMORY;
    case EEXIST:
        return B_FILE_EXISTS;
    case ENAMETOOLONG:
        return B_NAME_TOO_LONG;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    case ENOTEMPTY:
        return B_DIRECTORY_NOT_EMPTY;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return B_DEVICE_FULL;
    case EROFS:
        return B_READ_ONLY_DEVICE;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case EMFILE:
    case ENFILE:
        return B_NO_MORE_FDS;
    case EXDEV:
        return B_CROSS_DEVICE_LINK;
    case ELOOP:
        return B_LINK_LIMIT;
    case EBUSY:
    case ETXTBSY:
        return B_BUSY;
    case EINVAL:
        return B_BAD_VALUE;
    case ENODATA:
        return B_ENTRY_NOT_FOUND;
    // On Linux EOPNOTSUPP has this same value, and a case of its own would not compile; so it is
    // with EWOULDBLOCK and EAGAIN.
    case ENOTSUP:
        return B_UNSUPPORTED;
    case EINTR:
        return B_INTERRUPTED;
    case EAGAIN:
        return B_WOULD_BLOCK;
    case ERANGE:
        return B_BAD_VALUE;
    // An unlisted value, such as EBADF, still comes back as an error.
    default:
        return B_IO_ERROR;
    }
}
