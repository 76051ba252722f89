// How fast the controls demo window reaches the screen: the time from Show() to the
// first frame the display server presents, and the time of a full redraw (everything
// invalidated, drawn and presented). Each is the median of several runs, printed
// against a baseline from the same run: one fill of a buffer of the window's size with
// the kits' painter. Runs with SDL's dummy video driver unless told otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/Painter.h"
#include "kits/interface/View.h"
#include "kits/testing/DisplayServerTestAccess.h"
#include "tests/harness/DemoWindow.h"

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

void Report(const char* name, double milliseconds, double fill, int width, int height)
{
    std::printf("%s: %.3f ms, %.1fx baseline (fill %dx%d: %.4f ms)\n", name, milliseconds,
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

} // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    BApplication::SetLaunchArguments({});
    BApplication app("application/x-vnd.tarvik-window-bench");
    if (app.InitCheck() != B_OK)
        return 1;
    std::thread loop([&app] { app.Run(); });
    int status = 0;

    const int width = demo::kFrame.IntegerWidth() + 1;
    const int height = demo::kFrame.IntegerHeight() + 1;
    const double fill = FillMilliseconds(width, height);

    // The first window also starts the display server and loads the glyphs: not measured.
    std::vector<double> shows;
    if (ShowToFirstFrame() < 0)
        status = 1;
    for (int run = 0; run < kShowRuns && status == 0; run++) {
        if (!Collect("show_to_first_frame", &shows, ShowToFirstFrame()))
            status = 1;
    }

    std::vector<double> redraws;
    auto* window = new demo::DemoWindow();
    window->Show();
    window->WaitForIdle();
    window->Lock();
    BView* background = window->FindView(demo::kBackgroundName);
    window->Unlock();
    for (int run = 0; run < kRedrawRuns && status == 0; run++) {
        if (!Collect("full_redraw", &redraws, FullRedraw(window, background)))
            status = 1;
    }

    if (status == 0) {
        Report("show_to_first_frame", Median(shows), fill, width, height);
        Report("full_redraw", Median(redraws), fill, width, height);
    }
    app.PostMessage(B_QUIT_REQUESTED);
    loop.join();
    return status;
}
