// A running application for a test: SetUp makes a BApplication (with no launch
// documents) and runs its loop in a thread of the test; TearDown asks it to quit, which
// asks every window, and waits for the loop to end. Windows use the display server with
// whatever SDL_VIDEODRIVER says (CTest sets "dummy").
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "kits/app/Application.h"
#include "kits/interface/Bitmap.h"
#include "kits/support/Point.h"

class BView;
class BWindow;

class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the display server has handed on everything injected so far and the
    // window has handled it, redraw included. False when the window's loop has ended.
    static bool Settle(BWindow* window);
    // Clicks the middle of a view (which must be shown) and settles its window.
    static void ClickView(BView* view);
    // The window's pixels after it has drawn what was pending.
    static std::unique_ptr<BBitmap> Snapshot(BWindow* window);
    // The centre of a view in its window's coordinates.
    static BPoint CenterInWindow(BView* view);

    static constexpr const char* kSignature = "application/x-vnd.tarvik-kit-tests";

private:
    std::unique_ptr<BApplication> fApp;
    std::thread fLoop;
};
