// Window life: hidden windows keep their loop, Show and Hide nest, Quit from another
// thread deletes the window, a window never shown draws nothing until it shows, drawing
// outside Draw still reaches the buffer, and the painter's primitives cover exactly their
// pixels.
#include <chrono>
#include <future>
#include <gtest/gtest.h>

#include "kits/app/Message.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/Painter.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "tests/harness/AppFixture.h"

namespace
{

constexpr uint32 kPing = FourCC("PING");

// Tells the test about its own deletion through a promise the test owns. One promise serves one
// window, since a second set_value would throw.
class LifeWindow : public BWindow
{
public:
    explicit LifeWindow(std::promise<void>* gone)
        : BWindow(BRect(10, 10, 109, 59), "Life", B_TITLED_WINDOW, 0), fGone(gone)
    {
    }
    ~LifeWindow() override { fGone->set_value(); }
    // Counts pings on the window's thread and passes other messages to BWindow, which would
    // otherwise never see them.
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kPing)
            pings++;
        else
            BWindow::MessageReceived(message);
    }
    int pings = 0;

private:
    std::promise<void>* fGone;
};

class ViewWindowTest : public AppFixture
{
};

// Counts its Draw calls and fills its bounds black.
class CountingView : public BView
{
public:
    CountingView() : BView(BRect(5, 5, 24, 24), "Counting", B_FOLLOW_NONE, B_WILL_DRAW) {}
    void Draw(BRect) override
    {
        draws++;
        SetHighColor(0, 0, 0);
        FillRect(Bounds());
    }
    int draws = 0; // read with the window locked
};

// Counts pixels whose red channel is 0, so black counts, while white and a panel background with
// some red in it do not.
int CountSet(const BBitmap& bitmap)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); y++) {
        for (int x = 0; x < bitmap.Width(); x++)
            count += bitmap.ColorAt(x, y).red == 0 ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(ViewWindowTest, HiddenWindowsKeepTheirLoopAndShowHideNest)
{
    // Declared before the window because the window's destructor writes through this pointer; the
    // promise has to outlive it.
    std::promise<void> gone;
    std::future<void> deleted = gone.get_future();
    auto* window = new LifeWindow(&gone);
    EXPECT_TRUE(window->IsHidden());
    // Starts the message loop without showing the window, so the ping below is handled while it is
    // still hidden.
    window->Run();
    window->PostMessage(kPing);
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(window->pings, 1);
    EXPECT_EQ(window->ServerWindow(), 0); // never shown: nothing on the screen

    window->Show();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_NE(window->ServerWindow(), 0);
    // Two Hides against one Show leave one Hide outstanding, so the window stays hidden until the
    // Show after the second ping balances it.
    window->Hide();
    window->Hide();
    window->Show();
    EXPECT_TRUE(window->IsHidden());
    window->PostMessage(kPing);
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(window->pings, 2);
    window->Show();
    EXPECT_FALSE(window->IsHidden());

    EXPECT_EQ(be_app->CountWindows(), 1);
    EXPECT_EQ(be_app->WindowAt(0), window);
    ASSERT_TRUE(window->Lock());
    window->Quit(); // from this thread: joins the loop and deletes the window
    // A zero timeout only polls: the destructor must already have run by the time Quit returns.
    EXPECT_EQ(deleted.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(be_app->CountWindows(), 0);
}

TEST_F(ViewWindowTest, AWindowNeverShownDrawsNothingUntilItShows)
{
    auto* window = new BWindow(BRect(0, 0, 49, 49), "Later", B_TITLED_WINDOW, 0);
    auto* view = new CountingView;
    window->AddChild(view);
    window->Run();
    // Each round unlocks before waiting, since the window's thread needs the lock to handle the
    // invalidation.
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(window->Lock());
        view->Invalidate();
        window->Unlock();
        ASSERT_TRUE(window->WaitForIdle());
    }
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(view->draws, 0);
    window->Unlock();

    // Asked for its pixels, it draws them all the same.
    auto hidden = Snapshot(window);
    // Rect edges are inclusive: 5 to 24 is 20 pixels a side, so the view's black fill covers 400.
    EXPECT_EQ(CountSet(*hidden), 20 * 20);

    window->Show();
    ASSERT_TRUE(Settle(window));
    ASSERT_TRUE(window->Lock());
    // Copied under the lock as the baseline that the count must pass once the window is hidden
    // again.
    const int afterShow = view->draws;
    window->Unlock();
    EXPECT_GE(afterShow, 1);
    EXPECT_EQ(CountSet(*Snapshot(window)), 20 * 20);

    // Hidden again after being shown, it keeps drawing as before.
    window->Hide();
    ASSERT_TRUE(window->Lock());
    view->Invalidate();
    window->Unlock();
    ASSERT_TRUE(window->WaitForIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_GT(view->draws, afterShow);
    // Quit is called with the lock still held and deletes the window, so no Unlock follows.
    window->Quit();
}

TEST_F(ViewWindowTest, DrawingOutsideDrawReachesTheBuffer)
{
    auto* window = new BWindow(BRect(0, 0, 49, 49), "Outside", B_TITLED_WINDOW, 0);
    auto* view = new BView(BRect(10, 10, 29, 29), "Plain", B_FOLLOW_NONE, 0);
    view->SetViewColor(255, 255, 255);
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(Settle(window));
    window->Lock();
    view->SetHighColor(0, 0, 0);
    // In the view's own coordinates: the view starts at (10, 10), so the rect spans 5 to 14 in the
    // window, and clipping leaves 10 to 14 black.
    view->FillRect(BRect(-5, -5, 4, 4)); // clipped to the view
    window->Unlock();
    auto buffer = Snapshot(window);
    EXPECT_EQ(buffer->ColorAt(10, 10), (rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(buffer->ColorAt(14, 14), (rgb_color{0, 0, 0, 255}));
    // One pixel past the fill still shows the view colour; (9, 9), inside the unclipped rect but
    // outside the view, must keep the panel's.
    EXPECT_EQ(buffer->ColorAt(15, 15), (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(buffer->ColorAt(9, 9), ui_color(B_PANEL_BACKGROUND_COLOR));
}

TEST(Painter, PrimitivesCoverTheirPixelsWithinTheClip)
{
    // Expected counts follow from inclusive edges. {2, 3, 5, 4} is 4 by 2, or 8; the 5 by 5
    // outline is 25 less its 9 inner pixels, or 16; {-5, -5, 1, 1} keeps only 0 to 1 each way, or
    // 4; a right edge left of the left edge covers nothing.
    struct {
        const char* name;
        void (*draw)(Painter&, const Paint&);
        int pixels;
    } const cases[] = {
        {"rect edges included",
         [](Painter& p, const Paint& k) {
             p.FillRect({2, 3, 5, 4}, k);
         },
         8},
        {"horizontal line", [](Painter& p, const Paint& k) { p.StrokeLine(1, 1, 10, 1, k, 1); },
         10},
        {"diagonal line", [](Painter& p, const Paint& k) { p.StrokeLine(0, 0, 7, 7, k, 1); }, 8},
        {"reversed line", [](Painter& p, const Paint& k) { p.StrokeLine(7, 2, 0, 2, k, 1); }, 8},
        {"stroked rect",
         [](Painter& p, const Paint& k) {
             p.StrokeRect({0, 0, 4, 4}, k, 1);
         },
         16},
        {"clipped away",
         [](Painter& p, const Paint& k) {
             p.FillRect({30, 30, 40, 40}, k);
         },
         0},
        {"clipped in part",
         [](Painter& p, const Paint& k) {
             p.FillRect({-5, -5, 1, 1}, k);
         },
         4},
        {"empty rect",
         [](Painter& p, const Paint& k) {
             p.FillRect({5, 5, 4, 4}, k);
         },
         0},
    };
    for (const auto& c : cases) {
        // A fresh bitmap for each case keeps one case's pixels out of the next one's count.
        BBitmap bitmap(BRect(0, 0, 19, 19), B_RGB32);
        Painter painter(&bitmap);
        Paint white;
        white.high = {255, 255, 255, 255};
        // Whitened before the clip is set, so that the strip from 15 to 19 outside the clip is
        // white too and anything drawn there would be counted.
        painter.FillRect(painter.TargetBounds(), white);
        painter.SetClip({{0, 0, 14, 14}});
        // Keeps its default high colour, which must have red 0 for CountSet to notice the drawing.
        Paint black;
        c.draw(painter, black);
        EXPECT_EQ(CountSet(bitmap), c.pixels) << c.name;
    }
}
