// The rows of buttons stand whole where the layout puts them, at their preferred height
// with the plain font: the "Files" tab's four fill its last 25 rows of pixels, "Encode!"
// and "Exit" stand above the window's bottom margin.
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "kits/interface/View.h"
#include "tests/system/SystemFixture.h"

namespace
{

TEST_F(SystemTest, TheButtonRowsStandWholeWhereTheyAreLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    struct {
        const char* button;
        const char* parent;
        float top; // from the parent's bottom
        float bottom;
    } const cases[] = {
        {"RemoveFiles", "Files", -24, 0},      {"AddFiles", "Files", -24, 0},
        {"MoveUp", "Files", -24, 0},           {"MoveDown", "Files", -24, 0},
        {"EncodeButton", "BackView", -29, -5}, {"CloseButton", "BackView", -29, -5},
    };
    ASSERT_TRUE(window->Lock());
    for (const auto& c : cases) {
        BView* button = window->FindView(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        BView* parent = button->Parent();
        ASSERT_NE(parent, nullptr) << c.button;
        EXPECT_STREQ(parent->Name(), c.parent) << c.button;
        const float bottom = parent->Bounds().bottom;
        EXPECT_EQ(button->Frame().top, bottom + c.top) << c.button;
        EXPECT_EQ(button->Frame().bottom, bottom + c.bottom) << c.button;
    }
    window->Unlock();
}

} // namespace
