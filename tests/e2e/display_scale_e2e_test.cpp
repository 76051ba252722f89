// The display's scale read from a real X server: the root window's resources as they are
// at the moment they are read, a settings daemon's XSETTINGS, and 1 when the desktop sets
// neither. The root window is put back as it was at the end.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kits/server/DisplayScale.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/ProgramOnDisplay.h"
#include "tests/harness/ScopedEnv.h"

// Last: Xlib's macros (None, Status) would rename names of the test library.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

using namespace std::chrono_literals;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The root window's RESOURCE_MANAGER for a test: set or removed as the test asks, and put
// back as it was, or removed when it was not there, when the object goes.
class ScopedRootResources
{
public:
    ScopedRootResources() : fDisplay(XOpenDisplay(nullptr))
    {
        if (!fDisplay)
            return;
        fRoot = DefaultRootWindow(fDisplay.get());
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(fDisplay.get(), fRoot, XA_RESOURCE_MANAGER, 0, 1 << 20, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            type != None && format == 8) {
            fOldType = type;
            fOld = std::string(reinterpret_cast<const char*>(data), count);
        }
        if (data != nullptr)
            XFree(data);
    }
    ~ScopedRootResources()
    {
        if (fDisplay)
            Set(fOld, fOldType);
    }
    ScopedRootResources(const ScopedRootResources&) = delete;
    ScopedRootResources& operator=(const ScopedRootResources&) = delete;

    bool Connected() const { return fDisplay != nullptr; }

    // Replaces the text, or removes the property when given none; on the server when
    // this returns.
    void Set(const std::optional<std::string>& text, Atom type = XA_STRING)
    {
        if (text)
            XChangeProperty(fDisplay.get(), fRoot, XA_RESOURCE_MANAGER, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text->data()),
                            int(text->size()));
        else
            XDeleteProperty(fDisplay.get(), fRoot, XA_RESOURCE_MANAGER);
        XSync(fDisplay.get(), False);
    }

    Atom Intern(const char* name) { return XInternAtom(fDisplay.get(), name, False); }

    // Whether a settings daemon runs on the default screen.
    bool SettingsOwned()
    {
        return XGetSelectionOwner(fDisplay.get(), Intern("_XSETTINGS_S0")) != None;
    }

private:
    std::unique_ptr<Display, DisplayCloser> fDisplay;
    Window fRoot = None;
    std::optional<std::string> fOld;
    Atom fOldType = XA_STRING;
};

// Starts a settings daemon with these settings and waits until they are published.
std::unique_ptr<ChildProcess> StartSettingsDaemon(const std::vector<std::string>& settings)
{
    std::vector<std::string> arguments = {TVK_XSETTINGS_OWNER};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    std::string error;
    std::unique_ptr<ChildProcess> daemon = ChildProcess::Start(arguments, {}, &error);
    EXPECT_TRUE(daemon) << error;
    if (!daemon)
        return nullptr;
    std::string line;
    const bool ready = daemon->ReadLine(&line, 10s) && line == "ready";
    EXPECT_TRUE(ready) << "the settings daemon did not start: " << line;
    return ready ? std::move(daemon) : nullptr;
}

class DisplayScaleE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fResources.Connected()) << "no X display";
        ASSERT_FALSE(fResources.SettingsOwned()) << "a settings daemon runs on the display";
    }

    std::unique_ptr<ChildProcess> StartDaemon(const std::vector<std::string>& settings)
    {
        return StartSettingsDaemon(settings);
    }
    // A killed daemon's window goes once the server has seen its connection close.
    bool WaitForNoDaemon()
    {
        return e2e::WaitUntil([&] { return !fResources.SettingsOwned(); }, 10s);
    }

    // The program's own override and GDK_SCALE would hide what the display says.
    harness::ScopedEnv fOverride{"TARVIK_SCALE", std::nullopt};
    harness::ScopedEnv fGdkScale{"GDK_SCALE", std::nullopt};
    ScopedRootResources fResources;
};

TEST_F(DisplayScaleE2E, WithoutDesktopSettingsTheScaleIsOne)
{
    fResources.Set(std::nullopt);
    const ScaleSources sources = ReadScaleSources();
    EXPECT_FALSE(sources.resourceManager);
    EXPECT_FALSE(sources.xsettingsWindowScaling);
    EXPECT_FALSE(sources.xsettingsDpi);
    EXPECT_EQ(DetectDisplayScale(), 1);

    // Nor does a display that cannot be reached give anything but 1.
    fResources.Set("Xft.dpi:\t192\n");
    for (const char* display : {"", ":987"}) {
        harness::ScopedEnv unreachable(
            "DISPLAY", display[0] != '\0' ? std::optional<std::string>(display) : std::nullopt);
        EXPECT_FALSE(ReadScaleSources().resourceManager) << "DISPLAY=" << display;
        EXPECT_EQ(DetectDisplayScale(), 1) << "DISPLAY=" << display;
    }
}

TEST_F(DisplayScaleE2E, ReadsTheRootWindowsResourcesAsTheyAreNow)
{
    const std::string text = "*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t144\n";
    fResources.Set(text);
    EXPECT_EQ(ReadScaleSources().resourceManager, text);
    EXPECT_EQ(DetectDisplayScale(), 1.5);

    // Changed after the first read, the new text counts.
    fResources.Set("Xft.dpi:\t192\n");
    EXPECT_EQ(DetectDisplayScale(), 2);
    fResources.Set("Xft.dpi:\t120\n", fResources.Intern("UTF8_STRING"));
    EXPECT_EQ(DetectDisplayScale(), 1.25);
}

TEST_F(DisplayScaleE2E, ReadsASettingsDaemonsScaleBeforeTheResources)
{
    fResources.Set("Xft.dpi:\t96\n");
    {
        // A desktop at twice the size, among other settings.
        const std::unique_ptr<ChildProcess> daemon =
            StartDaemon({"str:Net/ThemeName=Adwaita", "int:Xft/Antialias=1",
                         "int:Gdk/WindowScalingFactor=2", "int:Xft/DPI=196608"});
        ASSERT_TRUE(daemon);
        const ScaleSources sources = ReadScaleSources();
        EXPECT_EQ(sources.xsettingsWindowScaling, 2);
        EXPECT_EQ(sources.xsettingsDpi, 196608);
        EXPECT_EQ(sources.resourceManager, "Xft.dpi:\t96\n");
        EXPECT_EQ(DetectDisplayScale(), 2);
    }
    ASSERT_TRUE(WaitForNoDaemon());
    {
        // One that scales by a fraction: the factor 1 and the DPI alone.
        const std::unique_ptr<ChildProcess> daemon =
            StartDaemon({"int:Gdk/WindowScalingFactor=1", "int:Xft/DPI=147456"});
        ASSERT_TRUE(daemon);
        EXPECT_EQ(DetectDisplayScale(), 1.5);
    }
    ASSERT_TRUE(WaitForNoDaemon());
    // The daemon gone, the resources count again.
    const ScaleSources sources = ReadScaleSources();
    EXPECT_FALSE(sources.xsettingsWindowScaling);
    EXPECT_FALSE(sources.xsettingsDpi);
    EXPECT_EQ(DetectDisplayScale(), 1);
}

// The real program on the display, told its scale each way the desktop may: its main
// window takes the scale's pixels each way, and a click at the scaled place of "Add..."
// opens the panel.
struct ProgramScaleCase {
    const char* what;
    std::optional<std::string> resources; // RESOURCE_MANAGER
    std::vector<std::string> xsettings;   // a settings daemon's, none when empty
    std::vector<std::string> environment; // TARVIK_SCALE and GDK_SCALE, empty: not set
    float scale;
};

void PrintTo(const ProgramScaleCase& c, std::ostream* out)
{
    *out << c.what;
}

class ProgramScaleE2E : public e2e::ProgramOnDisplay,
                        public ::testing::WithParamInterface<ProgramScaleCase>
{
protected:
    ScopedRootResources fResources;
};

// On "Add..." as the main window lays out its files tab, with any font.
constexpr int kAddX = 310;
constexpr int kAddY = 223;

TEST_P(ProgramScaleE2E, TheMainWindowTakesTheScalesPixelsAndTakesClicksWhereItShowsThem)
{
    const ProgramScaleCase& c = GetParam();
    ASSERT_TRUE(fResources.Connected()) << "no X display";
    ASSERT_FALSE(fResources.SettingsOwned()) << "a settings daemon runs on the display";
    fResources.Set(c.resources);
    std::unique_ptr<ChildProcess> daemon;
    if (!c.xsettings.empty()) {
        daemon = StartSettingsDaemon(c.xsettings);
        ASSERT_TRUE(daemon);
    }
    // What the case does not set is set empty, which counts as not set, so that neither the
    // tests' own environment nor the fixture's scale of 1 decides.
    std::vector<std::string> environment = c.environment;
    for (const std::string name : {"TARVIK_SCALE=", "GDK_SCALE="}) {
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& variable) { return variable.starts_with(name); }))
            environment.push_back(name);
    }
    ASSERT_NO_FATAL_FAILURE(Start({}, environment));
    const std::string mainWindow = WaitForWindow(e2e::kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    const e2e::Geometry main = WindowGeometry(mainWindow);
    EXPECT_EQ(main.width, std::lround(441 * c.scale));
    EXPECT_EQ(main.height, std::lround(281 * c.scale));
    Click(mainWindow, int(std::lround(kAddX * c.scale)), int(std::lround(kAddY * c.scale)));
    EXPECT_FALSE(WaitForWindow("Add files").empty()) << "the click missed \"Add...\"";
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ProgramScaleE2E,
    ::testing::Values(
        ProgramScaleCase{"96 dpi", "Xft.dpi:\t96\n", {}, {}, 1},
        ProgramScaleCase{"120 dpi", "Xft.dpi:\t120\n", {}, {}, 1.25},
        ProgramScaleCase{"144 dpi", "Xft.dpi:\t144\n", {}, {}, 1.5},
        ProgramScaleCase{"192 dpi", "Xft.dpi:\t192\n", {}, {}, 2},
        ProgramScaleCase{"XSETTINGS at 2x over 96 dpi resources",
                         "Xft.dpi:\t96\n",
                         {"int:Gdk/WindowScalingFactor=2", "int:Xft/DPI=196608"},
                         {},
                         2},
        ProgramScaleCase{"GDK_SCALE", std::nullopt, {}, {"GDK_SCALE=2"}, 2},
        ProgramScaleCase{
            "the override over 192 dpi", "Xft.dpi:\t192\n", {}, {"TARVIK_SCALE=1.5"}, 1.5}),
    [](const ::testing::TestParamInfo<ProgramScaleCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; p++) {
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        }
        return name;
    });

} // namespace
