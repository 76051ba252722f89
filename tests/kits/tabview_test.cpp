// Tab views driven with injected input: the panel shown at start, clicks and arrow keys
// selecting tabs, hidden panels kept alive and never drawn, tab widths and heights, and
// taking a tab out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "kits/interface/Tab.h"
#include "kits/interface/TabView.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"

namespace
{

// A panel in a colour of its own that counts how often it is drawn.
class CountingPanel : public BView
{
public:
    // Draw paints nothing itself: the view colour fills the panel, and B_WILL_DRAW is what gets
    // Draw called.
    CountingPanel(BRect frame, const char* name, rgb_color color)
        : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW)
    {
        SetViewColor(color);
    }
    void Draw(BRect) override { draws++; }
    // Atomic because the window's thread counts while the test's thread reads and resets.
    std::atomic<int> draws = 0;
};

// Names, colours and panels share one index. The colours all differ, so a single pixel tells which
// panel is on screen.
const char* const kNames[] = {"Files", "Oggenc options", "Program options"};
const rgb_color kColors[] = {{200, 40, 40, 255}, {40, 160, 40, 255}, {40, 40, 200, 255}};

class TabViewTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        window = new BWindow(BRect(100, 100, 499, 349), "Tabs", B_TITLED_WINDOW,
                             B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS);
        BView* back = new BView(window->Bounds(), "BackView", B_FOLLOW_ALL_SIDES, 0);
        back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(back);

        // As the main window builds its tab view: panels made before the view joins.
        tabs = new BTabView(back->Bounds().InsetByCopy(5, 5), "TabView");
        // The bounds of 0,0,389,239 shrink to 10,10,377 on the right, and the bottom rises from
        // 229 by the tab height plus 3. All three panels get this same frame, which Look relies
        // on.
        BRect panelFrame = tabs->Bounds();
        panelFrame.InsetBy(10, 10);
        panelFrame.right -= 2;
        panelFrame.bottom -= tabs->TabHeight() + 3;
        for (int i = 0; i < 3; i++) {
            // The tabs are made without a label, and each one shows its panel's name instead.
            panels[i] = new CountingPanel(panelFrame, kNames[i], kColors[i]);
            tabs->AddTab(panels[i], new BTab());
        }
        back->AddChild(tabs);
        tabs->SetTabWidth(B_WIDTH_FROM_WIDEST);

        window->Show();
        // A fatal failure in SetUp keeps the test body from running, so tests can count on a
        // window that is up.
        ASSERT_TRUE(Settle(window));
    }

    // Which panels are hidden, which tab is selected, and the colour in the middle of
    // the panel area as a person would see it.
    struct Shown {
        int32 selection;
        bool hidden[3];
        rgb_color color;
    };
    // Needs all three panels alive, so it cannot be used once a test has removed and deleted one.
    Shown Look()
    {
        window->Lock();
        Shown shown{};
        shown.selection = tabs->Selection();
        for (int i = 0; i < 3; i++)
            shown.hidden[i] = panels[i]->IsHidden();
        // Because the panels have equal frames, the centre of panel 0 is the right spot whichever
        // panel is shown, even while panel 0 is hidden. Going through screen coordinates takes
        // care of the nested views in between.
        BPoint probe =
            window->ConvertFromScreen(panels[0]->ConvertToScreen(panels[0]->Bounds().Center()));
        window->Unlock();
        auto shot = Snapshot(window);
        shown.color = shot->ColorAt(int32(probe.x), int32(probe.y));
        return shown;
    }

    // Checks the state and the picture separately: the flags could be right while the pixels of
    // the previous panel are still on screen.
    void ExpectOnlyShown(int32 index)
    {
        Shown shown = Look();
        EXPECT_EQ(shown.selection, index);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(shown.hidden[i], i != index) << "panel " << i;
        rgb_color expected = kColors[index];
        EXPECT_EQ(shown.color, expected) << "the panel area shows another panel's colour";
    }

    // TabFrame is in the tab view's coordinates, but clicks are given in the window's. Rounding
    // down gives a whole pixel.
    BPoint TabCenter(int32 index)
    {
        window->Lock();
        BPoint center =
            window->ConvertFromScreen(tabs->ConvertToScreen(tabs->TabFrame(index).Center()));
        window->Unlock();
        return BPoint(std::floor(center.x), std::floor(center.y));
    }

    // Holding the window's lock keeps a draw from landing between two resets.
    void ResetDraws()
    {
        window->Lock();
        for (CountingPanel* panel : panels)
            panel->draws = 0;
        window->Unlock();
    }

    BWindow* window = nullptr;
    BTabView* tabs = nullptr;
    // An entry is set to null when its panel is deleted along with its tab.
    CountingPanel* panels[3] = {};
};

} // namespace

TEST_F(TabViewTest, TheFirstTabIsShownAtStartAndTheOthersAreKeptHidden)
{
    ExpectOnlyShown(0);
    window->Lock();
    EXPECT_EQ(tabs->CountTabs(), 3);
    for (int32 i = 0; i < 3; i++) {
        EXPECT_STREQ(tabs->TabAt(i)->Label(), kNames[i]);
        EXPECT_EQ(tabs->ViewForTab(i), panels[i]);
        // A hidden panel stays a child of the container; it is not taken out and put back when the
        // selection changes.
        EXPECT_EQ(panels[i]->Parent(), tabs->ContainerView()) << "panel " << i << " is kept";
        EXPECT_EQ(tabs->TabAt(i)->IsSelected(), i == 0);
    }
    // Hidden panels were never drawn.
    EXPECT_GT(panels[0]->draws.load(), 0);
    EXPECT_EQ(panels[1]->draws.load(), 0);
    EXPECT_EQ(panels[2]->draws.load(), 0);
    window->Unlock();
}

TEST_F(TabViewTest, ClickingATabShowsItsPanelOnly)
{
    // Starting from tab 0, this order jumps over a tab, steps back twice and jumps again, so each
    // click really changes the selection.
    for (int32 index : {2, 1, 0, 2}) {
        SCOPED_TRACE(testing::Message() << "tab " << index);
        // Reset before the click, so the counts below cover both the switch and the full redraw.
        ResetDraws();
        harness::ClickAt(window, TabCenter(index));
        ExpectOnlyShown(index);
        // Redrawing the whole window still leaves the hidden panels undrawn.
        window->Lock();
        // The window's one child is the background view, which holds the tab view, so this redraws
        // everything. The drawing happens later, hence the Settle before the counts are read.
        window->ChildAt(0)->Invalidate();
        window->Unlock();
        ASSERT_TRUE(Settle(window));
        window->Lock();
        for (int i = 0; i < 3; i++) {
            if (i == index) {
                EXPECT_GT(panels[i]->draws.load(), 0);
            } else {
                EXPECT_EQ(panels[i]->draws.load(), 0) << "hidden panel " << i << " was drawn";
            }
        }
        window->Unlock();
    }
}

TEST_F(TabViewTest, ArrowKeysSelectTheNeighbouringTabWhileTheTabViewHasTheFocus)
{
    window->Lock();
    // The keys go to whichever view has the focus.
    tabs->MakeFocus(true);
    window->Unlock();
    struct Step {
        int32 key;
        int32 selection;
    };
    // The third and sixth steps press on past an end: the selection stays at 2 or 0 and does not
    // wrap around.
    for (const Step& step : {Step{B_RIGHT_ARROW, 1}, Step{B_RIGHT_ARROW, 2}, Step{B_RIGHT_ARROW, 2},
                             Step{B_LEFT_ARROW, 1}, Step{B_LEFT_ARROW, 0}, Step{B_LEFT_ARROW, 0}}) {
        harness::PressKey(window, step.key);
        ExpectOnlyShown(step.selection);
    }
}

TEST_F(TabViewTest, TabWidthsFollowTheWidthMode)
{
    // Sets a mode and copies the frames under one lock, so they belong to the same layout. The
    // checks inside run for each of the three modes.
    auto widths = [&](button_width mode) {
        window->Lock();
        tabs->SetTabWidth(mode);
        std::vector<BRect> frames;
        for (int32 i = 0; i < 3; i++)
            frames.push_back(tabs->TabFrame(i));
        const float height = tabs->TabHeight();
        window->Unlock();
        std::vector<float> result;
        for (size_t i = 0; i < frames.size(); i++) {
            // Both edges of a BRect belong to it: a tab from 0 to 59 has a Width() of 59 but
            // covers 60 pixels. For the same reason the next tab begins at right + 1.
            result.push_back(frames[i].Width() + 1);
            EXPECT_EQ(frames[i].Height(), height);
            EXPECT_EQ(frames[i].top, frames[0].top);
            if (i > 0) {
                EXPECT_EQ(frames[i].left, frames[i - 1].right + 1) << "tabs lie side by side";
            }
        }
        return result;
    };
    const std::vector<float> fitted = widths(B_WIDTH_FROM_LABEL);
    const std::vector<float> usual = widths(B_WIDTH_AS_USUAL);
    const std::vector<float> widest = widths(B_WIDTH_FROM_WIDEST);
    const float widestFitted = *std::max_element(fitted.begin(), fitted.end());
    for (size_t i = 0; i < 3; i++) {
        EXPECT_GT(fitted[i], tabs->StringWidth(kNames[i])) << "the label fits its tab";
        // The usual width may be larger than the label needs but never cuts it.
        EXPECT_GE(usual[i], fitted[i]);
        // Every tab takes the width that the longest label gets when fitted, so the modes are
        // compared with each other and no pixel widths are written down here.
        EXPECT_EQ(widest[i], widestFitted);
    }
    EXPECT_LT(fitted[0], fitted[1]) << "\"Files\" is shorter than \"Oggenc options\"";
}

TEST_F(TabViewTest, ATallerRowOfTabsMovesTheContainerDown)
{
    window->Lock();
    tabs->SetTabHeight(40);
    const BRect container = tabs->ContainerView()->Frame();
    const BRect tab = tabs->TabFrame(1);
    window->Unlock();
    EXPECT_EQ(tab.Height(), 40);
    // The container has to start below the row, or the panels would cover the lower part of the
    // taller tabs.
    EXPECT_GT(container.top, 40);
    // A click low in the taller tab selects it.
    window->Lock();
    // A height of 35 is near the bottom of the 40 high row, so the click fails if hits are still
    // tested against a shorter tab.
    BPoint low = window->ConvertFromScreen(tabs->ConvertToScreen(BPoint(tab.left + 10, 35)));
    window->Unlock();
    harness::ClickAt(window, low);
    ExpectOnlyShown(1);
}

TEST_F(TabViewTest, RemovingATabHandsBackItsPanelAndSelectsAnother)
{
    harness::ClickAt(window, TabCenter(1));
    window->Lock();
    // The caller owns the returned tab. Its panel comes back detached and no longer hidden, ready
    // to be used elsewhere.
    BTab* removed = tabs->RemoveTab(1);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->View(), panels[1]);
    EXPECT_EQ(panels[1]->Parent(), nullptr);
    EXPECT_FALSE(panels[1]->IsHidden());
    EXPECT_EQ(tabs->CountTabs(), 2);
    // The index stays at 1 but now means the next tab: panels 0, 1, 2 have become 0, 2, so panel 2
    // is shown.
    EXPECT_EQ(tabs->Selection(), 1);
    EXPECT_EQ(tabs->ViewForTab(1), panels[2]);
    EXPECT_FALSE(panels[2]->IsHidden());
    EXPECT_TRUE(panels[0]->IsHidden());
    delete removed; // with its panel
    panels[1] = nullptr;

    // Taking out a tab before the selected one keeps the same panel selected.
    BTab* first = tabs->RemoveTab(0);
    // Here the index has to drop from 1 to 0 to stay on panel 2, as the tab before it is gone.
    EXPECT_EQ(tabs->Selection(), 0);
    EXPECT_EQ(tabs->ViewForTab(0), panels[2]);
    delete first;
    panels[0] = nullptr;
    // With one tab left, 5 is out of range: the result is null.
    EXPECT_EQ(tabs->RemoveTab(5), nullptr);
    window->Unlock();
}
