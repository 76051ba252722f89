// The main window's keyboard focus and its menu as a person meets them: "Remove" pressed
// from the keyboard on the last selected row disables itself and leaves the focus with
// nothing, so the next Space presses nothing and Tab goes on to "Add..." (never to
// "Exit"); a click on the list while the "List" menu is open closes the menu and selects
// no row.
#include <gtest/gtest.h>

#include <string>

#include "app/MainWindow.h"
#include "filelist/FilesList.h"
#include "kits/interface/InterfaceDefs.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/MenuWindow.h"
#include "kits/interface/View.h"
#include "tests/harness/Harness.h"
#include "tests/system/SystemFixture.h"

namespace
{

using harness::FindView;
using harness::IsEnabled;

class DesktopFocusTest : public SystemTest
{
protected:
    std::string Focus()
    {
        window->Lock();
        BView* focus = window->CurrentFocus();
        std::string name = focus != nullptr ? focus->Name() : "";
        window->Unlock();
        return name;
    }

    // A point of a row, right of its middle.
    BPoint RowPoint(int32 index)
    {
        window->Lock();
        const BRect row = list->ItemFrame(index);
        const BPoint point = window->ConvertFromScreen(
            list->ConvertToScreen(BPoint(row.right - 20, (row.top + row.bottom) / 2)));
        window->Unlock();
        return BPoint(float(int(point.x)), float(int(point.y)));
    }
};

} // namespace

TEST_F(DesktopFocusTest, RemoveDisabledByItsOwnPressLeavesNoFocusAndTabGoesOnToAdd)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SendRefs({MakeFile("only.wav")});
    harness::ClickAt(window, RowPoint(0));
    ASSERT_EQ(Focus(), "FilesList");
    for (int presses = 0; presses < 8 && Focus() != "RemoveFiles"; presses++)
        harness::PressKey(window, B_TAB, B_SHIFT_KEY);
    ASSERT_EQ(Focus(), "RemoveFiles");

    harness::PressKey(window, B_SPACE);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(IsEnabled(FindView(window, "RemoveFiles")));
    EXPECT_EQ(Focus(), "") << "the focus went on to another control";

    // Space again: nothing has the focus, so nothing is pressed. Tab goes on from where
    // "Remove" stood, to "Add...", not back to the first control, "Exit".
    harness::PressKey(window, B_SPACE);
    EXPECT_TRUE(harness::IsShown(window));
    EXPECT_TRUE(loop.joinable());
    harness::PressKey(window, B_TAB);
    EXPECT_EQ(Focus(), "AddFiles");
}

TEST_F(DesktopFocusTest, AClickOnTheListWhileTheListMenuIsOpenOnlyClosesTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SendRefs({MakeFile("a.wav"), MakeFile("b.wav")});
    auto* bar = dynamic_cast<BMenuBar*>(FindView(window, "MenuBar"));
    ASSERT_NE(bar, nullptr);
    window->Lock();
    const BPoint title =
        window->ConvertFromScreen(bar->ConvertToScreen(bar->ItemAt(0)->Frame().Center()));
    window->Unlock();
    harness::ClickAt(window, BPoint(float(int(title.x)), float(int(title.y))));
    BRect menuFrame;
    ASSERT_TRUE(harness::WaitFor([&] {
        window->Lock();
        MenuWindow* menu = bar->LockOpenMenuWindow();
        const bool shown = menu != nullptr && !menu->IsHidden();
        if (menu != nullptr) {
            menuFrame = menu->Frame();
            menu->Unlock();
        }
        window->Unlock();
        return shown;
    }));
    const BPoint row = RowPoint(0);
    ASSERT_FALSE(menuFrame.Contains(window->ConvertToScreen(row))) << "the row lies under the menu";

    harness::ClickAt(window, row);
    EXPECT_TRUE(harness::WaitFor([&] {
        window->Lock();
        const bool closed = bar->OpenIndex() < 0;
        window->Unlock();
        return closed;
    }));
    window->Lock();
    EXPECT_EQ(list->CurrentSelection(), -1) << "the click that closed the menu selected a row";
    window->Unlock();
    EXPECT_FALSE(IsEnabled(FindView(window, "RemoveFiles")));
    EXPECT_EQ(Rows().size(), 2u);
}
