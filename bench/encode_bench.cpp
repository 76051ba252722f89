// The hand-off from one file to the next: an encode run of 2,000 rows through the real
// application and its main window, with an encoder that exits at once, against a bare
// loop in the same process that spawns the same program as often, with the same
// arguments, and waits for each on a pidfd (posix_spawn, pidfd_open, poll, waitid).
//
// The rounds alternate which goes first, so that a change in the machine's load falls on
// the run and the loop alike; the medians of the rounds' own differences and ratios are
// printed, with each round's times. A second loop spawns with the attributes the kits use (signals
// reset to their defaults, descriptors past the standard three closed), which tells the price of a
// clean start from that of the hand-off. Runs with SDL's dummy video driver unless told
// otherwise.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "app/AppDefs.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "encoding/CommandLine.h"
#include "encoding/ProgressWindow.h"
#include "interface/StringView.h"

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace
{

using bench::Clock;
using bench::Median;
using bench::Milliseconds;
using bench::WriteAll;
namespace fs = std::filesystem;

constexpr int kDefaultRows = 2'000;
constexpr int kDefaultRounds = 9;

// Rows like a music library's; the files need not exist, the encoder never opens them.
std::vector<std::string> RowPaths(const fs::path& folder, int count)
{
    std::vector<std::string> paths;
    char name[128];
    for (int i = 0; i < count; i++) {
        snprintf(name, sizeof(name), "Music/Artist %02d/Album/%02d - Title %04d.wav", i / 120,
                 i % 12 + 1, i);
        paths.push_back((folder / name).string());
    }
    return paths;
}

std::string ListBytes(const std::vector<std::string>& paths)
{
    std::string bytes = bench::kListHeader;
    for (const std::string& path : paths)
        bytes += "0;" + path + "\n";
    return bytes;
}

// ---- The baseline: spawn and wait, nothing else -------------------------------------

// The argument vectors the run hands the encoder with the default options, built before
// the clock starts.
class ArgumentVectors
{
public:
    ArgumentVectors(const std::string& program, const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths) {
            std::vector<std::string> arguments = EncoderArguments("", path, "");
            arguments.insert(arguments.begin(), program);
            fStrings.push_back(std::move(arguments));
        }
        for (const std::vector<std::string>& strings : fStrings) {
            std::vector<char*> argv;
            for (const std::string& argument : strings)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            fVectors.push_back(std::move(argv));
        }
    }

    size_t Count() const { return fVectors.size(); }
    char* const* At(size_t index) const { return fVectors[index].data(); }

private:
    std::vector<std::vector<std::string>> fStrings;
    std::vector<std::vector<char*>> fVectors;
};

// What the kits pass to posix_spawn, or nothing for a plain spawn.
class SpawnAttributes
{
public:
    explicit SpawnAttributes(bool asTheKits) : fUsed(asTheKits)
    {
        if (!fUsed)
            return;
        posix_spawn_file_actions_init(&fActions);
        posix_spawnattr_init(&fAttributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&fAttributes, &none);
        posix_spawnattr_setsigdefault(&fAttributes, &all);
        posix_spawnattr_setflags(&fAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_addclosefrom_np(&fActions, 3);
    }
    ~SpawnAttributes()
    {
        if (!fUsed)
            return;
        posix_spawn_file_actions_destroy(&fActions);
        posix_spawnattr_destroy(&fAttributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return fUsed ? &fActions : nullptr; }
    const posix_spawnattr_t* Attributes() const { return fUsed ? &fAttributes : nullptr; }

private:
    bool fUsed;
    posix_spawn_file_actions_t fActions;
    posix_spawnattr_t fAttributes;
};

bool SpawnAndWait(const char* program, char* const* argv, const SpawnAttributes& attributes)
{
    pid_t pid = -1;
    if (posix_spawn(&pid, program, attributes.Actions(), attributes.Attributes(), argv, environ) !=
        0)
        return false;
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        waitpid(pid, nullptr, 0);
        return false;
    }
    pollfd ready{pidfd, POLLIN, 0};
    bool ended = poll(&ready, 1, -1) == 1;
    siginfo_t info{};
    ended = waitid(idtype_t(P_PIDFD), id_t(pidfd), &info, WEXITED) == 0 && ended;
    close(pidfd);
    return ended && info.si_code == CLD_EXITED && info.si_status == 0;
}

// The whole loop in milliseconds; negative when a spawn or a wait failed.
double BareLoop(const char* program, const ArgumentVectors& vectors, bool asTheKits)
{
    const SpawnAttributes attributes(asTheKits);
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < vectors.Count(); i++) {
        if (!SpawnAndWait(program, vectors.At(i), attributes))
            return -1;
    }
    return Milliseconds(Clock::now() - start);
}

// ---- The run through the application ---------------------------------------------

// The run went through the whole list: its window shows the last row and is hidden again.
bool WentThrough(ProgressWindow* progress, int rows)
{
    const std::string last = "File " + std::to_string(rows) + " of " + std::to_string(rows);
    if (!progress->Lock())
        return false;
    const bool through = progress->IsHidden() && last == progress->fileNumberView->Text();
    progress->Unlock();
    return through;
}

void SetFileNumberText(ProgressWindow* progress, const char* text)
{
    if (progress->Lock()) {
        progress->fileNumberView->SetText(text);
        progress->Unlock();
    }
}

// False when the window has gone.
bool IsEncoding(MainWindow* window, bool* encoding)
{
    if (!window->Lock())
        return false;
    *encoding = window->IsEncoding();
    window->Unlock();
    return true;
}

// From "Encode!" until the run is over, in milliseconds; negative when it did not go
// through the whole list.
double EncodeRun(MainWindow* window, ProgressWindow* progress, int rows)
{
    SetFileNumberText(progress, "#");
    progress->WaitForIdle();
    const Clock::time_point start = Clock::now();
    window->PostMessage(Command::kEncode);
    // Once the command is handled the run has begun, and its flag tells when it is over.
    window->WaitForIdle();
    const Clock::time_point giveUp = start + std::chrono::seconds(120);
    bool encoding = true;
    while (IsEncoding(window, &encoding) && encoding && Clock::now() < giveUp) {
        // Looked at once a millisecond: this thread takes no core from the run, and
        // the end is seen at most a millisecond late, under a microsecond a file.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const Clock::time_point end = Clock::now();
    if (encoding) {
        window->PostMessage(Command::kStopEncoding);
        window->WaitForIdle();
        return -1;
    }
    return WentThrough(progress, rows) ? Milliseconds(end - start) : -1;
}

MainWindow* WaitForMainWindow(TFApp* app)
{
    MainWindow* window = nullptr;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    while (window == nullptr && Clock::now() < giveUp) {
        if (app->Lock()) {
            window = app->GetMainWindow();
            app->Unlock();
        }
        // Before its loop runs the application is not idle yet: give it the processor.
        if (window == nullptr && !app->WaitForIdle())
            std::this_thread::yield();
    }
    if (window != nullptr)
        window->WaitForIdle();
    return window;
}

// The settings are the main window's to read, under its lock. Null when the path does
// not fit or the window has gone.
ProgressWindow* SetEncoderLocation(MainWindow* window, const char* program)
{
    if (strlen(program) >= TFApp::kLocationCapacity || !window->Lock())
        return nullptr;
    strcpy(tf_app()->encoder_location.get(), program);
    ProgressWindow* progress = window->GetProgressWindow();
    window->Unlock();
    return progress;
}

struct Results {
    std::vector<double> run, bare, kits;
};

// One round: the run and both loops, in an order that changes with the round.
bool Round(int round, MainWindow* window, ProgressWindow* progress, const char* program,
           const ArgumentVectors& vectors, Results* results)
{
    const int rows = int(vectors.Count());
    double run = -1, bare = -1, kits = -1;
    if (round % 2 == 0) {
        run = EncodeRun(window, progress, rows);
        bare = BareLoop(program, vectors, false);
        kits = BareLoop(program, vectors, true);
    } else {
        kits = BareLoop(program, vectors, true);
        bare = BareLoop(program, vectors, false);
        run = EncodeRun(window, progress, rows);
    }
    if (run < 0 || bare < 0 || kits < 0) {
        std::fprintf(stderr, "round %d: %s\n", round,
                     run < 0 ? "the run did not go through the list" : "a bare spawn failed");
        return false;
    }
    results->run.push_back(run);
    results->bare.push_back(bare);
    results->kits.push_back(kits);
    return true;
}

std::string Joined(const std::vector<double>& values)
{
    std::string text;
    char number[32];
    for (double value : values) {
        snprintf(number, sizeof(number), text.empty() ? "%.0f" : " %.0f", value);
        text += number;
    }
    return text;
}

// Medians over the rounds of each round's own difference and ratio: the two halves of a
// round ran side by side, under the same load.
struct Comparison {
    double extraPerFile; // microseconds
    double ratio;
};

Comparison Compare(const std::vector<double>& run, const std::vector<double>& loop, int rows)
{
    std::vector<double> extras, ratios;
    for (size_t i = 0; i < run.size(); i++) {
        extras.push_back((run[i] - loop[i]) * 1000.0 / rows);
        ratios.push_back(run[i] / loop[i]);
    }
    return Comparison{Median(extras), Median(ratios)};
}

void Report(const Results& results, int rows, int rounds)
{
    const double perFile = 1000.0 / rows; // milliseconds of the whole to microseconds a file
    std::printf("encode run of %d files, the encoder exits at once (median of %d rounds)\n", rows,
                rounds);
    std::printf("run: %.1f us a file\n", Median(results.run) * perFile);
    std::printf("bare loop, posix_spawn + pidfd wait: %.1f us a file\n",
                Median(results.bare) * perFile);
    std::printf("bare loop with the kits' spawn attributes: %.1f us a file\n",
                Median(results.kits) * perFile);
    const Comparison bare = Compare(results.run, results.bare, rows);
    const Comparison kits = Compare(results.run, results.kits, rows);
    std::printf("encode_%d_files: %.1f us extra a file, %.3fx bare loop (with the kits' "
                "attributes: %.1f us, %.3fx)\n",
                rows, bare.extraPerFile, bare.ratio, kits.extraPerFile, kits.ratio);
    // The rounds themselves, to tell a steady result from a lucky median.
    std::printf("rounds, ms: run %s; bare %s; kits' attributes %s\n", Joined(results.run).c_str(),
                Joined(results.bare).c_str(), Joined(results.kits).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // Fewer rows and rounds for profiling: encode_bench [rows [rounds]].
    const int kRows = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultRows;
    const int kRounds = argc > 2 ? std::max(1, atoi(argv[2])) : kDefaultRounds;
    const char* program = TVK_EXIT_AT_ONCE;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    char folderTemplate[] = "/tmp/tvk-encode-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    // Gone however the run ends.
    struct RemoveFolder {
        fs::path path;
        ~RemoveFolder() { fs::remove_all(path); }
    } removeFolder{folder};
    // The settings go to the stand-in executable's attributes and the desktop files
    // under the bench's own home: the user's desktop is never touched.
    const std::string executable = (folder / "tarvik").string();
    WriteAll(executable, "stand-in executable");
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "xdg-config").c_str(), 1);
    const std::vector<std::string> paths = RowPaths(folder, kRows);
    const std::string list = (folder / "library.tvk").string();
    if (!WriteAll(list, ListBytes(paths))) {
        std::fprintf(stderr, "cannot write %s\n", list.c_str());
        return 1;
    }
    const ArgumentVectors vectors(program, paths);

    BApplication::SetLaunchArguments({list});
    BApplication::SetExecutablePath(executable);
    auto app = std::make_unique<TFApp>();
    std::thread loop([&] { app->Run(); });
    MainWindow* window = WaitForMainWindow(app.get());
    ProgressWindow* progress = window != nullptr ? SetEncoderLocation(window, program) : nullptr;
    bool sound = progress != nullptr;
    if (!sound)
        std::fprintf(stderr, "the main window did not appear\n");

    Results results, warmUp;
    // The first round starts the reaping thread and fills the caches: not counted.
    sound = sound && Round(1, window, progress, program, vectors, &warmUp);
    for (int round = 0; round < kRounds && sound; round++)
        sound = Round(round, window, progress, program, vectors, &results);
    if (sound)
        Report(results, kRows, kRounds);

    app->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    app.reset();
    return sound ? 0 : 1;
}
