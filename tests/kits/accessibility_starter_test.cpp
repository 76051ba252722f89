// Whether accessibility is wanted (the program's variable, else the session bus's
// accessibility launcher on a private bus), the watch for it being turned on later, and
// the starter loading the module from beside the program or below it, or saying why not.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/interface/Accessibility.h"
#include "kits/interface/AccessibilityStarter.h"
#include "kits/interface/AccessibilityStatus.h"
#include "kits/interface/Window.h"
#include "tests/harness/ScopedEnv.h"
#include "tests/harness/TempFolder.h"
#include "tests/kits/private_bus.h"
#include "tests/programs/accessibility_stand_in.h"

namespace
{

using namespace std::chrono_literals;

// Long enough for any bus that answers, on a loaded machine: only the silent launcher
// uses it up, with a short one of its own.
constexpr auto kAnswered = 10s;

constexpr const char* kLauncherName = "org.a11y.Bus";
constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The accessibility launcher's status on a private bus, as the real one keeps it: the
// properties IsEnabled and ScreenReaderEnabled of org.a11y.Status at /org/a11y/bus, and a
// PropertiesChanged signal when one changes. A silent launcher never answers.
class MockAccessibilityLauncher
{
public:
    enum class Answers { kYes, kNever };

    MockAccessibilityLauncher(const std::string& address, bool isEnabled, bool screenReaderEnabled,
                              Answers answers = Answers::kYes)
        : fValues{{"IsEnabled", isEnabled}, {"ScreenReaderEnabled", screenReaderEnabled}},
          fAnswers(answers), fService(address, kLauncherName,
                                      [this](DBusConnection* connection, DBusMessage* message) {
                                          Handle(connection, message);
                                      })
    {
    }

    bool IsReady() const { return fService.IsReady(); }

    // Tells of a property changing as the launcher does; with keepAnswer, Get goes on
    // answering what it did, so that only the signal tells of the change.
    void Change(const char* property, bool value, bool keepAnswer = false)
    {
        if (!keepAnswer) {
            std::lock_guard guard(fMutex);
            fValues[property] = value;
        }
        std::string name = property;
        fService.Post([name, value](DBusConnection* connection) {
            DBusMessage* signal =
                dbus_message_new_signal(kLauncherPath, kPropertiesInterface, "PropertiesChanged");
            DBusMessageIter arguments, changed, entry, variant, invalidated;
            const char* interface = kStatusInterface;
            const char* key = name.c_str();
            dbus_bool_t flag = value;
            dbus_message_iter_init_append(signal, &arguments);
            dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &interface);
            dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &changed);
            dbus_message_iter_open_container(&changed, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag);
            dbus_message_iter_close_container(&entry, &variant);
            dbus_message_iter_close_container(&changed, &entry);
            dbus_message_iter_close_container(&arguments, &changed);
            dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "s", &invalidated);
            dbus_message_iter_close_container(&arguments, &invalidated);
            dbus_connection_send(connection, signal, nullptr);
            dbus_message_unref(signal);
        });
    }

    // Until the launcher has been asked `count` questions in all.
    bool WaitForQuestions(int count)
    {
        std::unique_lock lock(fMutex);
        return fAsked.wait_for(lock, kAnswered, [&] { return fQuestions >= count; });
    }

private:
    void Handle(DBusConnection* connection, DBusMessage* message)
    {
        if (!dbus_message_is_method_call(message, kPropertiesInterface, "Get"))
            return;
        const char* interface = nullptr;
        const char* property = nullptr;
        std::optional<bool> value;
        {
            std::lock_guard guard(fMutex);
            fQuestions++;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &interface,
                                      DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID) &&
                strcmp(interface, kStatusInterface) == 0 && fValues.count(property) != 0)
                value = fValues[property];
        }
        fAsked.notify_all();
        if (fAnswers == Answers::kNever)
            return;
        DBusMessage* reply;
        if (value) {
            reply = dbus_message_new_method_return(message);
            DBusMessageIter arguments, variant;
            dbus_bool_t flag = *value;
            dbus_message_iter_init_append(reply, &arguments);
            dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "b", &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag);
            dbus_message_iter_close_container(&arguments, &variant);
        } else {
            reply = dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "No such property");
        }
        dbus_connection_send(connection, reply, nullptr);
        dbus_connection_flush(connection);
        dbus_message_unref(reply);
    }

    std::mutex fMutex;
    std::condition_variable fAsked;
    std::map<std::string, bool> fValues;
    int fQuestions = 0;
    const Answers fAnswers;
    // Last: its thread stops before what it touches goes.
    BusService fService;
};

// Standard error, into a file for as long as the object lives.
class StderrCapture
{
public:
    explicit StderrCapture(const std::string& path) : fPath(path), fSaved(dup(STDERR_FILENO))
    {
        fflush(stderr);
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~StderrCapture() { Restore(); }
    // Whether what is written holds `text` within the time; the capture goes on.
    bool WaitFor(const std::string& text, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            fflush(stderr);
            std::ifstream file(fPath);
            std::stringstream written;
            written << file.rdbuf();
            if (written.str().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    // Ends the capture; what was written.
    std::string Text()
    {
        Restore();
        std::ifstream file(fPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    void Restore()
    {
        if (fSaved < 0)
            return;
        fflush(stderr);
        dup2(fSaved, STDERR_FILENO);
        close(fSaved);
        fSaved = -1;
    }

    std::string fPath;
    int fSaved;
};

// A socket that takes connections and never says a word.
struct ListeningSocket {
    explicit ListeningSocket(std::string at) : path(std::move(at))
    {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof(address.sun_path))
            return;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(fd, 4) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~ListeningSocket()
    {
        if (fd >= 0)
            close(fd);
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    bool IsValid() const { return fd >= 0; }

    std::string path;
    int fd = -1;
};

// An application whose loop runs in a thread of the test until the object goes.
class RunningApplication
{
public:
    RunningApplication()
        : fApp(std::make_unique<BApplication>("application/x-vnd.tarvik-starter-tests")),
          fLoop([app = fApp.get()] { app->Run(); })
    {
    }
    ~RunningApplication()
    {
        fApp->PostMessage(B_QUIT_REQUESTED);
        fLoop.join();
        fApp.reset();
    }

private:
    std::unique_ptr<BApplication> fApp;
    std::thread fLoop;
};

// Every test starts without a bus address and with a runtime folder of its own, so the
// user's own bus is never reached.
class AccessibilityStarterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.IsValid());
        fRuntime.Set(fTemp.MakeFolder("runtime"));
    }

    // A private bus at a socket of that name in the test's folder; its address, or empty.
    std::string StartBus(const std::string& socket = "bus")
    {
        fBus = std::make_unique<PrivateBus>(fTemp.Path().string(), fTemp.Path(socket));
        return fBus->Address();
    }

    harness::TempFolder fTemp;
    harness::ScopedEnv fRuntime{"XDG_RUNTIME_DIR"};
    harness::ScopedEnv fAddress{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    harness::ScopedEnv fOverride{"TARVIK_ACCESSIBILITY", std::nullopt};
    std::unique_ptr<PrivateBus> fBus;
};

TEST_F(AccessibilityStarterTest, TheVariableDecidesElseTheBusLauncher)
{
    enum class Bus {
        kUnset,
        kAutolaunch,
        kNoDaemon,
        kMuteBus, // takes the connection and never says a word
        kNoLauncher,
        kLauncher,
        kSilentLauncher,
    };
    struct Case {
        const char* variable; // null: unset
        Bus bus;
        bool isEnabled;
        bool screenReaderEnabled;
        bool wanted;
    };
    const Case cases[] = {
        {nullptr, Bus::kUnset, false, false, false},
        {"1", Bus::kUnset, false, false, true},
        {"1", Bus::kLauncher, false, false, true},
        {"0", Bus::kLauncher, true, true, false},
        {nullptr, Bus::kLauncher, true, false, true},
        {nullptr, Bus::kLauncher, false, true, true},
        {nullptr, Bus::kLauncher, false, false, false},
        // Any other value is no override: the bus decides.
        {"yes", Bus::kLauncher, true, false, true},
        {"", Bus::kLauncher, false, false, false},
        {"2", Bus::kUnset, false, false, false},
        {nullptr, Bus::kNoLauncher, false, false, false},
        {nullptr, Bus::kSilentLauncher, true, true, false},
        {nullptr, Bus::kAutolaunch, false, false, false},
        {nullptr, Bus::kNoDaemon, false, false, false},
        {nullptr, Bus::kMuteBus, false, false, false},
    };
    const std::string address = StartBus();
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    const ListeningSocket mute(fTemp.Path("mute-bus"));
    ASSERT_TRUE(mute.IsValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.variable ? c.variable : "(unset)") << " bus " << int(c.bus) << " "
                     << c.isEnabled << "/" << c.screenReaderEnabled);
        fOverride.Set(c.variable ? std::optional<std::string>(c.variable) : std::nullopt);
        std::unique_ptr<MockAccessibilityLauncher> launcher;
        switch (c.bus) {
        case Bus::kUnset:
            fAddress.Set(std::nullopt);
            break;
        case Bus::kAutolaunch:
            fAddress.Set("autolaunch:");
            break;
        case Bus::kNoDaemon:
            fAddress.Set("unix:path=" + fTemp.Path("no-bus"));
            break;
        case Bus::kMuteBus:
            fAddress.Set("unix:path=" + mute.path);
            break;
        case Bus::kLauncher:
        case Bus::kSilentLauncher:
            launcher = std::make_unique<MockAccessibilityLauncher>(
                address, c.isEnabled, c.screenReaderEnabled,
                c.bus == Bus::kLauncher ? MockAccessibilityLauncher::Answers::kYes
                                        : MockAccessibilityLauncher::Answers::kNever);
            ASSERT_TRUE(launcher->IsReady());
            [[fallthrough]];
        case Bus::kNoLauncher:
            fAddress.Set(address);
            break;
        }
        const bool silent = c.bus == Bus::kSilentLauncher || c.bus == Bus::kMuteBus;
        const auto timeout = silent ? 200ms : kAnswered;
        EXPECT_EQ(is_accessibility_wanted(timeout), c.wanted);
    }
}

TEST_F(AccessibilityStarterTest, WatchingTheBusSeesAccessibilityTurnedOnLater)
{
    enum class Then { kSignalled, kLauncherStarts, kCut };
    for (Then then : {Then::kSignalled, Then::kLauncherStarts, Then::kCut}) {
        SCOPED_TRACE(int(then));
        const std::string address = StartBus("bus" + std::to_string(int(then)));
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        std::unique_ptr<MockAccessibilityLauncher> launcher;
        if (then != Then::kLauncherStarts)
            launcher = std::make_unique<MockAccessibilityLauncher>(address, false, false);

        AccessibilityStatus status(address);
        ASSERT_FALSE(status.IsEnabled(kAnswered));
        auto waited = std::async(std::launch::async, [&] { return status.WaitUntilEnabled(); });
        // A failed assertion below must not leave the wait running: it is cut first.
        struct CutOnExit {
            AccessibilityStatus& status;
            ~CutOnExit() { status.Cut(); }
        } cutOnExit{status};
        switch (then) {
        case Then::kSignalled:
            // The watch asks again once its rules are in: after that only the signal can
            // tell, as Get keeps saying off.
            ASSERT_TRUE(launcher->WaitForQuestions(4));
            launcher->Change("ScreenReaderEnabled", true, /*keepAnswer=*/true);
            break;
        case Then::kLauncherStarts:
            launcher = std::make_unique<MockAccessibilityLauncher>(address, true, false);
            ASSERT_TRUE(launcher->IsReady());
            break;
        case Then::kCut:
            status.Cut();
            break;
        }
        ASSERT_EQ(waited.wait_for(kAnswered), std::future_status::ready);
        EXPECT_EQ(waited.get(), then != Then::kCut);
        launcher.reset();
        fBus.reset();
    }
}

TEST_F(AccessibilityStarterTest, TheModuleIsLoadedFromBesideOrBelowTheProgram)
{
    enum class Module { kBeside, kInstalled, kMissing, kBroken };
    struct Case {
        Module module;
        const char* message; // on standard error, when it is not loaded
    };
    const Case cases[] = {
        {Module::kBeside, nullptr},
        {Module::kInstalled, nullptr},
        {Module::kMissing, "accessibility is wanted, but tarvik-accessibility.so is neither in"},
        {Module::kBroken, "cannot load the accessibility module"},
    };
    fOverride.Set("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.module));
        const std::string root = fTemp.MakeFolder("case" + std::to_string(int(c.module)));
        const std::string bin = fTemp.MakeFolder("case" + std::to_string(int(c.module)) + "/bin");
        std::string modulePath;
        if (c.module == Module::kBeside || c.module == Module::kBroken)
            modulePath = bin + "/tarvik-accessibility.so";
        else if (c.module == Module::kInstalled)
            modulePath = root + "/lib/tarvik/tarvik-accessibility.so";
        if (c.module == Module::kBroken) {
            std::ofstream(modulePath) << "not a module";
        } else if (!modulePath.empty()) {
            std::filesystem::create_directories(std::filesystem::path(modulePath).parent_path());
            std::filesystem::copy_file(TVK_ACCESSIBILITY_STAND_IN, modulePath);
        }
        BApplication::SetExecutablePath(bin + "/tarvik");

        // Loaded by the test first, for its log: the starter's own loading of the file then
        // finds the same module, under whichever path it takes.
        StandInLog* log = nullptr;
        void* module = nullptr;
        if (c.module == Module::kBeside || c.module == Module::kInstalled) {
            module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(module, nullptr) << dlerror();
            auto logFunction =
                reinterpret_cast<stand_in_log_function>(dlsym(module, kStandInLogSymbol));
            ASSERT_NE(logFunction, nullptr);
            log = logFunction();
        }
        StderrCapture capture(root + "/stderr");
        {
            RunningApplication app;
            if (log != nullptr) {
                EXPECT_TRUE(log->WaitFor("started for tarvik"));
                auto* window =
                    new BWindow(BRect(100, 100, 299, 199), "Stand-in", B_TITLED_WINDOW, 0);
                window->Show();
                EXPECT_TRUE(log->WaitFor("changed Stand-in of 1"));
            }
            // The starter tries on a thread of its own, which the application's end would
            // cut short.
            if (c.message != nullptr) {
                EXPECT_TRUE(capture.WaitFor(c.message, std::chrono::seconds(20)));
            }
        }
        const std::string text = capture.Text();
        BApplication::SetExecutablePath("");
        if (module != nullptr)
            dlclose(module); // the starter's own hold keeps it loaded
        if (c.message != nullptr) {
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(text, "");
        ASSERT_NE(log, nullptr);
        std::vector<std::string> lines = log->Lines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.front(), "started for tarvik");
        EXPECT_EQ(lines[lines.size() - 2], "closed");
        EXPECT_EQ(lines.back(), "stopped") << "the application's end deletes the bridge";
    }
}

TEST_F(AccessibilityStarterTest, TheBusStartsTheModuleWhenItSaysOnOrLater)
{
    enum class Launcher { kOn, kTurnedOnLater, kStaysOff };
    const std::string address = StartBus();
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    fAddress.Set(address);
    for (Launcher launcherCase : {Launcher::kOn, Launcher::kTurnedOnLater, Launcher::kStaysOff}) {
        SCOPED_TRACE(int(launcherCase));
        const std::string bin = fTemp.MakeFolder("bus" + std::to_string(int(launcherCase)));
        const std::string modulePath = bin + "/tarvik-accessibility.so";
        std::filesystem::copy_file(TVK_ACCESSIBILITY_STAND_IN, modulePath);
        // Loaded by the test first, for its log (see above).
        void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto logFunction =
            reinterpret_cast<stand_in_log_function>(dlsym(module, kStandInLogSymbol));
        ASSERT_NE(logFunction, nullptr);
        StandInLog* log = logFunction();
        BApplication::SetExecutablePath(bin + "/tarvik");
        auto launcher = std::make_unique<MockAccessibilityLauncher>(
            address, launcherCase == Launcher::kOn, false);
        ASSERT_TRUE(launcher->IsReady());
        {
            RunningApplication app;
            if (launcherCase == Launcher::kTurnedOnLater) {
                // Asked at the start, then again once the watch is in.
                ASSERT_TRUE(launcher->WaitForQuestions(4));
                launcher->Change("IsEnabled", true);
            }
            if (launcherCase != Launcher::kStaysOff)
                EXPECT_TRUE(log->WaitFor("started for tarvik"));
            else
                EXPECT_TRUE(launcher->WaitForQuestions(4)) << "the watch never asked";
            // The application's end cuts a watch still waiting.
        }
        BApplication::SetExecutablePath("");
        const std::vector<std::string> lines = log->Lines();
        if (launcherCase == Launcher::kStaysOff)
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines.back(), "stopped");
        dlclose(module);
    }
}

TEST(AccessibilityStarter, AutolaunchAddressesAreNeverUsed)
{
    struct Case {
        const char* variable;
        const char* address;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"autolaunch:", ""},
        {"autolaunch:scope=*user;unix:path=/run/bus", "unix:path=/run/bus"},
        {"unix:path=/a;autolaunch:;unix:path=/b", "unix:path=/a;unix:path=/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "(null)");
        EXPECT_EQ(accessibility_bus_address(c.variable), c.address);
        EXPECT_EQ(AccessibilityStarter::ChoiceFor(nullptr, c.variable),
                  c.address[0] != '\0' ? AccessibilityStarter::Choice::kAskTheBus
                                       : AccessibilityStarter::Choice::kOff);
    }
}

} // namespace
