// The controls demo window, as the demo program shows it, compared with reference
// pictures under the pinned font: first as it opens, then after a person has used each
// control. A control drawn in the wrong place, or not at all, changes the picture.
#include <gtest/gtest.h>
#include <string>

#include "kits/interface/CheckBox.h"
#include "kits/interface/Control.h"
#include "kits/interface/Font.h"
#include "kits/server/GlyphCache.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/DemoWindow.h"
#include "tests/harness/Harness.h"

namespace
{

class ControlsScreenshotTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Other faces draw other pixels: say so rather than report a picture diff.
        std::string path = GlyphCache::Default().FontPath(be_plain_font->FileIndex());
        ASSERT_TRUE(path.ends_with("/DejaVuSans.ttf")) << "the pinned font is missing: " << path;
        fWindow = new demo::DemoWindow();
        fWindow->Show();
        ASSERT_TRUE(Settle(fWindow));
    }

    demo::DemoWindow* fWindow = nullptr;
};

TEST_F(ControlsScreenshotTest, EveryControlIsDrawnInItsPlace)
{
    EXPECT_EQ(harness::CompareWithReference(fWindow, "controls_demo"), "");
}

TEST_F(ControlsScreenshotTest, UsedControlsShowTheirNewState)
{
    BView* check = harness::FindView(fWindow, demo::kCheckName);
    BView* name = harness::FindView(fWindow, demo::kNameName);
    ASSERT_NE(check, nullptr);
    ASSERT_NE(name, nullptr);
    harness::Click(harness::FindView(fWindow, demo::kButtonName));
    harness::Click(check);
    harness::Click(name);
    harness::PressKey(fWindow, B_END);
    harness::Type(fWindow, " 2");
    ASSERT_TRUE(harness::WaitFor([&] { return fWindow->Presses() == 1; }));
    ASSERT_EQ(harness::TextOf(name), "Tarvik 2");
    EXPECT_EQ(harness::CompareWithReference(fWindow, "controls_demo_used"), "");
}

} // namespace
