#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "filelist/FilesList.h"
#include "harness/Harness.h"
#include "interface/InterfaceDefs.h"
#include "storage/Node.h"
#include "storage/NodeInfo.h"
#include "system/SystemFixture.h"

namespace
{

class FilesTabTest : public SystemTest
{
protected:
    // Presses "Add..." and waits for the panel, showing the test's folder.
    BWindow* OpenAddPanel()
    {
        harness::Click(harness::FindView(window, "AddFiles"));
        BWindow* panel = harness::WaitForWindow("Add files");
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr)
            return nullptr;
        EXPECT_TRUE(harness::WaitFor([&] { return !panel->IsHidden(); }));
        harness::TypeIntoField(panel, "PanelPath", folder.c_str(), true);
        return panel;
    }
    std::string ListFile(const std::string& name, const std::vector<std::string>& rows)
    {
        std::string bytes = kHeader;
        for (const std::string& row : rows)
            bytes += "0;" + row + "\n";
        std::string path = MakeFile(name, bytes);
        BNode node(path.c_str());
        BNodeInfo(&node).SetType("text/x-TarvikOggVorbisFronted-list");
        return path;
    }
    void SetDontCloseOnAdd(bool on)
    {
        window->Lock();
        app->dont_close_on_add = on;
        window->Unlock();
    }
};

TEST_F(FilesTabTest, AddPanelAddsChosenFilesAndHidesWithCancelLabel)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::string a = MakeFile("a.wav"), b = MakeFile("b.wav");
    BWindow* panel = OpenAddPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(harness::TextOf(harness::FindView(panel, "CancelButton")), "Cancel");
    EXPECT_EQ(harness::TextOf(harness::FindView(panel, "DefaultButton")), "Add");
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "a.wav"));
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "b.wav", B_SHIFT_KEY));
    harness::Click(harness::FindView(panel, "DefaultButton"));
    ASSERT_TRUE(harness::WaitFor([&] { return Rows() == std::vector<std::string>{a, b}; }));
    EXPECT_TRUE(harness::WaitFor([&] { return panel->IsHidden(); }));
}

TEST_F(FilesTabTest, DontCloseOnAddKeepsThePanelOpenWithCloseLabel)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::string a = MakeFile("a.wav");
    SetDontCloseOnAdd(true);
    BWindow* panel = OpenAddPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(harness::TextOf(harness::FindView(panel, "CancelButton")), "Close");
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "a.wav"));
    harness::Click(harness::FindView(panel, "DefaultButton"));
    ASSERT_TRUE(harness::WaitFor([&] { return Rows() == std::vector<std::string>{a}; }));
    EXPECT_FALSE(panel->IsHidden());

    // The setting is read again at the next "Add...".
    harness::Click(harness::FindView(panel, "CancelButton"));
    ASSERT_TRUE(harness::WaitFor([&] { return panel->IsHidden(); }));
    SetDontCloseOnAdd(false);
    OpenAddPanel();
    EXPECT_EQ(harness::TextOf(harness::FindView(panel, "CancelButton")), "Cancel");
    EXPECT_EQ(Rows(), std::vector<std::string>{a});
}

TEST_F(FilesTabTest, ListFileChosenInTheAddPanelIsOpenedAsAList)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ListFile("songs.tvk", {"/x/one.wav", "/x/two.wav"});
    BWindow* panel = OpenAddPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "songs.tvk"));
    harness::Click(harness::FindView(panel, "DefaultButton"));
    EXPECT_TRUE(harness::WaitFor([&] {
        return Rows() == std::vector<std::string>{"/x/one.wav", "/x/two.wav"};
    }));
}

TEST_F(FilesTabTest, ReferencesAreSortedByType)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::string listFile = ListFile("l.tvk", {"/from/list.wav"});
    std::string untyped = MakeFile("untyped.tvk", kHeader);
    std::string a = MakeFile("a.wav"), b = MakeFile("b.wav");
    std::string folderRef = Path("sub");
    std::filesystem::create_directories(folderRef);

    SendRefs({a, listFile, b});
    // A was added, then the list replaced it, and B was ignored.
    EXPECT_EQ(Rows(), std::vector<std::string>{"/from/list.wav"});

    window->Lock();
    app->dont_clear_on_open = true;
    window->Unlock();
    SendRefs({a, listFile, b});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/from/list.wav", a, "/from/list.wav"}));

    // Files without a type, and folders, become rows.
    SendRefs({untyped, folderRef});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/from/list.wav", a, "/from/list.wav", untyped,
                                                folderRef}));
}

} // namespace
