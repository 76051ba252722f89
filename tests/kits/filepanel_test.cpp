// The open and save panels driven as a person would: rows clicked (alone, with Shift,
// with Ctrl, twice), buttons pressed, names and paths typed, letters typed to select,
// Ctrl+H, the question before a file is replaced, in a folder with files, folders and
// links; what reaches the application or the target is checked; what a screen reader
// hears each control called.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/interface/Font.h"
#include "kits/interface/ListView.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "kits/server/DisplayServer.h"
#include "kits/storage/Entry.h"
#include "kits/storage/FileDescriptor.h"
#include "kits/storage/Path.h"
#include "kits/testing/InputInjector.h"
#include "kits/tracker/FilePanel.h"
#include "tests/harness/Harness.h"
#include "tests/harness/MessageRecorder.h"
#include "tests/harness/ScopedEnv.h"
#include "tests/harness/TempFolder.h"

namespace fs = std::filesystem;

namespace
{

using Recorder = harness::MessageRecorder;

// Stands in for a panel's target: each message that reaches it goes to the recorder, and nothing
// is passed on to BHandler. It runs on the thread of whichever looper it is added to, not on the
// test's.
class RecordingHandler : public BHandler
{
public:
    explicit RecordingHandler(Recorder* recorder) : BHandler("Recorder"), fRecorder(recorder) {}
    void MessageReceived(BMessage* message) override { fRecorder->Record(message); }

private:
    // Borrowed, not owned: the recorder has to live as long as messages can still arrive here.
    Recorder* fRecorder;
};

// The application keeps what panels without a target send it: file references and
// messages of their own.
class RecordingApp : public BApplication
{
public:
    explicit RecordingApp(Recorder* recorder)
        : BApplication("application/x-vnd.tarvik-filepanel-tests"), fRecorder(recorder)
    {
    }
    // File references come in through this hook, other messages through MessageReceived. Both feed
    // the same recorder, so a test sees one sequence whichever code the panel used.
    void RefsReceived(BMessage* message) override { fRecorder->Record(message); }
    void MessageReceived(BMessage* message) override
    {
        // A message code packs four characters into 32 bits, so shifting by 24 leaves the first
        // one: 'SLPM' gives 'S' and is recorded. A code that starts with an underscore goes to
        // BApplication instead, which keeps the message counts in the tests down to what the
        // panels sent.
        if ((message->what >> 24) != '_') // not one of the kits' own
            fRecorder->Record(message);
        else
            BApplication::MessageReceived(message);
    }

private:
    // Points at the fixture's fApp, which is filled on the application's thread and read by the
    // test through Delivered.
    Recorder* fRecorder;
};

// Asks for index 0, 1, 2 and so on until FindRef fails, so the names keep the order they have in
// the message. A message without the field gives an empty list, not an error.
std::vector<std::string> RefNames(const BMessage& message, const char* field = "refs")
{
    std::vector<std::string> names;
    entry_ref ref;
    for (int32 i = 0; message.FindRef(field, i, &ref) == B_OK; i++)
        names.push_back(ref.name);
    return names;
}

// The names mix upper and lower case on purpose of the sorting checks: by byte value "Music" (M is
// 77) would come before "alpha" (a is 97), while the panel is expected to list alpha first. Many
// tests rely on the row numbers that follow: alpha/ 0, Music/ 1, A.wav 2, b.wav 3, c.txt 4,
// link.wav 5.
void MakeFolderContent(const fs::path& dir)
{
    for (const char* name : {"b.wav", "A.wav", "c.txt", ".hidden"})
        std::ofstream(dir / name) << "x";
    fs::create_directory(dir / "Music");
    fs::create_directory(dir / "alpha");
    // The single file tells Music apart from the other folders once it is entered; alpha stays
    // empty, for the tests that need a folder without rows.
    std::ofstream(dir / "Music" / "song.wav") << "x";
    // The target is relative, so it is resolved from the folder the link lies in and means the
    // b.wav beside it.
    fs::create_symlink("b.wav", dir / "link.wav");
}

// Gives each test a fresh folder and an application that runs on a thread of its own, while the
// test's thread injects input. Window, application and test therefore run side by side: a helper
// that injects input waits for it to be handled, and views are read with the window locked.
class FilePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.IsValid());
        MakeFolderContent(fDir);
        // The reference is taken once the folder exists and is then the starting folder of the
        // panels that OpenPanel and SavePanel make.
        ASSERT_EQ(BEntry(fDir.c_str()).GetRef(&fDirRef), B_OK);

        BApplication::SetLaunchArguments({});
        fApplication = std::make_unique<RecordingApp>(&fApp);
        ASSERT_EQ(fApplication->InitCheck(), B_OK);
        // The thread holds a bare pointer to the application, so the object may only be destroyed
        // after the thread is joined, as TearDown does.
        fLoop = std::thread([app = fApplication.get()] { app->Run(); });
    }

    // The order matters: the quit request ends Run, the join waits for the thread to leave it, and
    // only then is the application destroyed. GoogleTest calls this even when SetUp stopped early,
    // hence the check for an application that was never made.
    void TearDown() override
    {
        fEnvironment.clear();
        if (fApplication) {
            fApplication->PostMessage(B_QUIT_REQUESTED);
            fLoop.join();
            fApplication.reset();
        }
    }

    static bool Settle(BWindow* window) { return harness::Settle(window); }

    // Points HOME and XDG_CONFIG_HOME, where the panels find their places, at folders of
    // the test; TearDown puts them back. The display and the fonts read the environment
    // as they start, on threads of their own: they finish before it changes under them.
    void UsePlacesOf(const fs::path& home, const fs::path& config)
    {
        DisplayServer::Default().HasVideo();
        be_plain_font->StringWidth("x");
        // The guards are stored in the fixture because each one holds its variable only while it
        // lives; as locals they would put the old values back as soon as this method returned.
        fEnvironment.push_back(std::make_unique<harness::ScopedEnv>("HOME", home.string()));
        fEnvironment.push_back(
            std::make_unique<harness::ScopedEnv>("XDG_CONFIG_HOME", config.string()));
    }

    // Gives back a panel that is already on screen and settled. The target is null, so what is
    // chosen goes to the application and ends up in fApp; with a null message as well, it arrives
    // as B_REFS_RECEIVED. The defaults allow several files and hide the panel after a choice.
    std::unique_ptr<BFilePanel> OpenPanel(uint32 flavors = B_FILE_NODE, bool multiple = true,
                                          BMessage* message = nullptr, bool hideWhenDone = true)
    {
        auto panel = std::make_unique<BFilePanel>(B_OPEN_PANEL, nullptr, &fDirRef, flavors,
                                                  multiple, message, nullptr, true, hideWhenDone);
        ShowPanel(*panel);
        return panel;
    }

    // The save counterpart of OpenPanel: one name at a time, hidden once it is sent, with the
    // application as receiver. Without a message of its own the panel sends B_SAVE_REQUESTED.
    std::unique_ptr<BFilePanel> SavePanel(BMessage* message = nullptr)
    {
        auto panel = std::make_unique<BFilePanel>(B_SAVE_PANEL, nullptr, &fDirRef, B_FILE_NODE,
                                                  false, message, nullptr, true, true);
        ShowPanel(*panel);
        return panel;
    }

    // Also used to bring back a panel that hid itself after a choice. The assertion inside leaves
    // only this helper, not the test that called it, though the test is marked as failed.
    static void ShowPanel(BFilePanel& panel)
    {
        panel.Show();
        ASSERT_TRUE(Settle(panel.Window()));
    }

    // Null when the view is missing or is not a list. The rows behind the pointer belong to the
    // window's thread, so callers lock the window before they read the selection or a frame.
    static BListView* List(BFilePanel& panel)
    {
        return dynamic_cast<BListView*>(harness::FindView(panel.Window(), "PanelList"));
    }

    // Copies the row texts under the window's lock, so the result can be compared at leisure after
    // the lock is gone. An empty result stands for a folder without rows, but also for a list that
    // was not found or a window that could not be locked.
    static std::vector<std::string> Rows(BFilePanel& panel, const char* listName = "PanelList")
    {
        std::vector<std::string> rows;
        BListView* list = dynamic_cast<BListView*>(harness::FindView(panel.Window(), listName));
        if (list == nullptr || !panel.Window()->Lock())
            return rows;
        // The cast without a check relies on the rows of both lists, the folder's and the places',
        // being string items.
        for (int32 i = 0; i < list->CountItems(); i++)
            rows.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
        panel.Window()->Unlock();
        return rows;
    }

    // Clicks the row that reads `text`; clicks 2 is a double click (two clicks, the
    // second counted as such).
    static void ClickRow(BFilePanel& panel, const char* text, uint32 modifiers = 0,
                         int32 clicks = 1)
    {
        BWindow* window = panel.Window();
        BListView* list = List(panel);
        ASSERT_NE(list, nullptr);
        // Rows takes and releases the window's lock itself, so the texts are fetched before the
        // lock below. The position in this copy is the row's index in the list; with equal texts
        // the first one is used.
        std::vector<std::string> rows = Rows(panel);
        auto found = std::find(rows.begin(), rows.end(), text);
        ASSERT_NE(found, rows.end()) << "no row " << text;
        ASSERT_TRUE(window->Lock());
        BRect frame = list->ItemFrame(int32(found - rows.begin()));
        // The row's frame is in the list's coordinates, while the click is given in the window's.
        // Going through the screen gets from one to the other wherever the list sits in the view
        // tree and however far it is scrolled.
        BPoint where = window->ConvertFromScreen(list->ConvertToScreen(frame.Center()));
        // The lock has to go before input is injected, since the window's thread needs it to
        // handle the click.
        window->Unlock();
        where = BPoint(float(int(where.x)), float(int(where.y)));
        // The point has been cut to whole pixels by now, so a centre at 104.5 is clicked at 104.
        // The first click always counts as 1, even when a double click follows.
        harness::ClickAt(window, where, modifiers, 1);
        // Does nothing for a single click. With clicks at 2 it runs once and sends a press whose
        // count is 2, which is what makes the pair a double click.
        for (int32 click = 2; click <= clicks; click++) {
            ASSERT_EQ(InputInjector::MouseDown(window, where, B_PRIMARY_MOUSE_BUTTON, click), B_OK);
            // The press may choose and hide the panel before the release gets there.
            InputInjector::MouseUp(window, where, B_PRIMARY_MOUSE_BUTTON);
        }
        Settled(panel);
    }

    // Clicks a control by its view name, whether or not it is enabled; a test can use that to show
    // that a disabled button does nothing. A missing view fails the test with its name.
    static void Press(BFilePanel& panel, const char* viewName)
    {
        BView* view = harness::FindView(panel.Window(), viewName);
        ASSERT_NE(view, nullptr) << viewName;
        harness::Click(view);
        Settled(panel);
    }

    static void PressKey(BFilePanel& panel, int32 key, uint32 modifiers = 0)
    {
        // The status is kept and judged only after Settled, because by then a key such as Escape
        // or Enter has had its effect and IsShowing gives the final answer. A failed status is
        // accepted for a panel that is gone and counts as a failure for one that is still open.
        status_t status = InputInjector::KeyPress(panel.Window(), key, modifiers);
        Settled(panel);
        // A key that hides the panel may leave its release nowhere to go.
        if (status != B_OK) {
            EXPECT_FALSE(panel.IsShowing()) << "the key did not reach the panel";
        }
    }

    // The letters are sent to the window, not to a given view, so they land wherever the keyboard
    // focus is. Several tests use this to show which control has the focus.
    static void Type(BFilePanel& panel, const char* text)
    {
        harness::Type(panel.Window(), text);
        Settled(panel);
    }

    // Input handled, and with it what the controls posted to the window while it was.
    static void Settled(BFilePanel& panel)
    {
        // One round is not enough for a button: the first handles the mouse, and during it the
        // button posts its message behind the marker; the second handles that message.
        Settle(panel.Window());
        Settle(panel.Window());
    }

    // Everything the panel sent so far, once the panel and the application have
    // handled what they were given.
    std::vector<BMessage> Delivered(BFilePanel& panel)
    {
        // The panel's window comes first because it is the sender. Waiting for the application
        // first could find it idle just before the panel posts its message, and the message would
        // be missed.
        Settle(panel.Window());
        be_app->WaitForIdle();
        // The recorder is not emptied between panels, so this holds everything since the test
        // began. Tests that choose more than once note the size beforehand and compare against it.
        return fApp.Messages();
    }

    // Reads the path field, that is, the folder as the user sees it; GetPanelDirectory gives the
    // panel's own answer.
    static std::string Shown(BFilePanel& panel)
    {
        return harness::TextOf(harness::FindView(panel.Window(), "PanelPath"));
    }

    // Has to stay above fDir: members are initialised in the order they are declared, and fDir
    // takes its value from this one.
    harness::TempFolder fTemp;
    const fs::path fDir = fTemp.Path();
    entry_ref fDirRef;
    std::vector<std::unique_ptr<harness::ScopedEnv>> fEnvironment;
    // Declared before fApplication, so it is destroyed after it; the application writes to it
    // through a bare pointer.
    Recorder fApp;
    std::unique_ptr<RecordingApp> fApplication;
    // A thread that is still joinable when it is destroyed ends the whole process, so TearDown
    // must have joined it by then.
    std::thread fLoop;
};

} // namespace

// The expected rows fix three rules at once: folders come before files, case does not count in the
// order, and ".hidden" is left out. The link stands among the files because it leads to one.
TEST_F(FilePanelTest, ListsFoldersFirstMarkedThenFilesEachSortedByName)
{
    auto panel = OpenPanel();
    EXPECT_EQ(Rows(*panel), (std::vector<std::string>{"alpha/", "Music/", "A.wav", "b.wav", "c.txt",
                                                      "link.wav"}));
    EXPECT_EQ(Shown(*panel), fDir.string());
    EXPECT_TRUE(panel->IsShowing());
    // Modal because OpenPanel passes true for that argument of the constructor.
    EXPECT_EQ(panel->Window()->Feel(), B_MODAL_APP_WINDOW_FEEL);
    EXPECT_EQ(panel->Window()->Look(), B_TITLED_WINDOW_LOOK);
    EXPECT_EQ(panel->PanelMode(), B_OPEN_PANEL);
}

// Each case opens a new panel on the same folder, clicks its rows in order and presses the default
// button once.
TEST_F(FilePanelTest, ChosenRowsReachTheApplicationUnderRefsInListOrder)
{
    struct Click {
        const char* row;
        uint32 modifiers;
    };
    struct Case {
        const char* what;
        std::vector<Click> clicks;
        std::vector<std::string> sent;
    };
    // The ranges follow the listed order. From "alpha/" to "b.wav", Shift covers alpha/, Music/,
    // A.wav and b.wav, of which only the last two are files and get sent. In the Ctrl case
    // link.wav is clicked first, yet A.wav goes first because it stands higher in the list.
    const Case cases[] = {
        {"one click", {{"b.wav", 0}}, {"b.wav"}},
        {"a click then Shift", {{"A.wav", 0}, {"c.txt", B_SHIFT_KEY}}, {"A.wav", "b.wav", "c.txt"}},
        {"Shift upwards", {{"c.txt", 0}, {"A.wav", B_SHIFT_KEY}}, {"A.wav", "b.wav", "c.txt"}},
        {"Ctrl adds", {{"link.wav", 0}, {"A.wav", B_CONTROL_KEY}}, {"A.wav", "link.wav"}},
        {"Ctrl takes away",
         {{"A.wav", 0}, {"c.txt", B_SHIFT_KEY}, {"b.wav", B_CONTROL_KEY}},
         {"A.wav", "c.txt"}},
        {"folders in a range are left out",
         {{"alpha/", 0}, {"b.wav", B_SHIFT_KEY}},
         {"A.wav", "b.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = OpenPanel();
        for (const Click& click : c.clicks)
            ClickRow(*panel, click.row, click.modifiers);
        // Taken after the clicks and before the button: earlier cases have left one message each,
        // so the third case starts at 2 and has to end at 3.
        size_t before = fApp.Messages().size();
        Press(*panel, "DefaultButton");
        std::vector<BMessage> sent = Delivered(*panel);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().what, B_REFS_RECEIVED);
        EXPECT_EQ(RefNames(sent.back()), c.sent);
        entry_ref ref;
        ASSERT_EQ(sent.back().FindRef("refs", 0, &ref), B_OK);
        // The name alone would also fit a file in some other folder; comparing the full paths pins
        // the folder down too.
        EXPECT_EQ(BPath(&ref), BPath(fDir.c_str(), c.sent[0].c_str()));
        EXPECT_FALSE(panel->IsShowing());
    }
}

// No button is pressed here: the double click both selects and sends.
TEST_F(FilePanelTest, ADoubleClickOnAFileChoosesItWithThePanelsOwnMessage)
{
    // The code replaces B_REFS_RECEIVED, while the chosen files are still added under "refs".
    BMessage open('OLPM'); // the panel takes a copy
    auto panel = OpenPanel(B_FILE_NODE, false, &open);
    ClickRow(*panel, "c.txt", 0, 2);
    std::vector<BMessage> sent = Delivered(*panel);
    // Exactly one: the first click of the pair only selects, and the second sends once.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, uint32('OLPM'));
    EXPECT_EQ(RefNames(sent[0]), std::vector<std::string>{"c.txt"});
}

TEST_F(FilePanelTest, SingleSelectionSendsOneRow)
{
    auto panel = OpenPanel(B_FILE_NODE, false);
    ClickRow(*panel, "A.wav");
    ClickRow(*panel, "c.txt", B_SHIFT_KEY);
    ClickRow(*panel, "b.wav", B_CONTROL_KEY);
    Press(*panel, "DefaultButton");
    std::vector<BMessage> sent = Delivered(*panel);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RefNames(sent[0]), std::vector<std::string>{"b.wav"});
}

// Covers the three ways a folder meets a file panel: the default button, the double click, and a
// selection that mixes folders with files. No message may go out until the last part.
TEST_F(FilePanelTest, FoldersAreEnteredNotChosen)
{
    auto panel = OpenPanel();
    // The default button with a folder selected goes into it.
    ClickRow(*panel, "Music/");
    // A folder cannot be chosen with the file flavour, but the button stays enabled because it
    // serves to enter the folder.
    EXPECT_TRUE(harness::IsEnabled(harness::FindView(panel->Window(), "DefaultButton")));
    Press(*panel, "DefaultButton");
    EXPECT_TRUE(Delivered(*panel).empty());
    EXPECT_TRUE(panel->IsShowing());
    EXPECT_EQ(Shown(*panel), (fDir / "Music").string());
    EXPECT_EQ(Rows(*panel), std::vector<std::string>{"song.wav"});
    entry_ref folder;
    // The panel's own idea of its folder has to move along with the path field and the rows.
    ASSERT_EQ(panel->GetPanelDirectory(&folder), B_OK);
    EXPECT_EQ(folder.name, "Music");

    // Parent goes back up with the folder left selected; a double click enters another.
    Press(*panel, "ParentButton");
    EXPECT_EQ(Shown(*panel), fDir.string());
    BListView* list = List(*panel);
    ASSERT_TRUE(panel->Window()->Lock());
    EXPECT_EQ(list->CurrentSelection(0), 1); // "Music/"
    panel->Window()->Unlock();
    ClickRow(*panel, "alpha/", 0, 2);
    EXPECT_EQ(Shown(*panel), (fDir / "alpha").string());
    EXPECT_TRUE(Rows(*panel).empty());
    // An empty folder offers no row to select, so the button has nothing to choose or enter.
    EXPECT_FALSE(harness::IsEnabled(harness::FindView(panel->Window(), "DefaultButton")));
    EXPECT_TRUE(Delivered(*panel).empty());

    // With folders and files selected together, only the files go.
    Press(*panel, "ParentButton");
    ClickRow(*panel, "Music/");
    // The range runs from row 1 to row 2, one folder and one file.
    ClickRow(*panel, "A.wav", B_SHIFT_KEY);
    Press(*panel, "DefaultButton");
    std::vector<BMessage> sent = Delivered(*panel);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RefNames(sent[0]), std::vector<std::string>{"A.wav"});
}

// With the directory flavour the default button sends the selected folder instead of entering it,
// which leaves the double click as the way in.
TEST_F(FilePanelTest, DirectoryFlavourChoosesAFolderYetADoubleClickStillEntersIt)
{
    auto panel = OpenPanel(B_DIRECTORY_NODE, false);
    // Files are still listed and can be clicked under this flavour; only the button shows that
    // they cannot be chosen.
    ClickRow(*panel, "A.wav");
    EXPECT_FALSE(harness::IsEnabled(harness::FindView(panel->Window(), "DefaultButton")));
    ClickRow(*panel, "alpha/");
    Press(*panel, "DefaultButton");
    std::vector<BMessage> sent = Delivered(*panel);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RefNames(sent[0]), std::vector<std::string>{"alpha"});

    // The choice above has hidden the panel, so it must be shown again before its rows can be
    // clicked.
    ShowPanel(*panel);
    ClickRow(*panel, "Music/", 0, 2);
    EXPECT_EQ(Shown(*panel), (fDir / "Music").string());
    // Still the one message from before: entering by double click sends nothing.
    EXPECT_EQ(Delivered(*panel).size(), 1u);
}

TEST_F(FilePanelTest, AChosenSymlinkComesBackAsTheLinkItself)
{
    // A link to a file can be chosen with the symlink flavour and also with the file flavour
    // alone, since what it leads to is a file. In both cases the reference names the link, not
    // b.wav.
    for (uint32 flavors : {uint32(B_FILE_NODE | B_SYMLINK_NODE), uint32(B_FILE_NODE)}) {
        SCOPED_TRACE(flavors);
        BMessage located('LOGP');
        auto panel = OpenPanel(flavors, false, &located);
        ClickRow(*panel, "link.wav");
        size_t before = fApp.Messages().size();
        Press(*panel, "DefaultButton");
        std::vector<BMessage> sent = Delivered(*panel);
        ASSERT_EQ(sent.size(), before + 1);
        entry_ref ref;
        ASSERT_EQ(sent.back().FindRef("refs", 0, &ref), B_OK);
        EXPECT_EQ(ref.name, "link.wav");
        BEntry entry(&ref);
        // Would fail if the panel had followed the link, as b.wav is a plain file.
        EXPECT_TRUE(entry.IsSymLink());
        EXPECT_EQ(BPath(&entry), BPath(fDir.c_str(), "link.wav"));
    }
}

TEST_F(FilePanelTest, ASymlinkToAFolderIsChosenOnlyWithTheSymlinkFlavour)
{
    // The link leads to a folder, so its row reads "to-music/" with the folder mark, while the
    // reference sent later carries the bare name.
    fs::create_symlink("Music", fDir / "to-music");
    auto files = OpenPanel(B_FILE_NODE, false);
    ClickRow(*files, "to-music/");
    Press(*files, "DefaultButton"); // enters it
    // The path shown is that of the folder the link leads to, not the link's own.
    EXPECT_EQ(Shown(*files), (fDir / "Music").string());
    EXPECT_TRUE(Delivered(*files).empty());

    auto links = OpenPanel(B_SYMLINK_NODE, false);
    ClickRow(*links, "to-music/");
    Press(*links, "DefaultButton");
    std::vector<BMessage> sent = Delivered(*links);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RefNames(sent[0]), std::vector<std::string>{"to-music"});
}

// Takes the save panel through a whole save: a disabled button while there is no name, a typed
// name, and Enter as the default button.
TEST_F(FilePanelTest, SavePanelSendsTheFolderAndTheTypedName)
{
    BMessage saveMessage('SLPM');
    auto panel = SavePanel(&saveMessage);
    EXPECT_EQ(panel->PanelMode(), B_SAVE_PANEL);
    BView* save = harness::FindView(panel->Window(), "DefaultButton");
    EXPECT_EQ(harness::TextOf(save), "Save");
    // Nothing typed: nothing to send.
    EXPECT_FALSE(harness::IsEnabled(save));
    // The click on the disabled button must have no effect; the check below would see any message
    // it caused.
    Press(*panel, "DefaultButton");
    EXPECT_TRUE(Delivered(*panel).empty());

    // Nothing has been clicked into first, so this also shows that the name field has the focus
    // when a save panel opens.
    Type(*panel, "my list.tvk");
    EXPECT_EQ(harness::TextOf(harness::FindView(panel->Window(), "SaveName")), "my list.tvk");
    PressKey(*panel, B_ENTER);
    std::vector<BMessage> sent = Delivered(*panel);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].what, uint32('SLPM'));
    entry_ref directory;
    ASSERT_EQ(sent[0].FindRef("directory", &directory), B_OK);
    EXPECT_EQ(directory, fDirRef);
    EXPECT_EQ(std::string(sent[0].GetString("name", "")), "my list.tvk");
    EXPECT_FALSE(panel->IsShowing());
}

// The typed text is split into folder and name only when the folder part exists; otherwise it goes
// on as it was typed, without an error from the panel itself.
TEST_F(FilePanelTest, SaveNamesTakeAFolderPartOrGoAsTypedForTheReceiverToRefuse)
{
    struct Case {
        const char* what;
        std::string typed;
        std::string folder;
        std::string name;
    };
    // For the missing absolute folder, the directory is "/" and the name is the whole path without
    // its first slash, which is what substr(1) cuts off; joined again they give the typed path.
    // The name of 300 letters is over the 255 bytes that common Linux file systems allow, so a
    // save under it must fail at the receiver.
    const Case cases[] = {
        {"a relative folder part", "Music/new.tvk", (fDir / "Music").string(), "new.tvk"},
        {"an absolute path", (fDir / "alpha/x.tvk").string(), (fDir / "alpha").string(), "x.tvk"},
        // What cannot be saved under still goes, so that the receiver's save fails and
        // tells the user; joined, folder and name give back what was typed.
        {"a missing folder part", "missing/x.tvk", fDir.string(), "missing/x.tvk"},
        {"a missing absolute folder", (fDir / "gone/x.tvk").string(), "/",
         (fDir / "gone/x.tvk").string().substr(1)},
        {"the parent", "..", fDir.string(), ".."},
        {"a folder with a slash", "Music/", fDir.string(), "Music/"},
        {"an existing folder", "alpha", fDir.string(), "alpha"},
        {"a name too long", std::string(300, 'n'), fDir.string(), std::string(300, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = SavePanel();
        // Sets the field directly, with no key presses, so each case starts from exactly this
        // text.
        panel->SetSaveText(c.typed.c_str());
        size_t before = fApp.Messages().size();
        Press(*panel, "DefaultButton");
        std::vector<BMessage> sent = Delivered(*panel);
        ASSERT_EQ(sent.size(), before + 1) << "nothing was sent, so nothing was said";
        EXPECT_EQ(sent.back().what, B_SAVE_REQUESTED);
        entry_ref directory;
        ASSERT_EQ(sent.back().FindRef("directory", &directory), B_OK);
        EXPECT_EQ(BPath(&directory), BPath(c.folder.c_str()));
        EXPECT_EQ(std::string(sent.back().GetString("name", "")), c.name);
        // Holds even for "alpha", which exists: the question is asked for files, not for folders.
        EXPECT_EQ(harness::FindWindowByName("ReplaceFile"), nullptr) << "nothing is replaced";
    }
}

// Each case saves under a name that is taken, checks the question word by word, answers it, and
// checks both the message and whether the panel is still open.
TEST_F(FilePanelTest, SavingOverAFileAsksCancelOrReplaceAndOnlyReplaceSends)
{
    struct Case {
        const char* what;
        const char* file;   // an existing file
        bool pickFromList;  // else typed
        const char* answer; // a button to click; null presses Enter
        bool sent;
    };
    // In the last case the link leads to an existing file, which is enough for the question. The
    // question and the message both carry the link's name, not the name of the file behind it.
    const Case cases[] = {
        {"typed, Cancel", "c.txt", false, "Cancel", false},
        {"typed, Replace", "c.txt", false, "Replace", true},
        {"picked from the list, Enter", "c.txt", true, nullptr, true},
        {"a link to a file, Replace", "link.wav", false, "Replace", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BMessage saveMessage('SLPM');
        auto panel = SavePanel(&saveMessage);
        // A click on a file's row in a save panel must count as giving its name, so both branches
        // lead to the same question.
        if (c.pickFromList)
            ClickRow(*panel, c.file);
        else
            panel->SetSaveText(c.file);
        size_t before = fApp.Messages().size();
        Press(*panel, "DefaultButton");
        // The question is a window of its own, which settling the panel does not wait for, so the
        // test has to wait until it appears.
        BWindow* window = harness::WaitForWindowByName("ReplaceFile");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Delivered(*panel).size(), before) << "sent before the answer";

        // The alert's text and buttons are read under its own lock; the lock of the panel's window
        // does not cover them.
        ASSERT_TRUE(window->Lock());
        BAlert* alert = dynamic_cast<BAlert*>(window);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
        EXPECT_EQ(std::string(alert->TextView()->Text()),
                  std::string("\u201C") + c.file +
                      "\u201D already exists. Do you want to replace it?");
        ASSERT_NE(alert->ButtonAt(1), nullptr);
        EXPECT_EQ(std::string(alert->ButtonAt(0)->Label()), "Cancel");
        EXPECT_EQ(std::string(alert->ButtonAt(1)->Label()), "Replace");
        EXPECT_TRUE(alert->ButtonAt(1)->IsDefault());
        // No third button, so Cancel and Replace are the only answers.
        EXPECT_EQ(alert->ButtonAt(2), nullptr);
        // Released before the answer, because the alert's thread needs the lock to handle the
        // click or the key.
        window->Unlock();
        if (c.answer != nullptr)
            ASSERT_TRUE(harness::AnswerAlert("ReplaceFile", c.answer));
        else
            harness::PressKey(window, B_ENTER);

        // The alert may close before the message has arrived, so a case that sends waits for both.
        // A cancelled case has only the closing to wait for; Delivered below then gives a stray
        // message the chance to show up.
        ASSERT_TRUE(harness::WaitFor([&] {
            return harness::FindWindowByName("ReplaceFile") == nullptr &&
                   (!c.sent || fApp.Messages().size() > before);
        }));
        std::vector<BMessage> sent = Delivered(*panel);
        ASSERT_EQ(sent.size(), before + (c.sent ? 1 : 0));
        EXPECT_EQ(panel->IsShowing(), !c.sent) << "a cancelled save leaves the panel open";
        if (c.sent) {
            EXPECT_EQ(sent.back().what, uint32('SLPM'));
            EXPECT_EQ(std::string(sent.back().GetString("name", "")), c.file);
        }
    }
}

TEST_F(FilePanelTest, TypingTheFirstLettersOfANameSelectsIt)
{
    // These names test the matching: two that share their first letters, with numbers that sort by
    // value (2 before 10), and one that starts with an accented capital.
    for (const char* name : {"track 10.wav", "track 2.wav", "\u00C9cran.wav"})
        std::ofstream(fDir / name) << "x";
    struct Case {
        const char* typed;
        const char* selected; // null: nothing selected
    };
    const Case cases[] = {
        {"tr", "track 2.wav"},       // the first in the panel's order
        {"track 1", "track 10.wav"}, // more letters go further
        {"ec", "\u00C9cran.wav"},    // accents and case folded
        {"MU", "Music/"},            // folders too
        {"zz", nullptr},             // no such name: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto panel = OpenPanel(B_FILE_NODE, false);
        Type(*panel, c.typed);
        ASSERT_TRUE(panel->Window()->Lock());
        // Index of the first selected row, or -1 when nothing is selected.
        const int32 index = List(*panel)->CurrentSelection(0);
        panel->Window()->Unlock();
        if (c.selected == nullptr) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_EQ(Rows(*panel)[size_t(index)], c.selected);
    }

    // What was selected by typing is what the default button chooses.
    auto panel = OpenPanel(B_FILE_NODE, false);
    Type(*panel, "b");
    Press(*panel, "DefaultButton");
    std::vector<BMessage> sent = Delivered(*panel);
    // The panels in the loop only had letters typed into them, so this is the first message of the
    // test.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(RefNames(sent[0]), std::vector<std::string>{"b.wav"});
}

TEST_F(FilePanelTest, CtrlHShowsAndHidesNamesStartingWithADot)
{
    // Gives the hidden names a folder as well as a file, so that both groups of the list gain a
    // row.
    fs::create_directory(fDir / ".config");
    const std::vector<std::string> shown = {"alpha/", "Music/", "A.wav",
                                            "b.wav",  "c.txt",  "link.wav"};
    // The dot names take their sorted place, each at the head of its group, instead of being put
    // at the end.
    std::vector<std::string> all = {".config/", "alpha/", "Music/", ".hidden",
                                    "A.wav",    "b.wav",  "c.txt",  "link.wav"};
    auto open = OpenPanel();
    ClickRow(*open, "b.wav");
    EXPECT_EQ(Rows(*open), shown);
    PressKey(*open, 'h', B_CONTROL_KEY);
    EXPECT_EQ(Rows(*open), all);
    ASSERT_TRUE(open->Window()->Lock());
    // The selection follows the name, not the row number: b.wav is row 3 at first and row 5 once
    // ".config/" and ".hidden" stand above it.
    EXPECT_EQ(List(*open)->CurrentSelection(0), 5) << "the selected row stays selected";
    open->Window()->Unlock();
    PressKey(*open, 'h', B_CONTROL_KEY);
    EXPECT_EQ(Rows(*open), shown);
    open->Hide();

    // In the save panel the keys go to the name field, yet Ctrl+H still reaches the list.
    auto save = SavePanel();
    Type(*save, "name");
    PressKey(*save, 'h', B_CONTROL_KEY);
    EXPECT_EQ(Rows(*save), all);
    // The shortcut must not leave an "h" behind in the field that has the focus.
    EXPECT_EQ(harness::TextOf(harness::FindView(save->Window(), "SaveName")), "name");
}

TEST_F(FilePanelTest, CancelEscapeAndTheCloseBoxSendNothingAndHide)
{
    // Each entry is one way to give up, run on a panel of its own that already has a file
    // selected, so there would be something to send.
    const std::function<void(BFilePanel&)> ways[] = {
        [](BFilePanel& panel) { Press(panel, "CancelButton"); },
        [](BFilePanel& panel) { PressKey(panel, B_ESCAPE); },
        [](BFilePanel& panel) {
            // The close box only hides the window; it still exists afterwards, so Settled can go
            // on using it and the panel can be shown again.
            harness::CloseBox(panel.Window());
            Settled(panel);
        },
    };
    int way = 0;
    for (const auto& cancel : ways) {
        SCOPED_TRACE(way++);
        auto panel = OpenPanel();
        ClickRow(*panel, "A.wav");
        cancel(*panel);
        // Checks the whole recorder without a starting count, which works because no round may
        // ever send anything.
        EXPECT_TRUE(Delivered(*panel).empty());
        EXPECT_FALSE(panel->IsShowing());
        // The panel stays usable.
        ShowPanel(*panel);
        EXPECT_TRUE(panel->IsShowing());
    }
}

TEST_F(FilePanelTest, HideWhenDoneDecidesWhetherTheChoiceClosesThePanel)
{
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide);
        // The panel is built with the opposite setting, so the checks below pass only if
        // SetHideWhenDone really changes it.
        auto panel = OpenPanel(B_FILE_NODE, true, nullptr, !hide);
        panel->SetHideWhenDone(hide);
        EXPECT_EQ(panel->HidesWhenDone(), hide);
        ClickRow(*panel, "A.wav");
        size_t before = fApp.Messages().size();
        Press(*panel, "DefaultButton");
        EXPECT_EQ(Delivered(*panel).size(), before + 1);
        EXPECT_EQ(panel->IsShowing(), !hide);
        if (!hide) {
            // Still open: a second choice from the same panel goes too.
            ClickRow(*panel, "c.txt");
            Press(*panel, "DefaultButton");
            std::vector<BMessage> sent = Delivered(*panel);
            // Counts from the same starting point: one message for A.wav and one for c.txt.
            ASSERT_EQ(sent.size(), before + 2);
            EXPECT_EQ(RefNames(sent.back()), std::vector<std::string>{"c.txt"});
        }
    }
}

// A longer label needs a wider button, and this checks that the widening neither pushes the
// buttons out of the window nor makes them overlap.
TEST_F(FilePanelTest, ButtonLabelsShowOnTheButtonsWhichStayInTheWindow)
{
    auto panel = OpenPanel();
    panel->Window()->Lock();
    panel->Window()->SetTitle("Add files");
    panel->Window()->Unlock();
    panel->SetButtonLabel(B_DEFAULT_BUTTON, "Add");
    panel->SetButtonLabel(B_CANCEL_BUTTON, "A much longer cancel label");
    ASSERT_NE(harness::FindWindow("Add files"), nullptr);
    BView* add = harness::FindView(panel->Window(), "DefaultButton");
    BView* cancel = harness::FindView(panel->Window(), "CancelButton");
    EXPECT_EQ(harness::TextOf(add), "Add");
    EXPECT_EQ(harness::TextOf(cancel), "A much longer cancel label");
    ASSERT_TRUE(panel->Window()->Lock());
    BRect bounds = panel->Window()->Bounds();
    BRect addFrame = add->Frame();
    BRect cancelFrame = cancel->Frame();
    // The width of the bare text in the button's font; the button has to be wider than that, to
    // leave room around the label.
    float wide = cancel->StringWidth("A much longer cancel label");
    panel->Window()->Unlock();
    EXPECT_LE(addFrame.right, bounds.right);
    // Cancel sits to the left of the default button, so a long label has to grow to the left, and
    // the next check keeps it from passing the window's left edge.
    EXPECT_LT(cancelFrame.right, addFrame.left);
    EXPECT_GE(cancelFrame.left, 0);
    EXPECT_GT(cancelFrame.Width(), wide);

    // The relabelled buttons still do their jobs.
    panel->SetButtonLabel(B_CANCEL_BUTTON, "Close");
    // The view found earlier is still the one in the window: relabelling changes the button and
    // does not replace it.
    EXPECT_EQ(harness::TextOf(cancel), "Close");
    Press(*panel, "CancelButton");
    EXPECT_FALSE(panel->IsShowing());
}

TEST_F(FilePanelTest, WithATargetTheMessageGoesThereNotToTheApplication)
{
    Recorder target;
    // Lives on the stack, so it has to be taken off the looper before the test returns.
    RecordingHandler handler(&target);
    // Made with new because a looper deletes itself when it quits.
    BLooper* looper = new BLooper("PanelTarget");
    looper->AddHandler(&handler);
    looper->Run();
    // Made after the handler has joined the looper, since a messenger finds its target through the
    // looper the handler belongs to.
    BMessenger messenger(&handler);
    BFilePanel panel(B_OPEN_PANEL, &messenger, &fDirRef);
    ShowPanel(panel);
    ClickRow(panel, "b.wav");
    Press(panel, "DefaultButton");
    // The target runs on a looper that Delivered knows nothing about, so its message has to be
    // waited for separately.
    EXPECT_TRUE(harness::WaitFor([&] { return target.Messages().size() == 1; }));
    EXPECT_EQ(RefNames(target.Messages()[0]), std::vector<std::string>{"b.wav"});
    EXPECT_TRUE(Delivered(panel).empty());

    // Both calls need the looper locked. Quit also deletes it, so there is no Unlock afterwards
    // and the pointer must not be used again.
    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(&handler);
    looper->Quit();
}

TEST_F(FilePanelTest, ATypedPathIsFollowed)
{
    auto panel = OpenPanel();
    BView* path = harness::FindView(panel->Window(), "PanelPath");
    struct Case {
        std::string typed;
        std::string shown;
        int32 selected; // row selected afterwards, -1 none
    };
    // The cases run in one panel and build on each other, so their order matters: ".." goes up
    // from Music, and "alpha" is looked up in the folder reached by then. The path of a file shows
    // its folder and selects it, c.txt being row 4. The last path does not exist, so folder and
    // selection stay as the case before left them.
    const Case cases[] = {
        {(fDir / "Music").string(), (fDir / "Music").string(), -1},
        {"..", fDir.string(), -1},
        {"alpha", (fDir / "alpha").string(), -1},
        {(fDir / "c.txt").string(), fDir.string(), 4},
        {"no/such/place", fDir.string(), 4}, // nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        harness::Click(path);
        // Selects the old path, so that the typed text replaces it instead of being added to it.
        PressKey(*panel, 'a', B_COMMAND_KEY);
        Type(*panel, c.typed.c_str());
        PressKey(*panel, B_ENTER);
        EXPECT_EQ(Shown(*panel), c.shown);
        ASSERT_TRUE(panel->Window()->Lock());
        EXPECT_EQ(List(*panel)->CurrentSelection(0), c.selected);
        panel->Window()->Unlock();
    }
    // A typed path only moves the panel about, even when it names a file; sending it would take
    // the default button.
    EXPECT_TRUE(Delivered(*panel).empty());
    EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanelTest, StartFolderIsTheOneGivenElseTheCurrentElseHome)
{
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    fs::path savedCwd = fs::current_path();

    struct Case {
        const char* what;
        fs::path cwd;
        std::string home;
        bool giveDirectory;
        fs::path expected;
    };
    // Each case sets the places that should lose to something else: in the second, home is the
    // test's folder, yet the current folder wins. In the last, the current folder is the root,
    // which does not count, so home is used.
    const Case cases[] = {
        {"given", "/", fDir.string(), true, fDir},
        {"current", fDir / "Music", fDir.string(), false, fDir / "Music"},
        {"home when the current is the root", "/", (fDir / "alpha").string(), false,
         fDir / "alpha"},
    };
    // The display and the fonts read the environment as they start, on threads of their
    // own: they finish before HOME changes under them.
    DisplayServer::Default().HasVideo();
    be_plain_font->StringWidth("x");
    harness::ScopedEnv home("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(c.cwd);
        home.Set(c.home);
        entry_ref given;
        ASSERT_EQ(BEntry(fDir.c_str()).GetRef(&given), B_OK);
        // Built but never shown: the folder is settled in the constructor and can be asked for
        // right away.
        BFilePanel panel(B_OPEN_PANEL, nullptr, c.giveDirectory ? &given : nullptr);
        entry_ref shown;
        ASSERT_EQ(panel.GetPanelDirectory(&shown), B_OK);
        EXPECT_EQ(BPath(&shown), BPath(c.expected.c_str()));
        EXPECT_FALSE(panel.IsShowing());
    }
    fs::current_path(savedCwd);
}

// Accepts a folder by path or by reference. A call that is refused returns its own error code and
// leaves the panel where it was.
TEST_F(FilePanelTest, SetPanelDirectoryShowsAFolderAndRefusesTheRest)
{
    auto panel = OpenPanel();
    EXPECT_EQ(panel->SetPanelDirectory((fDir / "Music").c_str()), B_OK);
    Settle(panel->Window());
    EXPECT_EQ(Rows(*panel), std::vector<std::string>{"song.wav"});
    EXPECT_EQ(panel->SetPanelDirectory((fDir / "c.txt").c_str()), B_NOT_A_DIRECTORY);
    EXPECT_EQ(panel->SetPanelDirectory((fDir / "nothing").c_str()), B_ENTRY_NOT_FOUND);
    // The cast picks the overload: a bare nullptr would fit both the path and the reference
    // version and would not compile.
    EXPECT_EQ(panel->SetPanelDirectory(static_cast<const char*>(nullptr)), B_BAD_VALUE);
    // Three refused calls later, the panel still shows the folder from the first one.
    EXPECT_EQ(Shown(*panel), (fDir / "Music").string());
    EXPECT_EQ(panel->SetPanelDirectory(&fDirRef), B_OK);
    EXPECT_EQ(Shown(*panel), fDir.string());

    // A file made while the panel was hidden shows when it is shown again.
    panel->Hide();
    std::ofstream(fDir / "d.wav") << "x";
    ShowPanel(*panel);
    EXPECT_EQ(Rows(*panel), (std::vector<std::string>{"alpha/", "Music/", "A.wav", "b.wav", "c.txt",
                                                      "d.wav", "link.wav"}));
}

// The filter decides which rows are listed, on top of the panel's own rules, and can be taken away
// while the panel is open.
TEST_F(FilePanelTest, AFilterGivenToThePanelIsHonoured)
{
    class OnlyWav : public BRefFilter
    {
    public:
        bool Filter(const entry_ref* ref, BNode*, struct stat* st, const char*) override
        {
            // Folders pass whatever their name, so the user can still move about; of the rest,
            // only names that end in ".wav" stay, which drops c.txt and keeps link.wav.
            return S_ISDIR(st->st_mode) || ref->name.ends_with(".wav");
        }
    } filter;
    // The panel keeps a pointer to the filter, not a copy, as RefFilter shows below. The filter is
    // declared first and so outlives the panel.
    BFilePanel panel(B_OPEN_PANEL, nullptr, &fDirRef, 0, true, nullptr, &filter);
    ShowPanel(panel);
    EXPECT_EQ(Rows(panel),
              (std::vector<std::string>{"alpha/", "Music/", "A.wav", "b.wav", "link.wav"}));
    EXPECT_EQ(panel.RefFilter(), &filter);
    panel.SetRefFilter(nullptr);
    // The list is rebuilt by the call itself: c.txt is back, which makes six rows.
    EXPECT_EQ(Rows(panel).size(), 6u);
}

// One picture of the open panel, in a folder at a fixed path so the path shown is the
// same on every run; a lock of the user's own keeps two of their runs at once from sharing
// it, and the folder goes when the test ends.
TEST_F(FilePanelTest, OpenPanelLooksAsRecorded)
{
    // The user's number is part of the name, so each user has a lock file of their own and never
    // meets one that another user created with mode 0600.
    const std::string lockPath = (fs::temp_directory_path() /
                                  ("tvk-filepanel-picture-" + std::to_string(geteuid()) + ".lock"))
                                     .string();
    FileDescriptor lock(open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
    ASSERT_TRUE(lock.IsValid()) << lockPath;
    // Waits here while another run holds the lock. The descriptor is declared before the folder,
    // and locals are destroyed in reverse order, so the folder is removed while the lock is still
    // held.
    ASSERT_EQ(flock(lock.Get(), LOCK_EX), 0);
    const harness::TempFolder picture(fs::path("/tmp/tvk-filepanel-picture"));
    if (!picture.IsValid())
        GTEST_SKIP() << "/tmp/tvk-filepanel-picture belongs to another user, whose run holds "
                        "it or left it behind";
    const fs::path folder = picture.Path();
    picture.MakeFolder("Albums");
    picture.MakeFolder("Singles");
    for (const char* name : {"Intro.wav", "Track 01.wav", "Track 02.wav", "notes.txt"})
        picture.MakeFile(name, "x");
    picture.MakeLink("latest.wav", "Track 02.wav");

    // The places of a home of the test's own, the folder shown among them.
    const fs::path home = fDir / "home";
    fs::create_directories(home / "Desktop");
    fs::create_directories(home / "Music");
    fs::create_directories(fDir / "config" / "gtk-3.0");
    // The file keeps $HOME as text; it stands for the home set by UsePlacesOf, not for the one of
    // the user who runs the test.
    std::ofstream(fDir / "config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music\"\n";
    // The bookmark leads to the folder the panel opens on, under a label of its own.
    std::ofstream(fDir / "config" / "gtk-3.0" / "bookmarks")
        << "file://" << folder.string() << " Recordings\n";
    // Comes after the folders and files are written and before the panel is built, so that the
    // panel finds them complete.
    UsePlacesOf(home, fDir / "config");

    class OnlyWav : public BRefFilter
    {
    public:
        bool Filter(const entry_ref* ref, BNode*, struct stat* st, const char*) override
        {
            return S_ISDIR(st->st_mode) || ref->name.ends_with(".wav");
        }
    } wav;
    entry_ref ref;
    ASSERT_EQ(BEntry(folder.c_str()).GetRef(&ref), B_OK);
    BFilePanel panel(B_OPEN_PANEL, nullptr, &ref);
    panel.Window()->Lock();
    panel.Window()->SetTitle("Add files");
    panel.Window()->Unlock();
    panel.SetButtonLabel(B_DEFAULT_BUTTON, "Add");
    // The first choice added takes effect at once, so notes.txt is not among the rows in the
    // picture.
    panel.AddFilterChoice("Audio files", &wav);
    panel.AddFilterChoice("All files", nullptr);
    ShowPanel(panel);
    // A selected row puts the marked row and the enabled button into the picture as well.
    ClickRow(panel, "Track 01.wav");
    EXPECT_EQ(harness::CompareWithReference(panel.Window(), "filepanel_open"), "");
}

TEST_F(FilePanelTest, PlacesListHomeTheUserFoldersAndBookmarksAndAClickShowsOne)
{
    const fs::path home = fDir / "home";
    // "My Music" differs from the label "Music" that its place gets, so a click shows whether the
    // panel goes by the configured path or by the label.
    for (const char* name : {"Desktop", "My Music", "Documents", "With Space", "Projects"})
        fs::create_directories(home / name);
    const fs::path config = fDir / "config";
    fs::create_directories(config / "gtk-3.0");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                                "XDG_MUSIC_DIR=\"$HOME/My Music\"\n";
    // One bookmark for each rule: "%20" is decoded to a space and, with no label given, the
    // folder's name is used; text after the path becomes the label, so Projects reads "Work"; an
    // address that is not a file and a folder that does not exist are left out.
    std::ofstream(config / "gtk-3.0" / "bookmarks")
        << "file://" << (home / "With%20Space").string() << "\n"
        << "file://" << (home / "Projects").string() << " Work\n"
        << "sftp://example.org/srv Server\n"
        << "file://" << (home / "Gone").string() << " Gone\n";
    UsePlacesOf(home, config);

    auto panel = OpenPanel();
    // Home comes first, then the user's folders, then the bookmarks in the order of their file.
    // Documents is not listed, although it exists and is configured.
    EXPECT_EQ(Rows(*panel, "PanelPlaces"),
              (std::vector<std::string>{"Home", "Desktop", "Music", "With Space", "Work"}));
    struct Case {
        const char* place;
        fs::path shown;
    };
    // Home comes last, so it is the marked place when the loop ends; the check for row 0 below
    // depends on that.
    const Case cases[] = {
        {"Work", home / "Projects"},
        {"Music", home / "My Music"},
        {"With Space", home / "With Space"},
        {"Desktop", home / "Desktop"},
        {"Home", home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        ASSERT_TRUE(harness::ClickListRow(panel->Window(), "PanelPlaces", c.place));
        Settled(*panel);
        EXPECT_EQ(Shown(*panel), c.shown.string());
    }
    // The place shown stays marked; the keys stay with the folder's list.
    auto* places = dynamic_cast<BListView*>(harness::FindView(panel->Window(), "PanelPlaces"));
    ASSERT_NE(places, nullptr);
    ASSERT_TRUE(panel->Window()->Lock());
    EXPECT_EQ(places->CurrentSelection(0), 0);
    panel->Window()->Unlock();
    // The last click was in the list of places, yet the letters must select in the folder's list:
    // "pro" finds "Projects/" in the home shown.
    Type(*panel, "pro");
    ASSERT_TRUE(panel->Window()->Lock());
    const int32 typed = List(*panel)->CurrentSelection(0);
    panel->Window()->Unlock();
    ASSERT_GE(typed, 0);
    EXPECT_EQ(Rows(*panel)[size_t(typed)], "Projects/");

    // Going elsewhere takes the mark away, so that the same place can be clicked again.
    Press(*panel, "ParentButton");
    ASSERT_TRUE(panel->Window()->Lock());
    // The parent of home is not one of the places, so no row may stay marked.
    EXPECT_EQ(places->CurrentSelection(0), -1);
    panel->Window()->Unlock();
    ASSERT_TRUE(harness::ClickListRow(panel->Window(), "PanelPlaces", "Home"));
    Settled(*panel);
    EXPECT_EQ(Shown(*panel), home.string());
    // Going from place to place is only moving about and sends nothing to the application.
    EXPECT_TRUE(Delivered(*panel).empty());
}

TEST_F(FilePanelTest, FilterChoicesMakeAShowMenuWhoseFirstChoiceHoldsAtOnce)
{
    class OnlyWav : public BRefFilter
    {
    public:
        bool Filter(const entry_ref* ref, BNode*, struct stat* st, const char*) override
        {
            return S_ISDIR(st->st_mode) || ref->name.ends_with(".wav");
        }
    } wav;
    const std::vector<std::string> sounds = {"alpha/", "Music/", "A.wav", "b.wav", "link.wav"};
    const std::vector<std::string> all = {"alpha/", "Music/", "A.wav",
                                          "b.wav",  "c.txt",  "link.wav"};
    BFilePanel panel(B_OPEN_PANEL, nullptr, &fDirRef);
    // The menu does not exist until the first choice is added.
    EXPECT_EQ(harness::FindView(panel.Window(), "PanelShow"), nullptr) << "no choices, no menu";
    panel.AddFilterChoice("Sounds", &wav);
    panel.AddFilterChoice("Everything", nullptr);
    ShowPanel(panel);
    // Nobody has touched the menu yet: the first choice added is already applied and marked, and
    // the second does not displace it.
    EXPECT_EQ(Rows(panel), sounds);
    EXPECT_EQ(panel.RefFilter(), &wav);
    // Reads the label of the marked menu item under the window's lock. The result stays empty if
    // there is no menu, nothing is marked or the lock fails.
    auto marked = [&] {
        std::string label;
        if (panel.Window()->Lock()) {
            auto* field = dynamic_cast<BMenuField*>(harness::FindView(panel.Window(), "PanelShow"));
            if (field != nullptr && field->Menu()->FindMarked() != nullptr)
                label = field->Menu()->FindMarked()->Label();
            panel.Window()->Unlock();
        }
        return label;
    };
    EXPECT_EQ(marked(), "Sounds");

    ASSERT_TRUE(harness::ChooseFromMenuField(panel.Window(), "PanelShow", "Everything"));
    Settled(panel);
    EXPECT_EQ(Rows(panel), all);
    // "Everything" was added with a null filter, so choosing it takes the filter away and c.txt is
    // listed again.
    EXPECT_EQ(panel.RefFilter(), nullptr);
    EXPECT_EQ(marked(), "Everything");
    ASSERT_TRUE(harness::ChooseFromMenuField(panel.Window(), "PanelShow", "Sounds"));
    Settled(panel);
    EXPECT_EQ(Rows(panel), sounds);

    // The menu sits at the bottom left, clear of the buttons.
    BView* showField = harness::FindView(panel.Window(), "PanelShow");
    BView* cancelButton = harness::FindView(panel.Window(), "CancelButton");
    ASSERT_NE(showField, nullptr);
    ASSERT_NE(cancelButton, nullptr);
    ASSERT_TRUE(panel.Window()->Lock());
    const BRect show = showField->Frame();
    const BRect cancel = cancelButton->Frame();
    const BRect bounds = panel.Window()->Bounds();
    panel.Window()->Unlock();
    // Together these bounds place the menu left of Cancel, inside the window, and low enough that
    // its bottom edge is not above the top of the buttons.
    EXPECT_LT(show.right, cancel.left);
    EXPECT_GE(show.left, 0);
    EXPECT_LE(show.bottom, bounds.bottom);
    EXPECT_GE(show.bottom, cancel.top);
}

// The folder is asked of the class, not of one panel, so the open panel and the save panel below
// write to the same value in turn.
TEST_F(FilePanelTest, LastChosenFolderIsWhereAnyPanelLastSentAChoice)
{
    // Open mode: the folder shown when the rows went.
    auto open = OpenPanel();
    ClickRow(*open, "Music/", 0, 2);
    ClickRow(*open, "song.wav");
    Press(*open, "DefaultButton");
    // This also waits until the choice has gone through, so the folder is up to date when it is
    // read.
    ASSERT_EQ(Delivered(*open).size(), 1u);
    EXPECT_EQ(BFilePanel::LastChosenFolder(), (fDir / "Music").string());

    // Going somewhere and cancelling is no choice.
    ShowPanel(*open);
    Press(*open, "ParentButton");
    Press(*open, "CancelButton");
    EXPECT_EQ(BFilePanel::LastChosenFolder(), (fDir / "Music").string());

    // Save mode: the folder the name went to, typed as part of it or not.
    auto save = SavePanel();
    save->SetSaveText("alpha/new.tvk");
    Press(*save, "DefaultButton");
    // The open panel's message and this one, as the recorder keeps both.
    ASSERT_EQ(Delivered(*save).size(), 2u);
    EXPECT_EQ(BFilePanel::LastChosenFolder(), (fDir / "alpha").string());

    // Over a file that exists: only once the answer is "Replace".
    const std::pair<const char*, fs::path> answers[] = {{"Cancel", fDir / "alpha"},
                                                        {"Replace", fDir}};
    for (const auto& [answer, expected] : answers) {
        SCOPED_TRACE(answer);
        // The first save has hidden the panel, so it is brought back here; after Cancel it is
        // still open and is simply shown again.
        ShowPanel(*save);
        save->SetSaveText("c.txt");
        Press(*save, "DefaultButton");
        ASSERT_TRUE(harness::AnswerAlert("ReplaceFile", answer));
        ASSERT_TRUE(
            harness::WaitFor([&] { return harness::FindWindowByName("ReplaceFile") == nullptr; }));
        // Called for its waiting, not its result: the panel must have dealt with the answer before
        // the folder is read.
        Delivered(*save);
        EXPECT_EQ(BFilePanel::LastChosenFolder(), expected.string());
    }
}

TEST_F(FilePanelTest, EveryControlHasTheNameASightedUserReadsForIt)
{
    // An empty home and an empty configuration keep the places of whoever runs the test out of the
    // panel.
    fs::create_directory(fDir / "home");
    fs::create_directory(fDir / "config");
    UsePlacesOf(fDir / "home", fDir / "config");
    auto save = SavePanel();
    save->SetButtonLabel(B_DEFAULT_BUTTON, "Keep");
    save->AddFilterChoice("Lists", nullptr);
    // Gives the role and name that a screen reader would get for a view. If the view is missing,
    // the pair of an untouched node comes back, and the comparison fails on the name.
    auto named = [&](const char* view) {
        AccessibleNode node;
        BView* found = harness::FindView(save->Window(), view);
        if (found != nullptr && save->Window()->Lock()) {
            found->GetAccessibleNode(&node);
            save->Window()->Unlock();
        }
        return std::make_pair(node.role, node.name);
    };
    // A field takes the text of the label beside it, colon included, and a button its current
    // label, so the default button answers to "Keep" and not to "Save".
    const std::pair<const char*, std::pair<AccessibleRole, std::string>> views[] = {
        {"PanelList", {AccessibleRole::List, fDir.string()}},
        {"PanelPlaces", {AccessibleRole::List, "Places"}},
        {"PanelPath", {AccessibleRole::Entry, "Folder:"}},
        {"ParentButton", {AccessibleRole::PushButton, "Parent"}},
        {"SaveName", {AccessibleRole::Entry, "Name:"}},
        {"PanelShow", {AccessibleRole::ComboBox, "Show:"}},
        {"CancelButton", {AccessibleRole::PushButton, "Cancel"}},
        {"DefaultButton", {AccessibleRole::PushButton, "Keep"}},
    };
    for (const auto& [view, expected] : views)
        EXPECT_EQ(named(view), expected) << view;

    // The folder's list takes the name of the folder it shows.
    ClickRow(*save, "Music/", 0, 2);
    // The name is taken from the folder on show, so it has to change when the double click enters
    // Music.
    EXPECT_EQ(named("PanelList").second, (fDir / "Music").string());
}
