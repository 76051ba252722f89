/*
 * Posts hand-made panel replies to the application and checks their effect on the main window's
 * rows and on disk. Incomplete replies must change nothing, while a complete save, then an open,
 * must bring the same list back. Posting returns before the message is handled, so the application
 * is waited for before results are read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindow.h"
#include "kits/app/Message.h"
#include "kits/storage/Entry.h"
#include "tests/harness/Harness.h"
#include "tests/system/SystemFixture.h"

namespace
{

// Replies of panels reach the application, which hands them to the main window.
TEST_F(SystemTest, IncompletePanelRepliesAndEncoderOptionsChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SendRefs({MakeFile("kept.wav")});
    entry_ref folderRef;
    ASSERT_EQ(BEntry(folder.c_str()).GetRef(&folderRef), B_OK);

    BMessage openWithoutRefs('OLPM');
    BMessage saveWithoutName('SLPM');
    saveWithoutName.AddRef("directory", &folderRef);
    BMessage saveWithoutFolder('SLPM');
    saveWithoutFolder.AddString("name", "never.tvk");
    BMessage encoderOptions('ENCO');
    for (BMessage* message :
         {&openWithoutRefs, &saveWithoutName, &saveWithoutFolder, &encoderOptions}) {
        ASSERT_EQ(app->PostMessage(message), B_OK);
    }
    // The application comes first because it hands the replies on to the window. In the other
    // order, a forwarded message could reach the window after Settle had returned.
    ASSERT_TRUE(app->WaitForIdle());
    harness::Settle(window);
    EXPECT_EQ(Rows(), std::vector<std::string>{Path("kept.wav")});
    EXPECT_FALSE(std::filesystem::exists(Path("never.tvk")));
    EXPECT_EQ(harness::FindWindowByName("SaveWriteError"), nullptr);
}

TEST_F(SystemTest, CompleteSaveReplyThroughTheApplicationSavesTheList)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    SendRefs({MakeFile("kept.wav")});
    entry_ref folderRef;
    ASSERT_EQ(BEntry(folder.c_str()).GetRef(&folderRef), B_OK);
    BMessage save('SLPM');
    save.AddRef("directory", &folderRef);
    save.AddString("name", "saved.tvk");
    ASSERT_EQ(app->PostMessage(&save), B_OK);
    ASSERT_TRUE(app->WaitForIdle());
    EXPECT_EQ(ReadFile(Path("saved.tvk")), kHeader + "0;" + Path("kept.wav") + "\n");

    BMessage open('OLPM');
    // Emptying the list first means that the row found at the end can only come from saved.tvk.
    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
    entry_ref savedRef;
    ASSERT_EQ(BEntry(Path("saved.tvk").c_str()).GetRef(&savedRef), B_OK);
    open.AddRef("refs", &savedRef);
    ASSERT_EQ(app->PostMessage(&open), B_OK);
    ASSERT_TRUE(app->WaitForIdle());
    EXPECT_EQ(Rows(), std::vector<std::string>{Path("kept.wav")});
}

} // namespace
