// The status bar: its value kept within [0, maximum] whatever it is given, the fill drawn
// in proportion to it, the texts at the left and the right of the line above the bar, a
// preferred height that does not depend on the texts, setters that draw only on a
// change, and a picture of a few bars as a person sees them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kits/interface/Font.h"
#include "kits/interface/StatusBar.h"
#include "kits/interface/Window.h"
#include "kits/server/GlyphCache.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"

namespace
{

// Exercises BStatusBar first as a bare object, then under a running application. The value cases
// call its setters and read numbers and texts back without a window. The drawing cases share a
// fixture; for those that look at pixels or draws, Build makes a window with a column of counting
// bars, the case sets their state, ShowAndSettle puts them on screen, and the result is read from
// a snapshot, the draw counters or a reference picture. They change the bars with the window
// locked, and let it settle before looking at the outcome.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(StatusBarValueTest, ValuesStayWithinZeroAndTheMaximum)
{
    struct Case {
        const char* what;
        std::function<void(BStatusBar&)> act;
        float value;
        float max;
    };
    const Case cases[] = {
        {"new", [](BStatusBar&) {}, 0, 100},
        {"set", [](BStatusBar& b) { b.SetTo(40); }, 40, 100},
        {"updated",
         [](BStatusBar& b) {
             // 40 + 15.5 = 55.5 is exact in a float, so the plain equality check below holds.
             b.SetTo(40);
             b.Update(15.5f);
         },
         55.5f, 100},
        {"updated past the maximum",
         [](BStatusBar& b) {
             // 90 + 20 = 110 is cut to the maximum of 100.
             b.SetTo(90);
             b.Update(20);
         },
         100, 100},
        {"updated below 0",
         [](BStatusBar& b) {
             // 30 - 50 = -20 is raised to 0.
             b.SetTo(30);
             b.Update(-50);
         },
         0, 100},
        {"negative", [](BStatusBar& b) { b.SetTo(-5); }, 0, 100},
        {"NaN",
         [](BStatusBar& b) {
             // Starts from 50 so that the 0 expected after NaN cannot be a new bar's value left
             // untouched.
             b.SetTo(50);
             b.SetTo(kNaN);
         },
         0, 100},
        {"NaN delta",
         [](BStatusBar& b) {
             // 50 plus NaN is NaN, which ends as 0 like a NaN given to SetTo; the old value is not
             // kept.
             b.SetTo(50);
             b.Update(kNaN);
         },
         0, 100},
        {"above the maximum", [](BStatusBar& b) { b.SetTo(150); }, 100, 100},
        {"infinite", [](BStatusBar& b) { b.SetTo(kInfinity); }, 100, 100},
        {"raised maximum",
         [](BStatusBar& b) {
             // The maximum goes up first, otherwise 150 would be cut to 100.
             b.SetMaxValue(200);
             b.SetTo(150);
         },
         150, 200},
        {"maximum lowered below the value",
         [](BStatusBar& b) {
             // Lowering the maximum pulls the value down with it, from 80 to 50.
             b.SetTo(80);
             b.SetMaxValue(50);
         },
         50, 50},
        {"maximum 0, negative, NaN or infinite ignored",
         [](BStatusBar& b) {
             // An infinite value is clamped, but an infinite maximum is refused. Setting 150
             // afterwards and getting 100 shows that the default maximum survived the four calls.
             b.SetMaxValue(0);
             b.SetMaxValue(-3);
             b.SetMaxValue(kNaN);
             b.SetMaxValue(kInfinity);
             b.SetTo(150);
         },
         100, 100},
        {"reset",
         [](BStatusBar& b) {
             b.SetTo(70);
             b.Reset();
         },
         0, 100},
    };
    for (const Case& c : cases) {
        // A fresh bar for each case, so the cases do not depend on their order.
        BStatusBar bar(BRect(0, 0, 99, 39), "Bar");
        c.act(bar);
        // NaN equals nothing, so one that slipped through as the value would fail here too.
        EXPECT_EQ(bar.CurrentValue(), c.value) << c.what;
        EXPECT_EQ(bar.MaxValue(), c.max) << c.what;
    }
}

TEST(StatusBarValueTest, TextsAndLabelsNullMeansEmptyAndResetClearsTheTexts)
{
    BStatusBar bar(BRect(0, 0, 99, 39), "Bar", "Encoding", "done");
    EXPECT_STREQ(bar.Label(), "Encoding");
    EXPECT_STREQ(bar.TrailingLabel(), "done");
    bar.SetTo(10, "10%", "0m09s left");
    EXPECT_STREQ(bar.Text(), "10%");
    EXPECT_STREQ(bar.TrailingText(), "0m09s left");
    // Update without texts clears both, just as passing null would; it does not leave the old ones
    // standing beside a new value.
    bar.Update(5);
    EXPECT_STREQ(bar.Text(), "");
    EXPECT_STREQ(bar.TrailingText(), "");
    // Gives Reset a value and both texts to clear.
    bar.SetTo(20, "20%", "later");
    bar.Reset("Next", nullptr);
    EXPECT_STREQ(bar.Label(), "Next");
    EXPECT_STREQ(bar.TrailingLabel(), "");
    EXPECT_STREQ(bar.Text(), "");
    EXPECT_STREQ(bar.TrailingText(), "");
    EXPECT_EQ(bar.CurrentValue(), 0);
}

// Counts its draws.
class CountingBar : public BStatusBar
{
public:
    using BStatusBar::BStatusBar;
    void Draw(BRect updateRect) override
    {
        draws++;
        // The real drawing still happens, so pictures taken of these bars are those of a
        // BStatusBar.
        BStatusBar::Draw(updateRect);
    }
    int draws = 0;
};

// A view's rectangle in its window's coordinates.
BRect InWindow(BView* view, BRect rect)
{
    // Goes by way of the screen, so it works however deeply the view is nested. The view must
    // already be attached to a window.
    return view->Window()->ConvertFromScreen(view->ConvertToScreen(rect));
}

class StatusBarDrawingTest : public AppFixture
{
protected:
    void SetUp() override
    {
        // The application has to be set up first, as the font lookup below uses be_plain_font.
        AppFixture::SetUp();
        // Other faces draw other pixels: say so rather than report a picture diff.
        std::string path = GlyphCache::Default().FontPath(be_plain_font->FileIndex());
        // A fatal failure in SetUp makes gtest skip the test's body, so no picture is compared
        // with the wrong font.
        ASSERT_TRUE(path.ends_with("/DejaVuSans.ttf")) << "the pinned font is missing: " << path;
    }

    // Bars one below the other in a back view of the given colour, each its preferred
    // height and 220 pixels wide.
    void Build(int count, rgb_color backColor = ui_color(B_PANEL_BACKGROUND_COLOR))
    {
        // Both ends of a BRect are included: the window is 240 pixels wide, leaving 10 on either
        // side of a bar, and 10 + 50 per bar high, so four bars get 210 rows.
        window = new BWindow(BRect(100, 100, 339, 99 + 10 + count * 50), "Bars", B_TITLED_WINDOW,
                             B_NOT_RESIZABLE);
        back = new BView(window->Bounds(), "Back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        back->SetViewColor(backColor);
        window->AddChild(back);
        float top = 10;
        for (int i = 0; i < count; i++) {
            auto* bar =
                new CountingBar(BRect(10, top, 229, top + 1), ("Bar" + std::to_string(i)).c_str());
            // The bar is created only two rows high and takes its real height here, before its
            // frame is used to place the next one.
            bar->ResizeToPreferred();
            back->AddChild(bar);
            bars.push_back(bar);
            // The bottom row belongs to the bar, so adding 10 leaves 9 clear rows between
            // neighbours.
            top = bar->Frame().bottom + 10;
        }
    }

    void ShowAndSettle()
    {
        window->Show();
        ASSERT_TRUE(Settle(window));
    }

    // The bar and the text line of a bar, in window coordinates.
    BRect BarPart(BStatusBar* bar)
    {
        BRect bounds = bar->Bounds();
        // The bar takes the lowest BarHeight() rows. With bounds from 0 to 39 and a height of 16
        // the top is 39 + 1 - 16 = 24, giving rows 24 to 39.
        bounds.top = bounds.bottom + 1 - bar->BarHeight();
        return InWindow(bar, bounds);
    }
    BRect TextPart(BStatusBar* bar)
    {
        BRect bounds = bar->Bounds();
        // Ends on the row just above BarPart: 39 - 16 = 23 in the same example. Any gap between
        // the text and the bar is counted here.
        bounds.bottom = bounds.bottom - bar->BarHeight();
        return InWindow(bar, bounds);
    }

    BWindow* window = nullptr;
    BView* back = nullptr;
    std::vector<CountingBar*> bars;
};

// The first and last column of a row whose pixel has that colour; {-1, -1} when none.
std::pair<int32, int32> ColumnsOf(const BBitmap& shot, BRect part, int32 y, rgb_color color)
{
    std::pair<int32, int32> found = {-1, -1};
    for (int32 x = int32(part.left); x <= int32(part.right); x++) {
        if (shot.ColorAt(x, y) != color)
            continue;
        // Only the first match sets the left end, while the right end moves with each match. A gap
        // between the two goes unnoticed.
        if (found.first < 0)
            found.first = x;
        found.second = x;
    }
    return found;
}

// How many pixels of a part differ from a colour.
int32 PixelsOtherThan(const BBitmap& shot, BRect part, rgb_color color)
{
    int32 count = 0;
    for (int32 y = int32(part.top); y <= int32(part.bottom); y++) {
        for (int32 x = int32(part.left); x <= int32(part.right); x++)
            count += shot.ColorAt(x, y) != color ? 1 : 0;
    }
    return count;
}

TEST_F(StatusBarDrawingTest, FillFollowsTheValueAndTextsSitLeftAndRight)
{
    // Unlike Build's default panel colour, so a bar that painted its own background instead of the
    // parent's would show up.
    const rgb_color backColor = {200, 220, 240, 255};
    Build(4, backColor);
    window->Lock();
    bars[1]->SetTo(50);
    bars[2]->SetTo(100);
    // Reset comes before SetTo because it clears the value and the texts; the other way round
    // would leave only the labels.
    bars[3]->Reset("File", "left");
    bars[3]->SetTo(20, "20%", "8s");
    window->Unlock();
    ShowAndSettle();

    // Colours and rectangles are read under the lock; the checks after it need only these copies
    // and the snapshot.
    window->Lock();
    const rgb_color fill = bars[0]->BarColor();
    std::vector<BRect> barParts, textParts;
    for (CountingBar* bar : bars) {
        barParts.push_back(BarPart(bar));
        textParts.push_back(TextPart(bar));
    }
    window->Unlock();
    auto shot = Snapshot(window);
    // The middle row stays clear of the frame's top and bottom edges.
    auto middleRow = [&](int i) { return int32((barParts[i].top + barParts[i].bottom) / 2); };

    EXPECT_EQ(ColumnsOf(*shot, barParts[0], middleRow(0), fill).first, -1) << "fill at 0%";

    // Full: the fill reaches from the frame's left inside to its right inside.
    const auto full = ColumnsOf(*shot, barParts[2], middleRow(2), fill);
    // Fatal, because the columns found here are the measure for the half-full bar below.
    ASSERT_GE(full.first, 0) << "no fill at 100%";
    EXPECT_LE(full.first - int32(barParts[2].left), 3);
    EXPECT_LE(int32(barParts[2].right) - full.second, 3);
    EXPECT_GT(full.first, int32(barParts[2].left)) << "no frame at the left";

    // Half: from the same start to the middle of the inside, and light beyond it.
    const auto half = ColumnsOf(*shot, barParts[1], middleRow(1), fill);
    EXPECT_EQ(half.first, full.first);
    // If the full fill ran from column 12 to 227, the middle would be 119.5 and a last column of
    // 119 or 120 would pass.
    EXPECT_NEAR(half.second, (full.first + full.second) / 2.0, 1.0);
    EXPECT_NE(shot->ColorAt(half.second + 2, middleRow(1)), fill);

    // The bars take the parent's colour; those without texts leave their line bare.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(PixelsOtherThan(*shot, textParts[i], backColor), 0) << "bar " << i;
    // Ink at both ends of the text line of the bar with texts, none in its middle.
    const BRect line = textParts[3];
    // Start values that no pixel can leave in place: a line without ink fails both distance checks
    // below.
    int32 inkLeft = 10000, inkRight = -1;
    for (int32 y = int32(line.top); y <= int32(line.bottom); y++) {
        for (int32 x = int32(line.left); x <= int32(line.right); x++) {
            if (shot->ColorAt(x, y) != backColor) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    }
    EXPECT_LE(inkLeft - int32(line.left), 2);
    EXPECT_LE(int32(line.right) - inkRight, 2);
    // Width() is one less than the number of columns. For 220 columns a third is 73, and taking 73
    // off each side leaves 74 in the middle that must be bare.
    const float third = std::floor((line.Width() + 1) / 3);
    EXPECT_EQ(PixelsOtherThan(*shot, line.InsetByCopy(third, 0), backColor), 0);
}

TEST_F(StatusBarDrawingTest, PreferredHeightIsTheSameWithAndWithoutTexts)
{
    // This bar is never put in a window; the preferred size must come out without one.
    BStatusBar bar(BRect(0, 0, 19, 39), "Bar");
    float emptyWidth = 0, emptyHeight = 0;
    bar.GetPreferredSize(&emptyWidth, &emptyHeight);
    EXPECT_EQ(emptyWidth, 19) << "a bar keeps its frame's width";

    bar.Reset("Encoding", "done");
    bar.SetTo(10, "10%", "0m09s left");
    float width = 0, height = 0;
    bar.GetPreferredSize(&width, &height);
    EXPECT_EQ(height, emptyHeight);
    // Each side is measured as one string with its space. On the left the label precedes the text,
    // on the right the trailing text precedes the trailing label.
    const float texts =
        be_plain_font->StringWidth("Encoding 10%") + be_plain_font->StringWidth("0m09s left done");
    EXPECT_GE(width, texts) << "the texts do not fit";

    font_height metrics;
    be_plain_font->GetHeight(&metrics);
    const float line = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
    EXPECT_GE(height, line + bar.BarHeight());
    EXPECT_LE(height, line + bar.BarHeight() + 6) << "more than a small gap";
    bar.SetBarHeight(10);
    // Either result may be left out by passing null.
    float lower = 0;
    bar.GetPreferredSize(nullptr, &lower);
    // The default bar is 16 high, so setting 10 must take exactly 6 off the preferred height, and
    // the line of text keeps its share.
    EXPECT_EQ(lower, height - 6);
}

TEST_F(StatusBarDrawingTest, SettersDrawOnlyWhenSomethingChanges)
{
    Build(1);
    CountingBar* bar = bars[0];
    window->Lock();
    // Brings the bar to the exact state that the first case sets again, so that case has nothing
    // to change.
    bar->Reset("Encoding", "done");
    bar->SetTo(30, "30%", "0m07s left");
    window->Unlock();
    ShowAndSettle();

    // Applied in order, each to what the ones before left.
    struct Case {
        const char* what;
        std::function<void(BStatusBar&)> act;
        bool draws;
    };
    // The order matters: 250 is cut to 100, so 300 and a further 5 also end at 100 and must not
    // draw. After the resets the value is 0, and a new maximum still has to draw although the fill
    // stays empty.
    const Case cases[] = {
        {"same value and texts", [](BStatusBar& b) { b.SetTo(30, "30%", "0m07s left"); }, false},
        {"above the maximum", [](BStatusBar& b) { b.SetTo(250, "30%", "0m07s left"); }, true},
        {"clamped to the same", [](BStatusBar& b) { b.SetTo(300, "30%", "0m07s left"); }, false},
        {"zero delta", [](BStatusBar& b) { b.Update(0, "30%", "0m07s left"); }, false},
        {"delta past the maximum", [](BStatusBar& b) { b.Update(5, "30%", "0m07s left"); }, false},
        {"same maximum, colour and height",
         [](BStatusBar& b) {
             // Each setter is handed what the bar already holds.
             b.SetMaxValue(100);
             b.SetBarColor(b.BarColor());
             b.SetBarHeight(b.BarHeight());
         },
         false},
        {"reset", [](BStatusBar& b) { b.Reset("A", "B"); }, true},
        {"reset again", [](BStatusBar& b) { b.Reset("A", "B"); }, false},
        {"new trailing text", [](BStatusBar& b) { b.SetTo(0, nullptr, "soon"); }, true},
        {"new colour",
         [](BStatusBar& b) {
             b.SetBarColor({200, 0, 0, 255});
         },
         true},
        {"new maximum", [](BStatusBar& b) { b.SetMaxValue(50); }, true},
        {"new height", [](BStatusBar& b) { b.SetBarHeight(12); }, true},
    };
    for (const Case& c : cases) {
        window->Lock();
        // Cleared under the same lock as the change, so no draw can fall between the two and be
        // counted for the wrong case.
        bar->draws = 0;
        c.act(*bar);
        window->Unlock();
        // Drawing follows later in the window's own time, so the counter means something only once
        // the window has settled.
        ASSERT_TRUE(Settle(window));
        // Only whether it drew is compared, as one change may take more than one draw.
        EXPECT_EQ(bar->draws > 0, c.draws) << c.what;
    }
}

TEST_F(StatusBarDrawingTest, BarsLookAsRecorded)
{
    Build(3);
    window->Lock();
    bars[0]->Reset("Waiting");
    bars[1]->Reset("Encoding");
    bars[1]->SetTo(45.3f, "45.3%", "0m02s left");
    bars[2]->SetTo(100, "Done");
    window->Unlock();
    ShowAndSettle();
    // The comparison answers with a message, and an empty one means the picture matches.
    EXPECT_EQ(harness::CompareWithReference(window, "statusbar"), "");
}

} // namespace
