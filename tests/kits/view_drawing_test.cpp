// Drawing through views into a window's buffer: view colours, Draw, clipping, only the
// invalidated parts redrawn, text and bitmaps, and the buffer written as PNG.
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

#include "kits/interface/Bitmap.h"
#include "kits/interface/BitmapPNG.h"
#include "kits/interface/ColorMap.h"
#include "kits/interface/Font.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/TempFolder.h"

namespace
{

// Builds small view trees in a window, shows them and waits with Settle, so that drawing is done
// before anything is checked. The checks then read pixels from a Snapshot of the window's buffer,
// or the counts and update rectangles that PaintView records in Draw. Tests that invalidate or
// scroll afterwards do so with the window locked, and settle again before they look. The colour
// map test needs no window, and the PNG test compares a written buffer with what is read back.
constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kGreen = {0, 255, 0, 255};
constexpr rgb_color kBlue = {0, 0, 255, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};

// Records each Draw call before it runs the test's own paint function, so one class serves all the
// tests here. Without a paint function the view shows just its view colour.
class PaintView : public BView
{
public:
    // Passing 0 for the flags leaves out B_WILL_DRAW. Such a view still gets its colour, but its
    // Draw is not called.
    PaintView(BRect frame, const char* name, rgb_color color, uint32 flags = B_WILL_DRAW)
        : BView(frame, name, B_FOLLOW_NONE, flags)
    {
        SetViewColor(color);
    }
    void Draw(BRect update) override
    {
        draws++;
        updates.push_back(update);
        // Calling an empty std::function throws, so views without a paint function must skip this.
        if (paint)
            paint(this);
    }

    int draws = 0;
    std::vector<BRect> updates;
    std::function<void(BView*)> paint;
};

class ViewDrawingTest : public AppFixture
{
protected:
    // Both edges of a frame count, so the default one is 199 - 100 + 1 = 100 pixels wide and 50
    // high.
    BWindow* MakeWindow(BRect frame = BRect(100, 100, 199, 149))
    {
        return new BWindow(frame, "Drawing", B_TITLED_WINDOW, B_NOT_RESIZABLE);
    }
    void ShowAndSettle(BWindow* window)
    {
        // A failing ASSERT returns from this helper only, and the calling test goes on. It also
        // requires the helper to return void.
        window->Show();
        ASSERT_TRUE(Settle(window));
    }
    void ResetCounts(std::initializer_list<PaintView*> views)
    {
        // Callers hold the window's lock, so no Draw can come between the reset and the
        // invalidation that follows it.
        for (PaintView* view : views) {
            view->draws = 0;
            view->updates.clear();
        }
    }
};

} // namespace

TEST_F(ViewDrawingTest, ViewColourAndDrawLandOnTheirPixelsWithEdgesIncluded)
{
    BWindow* window = MakeWindow();
    auto* view = new PaintView(BRect(10, 10, 29, 19), "Red", kRed);
    view->paint = [](BView* v) {
        v->SetHighColor(kBlue);
        // In window coordinates this covers 12 to 15 both ways, because the view starts at 10, 10.
        // The cases below therefore expect blue at 15, 15 and red again at 16, 15.
        v->FillRect(BRect(2, 2, 5, 5));
    };
    window->AddChild(view);
    ShowAndSettle(window);

    auto buffer = Snapshot(window);
    ASSERT_EQ(buffer->Width(), 100);
    ASSERT_EQ(buffer->Height(), 50);
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    // The points pair the last pixel inside an edge with the first one outside it, which catches a
    // rectangle that is one pixel too small or too large.
    struct {
        int x, y;
        rgb_color expected;
    } const cases[] = {
        {10, 10, kRed},  {29, 19, kRed},  {9, 10, panel}, {30, 19, panel}, {29, 20, panel},
        {12, 12, kBlue}, {15, 15, kBlue}, {16, 15, kRed}, {11, 12, kRed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buffer->ColorAt(c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(view->draws, 1);
}

TEST_F(ViewDrawingTest, DrawingIsClippedToTheViewAndItsAncestors)
{
    BWindow* window = MakeWindow();
    auto* parent = new PaintView(BRect(10, 10, 39, 39), "Parent", kWhite);
    // The frame is in the parent's coordinates, so in the window the child starts at 30, 30. The
    // parent ends at 39, which leaves 10 by 10 pixels of the child visible.
    auto* child = new PaintView(BRect(20, 20, 59, 59), "Child", kGreen);
    child->paint = [](BView* v) {
        v->SetHighColor(kBlue);
        v->FillRect(BRect(-100, -100, 100, 100)); // far beyond the view
    };
    parent->AddChild(child);
    window->AddChild(parent);
    ShowAndSettle(window);

    auto buffer = Snapshot(window);
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    EXPECT_EQ(buffer->ColorAt(30, 30), kBlue);  // the child's part inside the parent
    EXPECT_EQ(buffer->ColorAt(39, 39), kBlue);  // the parent's last pixel
    EXPECT_EQ(buffer->ColorAt(40, 40), panel);  // the child, outside its parent
    EXPECT_EQ(buffer->ColorAt(29, 29), kWhite); // the parent, left of the child
    EXPECT_EQ(buffer->ColorAt(5, 5), panel);
}

TEST_F(ViewDrawingTest, InvalidatingOneViewRedrawsOnlyItOnce)
{
    BWindow* window = MakeWindow();
    auto* parent = new PaintView(BRect(0, 0, 99, 49), "Parent", kWhite);
    auto* first = new PaintView(BRect(10, 10, 29, 29), "First", kRed);
    auto* second = new PaintView(BRect(50, 10, 69, 29), "Second", kGreen);
    parent->AddChild(first);
    parent->AddChild(second);
    window->AddChild(parent);
    ShowAndSettle(window);

    // The lock is held over the reset and all five calls. If the window could draw in between, the
    // calls might end up in more than one update.
    window->Lock();
    ResetCounts({parent, first, second});
    for (int i = 0; i < 5; i++)
        first->Invalidate(); // coalesced into one update
    window->Unlock();
    ASSERT_TRUE(Settle(window));

    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(second->draws, 0);
    // ASSERT, because updates[0] is read next. The parent has to redraw too, since its colour lies
    // beneath the first view. Its update equals the child's frame, as that frame is in the
    // parent's coordinates.
    ASSERT_EQ(parent->draws, 1); // under the first view only
    EXPECT_EQ(parent->updates[0], BRect(10, 10, 29, 29));

    window->Lock();
    ResetCounts({parent, first, second});
    // The rectangle is in the view's own coordinates and must reach Draw unchanged, not widened to
    // the whole view.
    second->Invalidate(BRect(2, 3, 4, 5));
    window->Unlock();
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(first->draws, 0);
    ASSERT_EQ(second->draws, 1);
    EXPECT_EQ(second->updates[0], BRect(2, 3, 4, 5));
}

TEST_F(ViewDrawingTest, TransparentViewColourLeavesTheParentsPixels)
{
    BWindow* window = MakeWindow();
    auto* parent = new PaintView(BRect(0, 0, 99, 49), "Parent", kRed);
    auto* clear = new PaintView(BRect(10, 10, 29, 29), "Clear", B_TRANSPARENT_COLOR);
    // The flags are 0 here, to separate filling with the view colour from calling Draw.
    auto* plain = new PaintView(BRect(40, 10, 59, 29), "Plain", kGreen, 0);
    parent->AddChild(clear);
    parent->AddChild(plain);
    window->AddChild(parent);
    ShowAndSettle(window);

    auto buffer = Snapshot(window);
    EXPECT_EQ(buffer->ColorAt(20, 20), kRed);
    EXPECT_EQ(buffer->ColorAt(50, 20), kGreen); // filled though it does not draw
    EXPECT_EQ(plain->draws, 0);
}

TEST_F(ViewDrawingTest, ScrollingMovesTheContent)
{
    BWindow* window = MakeWindow();
    auto* view = new PaintView(BRect(0, 0, 49, 49), "Scrolled", kWhite);
    view->paint = [](BView* v) {
        v->SetHighColor(kBlue);
        v->FillRect(BRect(20, 20, 24, 24));
    };
    window->AddChild(view);
    ShowAndSettle(window);
    window->Lock();
    // Scrolling moves the origin of the bounds and keeps their size: 0 to 49 becomes 10 to 59
    // across and 5 to 54 down.
    view->ScrollTo(BPoint(10, 5));
    EXPECT_EQ(view->Bounds(), BRect(10, 5, 59, 54));
    window->Unlock();
    ASSERT_TRUE(Settle(window));

    auto buffer = Snapshot(window);
    // The square's corner at 20, 20 now shows at 20 - 10, 20 - 5. The pixel at 20, 20 shows the
    // content at 30, 25, which is past the square's end at 24.
    EXPECT_EQ(buffer->ColorAt(10, 15), kBlue);
    EXPECT_EQ(buffer->ColorAt(20, 20), kWhite);
}

TEST_F(ViewDrawingTest, TextIsDrawnFromTheBaselineWithinItsMeasuredWidth)
{
    BWindow* window = MakeWindow(BRect(0, 0, 199, 49));
    auto* view = new PaintView(BRect(0, 0, 199, 49), "Text", kWhite);
    view->paint = [](BView* v) {
        v->SetHighColor(0, 0, 0);
        v->DrawString("Hello", BPoint(10, 30));
    };
    window->AddChild(view);
    ShowAndSettle(window);

    font_height height;
    be_plain_font->GetHeight(&height);
    float width = be_plain_font->StringWidth("Hello");
    EXPECT_GT(height.ascent, 6);
    EXPECT_GT(width, 20);
    window->Lock();
    // DrawString leaves the pen behind the text on the same baseline, so the pen has moved by the
    // measured width.
    EXPECT_EQ(view->PenLocation(), BPoint(10 + width, 30));
    window->Unlock();

    auto buffer = Snapshot(window);
    // The start values lie outside the buffer, so the first ink pixel replaces them. If nothing
    // was drawn they stay, and the checks below fail.
    int inkLeft = 1000, inkRight = -1, inkTop = 1000, inkBottom = -1;
    for (int y = 0; y < buffer->Height(); y++) {
        for (int x = 0; x < buffer->Width(); x++) {
            // The text is black on white, so one channel is enough. Edge pixels lighter than the
            // middle grey do not count as ink, which is why the bounds below allow a few pixels.
            if (buffer->ColorAt(x, y).red < 128) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
    }
    EXPECT_GE(inkLeft, 10);
    EXPECT_LE(inkLeft, 12);
    EXPECT_LE(inkRight, int(10 + width));
    EXPECT_GE(inkRight, int(10 + width) - 3);
    EXPECT_LE(inkBottom, 29); // "Hello" has no descender
    EXPECT_GE(inkTop, int(30 - height.ascent));
    // Ink must begin at row 23 or higher, so the text rises at least seven rows above the baseline
    // at 30.
    EXPECT_LT(inkTop, 24);
}

TEST_F(ViewDrawingTest, Cmap8BitmapsUseTheColourMapAndIndex255IsTransparent)
{
    BWindow* window = MakeWindow();
    BBitmap bitmap(BRect(0, 0, 1, 1), B_CMAP8);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    EXPECT_EQ(bitmap.BytesPerRow(), 4); // rows padded to four bytes
    // The colour cube starts at index 32 and red counts in steps of 36. Level 5 is full red with
    // no green or blue, which gives index 212.
    const uint8 red = 32 + 5 * 36;
    // The source rows are packed, two bytes each, so the second row starts with red. The bitmap
    // itself keeps four bytes per row.
    const uint8 indexes[4] = {0, 31, red, B_TRANSPARENT_MAGIC_CMAP8};
    ASSERT_EQ(bitmap.SetBits(indexes, 4, 0, B_CMAP8), B_OK);
    auto* view = new PaintView(BRect(0, 0, 49, 49), "Icon", kGreen);
    view->paint = [&bitmap](BView* v) {
        // In this mode the transparent index leaves the pixels below, so the view's green shows
        // through.
        v->SetDrawingMode(B_OP_OVER);
        v->DrawBitmap(&bitmap, BPoint(10, 10));
        // The target is 4 by 4 pixels for a bitmap of 2 by 2, so each source pixel covers two by
        // two. The transparent one lands on 22 to 23 both ways.
        v->DrawBitmap(&bitmap, BRect(20, 20, 23, 23)); // scaled twice
    };
    window->AddChild(view);
    ShowAndSettle(window);

    auto buffer = Snapshot(window);
    EXPECT_EQ(buffer->ColorAt(10, 10), (rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(buffer->ColorAt(11, 10), kWhite);
    EXPECT_EQ(buffer->ColorAt(10, 11), kRed);
    EXPECT_EQ(buffer->ColorAt(11, 11), kGreen);
    EXPECT_EQ(buffer->ColorAt(21, 21), (rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(buffer->ColorAt(22, 23), kGreen);
    EXPECT_EQ(buffer->ColorAt(20, 23), kRed);
}

TEST_F(ViewDrawingTest, ColourMapLayout)
{
    const color_map* map = system_colors();
    EXPECT_EQ(map->color_list[0], (rgb_color{0, 0, 0, 255}));
    EXPECT_EQ(map->color_list[31], (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(map->color_list[16].red, 132); // 16 * 255 / 31, rounded
    // Each cube level is worth 51, so levels 1, 2 and 3 give 51, 102 and 153.
    EXPECT_EQ(map->color_list[32 + 1 * 36 + 2 * 6 + 3], (rgb_color{51, 102, 153, 255}));
    // The cube's last entry: 32 + 5 * 36 + 5 * 6 + 5 = 247. White is thus in the map twice, here
    // and at the end of the greys.
    EXPECT_EQ(map->color_list[247], (rgb_color{255, 255, 255, 255}));
    EXPECT_EQ(index_for_color({51, 102, 153, 255}), 32 + 36 + 12 + 3);
    // Even a colour with alpha 0 must not be given the index that bitmaps treat as transparent.
    EXPECT_NE(index_for_color({0, 0, 0, 0}), B_TRANSPARENT_MAGIC_CMAP8);
}

TEST_F(ViewDrawingTest, WindowBufferRoundTripsThroughPNG)
{
    BWindow* window = MakeWindow();
    auto* view = new PaintView(BRect(10, 10, 29, 19), "Red", kRed);
    window->AddChild(view);
    ShowAndSettle(window);
    auto buffer = Snapshot(window);

    harness::TempFolder folder;
    const std::string path = folder.Path("buffer.png");
    ASSERT_EQ(WritePNG(*buffer, path.c_str()), B_OK);
    std::unique_ptr<BBitmap> read;
    ASSERT_EQ(ReadPNG(path.c_str(), &read), B_OK);
    ASSERT_EQ(read->Width(), buffer->Width());
    ASSERT_EQ(read->Height(), buffer->Height());
    for (int y = 0; y < buffer->Height(); y++) {
        // ASSERT stops at the first differing pixel. With EXPECT a broken file could report up to
        // 5000 of them.
        for (int x = 0; x < buffer->Width(); x++)
            ASSERT_EQ(read->ColorAt(x, y), buffer->ColorAt(x, y)) << x << "," << y;
    }
    EXPECT_EQ(ReadPNG("/nonexistent/file.png", &read), B_ENTRY_NOT_FOUND);
}
