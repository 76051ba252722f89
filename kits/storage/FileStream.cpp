#include "kits/storage/FileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "kits/storage/FileDescriptor.h"
#include "kits/storage/StorageDefs.h"

void FileStreamCloser::operator()(FILE* file) const
{
    fclose(file);
}

status_t OpenRegularFile(const char* path, FileStream* stream)
{
    stream->reset();
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    if (strlen(path) >= B_PATH_NAME_LENGTH)
        return B_NAME_TOO_LONG;
    // Not waiting for a writer, so that a FIFO cannot hang us before we see what it is.
    int fd;
    do
        fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    FileDescriptor file(fd);
    if (!file.IsValid())
        return StatusFromErrno(errno);
    struct stat st;
    if (fstat(file.Get(), &st) != 0)
        return StatusFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return B_IS_A_DIRECTORY;
    if (!S_ISREG(st.st_mode))
        return B_BAD_TYPE;
    FILE* opened = fdopen(file.Get(), "r");
    if (opened == nullptr)
        return StatusFromErrno(errno);
    file.Release(); // the stream closes it now
    stream->reset(opened);
    return B_OK;
}
