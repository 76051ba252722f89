// A program for the roster tests that does what its arguments say, in order:
//   write TEXT      writes TEXT to standard error
//   lines N         writes N lines "probe line 0000000\n" (19 bytes each, numbered from 0)
//   status N        writes the status "\r[i of N]" for i from 1 to N, each on its own
//   fds             writes the numbers of its open descriptors, one a line
//   hold FIFO       starts a helper holding standard error that writes its process id and
//                   "\n" to FIFO and then stays until killed or TVK_PROBE_OWNER ends
//   wait            waits for its helpers to end
//   pause           stays until killed or TVK_PROBE_OWNER ends
//   exit N          exits with status N
//   signal N        ends by signal N
// and exits with status 0 when the arguments run out. TVK_PROBE_OWNER is the process id
// of the test, so that nothing of ours outlives it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

void WriteAll(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            exit(3);
        done += size_t(written);
    }
}

// Until the owner ends (or for ever without one); a kill ends it sooner.
void StayWhileOwnerRuns()
{
    const char* owner = getenv("TVK_PROBE_OWNER");
    int pidfd = owner != nullptr ? int(syscall(SYS_pidfd_open, pid_t(atol(owner)), 0)) : -1;
    if (pidfd < 0 && owner != nullptr)
        _exit(0); // gone already
    pollfd ended{pidfd, POLLIN, 0};
    while (poll(&ended, pidfd >= 0 ? 1 : 0, -1) <= 0) {
    }
    _exit(0);
}

void Hold(const char* fifo)
{
    pid_t child = fork();
    if (child < 0)
        exit(4);
    if (child > 0)
        return;
    int fd = open(fifo, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        _exit(4);
    std::string pid = std::to_string(getpid()) + "\n";
    if (write(fd, pid.data(), pid.size()) != ssize_t(pid.size()))
        _exit(4);
    close(fd);
    StayWhileOwnerRuns();
}

void WriteDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        exit(5);
    std::string list;
    for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(dir))
            list += std::string(entry->d_name) + "\n";
    }
    closedir(dir);
    WriteAll(list);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc;) {
        const std::string command = argv[i++];
        if (command == "fds") {
            WriteDescriptors();
            continue;
        }
        if (command == "wait") {
            while (wait(nullptr) > 0 || errno == EINTR) {
            }
            continue;
        }
        if (command == "pause")
            StayWhileOwnerRuns();
        if (i == argc)
            return 7;
        const char* argument = argv[i++];
        const long number = atol(argument);
        if (command == "write") {
            WriteAll(argument);
        } else if (command == "lines") {
            std::string lines;
            char line[32];
            for (long n = 0; n < number; n++) {
                snprintf(line, sizeof(line), "probe line %07ld\n", n);
                lines += line;
                if (lines.size() >= 64 * 1024 || n + 1 == number) {
                    WriteAll(lines);
                    lines.clear();
                }
            }
        } else if (command == "status") {
            for (long n = 1; n <= number; n++)
                WriteAll("\r[" + std::to_string(n) + " of " + std::to_string(number) + "]");
        } else if (command == "hold") {
            Hold(argument);
        } else if (command == "exit") {
            exit(int(number));
        } else if (command == "signal") {
            // No core file, whatever the system's settings.
            rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
            signal(int(number), SIG_DFL);
            raise(int(number));
            return 6;
        } else {
            return 7;
        }
    }
    return 0;
}
