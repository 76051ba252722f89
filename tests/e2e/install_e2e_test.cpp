// The per-user install from start to end, in homes of the test's own: tools/install.sh
// puts the test build's program in place; it starts from its link and, through the
// desktop's own launcher, from the desktop entry's Exec line; its first start makes the
// entry the list type's application; a newer build installed over it keeps its settings;
// and tools/uninstall.sh leaves the home byte for byte as it was before the install.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "tests/e2e/DesktopFiles.h"
#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace e2e;

constexpr char kListType[] = "text/x-TarvikOggVorbisFronted-list";
constexpr char kTypeIconName[] = "text-x-TarvikOggVorbisFronted-list";
constexpr char kDesktopFileName[] = "TarvikOggVorbisFrontend.desktop";
// What the build puts beside the executable for the program to find there.
const std::vector<std::string> kShipped = {"readme", "about.html", "tarvik-accessibility.so"};
const std::vector<int> kAppIconSizes = {16, 32, 48, 64, 128, 256};
// The 16 and 32 pixel icons of the type are the program's own, written when it
// registers the type.
const std::vector<int> kTypeIconSizes = {48, 64, 128, 256};
// The test data lie in tests/data of the source tree.
const fs::path kSourceDir = fs::path(TVK_TEST_DATA).parent_path().parent_path();

struct FoundFile {
    const char* path; // below the home folder
    const char* content;
};

// A home as the install finds it.
struct HomeCase {
    const char* name;
    const char* home;       // the home folder's name
    const char* dataHome;   // XDG_DATA_HOME below the home folder; "" leaves it empty
    const char* configHome; // the same for XDG_CONFIG_HOME
    // xdg-mime's scripts split an Exec line at blanks and so cannot find a program whose
    // path holds one; GLib's launcher, which file managers use, can.
    bool xdgMimeFindsIt;
    std::vector<FoundFile> found;
};

const std::vector<HomeCase> kHomes = {
    {"a new account: nothing in the home folder, the XDG variables empty",
     "home",
     "",
     "",
     true,
     {}},
    {"a lived-in home whose paths hold blanks, with XDG folders of its own",
     "Jo's home",
     "my data",
     "my config",
     false,
     {{"my data/applications/other.desktop",
       "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=text/plain;\n"},
      {"my data/icons/hicolor/48x48/apps/other.png", "another program's icon"},
      {"my config/mimeapps.list", "[Default Applications]\ntext/plain=other.desktop;\n"},
      {".local/bin/other-tool", "#!/bin/sh\n"}}},
};

// Every entry below a folder: its kind, its permissions and its content or target.
using Listing = std::map<std::string, std::string>;

Listing List(const fs::path& folder)
{
    Listing listing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string description = std::to_string(int(status.permissions())) + " ";
        if (fs::is_symlink(status))
            description += "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status))
            description += "folder";
        else
            description += "file " + ReadFile(entry.path());
        listing[fs::relative(entry.path(), folder).string()] = description;
    }
    return listing;
}

// The paths that differ, one a line; empty when the listings are the same.
std::string Differences(const Listing& before, const Listing& after)
{
    std::string differences;
    for (const auto& [path, description] : before) {
        auto found = after.find(path);
        if (found == after.end())
            differences += "gone: " + path + "\n";
        else if (found->second != description)
            differences += "changed: " + path + "\n";
    }
    for (const auto& [path, description] : after) {
        if (before.count(path) == 0)
            differences += "new: " + path + "\n";
    }
    return differences;
}

// The file's attributes in the user namespace, by name.
std::map<std::string, std::string> Attributes(const fs::path& path)
{
    std::map<std::string, std::string> attributes;
    std::string names(size_t(std::max<ssize_t>(listxattr(path.c_str(), nullptr, 0), 0)), '\0');
    names.resize(size_t(std::max<ssize_t>(listxattr(path.c_str(), names.data(), names.size()), 0)));
    for (size_t start = 0; start < names.size();) {
        const std::string name = names.substr(start, names.find('\0', start) - start);
        start += name.size() + 1;
        if (name.rfind("user.", 0) != 0)
            continue;
        std::string value(
            size_t(std::max<ssize_t>(getxattr(path.c_str(), name.c_str(), nullptr, 0), 0)), '\0');
        value.resize(size_t(std::max<ssize_t>(
            getxattr(path.c_str(), name.c_str(), value.data(), value.size()), 0)));
        attributes[name] = value;
    }
    return attributes;
}

// The argument vector a running process was started with.
std::vector<std::string> CommandLine(pid_t pid)
{
    const std::string all = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return arguments;
}

// The test's own child that runs this executable: a program that a launcher started is
// handed to the test when the launcher ends, as the test is a subreaper. -1 when none is.
pid_t ChildRunning(const fs::path& executable)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "PID (NAME) STATE PARENT ...", where the name may hold blanks and parentheses.
        const std::string stat = ReadFile(entry.path() / "stat");
        const size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(nameEnd + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        std::error_code error;
        if (parent == getpid() && fs::equivalent(entry.path() / "exe", executable, error))
            return pid_t(std::stoi(name));
    }
    return -1;
}

// The program a desktop launcher started: once the launcher has ended, it is a child of
// the test, which is a subreaper. Waiting is a poll on its pidfd; one still running when
// the object goes is killed and reaped.
class LaunchedProgram
{
public:
    explicit LaunchedProgram(pid_t pid)
        : fPid(pid), fPidfd(pid > 0 ? int(syscall(SYS_pidfd_open, pid, 0)) : -1)
    {
    }
    ~LaunchedProgram()
    {
        if (fPidfd >= 0 && !fReaped) {
            syscall(SYS_pidfd_send_signal, fPidfd, SIGKILL, nullptr, 0);
            waitpid(fPid, nullptr, 0);
        }
        if (fPidfd >= 0)
            close(fPidfd);
    }
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;

    bool IsValid() const { return fPidfd >= 0; }
    pid_t Pid() const { return fPid; }
    // Its exit code, or 128 plus the signal that ended it; false when the deadline passed.
    bool WaitForExit(int* status, std::chrono::milliseconds deadline)
    {
        pollfd entry{fPidfd, POLLIN, 0};
        if (poll(&entry, 1, int(deadline.count())) != 1)
            return false;
        int raw = 0;
        if (waitpid(fPid, &raw, 0) != fPid)
            return false;
        fReaped = true;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
    }

private:
    pid_t fPid;
    int fPidfd;
    bool fReaped = false;
};

class InstallE2E : public ProgramOnDisplay
{
protected:
    struct Places {
        fs::path root, home, dataHome, configHome, lib, executable, link, entry, icons;
    };

    static Places PlacesFor(const fs::path& root, const HomeCase& home)
    {
        Places places;
        places.root = root;
        places.home = root / home.home;
        places.dataHome =
            *home.dataHome ? places.home / home.dataHome : places.home / ".local/share";
        places.configHome =
            *home.configHome ? places.home / home.configHome : places.home / ".config";
        places.lib = places.home / ".local/lib/tarvik";
        places.executable = places.lib / "tarvik";
        places.link = places.home / ".local/bin/tarvik";
        places.entry = places.dataHome / "applications" / kDesktopFileName;
        places.icons = places.dataHome / "icons/hicolor";
        return places;
    }

    // Every tool, the install and the program see the case's home and nothing of the
    // user's desktop: the system's XDG folders are empty ones of the test's, the fonts'
    // cache lies outside the home, and there is no session bus to reach.
    static std::vector<std::string> Environment(const Places& places, const HomeCase& home)
    {
        return {"HOME=" + places.home.string(),
                "XDG_DATA_HOME=" + std::string(*home.dataHome ? places.dataHome.string() : ""),
                "XDG_CONFIG_HOME=" +
                    std::string(*home.configHome ? places.configHome.string() : ""),
                "XDG_CACHE_HOME=" + (places.root / "cache").string(),
                "XDG_DATA_DIRS=" + (places.root / "system-data").string(),
                "XDG_CONFIG_DIRS=" + (places.root / "system-config").string(),
                "XDG_CURRENT_DESKTOP=",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (places.root / "no-bus").string(),
                "SDL_VIDEODRIVER=x11"};
    }

    // Runs a command to its end; its exit status, or -1 when it did not end in time. Its
    // output goes through a file, which a program it starts may keep open as long as it
    // likes.
    int Run(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            std::string* output)
    {
        const fs::path log = fFolder / ("output-" + std::to_string(++fRuns));
        std::vector<std::string> arguments = {
            "sh", "-c", "log=$1; shift; exec \"$@\" >\"$log\" 2>&1", "sh", log.string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        std::string error;
        std::unique_ptr<ChildProcess> child = ChildProcess::Start(arguments, environment, &error);
        int status = -1;
        if (!child || !child->WaitForExit(&status, 120s))
            status = -1;
        *output = child ? ReadFile(log) : error;
        return status;
    }

    static std::string Tool(const char* name) { return (kSourceDir / "tools" / name).string(); }

    // The type's default application as a desktop tool answers it.
    std::string DefaultApplication(bool xdgMime, const std::vector<std::string>& environment)
    {
        std::vector<std::string> withCLocale = environment;
        withCLocale.push_back("LC_ALL=C");
        withCLocale.push_back("LANGUAGE=");
        std::string output;
        if (xdgMime) {
            Run({"xdg-mime", "query", "default", kListType}, withCLocale, &output);
            return output.substr(0, output.find('\n'));
        }
        // "Default application for “TYPE”: NAME.desktop", then the other applications.
        Run({"gio", "mime", kListType}, withCLocale, &output);
        const std::string first = output.substr(0, output.find('\n'));
        const size_t colon = first.rfind(": ");
        return colon == std::string::npos ? first : first.substr(colon + 2);
    }

    // Ends the program with its "Exit" button, found from the height of a line.
    void PressExit(const std::string& mainWindow)
    {
        int line = 0;
        ASSERT_NO_FATAL_FAILURE(MeasureLine(mainWindow, &line));
        Click(mainWindow, kExitX, kButtonTop + ButtonHeight(line) / 2);
    }

    void InstallAndUninstall(const fs::path& root, const HomeCase& home);

    int fRuns = 0;
};

void InstallE2E::InstallAndUninstall(const fs::path& root, const HomeCase& homeCase)
{
    const Places places = PlacesFor(root, homeCase);
    const std::vector<std::string> environment = Environment(places, homeCase);
    fs::create_directories(places.home);
    for (const FoundFile& file : homeCase.found) {
        fs::create_directories((places.home / file.path).parent_path());
        std::ofstream(places.home / file.path, std::ios::binary) << file.content;
    }
    const Listing before = List(places.home);

    // The test build's program and what ships beside it, in a folder of the test's own
    // whose copy carries a setting, as runs from a build folder leave one there.
    const fs::path build = root / "build copy";
    const fs::path built = TVK_APP_BINARY;
    fs::create_directories(build);
    fs::copy_file(built, build / "tarvik");
    for (const std::string& name : kShipped)
        fs::copy_file(built.parent_path() / name, build / name);
    const std::string buildSetting = "/from/a/run/in/the/build/folder";
    ASSERT_EQ(setxattr((build / "tarvik").c_str(), "user.encoder_location", buildSetting.data(),
                       buildSetting.size(), 0),
              0);

    std::string output;
    ASSERT_EQ(
        Run({"bash", Tool("install.sh"), "--build-dir", build.string()}, environment, &output), 0)
        << output;
    EXPECT_EQ(ReadFile(places.executable), ReadFile(build / "tarvik"));
    EXPECT_TRUE(Attributes(places.executable).empty()) << "a new install starts with no settings";
    EXPECT_EQ(access(places.executable.c_str(), W_OK | X_OK), 0)
        << "the program writes its settings to its executable";
    for (const std::string& name : kShipped)
        EXPECT_EQ(ReadFile(places.lib / name), ReadFile(build / name)) << name;
    EXPECT_TRUE(fs::is_symlink(places.link));
    EXPECT_TRUE(fs::equivalent(places.link, places.executable));

    ASSERT_EQ(Run({"desktop-file-validate", places.entry.string()}, environment, &output), 0)
        << output;
    EXPECT_EQ(output, "") << "desktop-file-validate has something to say";
    const std::map<std::string, std::string> entry = DesktopEntry(places.entry);
    EXPECT_EQ(entry.count("MimeType") ? entry.at("MimeType") : "", std::string(kListType) + ";");

    // The icons the entry and the type name, at every size the theme looks for.
    const std::string appIcon = entry.count("Icon") ? entry.at("Icon") : "";
    ASSERT_FALSE(appIcon.empty()) << "the entry names no icon";
    std::vector<std::pair<fs::path, int>> pictures;
    for (int size : kAppIconSizes)
        pictures.push_back({places.icons / (std::to_string(size) + "x" + std::to_string(size)) /
                                "apps" / (appIcon + ".png"),
                            size});
    for (int size : kTypeIconSizes)
        pictures.push_back({places.icons / (std::to_string(size) + "x" + std::to_string(size)) /
                                "mimetypes" / (std::string(kTypeIconName) + ".png"),
                            size});
    for (const auto& [path, size] : pictures)
        EXPECT_EQ(PngSize(path), std::make_pair(size, size)) << path;
    for (const fs::path& drawing :
         {places.icons / "scalable/apps" / (appIcon + ".svg"),
          places.icons / "scalable/mimetypes" / (std::string(kTypeIconName) + ".svg")}) {
        EXPECT_EQ(Run({"xmllint", "--nonet", "--xpath",
                       "concat(namespace-uri(/*), ' ', local-name(/*))", drawing.string()},
                      environment, &output),
                  0)
            << drawing << ": " << output;
        EXPECT_EQ(output, "http://www.w3.org/2000/svg svg\n") << drawing;
    }
    const fs::path programsIcon =
        places.icons / "16x16/mimetypes" / (std::string(kTypeIconName) + ".png");
    EXPECT_FALSE(fs::exists(programsIcon)) << "the program writes that one itself";

    // From the link, the way a person starts it in a terminal. Its first start registers
    // the list type with the installed entry as its application.
    std::string error;
    std::unique_ptr<ChildProcess> program =
        ChildProcess::Start({places.link.string()}, environment, &error, root.string());
    ASSERT_TRUE(program) << error;
    std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the program did not start from its link";
    EXPECT_EQ(DefaultApplication(false, environment), kDesktopFileName);
    if (homeCase.xdgMimeFindsIt) {
        EXPECT_EQ(DefaultApplication(true, environment), kDesktopFileName);
    }
    // The small type icon comes with the registration, which goes on beside the window.
    EXPECT_TRUE(WaitUntil([&] { return PngSize(programsIcon) == std::make_pair(16, 16); }, 10s))
        << programsIcon;
    // The desktop ties the window to its entry by the window's class.
    std::string windowClass;
    ASSERT_TRUE(RunToEnd({"xprop", "-id", mainWindow, "WM_CLASS"}, &windowClass, 10s, &error))
        << error;
    const std::string startupClass =
        entry.count("StartupWMClass") ? entry.at("StartupWMClass") : "";
    EXPECT_NE(windowClass.find(", \"" + startupClass + "\"\n"), std::string::npos) << windowClass;
    ASSERT_NO_FATAL_FAILURE(PressExit(mainWindow));
    int status = -1;
    ASSERT_TRUE(program->WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Attributes(places.executable).empty())
        << "the settings went to the installed executable";

    // From the entry's Exec line with a list, as the desktop's own launcher runs it for
    // a double click on the list in a file manager.
    const fs::path list = root / "my list.tvk";
    std::ofstream(list, std::ios::binary) << kHeader << "0;/music/a.wav\n";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const int launcherStatus =
        Run({"gio", "launch", places.entry.string(), list.string()}, environment, &output);
    LaunchedProgram launched(ChildRunning(places.executable));
    ASSERT_EQ(launcherStatus, 0) << output;
    ASSERT_TRUE(launched.IsValid()) << "the launcher started no installed program";
    EXPECT_EQ(CommandLine(launched.Pid()),
              (std::vector<std::string>{places.executable.string(), list.string()}));
    mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the program did not start from the entry";
    ASSERT_NO_FATAL_FAILURE(PressExit(mainWindow));
    ASSERT_TRUE(launched.WaitForExit(&status, 20s)) << "the program is still running";
    EXPECT_EQ(status, 0) << ReadFile(fFolder / ("output-" + std::to_string(fRuns)));

    // A newer build installed over the old one takes its settings over, and changes
    // nothing else.
    const Listing installed = List(places.home);
    const std::map<std::string, std::string> kept = Attributes(places.executable);
    std::ofstream(build / "tarvik", std::ios::app | std::ios::binary) << "a newer build";
    ASSERT_EQ(
        Run({"bash", Tool("install.sh"), "--build-dir", build.string()}, environment, &output), 0)
        << output;
    EXPECT_EQ(ReadFile(places.executable), ReadFile(build / "tarvik"));
    EXPECT_EQ(Attributes(places.executable), kept);
    Listing reinstalled = List(places.home);
    const std::string executable = fs::relative(places.executable, places.home).string();
    reinstalled[executable] = installed.at(executable);
    EXPECT_EQ(Differences(installed, reinstalled), "");

    ASSERT_EQ(Run({"bash", Tool("uninstall.sh")}, environment, &output), 0) << output;
    EXPECT_EQ(Differences(before, List(places.home)), "");
}

TEST_F(InstallE2E, InstalledProgramStartsFromLinkAndEntryAndUninstallLeavesTheHomeAsFound)
{
    for (size_t i = 0; i < kHomes.size(); i++) {
        SCOPED_TRACE(kHomes[i].name);
        InstallAndUninstall(fFolder / ("case-" + std::to_string(i + 1)), kHomes[i]);
    }
}

// The scripts in a new account's home each, with what the test build made.
class InstallScriptsE2E : public InstallE2E
{
protected:
    void SetUp() override
    {
        InstallE2E::SetUp();
        if (IsSkipped())
            return;
        const fs::path built = TVK_APP_BINARY;
        fBuild = fFolder / "build copy";
        fs::create_directories(fBuild);
        fs::copy_file(built, fBuild / "tarvik");
        for (const std::string& name : kShipped)
            fs::copy_file(built.parent_path() / name, fBuild / name);
    }

    // A home named `home` below `root` with nothing in it, the XDG variables empty.
    static HomeCase NewAccount(const char* home) { return {"", home, "", "", true, {}}; }

    std::vector<std::string> InstallCommand() const
    {
        return {"bash", Tool("install.sh"), "--build-dir", fBuild.string()};
    }

    // Starts a command whose output goes to `log`, as Run does, without waiting for it.
    static std::unique_ptr<ChildProcess> StartLogged(const std::vector<std::string>& command,
                                                     const std::vector<std::string>& environment,
                                                     const fs::path& log, std::string* error)
    {
        std::vector<std::string> arguments = {
            "sh", "-c", "log=$1; shift; exec \"$@\" >\"$log\" 2>&1", "sh", log.string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return ChildProcess::Start(arguments, environment, error);
    }

    // The list type's applications that GLib's loader, through which file managers start
    // programs, could load: one name a line.
    std::string LoadedByGLib(const std::vector<std::string>& environment)
    {
        std::vector<std::string> withCLocale = environment;
        withCLocale.push_back("LC_ALL=C");
        withCLocale.push_back("LANGUAGE=");
        std::string output;
        Run({"gio", "mime", kListType}, withCLocale, &output);
        // "Registered applications:", then each name indented by a tab.
        std::istringstream lines(output);
        std::string loaded;
        bool inList = false;
        for (std::string line; std::getline(lines, line);) {
            if (inList && !line.empty() && line[0] == '\t')
                loaded += line.substr(1) + "\n";
            else
                inList = line == "Registered applications:";
        }
        return loaded;
    }

    fs::path fBuild;
};

// Homes whose path the program's Exec line cannot hold so that desktops start it: GLib
// looks the program up by the path before it turns "%%" into "%", and a desktop entry is
// UTF-8 text.
struct UnnamableHome {
    const char* name;
    const char* home;
    const char* reason; // what the refusal names
};

const std::vector<UnnamableHome> kUnnamableHomes = {
    {"a home whose path holds \"%\"", "100% home", "\"%\""},
    {"a home whose path is Latin-1, not UTF-8", "Jos\xe9", "UTF-8"},
};

TEST_F(InstallScriptsE2E, HomeNoEntryCanNameIsRefusedOrGetsAnEntryThatDesktopsLoad)
{
    for (size_t i = 0; i < kUnnamableHomes.size(); i++) {
        const UnnamableHome& unnamable = kUnnamableHomes[i];
        SCOPED_TRACE(unnamable.name);
        const HomeCase homeCase = NewAccount(unnamable.home);
        const Places places = PlacesFor(fFolder / ("case-" + std::to_string(i + 1)), homeCase);
        const std::vector<std::string> environment = Environment(places, homeCase);
        fs::create_directories(places.home);
        const Listing before = List(places.home);

        std::string output;
        const int status = Run(InstallCommand(), environment, &output);
        if (status != 0) {
            EXPECT_GT(status, 0) << "the install did not end";
            EXPECT_NE(output.find(unnamable.reason), std::string::npos) << output;
            EXPECT_EQ(Differences(before, List(places.home)), "")
                << "a refused install left something behind";
            continue;
        }
        std::string validation;
        EXPECT_EQ(Run({"desktop-file-validate", places.entry.string()}, environment, &validation),
                  0)
            << validation;
        EXPECT_EQ(validation, "") << "desktop-file-validate has something to say";
        EXPECT_EQ(LoadedByGLib(environment), std::string(kDesktopFileName) + "\n")
            << "the install reported success for an entry GLib cannot load: " << output;
    }
}

// Two installs into one home started together, with the lock that keeps them apart in the
// user's runtime folder and, where there is none, in the home.
TEST_F(InstallScriptsE2E, TwoInstallsStartedTogetherEndWithTheInstallOneMakesAlone)
{
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "with a runtime folder" : "without a runtime folder");
        const HomeCase homeCase = NewAccount("home");
        const fs::path root = fFolder / (runtimeFolder ? "with" : "without");
        const Places places = PlacesFor(root, homeCase);
        std::vector<std::string> environment = Environment(places, homeCase);
        const fs::path runtime = root / "runtime";
        environment.push_back("XDG_RUNTIME_DIR=" + (runtimeFolder ? runtime.string() : ""));
        fs::create_directories(places.home);
        if (runtimeFolder) {
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
        }
        const Listing before = List(places.home);

        std::vector<std::unique_ptr<ChildProcess>> installs;
        for (int i = 0; i < 2; i++) {
            std::string error;
            installs.push_back(StartLogged(InstallCommand(), environment,
                                           root / ("install-" + std::to_string(i)), &error));
            ASSERT_TRUE(installs.back()) << error;
        }
        for (int i = 0; i < 2; i++) {
            int status = -1;
            ASSERT_TRUE(installs[i]->WaitForExit(&status, 120s)) << "the install did not end";
            EXPECT_EQ(status, 0) << ReadFile(root / ("install-" + std::to_string(i)));
        }
        const Listing together = List(places.home);

        std::string output;
        ASSERT_EQ(Run({"bash", Tool("uninstall.sh")}, environment, &output), 0) << output;
        EXPECT_EQ(Differences(before, List(places.home)), "");
        ASSERT_EQ(Run(InstallCommand(), environment, &output), 0) << output;
        EXPECT_EQ(Differences(List(places.home), together), "")
            << "two installs at once made another install than one alone";
        if (runtimeFolder) {
            EXPECT_TRUE(fs::is_empty(runtime)) << "the lock stayed behind";
        }
    }
}

TEST_F(InstallScriptsE2E, UninstallKeepsADesktopEntryTheUserEditedAndSaysSo)
{
    const HomeCase homeCase = NewAccount("home");
    const Places places = PlacesFor(fFolder / "case", homeCase);
    const std::vector<std::string> environment = Environment(places, homeCase);
    fs::create_directories(places.home);
    const Listing before = List(places.home);
    std::string output;
    ASSERT_EQ(Run(InstallCommand(), environment, &output), 0) << output;

    // As a menu editor saves the entry, in its place.
    const std::string edited = ReadFile(places.entry) + "Name[de]=Mein Ogg-Kodierer\n";
    std::ofstream(places.entry, std::ios::binary | std::ios::trunc) << edited;
    ASSERT_EQ(Run({"bash", Tool("uninstall.sh")}, environment, &output), 0) << output;
    EXPECT_EQ(ReadFile(places.entry), edited);
    EXPECT_NE(output.find(places.entry.string()), std::string::npos)
        << "the uninstall did not say that it kept the entry: " << output;

    // Nothing else of the install is left: only the entry and the folders that hold it.
    Listing after = List(places.home);
    for (fs::path kept = fs::relative(places.entry, places.home); !kept.empty();
         kept = kept.parent_path()) {
        if (before.count(kept.string()) == 0)
            after.erase(kept.string());
    }
    EXPECT_EQ(Differences(before, after), "");
}

} // namespace
