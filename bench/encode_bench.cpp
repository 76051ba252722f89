// The encode run against the same work done without the program, in three cases:
//
// - "handoff": the hand-off from one file to the next. An encode run of 2,000 rows through
//   the real application and its main window, with an encoder that exits at once, against
//   a bare loop in the same process that spawns the same program as often, with the same
//   arguments, and waits for each on a pidfd (posix_spawn, pidfd_open, poll, waitid). A
//   second loop spawns with the attributes the kits use (signals reset to their defaults,
//   descriptors past the standard three closed), which tells the price of a clean start
//   from that of the hand-off.
// - "serial": 30 five-second WAV files encoded by the real oggenc, one at a time, against
//   a shell loop running the same oggenc on the same files with the same arguments.
// - "parallel": the same files with "Files at once:" at one per processor, against
//   xargs -P running as many at once.
//
// The rounds alternate which goes first, so that a change in the machine's load falls on
// the run and the baseline alike; the medians of the rounds' own differences and ratios are
// printed, with each round's times. Runs with SDL's dummy video driver unless told
// otherwise. Every case runs unless some are named: encode_bench [case...] [rows [rounds]]
// (rows and rounds are the hand-off's).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <numbers>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "bench/BenchSupport.h"
#include "encoding/CommandLine.h"
#include "encoding/ProgressWindow.h"
#include "filelist/FilesList.h"
#include "kits/app/AppDefs.h"
#include "kits/interface/StringView.h"
#include "tests/harness/TFAppTestAccess.h"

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

// From "Encode!" until the run is over, in milliseconds; negative when it was not over
// within two minutes (it is stopped then).
double TimedRun(MainWindow* window)
{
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
    return Milliseconds(end - start);
}

// From "Encode!" until the run is over, in milliseconds; negative when it did not go
// through the whole list.
double EncodeRun(MainWindow* window, ProgressWindow* progress, int rows)
{
    SetFileNumberText(progress, "#");
    progress->WaitForIdle();
    const double run = TimedRun(window);
    return run >= 0 && WentThrough(progress, rows) ? run : -1;
}

MainWindow* WaitForMainWindow(TFApp* app)
{
    MainWindow* window = nullptr;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    while (window == nullptr && Clock::now() < giveUp) {
        if (app->Lock()) {
            window = TFAppTestAccess::MainWindowOf(*app);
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

// ---- Real Ogg files: five-second WAV files through oggenc ---------------------------

constexpr int kWavFiles = 30;
constexpr int kWavSeconds = 5;
constexpr int kDefaultOggRounds = 7;

// A 44.1 kHz, 16-bit stereo PCM WAVE file: a tone with some noise, which oggenc works at
// more as it does at music than at a pure tone.
bool WriteWav(const std::string& path, int seconds, double frequency, uint32_t seed)
{
    constexpr uint32_t kRate = 44100;
    const uint32_t frames = kRate * uint32_t(seconds);
    const uint32_t dataBytes = frames * 4;
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    auto put16 = [&bytes](uint32_t value) {
        bytes += char(value & 0xff);
        bytes += char((value >> 8) & 0xff);
    };
    auto put32 = [&put16](uint32_t value) {
        put16(value & 0xffff);
        put16(value >> 16);
    };
    bytes += "RIFF";
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(2);
    put32(kRate);
    put32(kRate * 4);
    put16(4);
    put16(16);
    bytes += "data";
    put32(dataBytes);
    uint32_t noise = seed;
    for (uint32_t i = 0; i < frames; i++) {
        noise = noise * 1664525u + 1013904223u;
        const double t = 2 * std::numbers::pi * frequency * double(i) / kRate;
        const double hiss = double(int32_t(noise >> 16) - 32768) / 32768.0;
        const auto left = int16_t(std::lround(8000 * std::sin(t) + 1500 * hiss));
        const auto right = int16_t(std::lround(8000 * std::sin(1.5 * t) - 1500 * hiss));
        put16(uint16_t(left));
        put16(uint16_t(right));
    }
    return WriteAll(path, bytes);
}

// The full path of a program found on PATH, or "" when there is none.
std::string FindOnPath(const char* name)
{
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

struct WavSet {
    std::vector<std::string> wavs;
    std::vector<std::string> oggs; // where oggenc writes each, beside it
    std::string list;              // the list file of the wavs
    std::string names;             // the wavs, each ended by a NUL, for xargs -0
};

bool MakeWavSet(const fs::path& folder, WavSet* set)
{
    fs::create_directories(folder);
    std::vector<std::string> rows;
    for (int i = 0; i < kWavFiles; i++) {
        char name[64];
        snprintf(name, sizeof(name), "%02d - Track %02d.wav", i + 1, i + 1);
        const std::string wav = (folder / name).string();
        if (!WriteWav(wav, kWavSeconds, 220.0 + 20.0 * i, uint32_t(i + 1)))
            return false;
        set->wavs.push_back(wav);
        set->oggs.push_back(wav.substr(0, wav.size() - 4) + ".ogg");
        set->names += wav;
        set->names += '\0';
    }
    set->list = (folder / "tracks.tvk").string();
    return WriteAll(set->list, ListBytes(set->wavs)) &&
           WriteAll((folder / "names").string(), set->names);
}

// Each round starts with no Ogg file, so the program never asks about replacing one.
void RemoveOutputs(const WavSet& set)
{
    for (const std::string& ogg : set.oggs)
        unlink(ogg.c_str());
}

// Every file was encoded: its Ogg file is there and begins as one.
bool AllEncoded(const WavSet& set)
{
    for (const std::string& ogg : set.oggs) {
        FILE* file = std::fopen(ogg.c_str(), "rb");
        if (file == nullptr)
            return false;
        char magic[4] = {};
        const bool isOgg = std::fread(magic, 1, 4, file) == 4 && memcmp(magic, "OggS", 4) == 0;
        std::fclose(file);
        if (!isOgg)
            return false;
    }
    return true;
}

// Runs a command as a shell would, its input from `input` (or none) and its output and
// errors to /dev/null, and waits for it; milliseconds, or negative when it failed.
double RunCommand(const std::vector<std::string>& arguments, const std::string& input)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Milliseconds(Clock::now() - start);
}

// The files as a person would encode them in a terminal, with the arguments the program
// passes (the file alone): one after another, or `atOnce` at a time with xargs.
double ShellEncode(const std::string& oggenc, const WavSet& set, int atOnce, const fs::path& names)
{
    if (atOnce == 1) {
        std::vector<std::string> arguments = {
            "/bin/sh", "-c", "for f in \"$@\"; do \"$0\" \"$f\" || exit 1; done", oggenc};
        arguments.insert(arguments.end(), set.wavs.begin(), set.wavs.end());
        return RunCommand(arguments, "");
    }
    return RunCommand(
        {"/usr/bin/env", "xargs", "-0", "-n", "1", "-P", std::to_string(atOnce), oggenc},
        names.string());
}

// The list of WAV files in the main window, the real oggenc as its encoder and
// `atOnce` files at once: the settings a person makes, set under the window's lock.
bool PrepareOggRun(MainWindow* window, const std::string& oggenc, const WavSet& set, int atOnce)
{
    if (oggenc.size() >= TFApp::kLocationCapacity || !window->Lock())
        return false;
    strcpy(tf_app()->encoder_location.get(), oggenc.c_str());
    tf_app()->files_at_once = atOnce;
    window->GetFilesList()->Open(set.list.c_str());
    const bool listed = window->GetFilesList()->CountItems() == int32(set.wavs.size());
    window->Unlock();
    window->WaitForIdle();
    return listed;
}

struct OggResults {
    std::vector<double> run, shell;
};

// One round: the run and the shell, in an order that changes with the round, each from no
// Ogg file at all.
bool OggRound(int round, MainWindow* window, const std::string& oggenc, const WavSet& set,
              int atOnce, const fs::path& names, OggResults* results)
{
    auto run = [&] {
        RemoveOutputs(set);
        const double time = TimedRun(window);
        return time >= 0 && AllEncoded(set) ? time : -1;
    };
    auto shell = [&] {
        RemoveOutputs(set);
        const double time = ShellEncode(oggenc, set, atOnce, names);
        return time >= 0 && AllEncoded(set) ? time : -1;
    };
    double runTime = -1, shellTime = -1;
    if (round % 2 == 0) {
        runTime = run();
        shellTime = shell();
    } else {
        shellTime = shell();
        runTime = run();
    }
    RemoveOutputs(set);
    if (runTime < 0 || shellTime < 0) {
        std::fprintf(stderr, "round %d: %s\n", round,
                     runTime < 0 ? "the run did not encode every file"
                                 : "the shell did not encode every file");
        return false;
    }
    results->run.push_back(runTime);
    results->shell.push_back(shellTime);
    return true;
}

void ReportOgg(const OggResults& results, int atOnce, int rounds, const char* baseline, double goal)
{
    const Comparison shell = Compare(results.run, results.shell, kWavFiles);
    std::printf("%d five-second WAV files by oggenc, %d at once (median of %d rounds)\n", kWavFiles,
                atOnce, rounds);
    std::printf("encode_%d_wavs_%d_at_once: run %.0f ms, %s %.0f ms: %.1f ms extra a file, "
                "%.3fx (goal %.2fx)\n",
                kWavFiles, atOnce, Median(results.run), baseline, Median(results.shell),
                shell.extraPerFile / 1000, shell.ratio, goal);
    std::printf("rounds, ms: run %s; %s %s\n", Joined(results.run).c_str(), baseline,
                Joined(results.shell).c_str());
}

// The Ogg case with `atOnce` files at once: a warm-up round (which also brings the WAV
// files into the page cache), then the counted ones.
bool OggCase(MainWindow* window, const std::string& oggenc, const WavSet& set, int atOnce,
             const fs::path& names, int rounds)
{
    if (!PrepareOggRun(window, oggenc, set, atOnce)) {
        std::fprintf(stderr, "the list of WAV files did not open\n");
        return false;
    }
    OggResults results, warmUp;
    bool sound = OggRound(1, window, oggenc, set, atOnce, names, &warmUp);
    for (int round = 0; round < rounds && sound; round++)
        sound = OggRound(round, window, oggenc, set, atOnce, names, &results);
    if (!sound)
        return false;
    if (atOnce == 1)
        ReportOgg(results, atOnce, rounds, "shell loop", 1.05);
    else
        ReportOgg(results, atOnce, rounds, ("xargs -P " + std::to_string(atOnce)).c_str(), 1.25);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Cases by name, then fewer rows and rounds of the hand-off for profiling:
    // encode_bench [handoff] [serial] [parallel] [rows [rounds]].
    bool handoff = false, serial = false, parallel = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; i++) {
        const std::string argument = argv[i];
        if (argument == "handoff")
            handoff = true;
        else if (argument == "serial")
            serial = true;
        else if (argument == "parallel")
            parallel = true;
        else if (!argument.empty() && isdigit(static_cast<unsigned char>(argument[0])))
            numbers.push_back(std::max(1, atoi(argument.c_str())));
        else {
            std::fprintf(stderr, "usage: %s [handoff] [serial] [parallel] [rows [rounds]]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!handoff && !serial && !parallel)
        handoff = serial = parallel = true;
    const int kRows = numbers.size() > 0 ? numbers[0] : kDefaultRows;
    const int kRounds = numbers.size() > 1 ? numbers[1] : kDefaultRounds;
    const char* program = TVK_EXIT_AT_ONCE;
    const std::string oggenc = FindOnPath("oggenc");
    if ((serial || parallel) && oggenc.empty()) {
        std::fprintf(stderr, "no oggenc on PATH (Debian's vorbis-tools)\n");
        return 1;
    }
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
    // under the bench's own home; the session bus is one that is not there, so a long run
    // tells no desktop: the user's desktop is never touched.
    const std::string executable = (folder / "tarvik").string();
    WriteAll(executable, "stand-in executable");
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "xdg-config").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    const std::vector<std::string> paths = RowPaths(folder, kRows);
    const std::string list = (folder / "library.tvk").string();
    if (!WriteAll(list, ListBytes(paths))) {
        std::fprintf(stderr, "cannot write %s\n", list.c_str());
        return 1;
    }
    const ArgumentVectors vectors(program, paths);
    WavSet wavs;
    if ((serial || parallel) && !MakeWavSet(folder / "wav", &wavs)) {
        std::fprintf(stderr, "cannot write the WAV files\n");
        return 1;
    }

    BApplication::SetLaunchArguments({list});
    BApplication::SetExecutablePath(executable);
    auto app = std::make_unique<TFApp>();
    std::thread loop([&] { app->Run(); });
    MainWindow* window = WaitForMainWindow(app.get());
    ProgressWindow* progress = window != nullptr ? SetEncoderLocation(window, program) : nullptr;
    bool sound = progress != nullptr;
    if (!sound)
        std::fprintf(stderr, "the main window did not appear\n");

    if (handoff) {
        Results results, warmUp;
        // The first round starts the reaping thread and fills the caches: not counted.
        sound = sound && Round(1, window, progress, program, vectors, &warmUp);
        for (int round = 0; round < kRounds && sound; round++)
            sound = Round(round, window, progress, program, vectors, &results);
        if (sound)
            Report(results, kRows, kRounds);
    }
    const fs::path names = folder / "wav" / "names";
    if (serial)
        sound = sound && OggCase(window, oggenc, wavs, 1, names, kDefaultOggRounds);
    if (parallel)
        sound = sound &&
                OggCase(window, oggenc, wavs, TFApp::MaxFilesAtOnce(), names, kDefaultOggRounds);

    app->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    app.reset();
    return sound ? 0 : 1;
}
