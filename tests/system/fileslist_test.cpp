/*
 * Drives the main window's file list through clicks, button presses, menu choices, a posted
 * command and drops, then compares the rows and the enabled state of the buttons with what is
 * expected. Most tests start from five rows, whose paths the fixture keeps as the reference order.
 * Direct calls on the list are made between Lock and Unlock, and the lock is given back before any
 * input is sent.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindow.h"
#include "filelist/FilesList.h"
#include "kits/interface/InterfaceDefs.h"
#include "tests/harness/Harness.h"
#include "tests/system/SystemFixture.h"

namespace
{

using harness::FindView;
using harness::IsEnabled;

class FilesListTest : public SystemTest
{
protected:
    // Five audio files in the list, a.wav to e.wav.
    void LaunchWithFive()
    {
        // A fatal assertion only leaves the function it stands in. The tests therefore wrap this
        // helper as it wraps Launch, or they would carry on after a failed start.
        ASSERT_NO_FATAL_FAILURE(Launch());
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
            paths.push_back(MakeFile(name));
        SendRefs(paths);
        ASSERT_EQ(Rows(), paths);
    }

    // The row's frame is in the list's own coordinates, so its middle goes through the screen to
    // reach window coordinates. The casts cut off fractions: 10.5 becomes 10.
    BPoint RowCenter(int32 index)
    {
        window->Lock();
        BRect frame = list->ItemFrame(index);
        BPoint center = window->ConvertFromScreen(list->ConvertToScreen(frame.Center()));
        window->Unlock();
        return BPoint(float(int(center.x)), float(int(center.y)));
    }
    void ClickRow(int32 index, uint32 modifiers = 0)
    {
        harness::ClickAt(window, RowCenter(index), modifiers);
    }
    BPoint ListCenter() { return harness::CenterInWindow(list); }

    // The order remove, up, down matters to the brace initialisers, and the defaulted comparison
    // checks all three at once.
    struct Buttons {
        bool remove, up, down;
        bool operator==(const Buttons&) const = default;
    };
    Buttons State()
    {
        return {IsEnabled(FindView(window, "RemoveFiles")), IsEnabled(FindView(window, "MoveUp")),
                IsEnabled(FindView(window, "MoveDown"))};
    }
    bool EncodeEnabled() { return IsEnabled(FindView(window, "EncodeButton")); }

    std::vector<std::string> paths;
};

TEST_F(FilesListTest, ButtonRuleFollowsTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithFive());
    EXPECT_TRUE(EncodeEnabled());
    struct Case {
        const char* what;
        // Clicks build on each other: row 1, then row 3 with Control selects two rows, with Shift
        // it selects 1 to 3. Removing needs a selection; moving needs exactly one row with a
        // neighbour on that side, so row 0 cannot go up and row 4 cannot go down.
        std::vector<std::pair<int32, uint32>> clicks; // row, modifiers
        Buttons expected;
    } cases[] = {
        {"none", {}, {false, false, false}},
        {"one at the top", {{0, 0}}, {true, false, true}},
        {"one in the middle", {{2, 0}}, {true, true, true}},
        {"one at the end", {{4, 0}}, {true, true, false}},
        {"two rows", {{1, 0}, {3, B_CONTROL_KEY}}, {true, false, false}},
        {"a range", {{1, 0}, {3, B_SHIFT_KEY}}, {true, false, false}},
    };
    for (const Case& c : cases) {
        // Drops what the previous case selected, so that the outcome rests on this case's clicks
        // alone.
        window->Lock();
        list->DeselectAll();
        window->Unlock();
        for (auto [row, modifiers] : c.clicks)
            ClickRow(row, modifiers);
        EXPECT_EQ(State(), c.expected) << c.what;
    }
}

TEST_F(FilesListTest, RemovingRowsOneAndThreeKeepsTheOthersInOrder)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithFive());
    ClickRow(1);
    ClickRow(3, B_CONTROL_KEY);
    window->Lock();
    EXPECT_EQ(list->CountSelected(), 2);
    window->Unlock();
    // Once b.wav is gone, index 3 is e.wav and no longer d.wav. Expecting a, c, e catches a
    // removal that goes on using old indices.
    harness::Click(FindView(window, "RemoveFiles"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{paths[0], paths[2], paths[4]}));
    EXPECT_EQ(State(), (Buttons{false, false, false}));
    EXPECT_TRUE(EncodeEnabled());
}

TEST_F(FilesListTest, RemovingEveryRowDisablesEncode)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithFive());
    ClickRow(0);
    ClickRow(4, B_SHIFT_KEY);
    harness::Click(FindView(window, "RemoveFiles"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(EncodeEnabled());
    EXPECT_EQ(State(), (Buttons{false, false, false}));
}

TEST_F(FilesListTest, MoveUpAndDownMoveTheSelectedRow)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithFive());
    ClickRow(2);
    harness::Click(FindView(window, "MoveUp"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{paths[0], paths[2], paths[1], paths[3], paths[4]}));
    window->Lock();
    const int32 selected = list->CurrentSelection(0);
    window->Unlock();
    // The moved row stays selected, so it can be moved on.
    ASSERT_EQ(selected, 1);
    // From index 1, two steps carry c.wav past b.wav and d.wav to index 3. The second step works
    // only if the selection followed the row.
    harness::Click(FindView(window, "MoveDown"));
    harness::Click(FindView(window, "MoveDown"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{paths[0], paths[1], paths[3], paths[2], paths[4]}));
}

TEST_F(FilesListTest, MoveCommandWithTwoSelectedRowsMovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithFive());
    ClickRow(1);
    ClickRow(2, B_CONTROL_KEY);
    // The command is posted directly because the button is disabled for two rows, so the handler
    // has to check the selection itself.
    window->PostMessage('MVUP');
    harness::Settle(window);
    EXPECT_EQ(Rows(), paths);
}

TEST_F(FilesListTest, NewEmptiesTheListAndDisablesEncode)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithFive());
    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(EncodeEnabled());
    // "New" on an empty list changes nothing more.
    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(EncodeEnabled());
}

TEST_F(FilesListTest, DroppedFilesBecomeRowsInOrderAndLinksTheirTargets)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The blank and the semicolon show that a path reaches the list whole.
    std::vector<std::string> dropped = {MakeFile("one.wav"), MakeFile("two words.wav"),
                                        MakeFile("three;semi.wav")};
    harness::Drop(window, ListCenter(), dropped);
    EXPECT_EQ(Rows(), dropped);
    EXPECT_TRUE(EncodeEnabled());

    std::filesystem::create_symlink(dropped[0], Path("link.wav"));
    harness::Drop(window, ListCenter(), {Path("link.wav")});
    // The same file twice gives two rows.
    harness::Drop(window, ListCenter(), {dropped[1]});
    // The link adds one.wav, its target, and the repeated drop adds "two words.wav", so five rows
    // are expected.
    std::vector<std::string> expected = dropped;
    expected.push_back(dropped[0]);
    expected.push_back(dropped[1]);
    EXPECT_EQ(Rows(), expected);
}

} // namespace
