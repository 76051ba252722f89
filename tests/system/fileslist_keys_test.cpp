// The file list with the keyboard and with more rows than it shows: Delete removes as
// "Remove" does, Command-A selects every row, and a row moved with "Move up" or "Move
// down" stays in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "filelist/FilesList.h"
#include "kits/interface/InterfaceDefs.h"
#include "tests/harness/Harness.h"
#include "tests/system/SystemFixture.h"

namespace
{

using harness::FindView;
using harness::IsEnabled;

class FilesListKeysTest : public SystemTest
{
protected:
    void LaunchWith(int count)
    {
        ASSERT_NO_FATAL_FAILURE(Launch());
        for (int i = 0; i < count; i++)
            paths.push_back(MakeFile("track " + std::to_string(i) + ".wav"));
        SendRefs(paths);
        ASSERT_EQ(Rows(), paths);
    }

    // Clicks a row, which is in view, with modifiers; the list gets the focus.
    void ClickRow(int32 index, uint32 modifiers = 0)
    {
        window->Lock();
        const BRect frame = list->ItemFrame(index);
        const BPoint center = window->ConvertFromScreen(list->ConvertToScreen(frame.Center()));
        window->Unlock();
        harness::ClickAt(window, BPoint(float(int(center.x)), float(int(center.y))), modifiers);
    }

    int32 Selected()
    {
        window->Lock();
        const int32 count = list->CountSelected();
        window->Unlock();
        return count;
    }

    std::vector<std::string> paths;
};

TEST_F(FilesListKeysTest, DeleteRemovesAsTheRemoveButtonAndCommandASelectsAll)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWith(5));
    ClickRow(1);
    ClickRow(1, B_COMMAND_KEY); // the list has the focus and no row is selected
    ASSERT_FALSE(IsEnabled(FindView(window, "RemoveFiles")));
    harness::PressKey(window, B_DELETE);
    EXPECT_EQ(Rows(), paths) << "Delete while \"Remove\" is disabled";

    ClickRow(1);
    ClickRow(3, B_COMMAND_KEY);
    harness::PressKey(window, B_DELETE);
    EXPECT_EQ(Rows(), (std::vector<std::string>{paths[0], paths[2], paths[4]}));
    EXPECT_FALSE(IsEnabled(FindView(window, "RemoveFiles")));

    harness::PressKey(window, 'a', B_COMMAND_KEY);
    EXPECT_EQ(Selected(), 3);
    EXPECT_TRUE(IsEnabled(FindView(window, "RemoveFiles")));
    EXPECT_FALSE(IsEnabled(FindView(window, "MoveUp")));
    EXPECT_FALSE(IsEnabled(FindView(window, "MoveDown")));
    harness::PressKey(window, B_DELETE);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(IsEnabled(FindView(window, "EncodeButton")));
}

TEST_F(FilesListKeysTest, AMovedRowStaysInView)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWith(40));
    // From the last row in view downwards, and from the first row in view upwards
    // after the list was scrolled to its end: each move would take it out of sight.
    struct {
        const char* button;
        bool fromTheEnd;
    } const cases[] = {{"MoveDown", false}, {"MoveUp", true}};
    for (const auto& c : cases) {
        window->Lock();
        list->DeselectAll();
        list->ScrollToItem(c.fromTheEnd ? list->CountItems() - 1 : 0);
        // The first or last row wholly in view.
        const BRect shown = list->Bounds();
        int32 start = list->IndexOf(c.fromTheEnd ? shown.LeftTop() : shown.LeftBottom());
        if (start >= 0 && !shown.Contains(list->ItemFrame(start)))
            start += c.fromTheEnd ? 1 : -1;
        window->Unlock();
        ASSERT_GE(start, 0) << c.button;
        ClickRow(start);
        for (int step = 1; step <= 5; step++) {
            harness::Click(FindView(window, c.button));
            window->Lock();
            const int32 moved = list->CurrentSelection(0);
            const bool inView = list->Bounds().Contains(list->ItemFrame(moved));
            window->Unlock();
            EXPECT_EQ(moved, c.fromTheEnd ? start - step : start + step) << c.button;
            EXPECT_TRUE(inView) << c.button << " step " << step;
        }
    }
}

} // namespace
