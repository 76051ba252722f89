/*
 * Runs the application's message loop in a second thread, so that a test body can work with
 * windows from its own. The helpers pass straight through to the harness and the window test
 * access. TearDown joins the loop's thread before it destroys the application, which that thread
 * uses through a bare pointer.
 */
#include "tests/harness/AppFixture.h"

#include "tests/harness/Harness.h"

#include <chrono>
#include <future>

#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "kits/testing/WindowTestAccess.h"

void AppFixture::SetUp()
{
    BApplication::SetLaunchArguments({});
    fApp = std::make_unique<BApplication>(kSignature);
    ASSERT_EQ(fApp->InitCheck(), B_OK);
    fLoop = std::thread([app = fApp.get()] { app->Run(); });
}

void AppFixture::TearDown()
{
    if (!fApp)
        return;
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    // A thread's join has no time limit, so a helper thread joins and fulfils the promise, and the
    // wait below can give up after 20 seconds.
    std::thread waiter([this, &ended] {
        fLoop.join();
        ended.set_value();
    });
    fApp->PostMessage(B_QUIT_REQUESTED);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the application did not quit: a window refused";
        fApp->Quit();
    }
    // The helper refers to the local promise, so it must end before this function returns.
    waiter.join();
    fApp.reset();
}

// The fixture's own names for the harness's input and waiting, used by the kit tests.
bool AppFixture::Settle(BWindow* window)
{
    return harness::Settle(window);
}

BPoint AppFixture::CenterInWindow(BView* view)
{
    return harness::CenterInWindow(view);
}

void AppFixture::ClickView(BView* view)
{
    harness::Click(view);
}

std::unique_ptr<BBitmap> AppFixture::Snapshot(BWindow* window)
{
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 0, 0), B_RGB32);
    WindowTestAccess::CopyBuffer(window, bitmap.get());
    return bitmap;
}
