// The program on a desktop at twice the scale: its windows take twice the device pixels
// each way, drawn at that size rather than magnified, and the pointer's device pixels
// reach the views they lie on. TARVIK_SCALE is read as the display server starts, which
// the application does, so each case sets it first (ctest runs every case alone).
#include <gtest/gtest.h>

#include <SDL.h>

#include "filelist/FilesList.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/MenuWindow.h"
#include "kits/interface/StatusBar.h"
#include "kits/server/DisplayServer.h"
#include "kits/testing/DisplayServerTestAccess.h"
#include "kits/testing/WindowTestAccess.h"
#include "tests/harness/PictureSimilarity.h"
#include "tests/harness/ScopedEnv.h"
#include "tests/system/EncodeFixture.h"

namespace encode_test
{
namespace
{

// How alike a picture shrunk from twice the scale must be to the picture at scale 1: the
// same controls and text in the same places give about 0.95, the same picture moved by
// one pixel about 0.6.
constexpr double kAlikeAtScaleOne = 0.85;

class ScaledTest : public EncodeTest
{
protected:
    void LaunchScaled(const std::vector<std::string>& rows, bool hold)
    {
        ASSERT_NO_FATAL_FAILURE(LaunchWithRows(rows, hold));
        ASSERT_EQ(DisplayServer::Default().Scale(), 2.0f)
            << "the display server started before this case set TARVIK_SCALE: run the case "
               "in a process of its own, as ctest does";
    }

    // The window's pixels shrunk back to scale 1, compared with the picture it makes there.
    double SimilarityToScaleOne(BWindow* shown, const char* reference)
    {
        harness::Settle(shown);
        BBitmap pixels(BRect(0, 0, 0, 0), B_RGB32);
        EXPECT_EQ(WindowTestAccess::CopyBuffer(shown, &pixels), B_OK);
        std::unique_ptr<BBitmap> atOne = harness::ReadReference(reference);
        EXPECT_NE(atOne, nullptr) << reference;
        return atOne ? harness::StructuralSimilarity(harness::ShrunkBy(pixels, 2), *atOne) : -1;
    }

    // A press and release at a point of the SDL window, in its device pixels.
    void ClickDevice(BWindow* target, int x, int y)
    {
        const int32 id = target->ServerWindow();
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(DisplayServerTestAccess::PushEvent(id, event), B_OK);
        for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_zero(event);
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            ASSERT_EQ(DisplayServerTestAccess::PushEvent(id, event), B_OK);
        }
    }

    harness::ScopedEnv scale{"TARVIK_SCALE", "2"};
};

TEST_F(ScaledTest, TheMainWindowTakesTwiceThePixelsAndAClickThereOpensThePanel)
{
    ASSERT_NO_FATAL_FAILURE(LaunchScaled({}, false));
    window->Lock();
    const BRect bounds = window->Bounds();
    window->Unlock();
    // The kits keep their logical size; the screen and the buffer have the device one.
    EXPECT_EQ(bounds, BRect(0, 0, 440, 280));
    harness::Settle(window);
    BBitmap screen(BRect(0, 0, 0, 0), B_RGB32);
    ASSERT_EQ(DisplayServerTestAccess::CopyScreen(window->ServerWindow(), &screen), B_OK);
    EXPECT_EQ(screen.Width(), 882);
    EXPECT_EQ(screen.Height(), 562);
    BBitmap buffer(BRect(0, 0, 0, 0), B_RGB32);
    ASSERT_EQ(WindowTestAccess::CopyBuffer(window, &buffer), B_OK);
    EXPECT_EQ(buffer.Bounds(), screen.Bounds());

    const BPoint add = harness::CenterInWindow(harness::FindView(window, "AddFiles"));
    ASSERT_NO_FATAL_FAILURE(ClickDevice(window, int(add.x * 2), int(add.y * 2)));
    BWindow* panel = harness::WaitForWindow("Add files");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(harness::WaitFor([&] { return harness::IsShown(panel); }));
}

TEST_F(ScaledTest, TheMainWindowAndItsMenuLookAsRecordedAndAsAtScaleOne)
{
    // The rows and the selection of the picture at scale 1.
    ASSERT_NO_FATAL_FAILURE(LaunchScaled({"/home/user/Music/Artist/01 - First Song.wav",
                                          "/home/user/Music/Artist/02 - Second; with semicolon.wav",
                                          "/home/user/Music/Other Artist/03 - Third.flac"},
                                         false));
    window->Lock();
    BRect row = list->ItemFrame(1);
    BPoint center = window->ConvertFromScreen(list->ConvertToScreen(row.Center()));
    window->Unlock();
    harness::ClickAt(window, BPoint(float(int(center.x)), float(int(center.y))));
    EXPECT_EQ(harness::CompareWithReference(window, "mainwindow_rows_2x"), "");
    EXPECT_GT(SimilarityToScaleOne(window, "mainwindow_rows"), kAlikeAtScaleOne);

    auto* bar = dynamic_cast<BMenuBar*>(harness::FindView(window, "MenuBar"));
    ASSERT_NE(bar, nullptr);
    window->Lock();
    BPoint title =
        window->ConvertFromScreen(bar->ConvertToScreen(bar->ItemAt(0)->Frame().Center()));
    window->Unlock();
    harness::ClickAt(window, BPoint(float(int(title.x)), float(int(title.y))));
    MenuWindow* menu = nullptr;
    ASSERT_TRUE(harness::WaitFor([&] {
        window->Lock();
        MenuWindow* open = bar->LockOpenMenuWindow();
        window->Unlock();
        if (open == nullptr)
            return false;
        if (!open->IsHidden())
            menu = open;
        open->Unlock();
        return menu != nullptr;
    }));
    EXPECT_EQ(harness::CompareWithReference(menu, "mainwindow_list_menu_2x"), "");
}

TEST_F(ScaledTest, TheProgressWindowLooksAsRecordedAndAsAtScaleOne)
{
    ASSERT_NO_FATAL_FAILURE(
        LaunchScaled({"/home/user/Music/Artist/01 - First Song.wav", "/home/user/b.wav"}, true));
    setenv("TVK_ENCODER_METER", "45.3", 1);
    ClickEncode();
    ASSERT_TRUE(WaitForLaunches(1));
    ASSERT_TRUE(WaitForBarPast(45));
    EXPECT_EQ(harness::CompareWithReference(progress, "progress_window_2x"), "");
    EXPECT_GT(SimilarityToScaleOne(progress, "progress_window"), kAlikeAtScaleOne);
}

} // namespace
} // namespace encode_test
