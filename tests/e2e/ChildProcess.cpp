/*
 * Starts a program with its standard output on a pipe and lets a test read that output and await
 * the exit under deadlines. Fill polls the pipe and appends to a buffer, from which ReadLine cuts
 * lines and which ReadToEnd hands over whole. Each deadline is first turned into a fixed instant
 * of the steady clock, so repeated polls share one budget. WaitForExit polls the pidfd the same
 * way, reaps the child once and keeps its status; the destructor kills and reaps a child not yet
 * reaped.
 */
#include "tests/e2e/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

int RemainingMilliseconds(std::chrono::steady_clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // Never negative, since poll takes a negative timeout as no limit at all. At 0 it still
    // reports what is ready now.
    return left.count() > 0 ? int(left.count()) : 0;
}

// Polls one descriptor until it is readable or the deadline passes; retries on signals.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point end)
{
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        int ready = poll(&entry, 1, RemainingMilliseconds(end));
        // A closed pipe also counts as ready, through POLLHUP, so that the read in Fill gets to
        // see the end.
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

std::string NameOf(const std::string& assignment)
{
    // Without a '=' find gives npos and the whole text is the name.
    return assignment.substr(0, assignment.find('='));
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& environment,
                                                  std::string* error,
                                                  const std::string& workingDirectory)
{
    if (arguments.empty()) {
        *error = "no program given";
        return nullptr;
    }
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; entry++) {
        std::string variable(*entry);
        bool replaced = false;
        for (const std::string& change : environment)
            replaced = replaced || NameOf(change) == NameOf(variable);
        // Inherited variables that are being replaced are dropped, not just followed by the new
        // ones: with a name listed twice, a lookup would usually find the first, old value.
        if (!replaced)
            variables.push_back(variable);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // These pointers lead into the strings of `variables`, which must not grow from here on, as
    // growing could move them.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on standard output loses the close-on-exec flag and survives into the program,
    // while both original ends close there.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t pid = 0;
    int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or reading would never meet the end of the output.
    close(pipeEnds[1]);
    // posix_spawnp returns the error number itself, so the message uses `result` and not errno.
    if (result != 0) {
        close(pipeEnds[0]);
        *error = "cannot start " + arguments[0] + ": " + strerror(result);
        return nullptr;
    }
    // Even if the program has already ended, its pid cannot be reused before it is waited for, so
    // this opens the right process.
    int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        *error = std::string("pidfd_open: ") + strerror(errno);
        // The program is already running here, and no object exists yet whose destructor would end
        // it.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(pipeEnds[0]);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pipeEnds[0], pidfd));
}

ChildProcess::ChildProcess(pid_t pid, int output, int pidfd)
    : fPid(pid), fOutput(output), fPidfd(pidfd)
{
}

ChildProcess::~ChildProcess()
{
    if (!fReaped) {
        // Not reaped yet, so the pid is still ours.
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
    close(fOutput);
    close(fPidfd);
}

bool ChildProcess::Fill(std::chrono::steady_clock::time_point end)
{
    if (fEnded || !WaitReadable(fOutput, end))
        return false;
    char buffer[4096];
    ssize_t count;
    do {
        count = read(fOutput, buffer, sizeof(buffer));
    } while (count < 0 && errno == EINTR);
    // 0 means that every write end is closed. A read error is treated as the end too, and fEnded
    // keeps later calls from polling again.
    if (count <= 0) {
        fEnded = true;
        return false;
    }
    fPending.append(buffer, size_t(count));
    return true;
}

bool ChildProcess::ReadLine(std::string* line, std::chrono::milliseconds deadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        size_t newline = fPending.find('\n');
        if (newline != std::string::npos) {
            *line = fPending.substr(0, newline);
            fPending.erase(0, newline + 1);
            return true;
        }
        // One read may bring half a line or several, so the buffer is searched again after each. A
        // last line without a newline makes this false but stays in fPending for ReadToEnd.
        if (!Fill(end))
            return false;
    }
}

bool ChildProcess::ReadToEnd(std::string* output, std::chrono::milliseconds deadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    while (Fill(end)) {
    }
    *output = fPending;
    fPending.clear();
    // Fill is false both at the deadline and at the end, and fEnded tells which. On a deadline the
    // caller still gets the partial output, which has left the buffer.
    return fEnded;
}

bool ChildProcess::WaitForExit(int* status, std::chrono::milliseconds deadline)
{
    // A later call returns the kept status, as a reaped child cannot be waited for again.
    if (!fReaped) {
        // The pidfd becomes readable when the process has ended.
        if (!WaitReadable(fPidfd, std::chrono::steady_clock::now() + deadline))
            return false;
        int raw = 0;
        if (waitpid(fPid, &raw, 0) != fPid)
            return false;
        fReaped = true;
        // An exit code of 3 gives 3; an end by SIGKILL, signal 9, gives 137.
        fStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    *status = fStatus;
    return true;
}

bool RunToEnd(const std::vector<std::string>& arguments, std::string* output,
              std::chrono::milliseconds deadline, std::string* error)
{
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(arguments, {}, error);
    if (!child)
        return false;
    auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    // The output is drained before the exit is awaited, because a program blocked on a full pipe
    // would not end. Both share the deadline: of 5 seconds, 3 spent reading leave 2 for the exit.
    if (!child->ReadToEnd(output, deadline) ||
        !child->WaitForExit(&status, std::chrono::duration_cast<std::chrono::milliseconds>(
                                         end - std::chrono::steady_clock::now()))) {
        *error = arguments[0] + " did not end in time";
        return false;
    }
    if (status != 0) {
        *error = arguments[0] + " ended with status " + std::to_string(status);
        return false;
    }
    return true;
}
