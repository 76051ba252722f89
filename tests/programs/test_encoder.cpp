// The encoder of the encode-run tests. In the folder named by TVK_ENCODER_DIR it
// appends its process id to "launches", writes "<pid>.argv" (argv[0] first, each
// argument ended by a NUL) and "<pid>.fds" (its open descriptors, one per line), and
// marks "overlap" when another of its kind was still running as it started.
//
// With TVK_ENCODER_HOLD set it then waits until the test releases it by opening and
// closing the FIFO "<pid>.gate"; otherwise it ends at once. It exits with
// TVK_ENCODER_STATUS (default 0).
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string OpenDescriptors()
{
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return "?\n";
    const int own = dirfd(folder);
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == own)
            continue;
        list += entry->d_name;
        list += '\n';
    }
    closedir(folder);
    return list;
}

// Written aside and renamed, so a reader never sees half of it.
bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const std::string partial = path + ".part";
    FILE* file = fopen(partial.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written && rename(partial.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* folderVariable = getenv("TVK_ENCODER_DIR");
    if (folderVariable == nullptr)
        return 2;
    const std::string folder = folderVariable;
    const std::string descriptors = OpenDescriptors();

    // Held for the whole life of the process: a second encoder finding it taken ran
    // while this one did.
    const int running = open((folder + "/running").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (running < 0)
        return 2;
    if (flock(running, LOCK_EX | LOCK_NB) != 0)
        WriteWhole(folder + "/overlap", "overlap\n");

    const std::string id = std::to_string(getpid());
    const bool hold = getenv("TVK_ENCODER_HOLD") != nullptr;
    const std::string gate = folder + "/" + id + ".gate";
    if (hold && mkfifo(gate.c_str(), 0600) != 0)
        return 2;
    std::string arguments;
    for (int i = 0; i < argc; i++)
        arguments.append(argv[i], std::string(argv[i]).size() + 1);
    if (!WriteWhole(folder + "/" + id + ".fds", descriptors) ||
        !WriteWhole(folder + "/" + id + ".argv", arguments))
        return 2;
    // The launch is announced last, once its records are complete.
    const int launches =
        open((folder + "/launches").c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
    const std::string line = id + "\n";
    if (launches < 0 || write(launches, line.data(), line.size()) != ssize_t(line.size()))
        return 2;
    close(launches);

    if (hold) {
        const int fifo = open(gate.c_str(), O_RDONLY | O_CLOEXEC);
        char byte;
        while (fifo >= 0 && read(fifo, &byte, 1) > 0) {
        }
    }
    const char* status = getenv("TVK_ENCODER_STATUS");
    return status != nullptr ? atoi(status) : 0;
}
