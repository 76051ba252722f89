// Sections: starting a run; the updater (the queue of runs, the thread that watches the
// one going, the calls waiting for them); the calls.
#include "kits/storage/MimeDatabaseUpdate.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "kits/app/ApplicationService.h"
#include "kits/kernel/SpawnSetup.h"
#include "kits/storage/FileDescriptor.h"
#include "kits/storage/FindExecutable.h"

extern char** environ;

namespace
{

// ---- Starting a run --------------------------------------------------------------

// One run asked for: the tool and the environment as they were when it was asked, so
// that the thread starting it later reads nothing another thread may be changing.
struct Job {
    uint64 id;
    std::string folder;
    std::string tool;
    std::vector<std::string> environment;
};

// A run going on, held by a pidfd so that it is watched without a thread of its own.
struct Running {
    uint64 id;
    pid_t pid;
    FileDescriptor pidfd;
};

// Starts the job's run; false when it could not start, and then nothing is left behind.
bool Start(const Job& job, Running* running)
{
    // As the roster starts programs, its standard streams on /dev/null.
    SpawnSetup setup({-1, false, true});
    if (!setup.IsValid())
        return false;
    std::string name = "update-mime-database";
    std::string folder = job.folder;
    char* argv[] = {name.data(), folder.data(), nullptr};
    std::vector<std::string> environment = job.environment;
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, job.tool.c_str(), setup.Actions(), setup.Attributes(), argv,
                    envp.data()) != 0)
        return false;
    FileDescriptor pidfd(int(syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.Get() < 0) {
        // Nothing could tell us when it ends: it goes now, before it has done anything.
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    *running = Running{job.id, pid, std::move(pidfd)};
    return true;
}

// ---- The updater -----------------------------------------------------------------

class Updater
{
public:
    static Updater& Default()
    {
        static Updater updater;
        return updater;
    }

    void Request(const std::string& folder)
    {
        std::string tool = find_executable("update-mime-database");
        if (tool.empty() || folder.empty())
            return;
        std::lock_guard guard(fMutex);
        if (fWake.Get() < 0)
            return;
        // A run waiting to start reads the packages as they will be then.
        for (const Job& job : fPending)
            if (job.folder == folder)
                return;
        if (!fThread.joinable()) {
            try {
                fThread = std::thread([this] { Watch(); });
            } catch (const std::system_error&) {
                return; // nothing could watch the run; the next one catches up
            }
        }
        Job job{++fLastId, folder, tool, {}};
        for (char** variable = environ; variable != nullptr && *variable != nullptr; variable++)
            job.environment.emplace_back(*variable);
        fPending.push_back(std::move(job));
        StartNext();
        Wake();
    }

    void WhenDone(std::function<void()> done)
    {
        {
            std::lock_guard guard(fMutex);
            if (fFinishedId < fLastId) {
                fWaiting.push_back(Waiting{fLastId, std::move(done)});
                return;
            }
        }
        done();
    }

    bool Finish(bigtime_t timeout)
    {
        std::vector<Waiting> dropped;
        bool ended;
        {
            std::unique_lock lock(fMutex);
            const uint64 target = fLastId;
            ended = fEnded.wait_for(lock, std::chrono::microseconds(timeout),
                                    [&] { return fFinishedId >= target; });
            dropped.swap(fWaiting);
        }
        // A call the thread has taken already is over once we get this.
        std::lock_guard calling(fCallMutex);
        return ended;
    }

    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // At the process's end: the thread stops, a run going on finishes on its own.
    ~Updater()
    {
        {
            std::lock_guard guard(fMutex);
            fStopping = true;
        }
        Wake();
        if (fThread.joinable())
            fThread.join();
    }

private:
    struct Waiting {
        uint64 target;
        std::function<void()> done;
    };

    Updater() = default;

    void Wake()
    {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(fWake.Get(), &one, sizeof(one));
    }

    // With fMutex held: starts the first run waiting when none is going. A run that
    // cannot start ends here.
    void StartNext()
    {
        while (!fRunning && !fPending.empty()) {
            Job job = std::move(fPending.front());
            fPending.pop_front();
            Running running;
            if (Start(job, &running))
                fRunning = std::move(running);
            else
                fFinishedId = job.id;
        }
        fEnded.notify_all();
    }

    // The watching thread: waits for the run going on to end, starts the next and calls
    // those waiting for what has ended. Only this thread ends a run.
    void Watch()
    {
        for (;;) {
            int pidfd = -1;
            {
                std::lock_guard guard(fMutex);
                if (fStopping)
                    return;
                if (fRunning)
                    pidfd = fRunning->pidfd.Get();
            }
            pollfd fds[2] = {{fWake.Get(), POLLIN, 0}, {pidfd, POLLIN, 0}};
            if (poll(fds, pidfd >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents != 0) {
                uint64_t count;
                [[maybe_unused]] ssize_t got = read(fWake.Get(), &count, sizeof(count));
            }
            std::vector<Waiting> due;
            std::unique_lock lock(fMutex);
            if (fStopping)
                return;
            if (pidfd >= 0 && fds[1].revents != 0) {
                // The pid is ours until it is reaped, so it names no one else.
                while (waitpid(fRunning->pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                fFinishedId = fRunning->id;
                fRunning.reset();
                StartNext();
            }
            for (auto it = fWaiting.begin(); it != fWaiting.end();) {
                if (it->target <= fFinishedId) {
                    due.push_back(std::move(*it));
                    it = fWaiting.erase(it);
                } else {
                    ++it;
                }
            }
            if (due.empty())
                continue;
            // Taken before fMutex goes, so that Finish, once it has dropped the rest,
            // waits for these.
            std::lock_guard calling(fCallMutex);
            lock.unlock();
            for (Waiting& waiting : due)
                waiting.done();
        }
    }

    std::mutex fMutex; // guards everything below but the thread and fCallMutex
    std::condition_variable fEnded;
    std::deque<Job> fPending;
    std::optional<Running> fRunning;
    uint64 fLastId = 0;     // the last run asked for
    uint64 fFinishedId = 0; // runs end in the order they were asked for
    std::vector<Waiting> fWaiting;
    bool fStopping = false;
    FileDescriptor fWake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::thread fThread;

    // Held while waiting calls are made.
    std::mutex fCallMutex;
};

// An update still going when the application's loop ends gets a moment, so that the
// desktop sees what the program did; then it is left to finish, and nothing waiting for
// it is called.
class UpdatesAtExit : public ApplicationService
{
public:
    UpdatesAtExit() { register_application_service(this); }
    void RunEnded() override { FinishMimeDatabaseUpdates(2'000'000); }
};

UpdatesAtExit sUpdatesAtExit;

} // namespace

// ---- The calls -------------------------------------------------------------------

void UpdateMimeDatabase(const std::string& folder)
{
    Updater::Default().Request(folder);
}

void WhenMimeDatabaseUpdated(std::function<void()> done)
{
    if (done)
        Updater::Default().WhenDone(std::move(done));
}

bool FinishMimeDatabaseUpdates(bigtime_t timeout)
{
    return Updater::Default().Finish(timeout);
}
