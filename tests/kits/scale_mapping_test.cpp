// Drawing at the display's scale: logical pixels onto device pixels (edges shared, lines
// the scaled pen thick, device pixels back to the logical pixel that holds them), and text
// rendered at the scaled size in a window made at that scale.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <string>

#include "kits/interface/Bitmap.h"
#include "kits/interface/Font.h"
#include "kits/interface/Painter.h"
#include "kits/interface/Screen.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "kits/server/DeviceMapping.h"
#include "kits/server/DisplayServer.h"
#include "kits/server/GlyphCache.h"
#include "kits/testing/DisplayServerTestAccess.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/ScopedEnv.h"

namespace
{

// The device pixels of a picture that differ from its left-top one, edges included.
IntRect Painted(const BBitmap& picture)
{
    const rgb_color background = picture.ColorAt(0, 0);
    IntRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32 y = 0; y < picture.Height(); y++) {
        for (int32 x = 0; x < picture.Width(); x++) {
            if (picture.ColorAt(x, y) != background)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
        }
    }
    return box;
}

struct MappingCase {
    float scale;
    IntRect square;   // the device pixels of logical {1, 1, 2, 2}
    int32 thickness;  // of a 1-pixel line
    int32 device[3];  // device pixels ...
    int32 logical[3]; // ... and the logical pixels that hold them
};

TEST(DeviceMapping, LogicalPixelsLieOnWholeDevicePixelsAndComeBack)
{
    const MappingCase cases[] = {
        {1, {1, 1, 2, 2}, 1, {1, 2, 3}, {1, 2, 3}},
        // Edges at 0, 1, 3, 4, 5: logical 1 holds device 1 and 2, where a plain division
        // would give device 1 to logical 0.
        {1.25f, {1, 1, 3, 3}, 1, {1, 2, 3}, {1, 1, 2}},
        // Edges at 0, 2, 3, 5, 6.
        {1.5f, {2, 2, 4, 4}, 2, {1, 2, 4}, {0, 1, 2}},
        {2, {2, 2, 5, 5}, 2, {1, 2, 5}, {0, 1, 2}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.scale);
        const DeviceMapping mapping(c.scale);
        BBitmap bitmap(BRect(0, 0, 15, 15), B_RGB32);
        Painter painter(&bitmap, mapping);
        Paint white;
        white.high = {255, 255, 255, 255};
        Paint red;
        red.high = {255, 0, 0, 255};
        Paint blue;
        blue.high = {0, 0, 255, 255};
        const IntRect all{0, 0, 15, 15};

        painter.FillRect(all, white);
        painter.FillRect({1, 1, 2, 2}, red);
        EXPECT_EQ(Painted(bitmap), c.square);

        // Neighbours share their edge: no gap and no overlap between them.
        painter.FillRect(all, white);
        painter.FillRect({1, 1, 1, 2}, red);
        painter.FillRect({2, 1, 2, 2}, blue);
        EXPECT_EQ(Painted(bitmap), c.square);
        int32 reds = 0, blues = 0;
        for (int32 x = c.square.left; x <= c.square.right; x++) {
            const rgb_color pixel = bitmap.ColorAt(x, c.square.top);
            reds += pixel.red == 255 && pixel.blue == 0;
            blues += pixel.blue == 255 && pixel.red == 0;
        }
        EXPECT_EQ(reds + blues, c.square.right - c.square.left + 1);
        EXPECT_GT(reds, 0);
        EXPECT_GT(blues, 0);

        // A bitmap fills its rectangle's device pixels.
        BBitmap icon(BRect(0, 0, 1, 1), B_RGB32);
        for (int32 i = 0; i < 4; i++)
            static_cast<uint32*>(icon.Bits())[i] = Painter::Pack(blue.high);
        painter.FillRect(all, white);
        painter.DrawBitmap(icon, {0, 0, 1, 1}, {1, 1, 2, 2}, B_OP_COPY);
        EXPECT_EQ(Painted(bitmap), c.square);

        // A 1-pixel line across the square's columns, and one down its rows.
        painter.FillRect(all, white);
        painter.StrokeLine(1, 1, 2, 1, red, 1);
        IntRect line = Painted(bitmap);
        EXPECT_EQ(line.bottom - line.top + 1, c.thickness);
        EXPECT_EQ(line.left, c.square.left);
        EXPECT_EQ(line.right, c.square.right);
        painter.FillRect(all, white);
        painter.StrokeLine(1, 1, 1, 2, red, 1);
        line = Painted(bitmap);
        EXPECT_EQ(line.right - line.left + 1, c.thickness);
        EXPECT_EQ(line.top, c.square.top);
        EXPECT_EQ(line.bottom, c.square.bottom);
        // A frame is as thick as a line.
        painter.FillRect(all, white);
        painter.StrokeRect({1, 1, 6, 6}, red, 1);
        const IntRect frame = painter.ToDevice({1, 1, 6, 6});
        EXPECT_EQ(bitmap.ColorAt(frame.left + c.thickness - 1, frame.top + 4), red.high);
        EXPECT_EQ(bitmap.ColorAt(frame.left + c.thickness, frame.top + 4), white.high);

        for (int i = 0; i < 3; i++)
            EXPECT_EQ(mapping.ToLogical(c.device[i]), c.logical[i]) << "device " << c.device[i];
        for (int32 x = -3; x < 40; x++) {
            EXPECT_EQ(mapping.ToLogical(mapping.Edge(x)), x);
            EXPECT_EQ(mapping.ToLogical(mapping.Edge(x + 1) - 1), x);
        }
    }
}

// TARVIK_SCALE is read as the display server starts, which the application does: the
// fixture sets it first (ctest runs every case alone).
class ScaledTextTest : public AppFixture, public ::testing::WithParamInterface<float>
{
protected:
    void SetUp() override
    {
        scale.Set(std::to_string(GetParam()));
        AppFixture::SetUp();
    }

    harness::ScopedEnv scale{"TARVIK_SCALE"};
};

// Rows of a picture's part that differ from the part's left-top pixel.
int32 InkRows(const BBitmap& picture, const IntRect& part)
{
    const rgb_color background = picture.ColorAt(part.left, part.top);
    int32 top = INT32_MAX, bottom = INT32_MIN;
    for (int32 y = part.top; y <= part.bottom; y++) {
        for (int32 x = part.left; x <= part.right; x++) {
            if (picture.ColorAt(x, y) != background) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return bottom >= top ? bottom - top + 1 : 0;
}

// Rows of ink the glyphs of an ASCII string have at a pixel size.
int32 GlyphRows(const char* text, int32 file, int32 size)
{
    int32 top = INT32_MAX, bottom = INT32_MIN;
    for (const char* c = text; *c != '\0'; c++) {
        const Glyph& glyph = GlyphCache::Default().GlyphFor(file, size, uint8(*c));
        for (int32 row = 0; row < glyph.height; row++) {
            for (int32 column = 0; column < glyph.width; column++) {
                if (glyph.coverage[size_t(row * glyph.width + column)] != 0) {
                    top = std::min(top, glyph.top + row);
                    bottom = std::max(bottom, glyph.top + row);
                }
            }
        }
    }
    return bottom - top + 1;
}

TEST_P(ScaledTextTest, ATextFieldsGlyphsAreRenderedAtTheScaledSizeAndShownWhole)
{
    const float factor = GetParam();
    ASSERT_EQ(DisplayServer::Default().Scale(), factor)
        << "the display server started before this case set TARVIK_SCALE";
    // Tall glyphs and ones hanging below the baseline.
    const char* const sample = "Hd_gjpqy|";
    auto* window = new BWindow(BRect(100, 100, 339, 159), "Scaled", B_TITLED_WINDOW,
                               B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS);
    auto* field = new BTextControl(BRect(10, 10, 229, 11), "Name", "Name:", sample, nullptr);
    field->ResizeToPreferred();
    window->AddChild(field);
    window->Show();
    ASSERT_TRUE(Settle(window));

    window->Lock();
    BTextView* input = field->TextView();
    const BRect logical =
        input->Window()->ConvertFromScreen(input->ConvertToScreen(input->Bounds()));
    window->Unlock();
    auto shot = Snapshot(window);
    // The buffer has the device pixels of the window's logical ones.
    EXPECT_EQ(shot->Width(), int32(std::lround(240 * factor)));
    EXPECT_EQ(shot->Height(), int32(std::lround(60 * factor)));

    const DeviceMapping mapping(factor);
    const IntRect part{mapping.Edge(int32(logical.left)), mapping.Edge(int32(logical.top)),
                       mapping.Edge(int32(logical.right) + 1) - 1,
                       mapping.Edge(int32(logical.bottom) + 1) - 1};
    const int32 file = be_plain_font->FileIndex();
    const int32 size = be_plain_font->PixelSize();
    // The ink is that of glyphs rendered at the scaled size, none cut, in a field laid out
    // by the logical font.
    EXPECT_EQ(InkRows(*shot, part), GlyphRows(sample, file, int32(std::lround(size * factor))));
    EXPECT_NEAR(float(InkRows(*shot, part)), factor * float(GlyphRows(sample, file, size)), 2);
}

class TwiceScaledTest : public AppFixture
{
protected:
    harness::ScopedEnv scale{"TARVIK_SCALE", "2"};
};

// What the desktop says in device pixels reaches the window in logical ones.
TEST_F(TwiceScaledTest, TheScreenAndTheDesktopsMovesAndResizesAreToldInLogicalPixels)
{
    ASSERT_EQ(DisplayServer::Default().Scale(), 2.0f)
        << "the display server started before this case set TARVIK_SCALE";
    // The dummy driver's screen is 1024 by 768 device pixels.
    EXPECT_EQ(BScreen().Frame(), BRect(0, 0, 511, 383));

    auto* window = new BWindow(BRect(100, 100, 339, 159), "Moved", B_TITLED_WINDOW, 0);
    window->Show();
    ASSERT_TRUE(Settle(window));
    auto frame = [&] {
        window->Lock();
        const BRect result = window->Frame();
        window->Unlock();
        return result;
    };
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_MOVED;
    event.window.data1 = 600;
    event.window.data2 = 401;
    ASSERT_EQ(DisplayServerTestAccess::PushEvent(window->ServerWindow(), event), B_OK);
    EXPECT_TRUE(harness::WaitFor([&] { return frame().LeftTop() == BPoint(300, 200); }))
        << frame().left << "," << frame().top;

    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.data1 = 1000;
    event.window.data2 = 300;
    ASSERT_EQ(DisplayServerTestAccess::PushEvent(window->ServerWindow(), event), B_OK);
    EXPECT_TRUE(harness::WaitFor([&] { return frame() == BRect(300, 200, 799, 349); }))
        << frame().Width() << "x" << frame().Height();
    // The buffer follows, in device pixels.
    ASSERT_TRUE(Settle(window));
    auto shot = Snapshot(window);
    EXPECT_EQ(shot->Width(), 1000);
    EXPECT_EQ(shot->Height(), 300);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledTextTest, ::testing::Values(1.0f, 1.5f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Times" + std::to_string(int(info.param * 100));
                         });

} // namespace
