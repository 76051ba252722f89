// How fast the controls demo window reaches the screen: the time from Show() to the
// first frame the display server presents, and the time of a full redraw (everything
// invalidated, drawn and presented). Each is the median of several runs, printed
// against a baseline from the same run: one fill of a buffer of the window's size with
// the kits' painter. Runs with SDL's dummy video driver unless told otherwise.
//
// Both at scale 1 and at twice the scale, each in a process of its own (the display
// server reads its scale once): the benchmark starts itself with --scale=1 and --scale=2
// and reports each, the full redraw at 2x also against the one at 1x, which draws a
// quarter of the pixels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/Painter.h"
#include "kits/interface/View.h"
#include "kits/testing/DisplayServerTestAccess.h"
#include "tests/harness/DemoWindow.h"

extern char** environ;

namespace
{

using bench::Clock;
using bench::Median;
using bench::Milliseconds;

constexpr int kShowRuns = 25;
constexpr int kRedrawRuns = 201;
constexpr int kFillRuns = 201;

// The baseline: one opaque fill of a window-sized buffer.
double FillMilliseconds(int width, int height)
{
    BBitmap buffer(BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32);
    Painter painter(&buffer);
    painter.SetClip({IntRect{0, 0, width - 1, height - 1}});
    Paint paint;
    std::vector<double> times;
    for (int run = 0; run < kFillRuns; run++) {
        paint.high = {uint8(run), 216, 216, 255}; // a new colour each time: nothing to skip
        Clock::time_point start = Clock::now();
        painter.FillRect(IntRect{0, 0, width - 1, height - 1}, paint);
        times.push_back(Milliseconds(Clock::now() - start));
    }
    // Keeps the fills from being thrown away as unused.
    volatile uint8 sink = static_cast<const uint8*>(buffer.Bits())[0];
    (void)sink;
    return Median(times);
}

uint64 Presents(const BWindow* window)
{
    return DisplayServerTestAccess::PresentCount(window->ServerWindow());
}

// From Show() until the window's loop has drawn and presented its first frame (the
// present is synchronous, so the idle loop means the frame is on the screen). Negative
// when no frame was presented.
double ShowToFirstFrame()
{
    auto* window = new demo::DemoWindow();
    Clock::time_point start = Clock::now();
    window->Show();
    window->WaitForIdle();
    Clock::time_point end = Clock::now();
    bool presented = Presents(window) > 0;
    window->Lock();
    window->Quit();
    return presented ? Milliseconds(end - start) : -1;
}

// Invalidates the whole window and waits until the redraw is presented; negative when it
// was not.
double FullRedraw(BWindow* window, BView* background)
{
    uint64 before = Presents(window);
    Clock::time_point start = Clock::now();
    window->Lock();
    background->Invalidate();
    window->Unlock();
    window->WaitForIdle();
    Clock::time_point end = Clock::now();
    return Presents(window) > before ? Milliseconds(end - start) : -1;
}

void Report(const char* scale, const char* name, double milliseconds, double fill, int width,
            int height)
{
    std::printf("%s %s: %.3f ms, %.1fx baseline (fill %dx%d: %.4f ms)\n", scale, name, milliseconds,
                milliseconds / fill, width, height, fill);
}

bool Collect(const char* name, std::vector<double>* times, double time)
{
    if (time < 0) {
        std::fprintf(stderr, "%s: no frame was presented\n", name);
        return false;
    }
    times->push_back(time);
    return true;
}

struct Results {
    double fill = 0;
    double show = 0;
    double redraw = 0;
};

// The medians at the scale this process was started with (TARVIK_SCALE); nothing when a
// frame was not presented.
std::optional<Results> Measure()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    BApplication::SetLaunchArguments({});
    BApplication app("application/x-vnd.tarvik-window-bench");
    if (app.InitCheck() != B_OK)
        return std::nullopt;
    std::thread loop([&app] { app.Run(); });
    bool sound = true;

    const int width = demo::kFrame.IntegerWidth() + 1;
    const int height = demo::kFrame.IntegerHeight() + 1;
    Results results;
    // At scale 1's size at every scale, so that the baselines of both runs are one.
    results.fill = FillMilliseconds(width, height);

    // The first window also starts the display server and loads the glyphs: not measured.
    std::vector<double> shows;
    if (ShowToFirstFrame() < 0)
        sound = false;
    for (int run = 0; run < kShowRuns && sound; run++)
        sound = Collect("show_to_first_frame", &shows, ShowToFirstFrame());

    std::vector<double> redraws;
    auto* window = new demo::DemoWindow();
    window->Show();
    window->WaitForIdle();
    window->Lock();
    BView* background = window->FindView(demo::kBackgroundName);
    window->Unlock();
    for (int run = 0; run < kRedrawRuns && sound; run++)
        sound = Collect("full_redraw", &redraws, FullRedraw(window, background));

    app.PostMessage(B_QUIT_REQUESTED);
    loop.join();
    if (!sound)
        return std::nullopt;
    results.show = Median(shows);
    results.redraw = Median(redraws);
    return results;
}

// Runs this benchmark again with --scale=<scale> and reads the results it writes.
std::optional<Results> MeasureInChild(const char* scale)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string option = std::string("--scale=") + scale;
    char self[] = "/proc/self/exe";
    char* argv[] = {self, const_cast<char*>(option.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    char buffer[256];
    ssize_t count;
    while (spawned == 0 && (count = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, size_t(count));
    close(pipeFds[0]);
    int status = 1;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || status != 0)
        return std::nullopt;
    Results results;
    if (std::sscanf(output.c_str(), "%lf %lf %lf", &results.fill, &results.show, &results.redraw) !=
        3)
        return std::nullopt;
    return results;
}

} // namespace

int main(int argc, char** argv)
{
    // window_bench [--scale=S]: the child measures at S and writes its numbers.
    if (argc > 1 && strncmp(argv[1], "--scale=", 8) == 0) {
        setenv("TARVIK_SCALE", argv[1] + 8, 1);
        const std::optional<Results> results = Measure();
        if (!results)
            return 1;
        std::printf("%.6f %.6f %.6f\n", results->fill, results->show, results->redraw);
        return 0;
    }
    const int width = demo::kFrame.IntegerWidth() + 1;
    const int height = demo::kFrame.IntegerHeight() + 1;
    const std::optional<Results> one = MeasureInChild("1");
    const std::optional<Results> two = MeasureInChild("2");
    if (!one || !two) {
        std::fprintf(stderr, "window_bench: a run at %s did not finish\n", one ? "2x" : "1x");
        return 1;
    }
    Report("1x", "show_to_first_frame", one->show, one->fill, width, height);
    Report("1x", "full_redraw", one->redraw, one->fill, width, height);
    Report("2x", "show_to_first_frame", two->show, two->fill, width, height);
    Report("2x", "full_redraw", two->redraw, two->fill, width, height);
    const double ratio = two->redraw / one->redraw;
    std::printf("full_redraw_2x: %.2fx the 1x time (goal <= 4.5: %s)\n", ratio,
                ratio <= 4.5 ? "met" : "NOT met");
    return 0;
}
