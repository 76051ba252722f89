// A program the end-to-end tests start: its standard output comes back through a pipe,
// read line by line with a deadline; waiting for its end is a poll on its pidfd, never a
// sleep. A child still running when the object goes is killed and reaped.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    // Starts arguments[0] (looked up in PATH when it has no slash) with the test's
    // environment, where each "NAME=value" of `environment` replaces NAME, in
    // `workingDirectory` when one is given. Null, with *error set, when it cannot be
    // started.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment,
                                               std::string* error,
                                               const std::string& workingDirectory = "");
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its output, without the newline. False when the deadline passed
    // or the output ended first.
    bool ReadLine(std::string* line, std::chrono::milliseconds deadline);
    // Everything it writes until its output ends; false when the deadline passed first.
    bool ReadToEnd(std::string* output, std::chrono::milliseconds deadline);
    // Waits for the program to end and reaps it; *status is its exit code, or 128 plus
    // the signal that ended it. False when the deadline passed first.
    bool WaitForExit(int* status, std::chrono::milliseconds deadline);

private:
    ChildProcess(pid_t pid, int output, int pidfd);
    // Reads what is available into fPending; false on the deadline or at the end.
    bool Fill(std::chrono::steady_clock::time_point end);

    pid_t fPid;
    int fOutput; // read end of the pipe on its standard output
    int fPidfd;
    bool fReaped = false;
    int fStatus = 0;
    bool fEnded = false; // the output reached its end
    std::string fPending;
};

// Runs a program to its end and returns its output; false (the program killed) when it
// did not end before the deadline or ended with a status other than 0.
bool RunToEnd(const std::vector<std::string>& arguments, std::string* output,
              std::chrono::milliseconds deadline, std::string* error);
