// What the program costs a desktop: its resident memory at rest, with an empty list and
// with 100,000 rows opened as its launch document, and the time from exec to its main
// window on the screen, against a minimal SDL window showing one line of SDL_ttf text,
// all under one X server (an Xvfb of the benchmark's own unless --display is given).
// The program runs at scale 1 (TARVIK_SCALE=1), and with an empty list at twice the
// scale too, whose memory at rest is set against scale 1's.
//
// "On the screen" is the X server mapping a window of that title, seen by a client of
// the benchmark; "at rest" is once neither the resident size nor the processor time of
// the process has changed for a while after that. Each round starts the three in an
// order that changes with the round; the medians of the rounds' own ratios are printed.
// The programs run from copies in a folder of the benchmark's own, with their home and
// desktop folders there too, so the user's settings and desktop are never touched. The
// benchmark's environment is passed on, so a variable such as
// SDL_FRAMEBUFFER_ACCELERATION reaches the program (the minimal window ignores it).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchSupport.h"

extern char** environ;

namespace
{

using bench::Clock;
using bench::Median;
using bench::Milliseconds;
using bench::WriteAll;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kDefaultRounds = 7;
constexpr int kRows = 100'000;
constexpr char kMainTitle[] = "Tarvik OggVorbis Frontend 1.2a";
constexpr char kMinimalTitle[] = "Minimal window";
// At rest: this many samples in a row, this far apart, found nothing changed.
constexpr int kRestSamples = 15;
constexpr auto kSampleInterval = 20ms;

int RemainingMilliseconds(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits until the descriptor is readable; false when the deadline passed first.
bool WaitReadable(int fd, Clock::time_point end)
{
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, RemainingMilliseconds(end));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// ---- Processes ------------------------------------------------------------------------

// The benchmark's own environment, as "NAME=value" strings.
std::vector<std::string> InheritedEnvironment()
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; entry++)
        variables.emplace_back(*entry);
    return variables;
}

// A descriptor that is closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fFd(fd) {}
    ~Descriptor()
    {
        if (fFd >= 0)
            close(fFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fFd; }

private:
    int fFd;
};

// A program the benchmark started, with its output thrown away. When the object goes
// the program is asked to end (SIGTERM, so that an X server removes its socket and
// lock), killed if it has not within a few seconds, and reaped; the pidfd keeps the
// signals from ever reaching a recycled process id.
class Process
{
public:
    // arguments[0] is looked up in PATH when it has no slash; `environment` is the whole
    // "NAME=value" list; `keepOpen`, when not negative, is a descriptor the program gets
    // as number kPassedFd.
    static std::unique_ptr<Process> Start(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment,
                                          const std::string& workingDirectory, int keepOpen = -1)
    {
        std::vector<char*> argv = Pointers(arguments);
        std::vector<char*> envp = Pointers(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (keepOpen >= 0)
            posix_spawn_file_actions_adddup2(&actions, keepOpen, kPassedFd);
        if (!workingDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        pid_t pid = -1;
        const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0) {
            std::fprintf(stderr, "cannot start %s: %s\n", argv[0], strerror(result));
            return nullptr;
        }
        const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return nullptr;
        }
        return std::unique_ptr<Process>(new Process(pid, pidfd));
    }

    ~Process()
    {
        Signal(SIGTERM);
        if (!WaitReadable(fPidfd, Clock::now() + 5s))
            Signal(SIGKILL);
        waitpid(fPid, nullptr, 0);
        close(fPidfd);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return fPid; }
    // True once the program has ended (it stays unreaped until the object goes).
    bool Ended() const { return WaitReadable(fPidfd, Clock::now()); }

    static constexpr int kPassedFd = 9;

private:
    Process(pid_t pid, int pidfd) : fPid(pid), fPidfd(pidfd) {}

    static std::vector<char*> Pointers(const std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (const std::string& string : strings)
            pointers.push_back(const_cast<char*>(string.c_str()));
        pointers.push_back(nullptr);
        return pointers;
    }
    void Signal(int signal) { syscall(SYS_pidfd_send_signal, fPidfd, signal, nullptr, 0); }

    pid_t fPid;
    int fPidfd;
};

// An Xvfb of the benchmark's own on the first free display, which it tells through
// -displayfd once it accepts clients.
class XServer
{
public:
    static std::unique_ptr<XServer> Start(const std::string& folder)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return nullptr;
        Descriptor readEnd(ends[0]);
        std::unique_ptr<Process> process;
        {
            Descriptor writeEnd(ends[1]);
            const std::string fd = std::to_string(Process::kPassedFd);
            process = Process::Start(
                {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                InheritedEnvironment(), folder, writeEnd.Get());
        }
        if (!process)
            return nullptr;
        std::string number;
        const Clock::time_point end = Clock::now() + 30s;
        char byte = 0;
        while (WaitReadable(readEnd.Get(), end) && read(readEnd.Get(), &byte, 1) == 1 &&
               byte != '\n')
            number += byte;
        if (number.empty() || byte != '\n')
            return nullptr;
        return std::unique_ptr<XServer>(new XServer(std::move(process), ":" + number));
    }

    const std::string& Name() const { return fName; }

private:
    XServer(std::unique_ptr<Process> process, std::string name)
        : fProcess(std::move(process)), fName(std::move(name))
    {
    }

    std::unique_ptr<Process> fProcess;
    std::string fName;
};

// ---- Watching the screen ----------------------------------------------------------------

// Windows that are gone before they are looked at are no error here.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A client of the X server that sees every top-level window mapped, and tells when one of
// a given title is. Windows are watched from their creation, so a window manager that
// reparents them changes nothing.
class MapWatcher
{
public:
    static std::unique_ptr<MapWatcher> Open(const std::string& display)
    {
        Display* connection = XOpenDisplay(display.c_str());
        if (connection == nullptr)
            return nullptr;
        XSetErrorHandler(IgnoreXErrors);
        XSelectInput(connection, DefaultRootWindow(connection), SubstructureNotifyMask);
        XSync(connection, False);
        return std::unique_ptr<MapWatcher>(new MapWatcher(connection));
    }
    ~MapWatcher() { XCloseDisplay(fDisplay); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    // Forgets what happened so far: the windows of earlier programs are not looked for.
    void Reset()
    {
        XSync(fDisplay, True);
        fMapped.clear();
    }

    // When a window of this title was first seen mapped, or nothing by the deadline.
    std::optional<Clock::time_point> WaitForMapped(const std::string& title, Clock::time_point end)
    {
        while (true) {
            while (XPending(fDisplay) > 0) {
                XEvent event;
                XNextEvent(fDisplay, &event);
                if (Handle(event, title))
                    return Clock::now();
            }
            if (!WaitReadable(ConnectionNumber(fDisplay), end))
                return std::nullopt;
        }
    }

private:
    explicit MapWatcher(Display* display)
        : fDisplay(display), fNetName(XInternAtom(display, "_NET_WM_NAME", False)),
          fUtf8(XInternAtom(display, "UTF8_STRING", False))
    {
    }

    bool Handle(const XEvent& event, const std::string& title)
    {
        switch (event.type) {
        case CreateNotify: {
            const Window window = event.xcreatewindow.window;
            XSelectInput(fDisplay, window, StructureNotifyMask | PropertyChangeMask);
            // It may have been mapped before it was watched.
            XWindowAttributes attributes;
            if (XGetWindowAttributes(fDisplay, window, &attributes) != 0 &&
                attributes.map_state != IsUnmapped)
                return Mapped(window, title);
            return false;
        }
        case MapNotify:
            return Mapped(event.xmap.window, title);
        case UnmapNotify:
            fMapped.erase(event.xunmap.window);
            return false;
        case PropertyNotify:
            // A title given after the window was mapped.
            return fMapped.count(event.xproperty.window) != 0 &&
                   (event.xproperty.atom == XA_WM_NAME || event.xproperty.atom == fNetName) &&
                   Title(event.xproperty.window) == title;
        default:
            return false;
        }
    }

    bool Mapped(Window window, const std::string& title)
    {
        fMapped.insert(window);
        return Title(window) == title;
    }

    std::string Title(Window window)
    {
        std::string title;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(fDisplay, window, fNetName, 0, 1024, False, fUtf8, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && type == fUtf8 && format == 8)
            title.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        char* name = nullptr;
        if (title.empty() && XFetchName(fDisplay, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
        return title;
    }

    Display* fDisplay;
    Atom fNetName;
    Atom fUtf8;
    std::set<Window> fMapped;
};

// ---- What a process holds ---------------------------------------------------------------

struct Memory {
    long rss = 0; // kB, each
    long anonymous = 0;
    long file = 0;
    long shared = 0;
};

// The "Rss*" lines of /proc/<pid>/status; all zero when the process is gone.
Memory ReadMemory(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string name;
        long kilobytes = 0;
        fields >> name >> kilobytes;
        if (name == "VmRSS:")
            memory.rss = kilobytes;
        else if (name == "RssAnon:")
            memory.anonymous = kilobytes;
        else if (name == "RssFile:")
            memory.file = kilobytes;
        else if (name == "RssShmem:")
            memory.shared = kilobytes;
    }
    return memory;
}

// User plus system time in clock ticks, from /proc/<pid>/stat; -1 when it is gone.
long ProcessorTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks; the fields after it are plain.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long user = 0, system = 0;
    // State is field 3, utime 14 and stime 15.
    for (int number = 3; number <= 15 && fields >> field; number++) {
        if (number == 14)
            user = std::atol(field.c_str());
        else if (number == 15)
            system = std::atol(field.c_str());
    }
    return user + system;
}

// Waits until the process is at rest and returns what it holds then; nothing when it
// ended or never came to rest before the deadline.
std::optional<Memory> MemoryAtRest(const Process& process, Clock::time_point end)
{
    Memory last = ReadMemory(process.Pid());
    long lastTicks = ProcessorTicks(process.Pid());
    int unchanged = 0;
    while (unchanged < kRestSamples) {
        if (Clock::now() >= end || process.Ended())
            return std::nullopt;
        // Nothing tells when a process stops growing: it is looked at at a steady pace.
        std::this_thread::sleep_for(kSampleInterval);
        const Memory memory = ReadMemory(process.Pid());
        const long ticks = ProcessorTicks(process.Pid());
        unchanged = memory.rss == last.rss && ticks == lastTicks ? unchanged + 1 : 0;
        last = memory;
        lastTicks = ticks;
    }
    return last;
}

// The OpenGL and driver libraries the process has mapped, by file name (libdrm itself is
// linked by SDL; the drivers' own helpers are not).
std::set<std::string> GraphicsLibraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        const std::string path = line.substr(line.find('/'));
        if (name.rfind("libGL", 0) == 0 || name.rfind("libEGL", 0) == 0 ||
            name.rfind("libLLVM", 0) == 0 || name.rfind("libglapi", 0) == 0 ||
            name.rfind("libgallium", 0) == 0 || name.rfind("libdrm_", 0) == 0 ||
            path.find("/dri/") != std::string::npos)
            names.insert(name);
    }
    return names;
}

// ---- One start ----------------------------------------------------------------------

struct Sample {
    double startMilliseconds = 0;
    Memory memory;
    std::set<std::string> graphics;
};

struct Launch {
    const char* label;
    std::string executable;
    std::string title;
    std::vector<std::string> documents;
    const char* scale = "1";              // TARVIK_SCALE
    std::vector<std::string> environment; // more "NAME=value" over the benchmark's
};

class Bench
{
public:
    Bench(fs::path folder, std::string display, MapWatcher* watcher)
        : fFolder(std::move(folder)), fDisplay(std::move(display)), fWatcher(watcher)
    {
    }

    // Starts the program, waits for its window and for it to come to rest, and ends it.
    std::optional<Sample> Measure(const Launch& launch)
    {
        std::vector<std::string> arguments = {launch.executable};
        arguments.insert(arguments.end(), launch.documents.begin(), launch.documents.end());
        fWatcher->Reset();
        const Clock::time_point start = Clock::now();
        std::unique_ptr<Process> process =
            Process::Start(arguments, Environment(launch), fFolder.string());
        if (!process)
            return std::nullopt;
        const std::optional<Clock::time_point> shown =
            fWatcher->WaitForMapped(launch.title, start + 60s);
        if (!shown) {
            std::fprintf(stderr, "%s: no window \"%s\" appeared\n", launch.label,
                         launch.title.c_str());
            return std::nullopt;
        }
        const std::optional<Memory> memory = MemoryAtRest(*process, Clock::now() + 60s);
        if (!memory) {
            std::fprintf(stderr, "%s: the program did not come to rest\n", launch.label);
            return std::nullopt;
        }
        return Sample{Milliseconds(*shown - start), *memory, GraphicsLibraries(process->Pid())};
    }

private:
    // The benchmark's own environment, with the home, the desktop folders, the display and
    // the program's scale replaced by the benchmark's.
    std::vector<std::string> Environment(const Launch& launch) const
    {
        const fs::path home = fFolder / "home";
        std::vector<std::string> replaced;
        replaced.push_back("HOME=" + home.string());
        replaced.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
        replaced.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        replaced.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
        replaced.push_back("DISPLAY=" + fDisplay);
        replaced.push_back("SDL_VIDEODRIVER=x11");
        replaced.push_back(std::string("TARVIK_SCALE=") + launch.scale);
        replaced.insert(replaced.end(), launch.environment.begin(), launch.environment.end());
        std::vector<std::string> variables;
        for (const std::string& variable : InheritedEnvironment()) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            bool kept = name != "WAYLAND_DISPLAY=";
            for (const std::string& replacement : replaced)
                kept = kept && replacement.rfind(name, 0) != 0;
            if (kept)
                variables.push_back(variable);
        }
        variables.insert(variables.end(), replaced.begin(), replaced.end());
        return variables;
    }

    fs::path fFolder;
    std::string fDisplay;
    MapWatcher* fWatcher;
};

// ---- The folder and its files ---------------------------------------------------------

// Rows like a music library's; the files need not exist.
std::string LibraryList(int rows, double* averageLength)
{
    std::string bytes = bench::kListHeader;
    char path[256];
    size_t total = 0;
    for (int i = 0; i < rows; i++) {
        const int length = snprintf(path, sizeof(path),
                                    "/home/user/Music/Artist Name %03d/Album Title %02d/%02d - "
                                    "Track title number %d.wav",
                                    i / 120, i / 12 % 10, i % 12 + 1, i);
        total += size_t(length);
        bytes += "0;";
        bytes.append(path, size_t(length));
        bytes += '\n';
    }
    *averageLength = double(total) / rows;
    return bytes;
}

// A copy of the executable that may be run and written to.
bool CopyExecutable(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::permissions(to, fs::perms::owner_all, fs::perm_options::add, error);
    if (error)
        std::fprintf(stderr, "cannot copy %s: %s\n", from.c_str(), error.message().c_str());
    return !error;
}

// Gone however the benchmark ends.
struct RemoveFolder {
    fs::path path;
    ~RemoveFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A session bus of the benchmark's own, ended when it goes.
class SessionBus
{
public:
    static std::unique_ptr<SessionBus> Start()
    {
        FILE* output = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (output == nullptr)
            return nullptr;
        char address[512] = {};
        char pid[32] = {};
        const bool read = fgets(address, sizeof(address), output) != nullptr &&
                          fgets(pid, sizeof(pid), output) != nullptr;
        pclose(output);
        if (!read || atoi(pid) <= 0)
            return nullptr;
        std::string text = address;
        text.erase(text.find_last_not_of("\n") + 1);
        std::unique_ptr<SessionBus> bus(new SessionBus(text, atoi(pid)));
        // The accessibility service says on wherever the desktop's settings do (Debian's
        // do): the programs are measured as on a desktop where no screen reader is
        // wanted, the one started with the program's own variable aside.
        const std::string off = "DBUS_SESSION_BUS_ADDRESS='" + text +
                                "' gdbus call --session --dest org.a11y.Bus --object-path "
                                "/org/a11y/bus --method org.freedesktop.DBus.Properties.Set "
                                "org.a11y.Status IsEnabled '<false>' >/dev/null";
        if (system(off.c_str()) != 0) {
            std::fprintf(stderr, "the session bus's accessibility service did not answer\n");
            return nullptr;
        }
        return bus;
    }
    ~SessionBus() { kill(fPid, SIGTERM); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& Address() const { return fAddress; }

private:
    SessionBus(std::string address, pid_t pid) : fAddress(std::move(address)), fPid(pid) {}

    std::string fAddress;
    pid_t fPid;
};

// ---- The rounds and the report --------------------------------------------------------

enum Kind { kMinimal, kEmpty, kWithRows, kScaled, kReaderRows, kBaseline, kKinds };

// Each kind's samples, one a round; a kind without a launch is not measured.
using Rounds = std::vector<Sample>[kKinds];

bool Round(int round, Bench* bench, const std::optional<Launch> (&launches)[kKinds], Rounds* rounds)
{
    std::optional<Sample> samples[kKinds];
    // The order turns with the round, so that none always goes first.
    for (int i = 0; i < kKinds; i++) {
        const int kind = (round + i) % kKinds;
        if (!launches[kind])
            continue;
        samples[kind] = bench->Measure(*launches[kind]);
        if (!samples[kind])
            return false;
        (*rounds)[kind].push_back(*samples[kind]);
    }
    return true;
}

double Megabytes(long kilobytes)
{
    return kilobytes / 1024.0;
}

std::vector<double> MegabytesOf(const std::vector<Sample>& samples, long Memory::*field)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(Megabytes(sample.memory.*field));
    return values;
}

std::vector<double> StartTimes(const std::vector<Sample>& samples)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(sample.startMilliseconds);
    return values;
}

void PrintKind(const char* label, const std::vector<Sample>& samples)
{
    std::printf("%-22s idle %.1f MB (anonymous %.1f, files %.1f, shared %.1f), exec to visible "
                "%.1f ms\n",
                label, Median(MegabytesOf(samples, &Memory::rss)),
                Median(MegabytesOf(samples, &Memory::anonymous)),
                Median(MegabytesOf(samples, &Memory::file)),
                Median(MegabytesOf(samples, &Memory::shared)), Median(StartTimes(samples)));
}

std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "none" : text;
}

std::string Joined(const std::vector<double>& values, const char* format)
{
    std::string text;
    char number[32];
    for (double value : values) {
        snprintf(number, sizeof(number), format, value);
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    return text;
}

const char* Verdict(double value, double goal)
{
    return value <= goal ? "met" : "NOT met";
}

// The medians of a ratio of two kinds' samples, round by round.
template <typename Value>
double MedianRatio(const Rounds& rounds, Kind top, Kind bottom, Value value)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < rounds[top].size() && i < rounds[bottom].size(); i++)
        ratios.push_back(value(rounds[top][i]) / value(rounds[bottom][i]));
    return Median(ratios);
}

double Rss(const Sample& sample)
{
    return double(sample.memory.rss);
}

double Start(const Sample& sample)
{
    return sample.startMilliseconds;
}

void Report(const Rounds& rounds, double averageLength)
{
    std::vector<double> perRow;
    for (size_t i = 0; i < rounds[kEmpty].size(); i++)
        perRow.push_back(double(rounds[kWithRows][i].memory.rss - rounds[kEmpty][i].memory.rss) *
                         1024.0 / kRows);
    const double idle = MedianRatio(rounds, kEmpty, kMinimal, Rss);
    const double start = MedianRatio(rounds, kEmpty, kMinimal, Start);
    const double scaledIdle = MedianRatio(rounds, kScaled, kEmpty, Rss);
    std::printf("medians of %zu rounds; rows of %.0f characters on average\n",
                rounds[kEmpty].size(), averageLength);
    PrintKind("minimal window:", rounds[kMinimal]);
    PrintKind("program, empty list:", rounds[kEmpty]);
    PrintKind("program, 100000 rows:", rounds[kWithRows]);
    PrintKind("program at 2x, empty:", rounds[kScaled]);
    PrintKind("reader on, 100000 rows:", rounds[kReaderRows]);
    if (!rounds[kBaseline].empty())
        PrintKind("baseline, empty list:", rounds[kBaseline]);
    std::printf("idle_rss: %.2fx minimal window (goal <= 1.5: %s)\n", idle, Verdict(idle, 1.5));
    std::printf("bytes_per_row: %.0f bytes at %d rows (goal <= 200: %s)\n", Median(perRow), kRows,
                Verdict(Median(perRow), 200));
    std::printf("start_time: %.2fx minimal window (goal <= 1.3: %s)\n", start, Verdict(start, 1.3));
    std::printf("idle_rss_2x: %.2fx the program at 1x (goal <= 1.5: %s)\n", scaledIdle,
                Verdict(scaledIdle, 1.5));
    // With a screen reader the rows are made when asked for: opening 100,000 of them
    // costs about what it costs without one.
    std::printf("reader_on_rows: idle %.2fx, exec to visible %.2fx the program with the reader "
                "off\n",
                MedianRatio(rounds, kReaderRows, kWithRows, Rss),
                MedianRatio(rounds, kReaderRows, kWithRows, Start));
    if (!rounds[kBaseline].empty()) {
        const double baseIdle = MedianRatio(rounds, kEmpty, kBaseline, Rss);
        const double baseStart = MedianRatio(rounds, kEmpty, kBaseline, Start);
        std::printf("against_baseline: idle %.3fx (goal <= 1.02: %s), exec to visible %.3fx "
                    "(goal <= 1.02: %s)\n",
                    baseIdle, Verdict(baseIdle, 1.02), baseStart, Verdict(baseStart, 1.02));
    }
    std::printf("OpenGL libraries mapped: program %s; minimal window %s\n",
                Joined(rounds[kEmpty].back().graphics).c_str(),
                Joined(rounds[kMinimal].back().graphics).c_str());
    // The rounds themselves, to tell a steady result from a lucky median.
    std::printf("rounds, idle MB: minimal %s; empty %s; rows %s; empty at 2x %s; reader rows %s\n",
                Joined(MegabytesOf(rounds[kMinimal], &Memory::rss), "%.1f").c_str(),
                Joined(MegabytesOf(rounds[kEmpty], &Memory::rss), "%.1f").c_str(),
                Joined(MegabytesOf(rounds[kWithRows], &Memory::rss), "%.1f").c_str(),
                Joined(MegabytesOf(rounds[kScaled], &Memory::rss), "%.1f").c_str(),
                Joined(MegabytesOf(rounds[kReaderRows], &Memory::rss), "%.1f").c_str());
    std::printf("rounds, exec to visible ms: minimal %s; empty %s; rows %s; reader rows %s\n",
                Joined(StartTimes(rounds[kMinimal]), "%.0f").c_str(),
                Joined(StartTimes(rounds[kEmpty]), "%.0f").c_str(),
                Joined(StartTimes(rounds[kWithRows]), "%.0f").c_str(),
                Joined(StartTimes(rounds[kReaderRows]), "%.0f").c_str());
}

struct Options {
    int rounds = kDefaultRounds;
    std::string display;  // empty: an Xvfb of our own
    std::string baseline; // another build of the program to set against this one
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; i++) {
        const std::string argument = argv[i];
        if (argument.rfind("--display=", 0) == 0)
            options.display = argument.substr(strlen("--display="));
        else if (argument.rfind("--baseline=", 0) == 0)
            options.baseline = argument.substr(strlen("--baseline="));
        else
            options.rounds = std::max(1, atoi(argv[i]));
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // memory_bench [rounds] [--display=:N] [--baseline=EXECUTABLE]
    const Options options = ParseOptions(argc, argv);
    char folderTemplate[] = "/tmp/tvk-memory-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const RemoveFolder removeFolder{folderTemplate};
    const fs::path& folder = removeFolder.path;
    fs::create_directories(folder / "home");
    double averageLength = 0;
    const fs::path list = folder / "library.tvk";
    fs::create_directories(folder / "baseline");
    if (!CopyExecutable(TVK_APP_BINARY, folder / "tarvik") ||
        !CopyExecutable(TVK_ACCESSIBILITY_MODULE,
                        folder / fs::path(TVK_ACCESSIBILITY_MODULE).filename()) ||
        (!options.baseline.empty() &&
         !CopyExecutable(options.baseline, folder / "baseline" / "tarvik")) ||
        !CopyExecutable(TVK_MINIMAL_WINDOW, folder / "minimal_window") ||
        !WriteAll(list.string(), LibraryList(kRows, &averageLength)))
        return 1;

    std::unique_ptr<XServer> server;
    std::string display = options.display;
    if (display.empty()) {
        server = XServer::Start(folder.string());
        if (!server) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        display = server->Name();
    }
    std::unique_ptr<MapWatcher> watcher = MapWatcher::Open(display);
    if (!watcher) {
        std::fprintf(stderr, "cannot open the display %s\n", display.c_str());
        return 1;
    }
    Bench bench(folder, display, watcher.get());
    // Every program gets the same private session bus, whose accessibility service says
    // no screen reader is on unless the program's own variable asks for one.
    std::unique_ptr<SessionBus> bus = SessionBus::Start();
    if (!bus) {
        std::fprintf(stderr, "dbus-daemon did not start a session bus\n");
        return 1;
    }
    const std::vector<std::string> onBus = {"DBUS_SESSION_BUS_ADDRESS=" + bus->Address()};
    std::vector<std::string> readerOn = onBus;
    readerOn.push_back("TARVIK_ACCESSIBILITY=1");
    const std::string program = (folder / "tarvik").string();
    std::optional<Launch> launches[kKinds];
    launches[kMinimal] = Launch{
        "minimal window", (folder / "minimal_window").string(), kMinimalTitle, {}, "1", onBus};
    launches[kEmpty] = Launch{"program, empty list", program, kMainTitle, {}, "1", onBus};
    launches[kWithRows] =
        Launch{"program, 100000 rows", program, kMainTitle, {list.string()}, "1", onBus};
    launches[kScaled] = Launch{"program at 2x, empty list", program, kMainTitle, {}, "2", onBus};
    launches[kReaderRows] =
        Launch{"reader on, 100000 rows", program, kMainTitle, {list.string()}, "1", readerOn};
    if (!options.baseline.empty())
        launches[kBaseline] = Launch{"baseline, empty list",
                                     (folder / "baseline" / "tarvik").string(),
                                     kMainTitle,
                                     {},
                                     "1",
                                     onBus};

    std::printf("memory_bench: under %s%s\n", display.c_str(),
                server ? " (an Xvfb of its own)" : "");
    Rounds warmUp, rounds;
    // The first round fills the page cache and the font caches: not counted.
    bool sound = Round(0, &bench, launches, &warmUp);
    for (int round = 0; round < options.rounds && sound; round++)
        sound = Round(round, &bench, launches, &rounds);
    if (!sound)
        return 1;
    Report(rounds, averageLength);
    return 0;
}
