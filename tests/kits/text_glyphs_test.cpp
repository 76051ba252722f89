// Text in every kind of view shows each glyph whole: the ink a view draws is exactly the
// ink of its glyphs, nothing cut at the bottom (the underscore, descenders) or at the
// left (a first glyph reaching left of its pen), and a name typed over a longer one
// starts at the field's left edge. Pictures of the sample in each view are kept too.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kits/interface/Button.h"
#include "kits/interface/Font.h"
#include "kits/interface/ListView.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/MenuWindow.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/StringView.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "kits/server/GlyphCache.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"

namespace
{

// Glyphs that hang below the baseline, stand tall or reach past their advance.
constexpr const char* kSample = "_gjpqy,.|";

// Pixel rectangles, edges included.
struct Box {
    int32 left = 0;
    int32 top = 0;
    int32 right = -1;
    int32 bottom = -1;

    bool IsEmpty() const { return left > right || top > bottom; }
    int32 Width() const { return right - left + 1; }
    int32 Height() const { return bottom - top + 1; }
    void Include(int32 x, int32 y)
    {
        if (IsEmpty()) {
            *this = {x, y, x, y};
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// Every pixel the glyphs of an ASCII string cover, the pen starting at 0 on baseline 0.
Box GlyphInk(const char* text, const BFont& font)
{
    GlyphCache& cache = GlyphCache::Default();
    Box ink;
    float pen = 0;
    for (const char* c = text; *c != '\0'; c++) {
        const Glyph& glyph = cache.GlyphFor(font.FileIndex(), font.PixelSize(), uint8(*c));
        for (int32 row = 0; row < glyph.height; row++) {
            for (int32 column = 0; column < glyph.width; column++) {
                if (glyph.coverage[size_t(row * glyph.width + column)] != 0)
                    ink.Include(int32(pen) + glyph.left + column, glyph.top + row);
            }
        }
        pen += glyph.advance;
    }
    return ink;
}

// The pixels of a part of a picture that differ from the part's left-top pixel, its
// background.
Box InkIn(const BBitmap& shot, BRect part)
{
    const rgb_color background = shot.ColorAt(int32(part.left), int32(part.top));
    Box ink;
    for (int32 y = int32(part.top); y <= int32(part.bottom); y++) {
        for (int32 x = int32(part.left); x <= int32(part.right); x++) {
            if (shot.ColorAt(x, y) != background)
                ink.Include(x, y);
        }
    }
    return ink;
}

// A list that frees its rows, which a list leaves to its owner.
class OwningList : public BListView
{
public:
    using BListView::BListView;
    ~OwningList() override
    {
        for (int32 i = CountItems() - 1; i >= 0; i--)
            delete RemoveItem(i);
    }
};

// A view's rectangle in its window's coordinates.
BRect InWindow(BView* view, BRect rect)
{
    return view->Window()->ConvertFromScreen(view->ConvertToScreen(rect));
}

class TextGlyphsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        std::string path = GlyphCache::Default().FontPath(be_plain_font->FileIndex());
        ASSERT_TRUE(path.ends_with("/DejaVuSans.ttf")) << "the pinned font is missing: " << path;
    }

    // One window with the sample in a menu bar title, a text control, a list row, a
    // string view and a button, each at its preferred height; the title's menu has the
    // sample as its item.
    void Build()
    {
        window = new BWindow(BRect(100, 100, 339, 259), "Glyphs", B_TITLED_WINDOW,
                             B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS);
        bar = new BMenuBar(BRect(0, 0, 10, 10), "Bar");
        BMenu* menu = new BMenu(kSample);
        menu->AddItem(new BMenuItem(kSample, nullptr));
        bar->AddItem(menu);
        window->AddChild(bar);

        BRect backFrame = window->Bounds();
        backFrame.top = bar->Frame().bottom + 1;
        auto* back = new BView(backFrame, "Back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(back);

        field = new BTextControl(BRect(10, 8, 229, 9), "Name", "Name:", kSample, nullptr);
        field->ResizeToPreferred();
        back->AddChild(field);

        float top = field->Frame().bottom + 8;
        list = new OwningList(BRect(10, top, 229, top + 39), "List");
        list->AddItem(new BStringItem(kSample));
        back->AddChild(list);

        top = list->Frame().bottom + 8;
        label = new BStringView(BRect(10, top, 11, top + 1), "Label", kSample);
        label->ResizeToPreferred();
        back->AddChild(label);

        top = label->Frame().bottom + 8;
        button = new BButton(BRect(10, top, 11, top + 1), "Button", kSample, nullptr);
        button->ResizeToPreferred();
        back->AddChild(button);

        window->Show();
        ASSERT_TRUE(Settle(window));
    }

    // Opens the bar's menu with a click and returns its window, shown.
    MenuWindow* OpenMenu()
    {
        window->Lock();
        const BRect title = InWindow(bar, bar->ItemAt(0)->Frame());
        window->Unlock();
        harness::ClickAt(window, BPoint(std::floor(title.left + 4), std::floor(title.top + 4)));
        MenuWindow* open = nullptr;
        EXPECT_TRUE(harness::WaitFor([&] {
            window->Lock();
            open = bar->LockOpenMenuWindow();
            const bool shown = open != nullptr && !open->IsHidden();
            if (open != nullptr)
                open->Unlock();
            window->Unlock();
            return shown;
        }));
        return open;
    }

    BWindow* window = nullptr;
    BMenuBar* bar = nullptr;
    BTextControl* field = nullptr;
    BListView* list = nullptr;
    BStringView* label = nullptr;
    BButton* button = nullptr;
};

TEST_F(TextGlyphsTest, EachKindOfViewShowsTheSampleWholeAndLooksAsRecorded)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(harness::CompareWithReference(window, "text_glyphs"), "");
    const Box expected = GlyphInk(kSample, *be_plain_font);

    // Where each view's text lies, its frame and bevel left out.
    struct Case {
        const char* what;
        BRect part;
    };
    window->Lock();
    BTextView* input = field->TextView();
    const std::vector<Case> cases = {
        {"text control", InWindow(input, input->Bounds())},
        {"list row", InWindow(list, list->ItemFrame(0))},
        {"string view", InWindow(label, label->Bounds())},
        {"button", InWindow(button, button->Bounds().InsetByCopy(2, 2))},
        {"menu bar title",
         InWindow(bar, bar->ItemAt(0)->Frame() & bar->Bounds().InsetByCopy(1, 1))},
    };
    window->Unlock();
    auto shot = Snapshot(window);
    for (const Case& c : cases) {
        const Box ink = InkIn(*shot, c.part);
        EXPECT_EQ(ink.Width(), expected.Width()) << c.what;
        EXPECT_EQ(ink.Height(), expected.Height()) << c.what;
    }

    MenuWindow* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(harness::CompareWithReference(menu, "text_glyphs_menu"), "");
    menu->Lock();
    const BRect row = menu->RowFrame(0);
    menu->Unlock();
    const Box ink = InkIn(*Snapshot(menu), row);
    EXPECT_EQ(ink.Width(), expected.Width()) << "menu item";
    EXPECT_EQ(ink.Height(), expected.Height()) << "menu item";
}

TEST_F(TextGlyphsTest, ANameTypedOverAnotherStartsWholeAtTheFieldsLeftEdge)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    const char* const typed = "out_file.tvk";
    const Box expected = GlyphInk(typed, *be_plain_font);
    const char* const prefilled[] = {
        "list.tvk",
        // Wider than the field: selecting it all scrolls to its end.
        "A list of every song recorded in the long summer of that year.tvk",
    };
    for (const char* before : prefilled) {
        window->Lock();
        field->SetText(before);
        window->Unlock();
        harness::TypeIntoField(window, "Name", typed);
        window->Lock();
        BTextView* input = field->TextView();
        const std::string text = input->Text();
        field->MakeFocus(false); // no caret among the ink
        const BRect part = InWindow(input, input->Bounds());
        const float textLeft = InWindow(input, input->TextRect()).left;
        window->Unlock();
        ASSERT_EQ(text, typed);
        ASSERT_TRUE(Settle(window));

        const Box ink = InkIn(*Snapshot(window), part);
        EXPECT_EQ(ink.left, int32(textLeft) + expected.left) << before;
        EXPECT_EQ(ink.Width(), expected.Width()) << before;
        EXPECT_EQ(ink.Height(), expected.Height()) << before;
    }
}

} // namespace
