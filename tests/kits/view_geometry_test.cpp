// Frames, bounds and conversions with included edges, and children following their
// parent's resizing by their resizing modes.
#include <gtest/gtest.h>

#include "kits/interface/InterfaceDefs.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "tests/harness/AppFixture.h"

// Pins the numeric values of resizing modes and window flags at compile time, then tests the
// arithmetic of frames. Resizing is tried first on a parent without a window, then through a shown
// window with nested views. Conversions are checked with a scrolled view in between, since
// scrolling shifts what lies inside a view. Widths handed to views are right minus left, one less
// than the number of pixels.
static_assert((B_FOLLOW_LEFT | B_FOLLOW_TOP) == 0x1212);
static_assert((B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM) == 0x3434);
static_assert((B_FOLLOW_LEFT | B_FOLLOW_BOTTOM) == 0x3232);
static_assert((B_FOLLOW_TOP | B_FOLLOW_RIGHT) == 0x1414);
static_assert((B_FOLLOW_TOP | B_FOLLOW_LEFT_RIGHT) == 0x1214);
static_assert(B_FOLLOW_ALL_SIDES == 0x1234);
static_assert((B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
               B_ASYNCHRONOUS_CONTROLS) == 0x84062);
static_assert(B_FLOATING_WINDOW_LOOK == 7 && B_MODAL_APP_WINDOW_FEEL == 1);

namespace
{

// Keeps the sizes reported to FrameResized, with the width as x and the height as y, and gives a
// fixed preferred size.
class FrameView : public BView
{
public:
    FrameView(BRect frame, const char* name, uint32 mode, uint32 flags = 0)
        : BView(frame, name, mode, flags)
    {
    }
    void FrameResized(float width, float height) override
    {
        resized.push_back(BPoint(width, height));
    }
    void GetPreferredSize(float* width, float* height) override
    {
        *width = 40;
        *height = 12;
    }
    std::vector<BPoint> resized;
};

// Adds nothing to AppFixture, but gives these tests a suite name of their own.
class ViewGeometryTest : public AppFixture
{
};

} // namespace

TEST_F(ViewGeometryTest, ChildrenFollowTheirParentsResizeByTheirModes)
{
    struct {
        uint32 mode;
        BRect expected;
    } const cases[] = {
        {B_FOLLOW_NONE, BRect(50, 20, 79, 39)},
        {B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(50, 20, 79, 39)},
        {B_FOLLOW_ALL_SIDES, BRect(50, 20, 119, 69)},
        {B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(90, 50, 119, 69)},
        {B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(50, 50, 79, 69)},
        {B_FOLLOW_TOP | B_FOLLOW_RIGHT, BRect(90, 20, 119, 39)},
        {B_FOLLOW_TOP | B_FOLLOW_LEFT_RIGHT, BRect(50, 20, 119, 39)},
        {B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(50, 20, 79, 69)},
        {B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(70, 35, 99, 54)},
    };
    for (const auto& c : cases) {
        // Parent and child are made anew for each mode, so no case starts from a frame that an
        // earlier one changed. No window is needed for children to follow.
        BView parent(BRect(0, 0, 199, 99), "Parent", B_FOLLOW_NONE, 0);
        auto* child = new BView(BRect(50, 20, 79, 39), "Child", c.mode, 0);
        parent.AddChild(child);
        // The parent grows by 40 and 30. A child that follows right and bottom moves by that much,
        // from 50, 20 to 90, 50. One that follows all sides moves only its right and bottom edges,
        // and a centred one moves by half, to 70, 35.
        parent.ResizeBy(40, 30);
        EXPECT_EQ(child->Frame(), c.expected) << std::hex << c.mode;
        // The child must leave the parent before it is deleted, because a parent deletes the
        // children it still has.
        parent.RemoveChild(child);
        delete child;
    }
}

TEST_F(ViewGeometryTest, WindowResizeReachesNestedViewsAndFrameEvents)
{
    auto* window = new BWindow(BRect(100, 100, 540, 380), "Geometry", B_TITLED_WINDOW, 0);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 440, 280));
    auto* back = new FrameView(window->Bounds(), "Back", B_FOLLOW_ALL_SIDES, B_FRAME_EVENTS);
    auto* corner =
        new FrameView(BRect(360, 250, 430, 270), "Corner", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    back->AddChild(corner);
    window->AddChild(back);
    window->Show();
    ASSERT_TRUE(Settle(window));

    window->Lock();
    // The checks follow under the same lock, so the nested frames and the FrameResized call must
    // be complete when ResizeBy returns.
    window->ResizeBy(20, 10);
    EXPECT_EQ(window->Frame(), BRect(100, 100, 560, 390));
    EXPECT_EQ(back->Frame(), BRect(0, 0, 460, 290));
    EXPECT_EQ(corner->Frame(), BRect(380, 260, 450, 280));
    // The vector has been filling since the view was made, so this also shows that attaching and
    // showing it reported no resize.
    ASSERT_EQ(back->resized.size(), 1u);
    EXPECT_EQ(back->resized[0], BPoint(460, 290));
    window->Unlock();
    auto buffer = Snapshot(window);
    // Bounds from 0 to 460 hold 461 pixels.
    EXPECT_EQ(buffer->Width(), 461);
    EXPECT_EQ(buffer->Height(), 291);
}

TEST_F(ViewGeometryTest, ConversionsBetweenViewParentWindowAndScreen)
{
    auto* window = new BWindow(BRect(100, 50, 299, 199), "Conversions", B_TITLED_WINDOW, 0);
    auto* outer = new BView(BRect(10, 20, 109, 119), "Outer", B_FOLLOW_NONE, 0);
    auto* inner = new BView(BRect(5, 6, 54, 55), "Inner", B_FOLLOW_NONE, 0);
    outer->AddChild(inner);
    window->AddChild(outer);
    window->Lock();
    outer->ScrollTo(BPoint(2, 3));
    // The result is the frame's left-top 5, 6 plus the point. The outer view's scrolling plays no
    // part, since the frame is already in that view's scrolled coordinates.
    EXPECT_EQ(inner->ConvertToParent(BPoint(1, 1)), BPoint(6, 7));
    EXPECT_EQ(inner->ConvertFromParent(BPoint(6, 7)), BPoint(1, 1));
    // Window (10 + 5 - 2, 20 + 6 - 3) plus the window's left-top.
    EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(113, 73));
    EXPECT_EQ(inner->ConvertFromScreen(BPoint(113, 73)), BPoint(0, 0));
    EXPECT_EQ(inner->ConvertToScreen(inner->Bounds()), BRect(113, 73, 162, 122));
    // FindView takes window coordinates. The scrolled inner view starts at 13, 23, so this point
    // is inside it. The next one is left of the outer view, which starts at 10, and finds the same
    // as the empty corner.
    EXPECT_EQ(window->FindView(BPoint(14, 24)), inner);
    EXPECT_EQ(window->FindView(BPoint(9, 24)), window->FindView(BPoint(0, 0)));
    EXPECT_EQ(window->FindView("Inner"), inner);
    EXPECT_EQ(window->FindView("Missing"), nullptr);
    window->Unlock();
    window->Lock();
    // Quit must be called with the window locked. It destroys the window and its views, so none of
    // these pointers may be used afterwards.
    window->Quit();
}

TEST_F(ViewGeometryTest, ResizeToPreferredKeepsTheLeftTop)
{
    FrameView view(BRect(7, 9, 100, 100), "Preferred", B_FOLLOW_NONE);
    view.ResizeToPreferred();
    // The preferred size of 40 by 12 is added to the left-top: 7 + 40 = 47 and 9 + 12 = 21.
    EXPECT_EQ(view.Frame(), BRect(7, 9, 47, 21));
}
