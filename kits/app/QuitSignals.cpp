/*
 * Turns a signal into a message by way of a pipe. The signal handler writes the signal's number as
 * one byte; a thread blocked in Watch reads it and posts B_QUIT_REQUESTED, so the posting happens
 * in ordinary thread context. The destructor ends that thread with a stop byte.
 */
#include "kits/app/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "kits/app/AppDefs.h"
#include "kits/app/Looper.h"

namespace
{

constexpr int kSignals[] = {SIGTERM, SIGHUP};
// No signal in kSignals has the number 0, so this byte cannot be mistaken for one.
constexpr char kStop = 0;

// The write end, for the handler: only async-signal-safe calls there.
std::atomic<int> sSignalPipe{-1};
struct sigaction sPrevious[sizeof(kSignals) / sizeof(kSignals[0])];

void OnSignal(int signal)
{
    // write may change errno under the code that was interrupted.
    const int saved = errno;
    const char byte = char(signal);
    if (int fd = sSignalPipe.load(); fd >= 0) [[maybe_unused]]
        ssize_t written = write(fd, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(BLooper* target)
{
    if (pipe2(fPipe, O_CLOEXEC) != 0)
        return;
    // Set before the handlers go in, so that the first signal already finds the pipe.
    sSignalPipe = fPipe[1];
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the next one is not asked about.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < std::size(kSignals); i++)
        sigaction(kSignals[i], &action, &sPrevious[i]);
    fThread = std::thread([this, target] { Watch(target); });
}

QuitSignals::~QuitSignals()
{
    if (fPipe[1] < 0)
        return;
    for (size_t i = 0; i < std::size(kSignals); i++)
        sigaction(kSignals[i], &sPrevious[i], nullptr);
    sSignalPipe = -1;
    [[maybe_unused]] ssize_t written = write(fPipe[1], &kStop, 1);
    if (fThread.joinable())
        fThread.join();
    // Closed after the join, since Watch reads from it until then.
    close(fPipe[0]);
    close(fPipe[1]);
}

void QuitSignals::Watch(BLooper* target)
{
    for (;;) {
        char byte;
        const ssize_t got = read(fPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == kStop)
            return;
        target->PostMessage(B_QUIT_REQUESTED);
    }
}
