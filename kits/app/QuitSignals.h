// While it lives, SIGTERM and SIGHUP (a logout, `kill`, a closed terminal) ask the
// application to quit as the desktop's quit would, instead of ending the process on the
// spot: windows are asked, settings written, launched programs left running.
#pragma once

#include <thread>

class BLooper;

class QuitSignals
{
public:
    // Sends `target` B_QUIT_REQUESTED at the first such signal; a second one ends the
    // process as the signal would have, for a program that does not quit.
    explicit QuitSignals(BLooper* target);
    ~QuitSignals();

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void Watch(BLooper* target);

    int fPipe[2] = {-1, -1};
    std::thread fThread;
};
