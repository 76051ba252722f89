/*
 * Checks how chosen or sent files become rows and how the file panels filter, close and remember a
 * folder. Tests of the add panel open it at a known folder, pick rows and press its default
 * button, then poll for the result, because the panel's answer travels by message. Options of the
 * running program are changed under the main window's lock. The folder chosen last is kept as an
 * attribute of the executable; the parameterised suite writes that attribute and sets the current
 * folder before launching, since the panels' folders are checked right after the start.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindow.h"
#include "filelist/FilesList.h"
#include "kits/interface/InterfaceDefs.h"
#include "kits/interface/ListView.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/StringItem.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "kits/support/TypeConstants.h"
#include "tests/harness/Harness.h"
#include "tests/system/SystemFixture.h"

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
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded above and null is handed back. Callers that use the result assert it
        // themselves.
        if (panel == nullptr)
            return nullptr;
        // The panel's window exists while it is hidden, so finding it does not mean that it is
        // ready for input.
        EXPECT_TRUE(harness::WaitFor([&] { return harness::IsShown(panel); }));
        // Typing the folder makes the rows independent of where the panel happened to open.
        harness::TypeIntoField(panel, "PanelPath", folder.c_str(), true);
        return panel;
    }
    std::string ListFile(const std::string& name, const std::vector<std::string>& rows)
    {
        // A list is the header followed by one line per row, so the row /x/one.wav is written as
        // "0;/x/one.wav". The paths are written as given and need not exist.
        std::string bytes = kHeader;
        for (const std::string& row : rows)
            bytes += "0;" + row + "\n";
        std::string path = MakeFile(name, bytes);
        BNode node(path.c_str());
        // The type is an attribute of the file, so the file has to be written before it can be
        // set. With it the file counts as a list whatever its name is.
        BNodeInfo(&node).SetType("text/x-TarvikOggVorbisFronted-list");
        return path;
    }
    void SetDontCloseOnAdd(bool on)
    {
        // Holding the window's lock keeps its thread from handling a message while the option
        // changes.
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
    // Shift extends the selection from a.wav to b.wav, so both are added in one go.
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "b.wav", B_SHIFT_KEY));
    harness::Click(harness::FindView(panel, "DefaultButton"));
    ASSERT_TRUE(harness::WaitFor([&] { return Rows() == std::vector<std::string>{a, b}; }));
    // Hiding is waited for separately, as the rows may arrive before the panel is gone.
    EXPECT_TRUE(harness::WaitFor([&] { return !harness::IsShown(panel); }));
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
    // Checked only after the row has arrived; before that the panel would still be open with
    // either setting.
    EXPECT_TRUE(harness::IsShown(panel));

    // The setting is read again at the next "Add...".
    harness::Click(harness::FindView(panel, "CancelButton"));
    ASSERT_TRUE(harness::WaitFor([&] { return !harness::IsShown(panel); }));
    SetDontCloseOnAdd(false);
    // The result is not needed: closing only hides the panel, so the pointer from the first
    // opening still refers to the window shown now.
    OpenAddPanel();
    EXPECT_EQ(harness::TextOf(harness::FindView(panel, "CancelButton")), "Cancel");
    EXPECT_EQ(Rows(), std::vector<std::string>{a});
}

TEST_F(FilesTabTest, ListFileChosenInTheAddPanelIsOpenedAsAList)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // Written before the panel opens, so that it is there when the folder is read.
    ListFile("songs.tvk", {"/x/one.wav", "/x/two.wav"});
    BWindow* panel = OpenAddPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "songs.tvk"));
    harness::Click(harness::FindView(panel, "DefaultButton"));
    // The rows are the two paths inside the list, not the path of songs.tvk.
    EXPECT_TRUE(harness::WaitFor([&] {
        return Rows() == std::vector<std::string>{"/x/one.wav", "/x/two.wav"};
    }));
}

TEST_F(FilesTabTest, ReferencesAreSortedByWhatTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The files differ in what marks them as a list: l.tvk has type, extension and header,
    // copied.tvk lacks the type, SHOUTED.TVK has the extension alone, "saved list" the header
    // alone. hand.txt has none of these, and its "0;" line does not make it a list.
    const std::string typed = ListFile("l.tvk", {"/from/list.wav"});
    const std::string copied = MakeFile("copied.tvk", kHeader + "0;/from/copy.wav\n");
    const std::string shouted = MakeFile("SHOUTED.TVK", "0;/from/shouted.wav\n");
    const std::string saved = MakeFile("saved list", kHeader + "0;/from/saved.wav\n");
    const std::string hand = MakeFile("hand.txt", "0;/from/hand.wav\n");
    const std::string a = MakeFile("a.wav"), b = MakeFile("b.wav");
    const std::string sub = Path("sub");
    std::filesystem::create_directories(sub);
    struct Case {
        const char* what;
        std::vector<std::string> refs;
        // When false, opening a list clears the rows so far: a is added, the list replaces it, b
        // follows, which gives two rows. When true, nothing is cleared and the same references
        // give three.
        bool dontClearOnOpen;
        std::vector<std::string> rows; // after "List" > "New" and the references
    } cases[] = {
        {"a list in the middle replaces what came before it and keeps what follows",
         {a, typed, b},
         false,
         {"/from/list.wav", b}},
        {"with dont_clear_on_open every file stays in order",
         {a, typed, b},
         true,
         {a, "/from/list.wav", b}},
        {"a .tvk without its type is a list", {a, copied}, true, {a, "/from/copy.wav"}},
        {"in capitals too", {shouted}, true, {"/from/shouted.wav"}},
        {"a file beginning with the header is a list", {a, saved}, true, {a, "/from/saved.wav"}},
        {"any other file, and a folder, becomes a row", {hand, sub, a}, true, {hand, sub, a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the rows of one case would add up with those of the next wherever opening
        // does not clear.
        ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "New"));
        window->Lock();
        app->dont_clear_on_open = c.dontClearOnOpen;
        window->Unlock();
        SendRefs(c.refs);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// The rows of a panel's list, read under its lock.
std::vector<std::string> PanelRows(BWindow* panel)
{
    std::vector<std::string> rows;
    auto* list = dynamic_cast<BListView*>(harness::FindView(panel, "PanelList"));
    // A missing view, a view of another class or a failed lock gives no rows, so a polling caller
    // simply keeps waiting.
    if (list == nullptr || !panel->Lock())
        return rows;
    // The cast is unchecked and relies on the panel filling its list with BStringItem objects.
    for (int32 i = 0; i < list->CountItems(); i++)
        rows.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
    panel->Unlock();
    return rows;
}

TEST_F(FilesTabTest, AddPanelShowsFoldersAndAudioFilesUntilAllFilesIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::filesystem::create_directories(Path("songs/sub"));
    for (const char* name : {"song.wav", "SONG.FLAC", "a.aiff", "b.AIF", "c.aifc", "d.wave",
                             "e.raw", "f.pcm", "notes.txt", "cover.jpg"})
        MakeFile(std::string("songs/") + name);
    // The type, where a file has one, decides; a type that says nothing leaves it to the
    // extension.
    for (const auto& [name, type] :
         {std::pair{"typed", "audio/x-wav"}, std::pair{"mislabelled.wav", "text/plain"},
          std::pair{"unknown.flac", "application/octet-stream"}}) {
        BNode node(MakeFile(std::string("songs/") + name).c_str());
        ASSERT_EQ(BNodeInfo(&node).SetType(type), B_OK);
    }
    ListFile("songs/songs.tvk", {"/x/one.wav"}); // the panel opens lists too
    // Both link targets are relative to the folder holding the link, so to-sub leads to songs/sub.
    // "latest" has no extension of its own and can only count as audio through song.wav.
    std::filesystem::create_directory_symlink("sub", Path("songs/to-sub"));
    std::filesystem::create_symlink("song.wav", Path("songs/latest"));

    BWindow* panel = OpenAddPanel();
    ASSERT_NE(panel, nullptr);
    harness::TypeIntoField(panel, "PanelPath", Path("songs").c_str(), true);
    // The labels are copied under the lock and compared after it is released. If the menu field is
    // missing they stay empty and the comparisons fail.
    std::string label, marked;
    ASSERT_TRUE(panel->Lock());
    if (auto* show = dynamic_cast<BMenuField*>(harness::FindView(panel, "PanelShow"))) {
        label = show->Label();
        if (BMenuItem* item = show->Menu()->FindMarked())
            marked = item->Label();
    }
    panel->Unlock();
    EXPECT_EQ(label, "Show:");
    EXPECT_EQ(marked, "Audio files");
    // Folders come first, then files sorted without regard to case, which puts SONG.FLAC between
    // latest and song.wav. mislabelled.wav is absent because of its text type, while typed is
    // present through its audio type.
    const std::vector<std::string> audio = {
        "sub/",  "to-sub/", "a.aiff",    "b.AIF",    "c.aifc",    "d.wave", "e.raw",
        "f.pcm", "latest",  "SONG.FLAC", "song.wav", "songs.tvk", "typed",  "unknown.flac"};
    EXPECT_EQ(PanelRows(panel), audio);

    ASSERT_TRUE(harness::ChooseFromMenuField(panel, "PanelShow", "All files"));
    // The three extra rows are cover.jpg, mislabelled.wav and notes.txt, so 14 rows become 17.
    EXPECT_TRUE(harness::WaitFor([&] { return PanelRows(panel).size() == audio.size() + 3; }));
    EXPECT_EQ(PanelRows(panel),
              (std::vector<std::string>{"sub/", "to-sub/", "a.aiff", "b.AIF", "c.aifc", "cover.jpg",
                                        "d.wave", "e.raw", "f.pcm", "latest", "mislabelled.wav",
                                        "notes.txt", "SONG.FLAC", "song.wav", "songs.tvk", "typed",
                                        "unknown.flac"}));
    ASSERT_TRUE(harness::ChooseFromMenuField(panel, "PanelShow", "Audio files"));
    EXPECT_TRUE(harness::WaitFor([&] { return PanelRows(panel) == audio; }));

    // The other panels list every file, as they always did.
    for (const char* title : {"Open list", "Save list", "Locate Oggenc"}) {
        // These panels are found although nothing has opened them, as they exist from the start.
        BWindow* other = harness::FindWindow(title);
        ASSERT_NE(other, nullptr) << title;
        EXPECT_EQ(harness::FindView(other, "PanelShow"), nullptr) << title;
    }
}

TEST_F(FilesTabTest, TheFolderOfTheLastChoiceIsStoredAtQuitAndReadAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::string picked = Path("picked");
    const std::string song = MakeFile("picked/song.wav");
    BWindow* panel = OpenAddPanel();
    ASSERT_NE(panel, nullptr);
    harness::TypeIntoField(panel, "PanelPath", picked.c_str(), true);
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "song.wav"));
    harness::Click(harness::FindView(panel, "DefaultButton"));
    // The choice has to be handled before the program is closed, or there might be no new folder
    // to store.
    ASSERT_TRUE(harness::WaitFor([&] { return Rows() == std::vector<std::string>{song}; }));

    harness::Click(harness::FindView(window, "CloseButton"));
    // The attribute is written on the way out, so it is read only after the program has ended.
    ASSERT_TRUE(WaitForQuit());
    BNode node(executable.c_str());
    char bytes[4096];
    const ssize_t size = node.ReadAttr("panel_folder", B_STRING_TYPE, 0, bytes, sizeof(bytes));
    // A failed read gives a negative size, which must be caught before the conversion to size_t
    // below.
    ASSERT_GT(size, 0);
    // The stored value includes its closing NUL, so it is one byte longer than the path.
    EXPECT_EQ(std::string(bytes, size_t(size)), picked + '\0');
    // A fresh application object stands in for the next start; it only reads the options and its
    // loop is not run.
    TFApp reader;
    reader.ReadOptions();
    EXPECT_EQ(reader.panel_folder, picked);
}

// What the executable holds as "panel_folder" when the program starts.
enum class StoredFolder { Missing, Folder, Removed, NotAFolder, Empty };
// Indexed by the enum's value, so the names must keep the order of StoredFolder and a new value
// needs one here.
const char* const kStoredFolderNames[] = {"Missing", "Folder", "Removed", "NotAFolder", "Empty"};

// Adds the parameter to the tab fixture; each value runs as a test of its own with a new fixture.
class PanelFolderTest : public FilesTabTest, public ::testing::WithParamInterface<StoredFolder>
{
};

// Every panel opens in the stored folder; a value that names no folder leaves each where
// it starts without one: the current folder here.
TEST_P(PanelFolderTest, PanelsOpenInTheStoredFolderElseWhereTheyStartAnyway)
{
    const std::string start = Path("start");
    const std::string kept = Path("kept");
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(kept);
    std::string stored;
    // The fallback is the default, and only the Folder case changes it. "start" and "kept" are
    // different folders so that the two outcomes can be told apart.
    std::string expected = start;
    switch (GetParam()) {
    case StoredFolder::Missing:
        break;
    case StoredFolder::Folder:
        stored = kept + '\0';
        expected = kept;
        break;
    case StoredFolder::Removed:
        // Creating the folder and removing it again leaves a path that was once right but now
        // names nothing.
        std::filesystem::create_directories(Path("gone"));
        std::filesystem::remove(Path("gone"));
        stored = Path("gone") + '\0';
        break;
    case StoredFolder::NotAFolder:
        stored = MakeFile("song.wav") + '\0';
        break;
    case StoredFolder::Empty:
        // One NUL byte is a stored but empty path, which is not the same as having no attribute.
        stored = std::string(1, '\0');
        break;
    }
    // The Empty case has size 1 and is written too; only Missing skips this.
    if (!stored.empty()) {
        BNode node(executable.c_str());
        ASSERT_EQ(node.WriteAttr("panel_folder", B_STRING_TYPE, 0, stored.data(), stored.size()),
                  ssize_t(stored.size()));
    }
    // The current folder belongs to the whole process. The destructor puts it back even when a
    // failed assertion leaves the test early, and the old folder is saved here, before the change
    // below.
    struct CurrentFolder {
        std::filesystem::path saved = std::filesystem::current_path();
        ~CurrentFolder() { std::filesystem::current_path(saved); }
    } restore;
    std::filesystem::current_path(start);

    ASSERT_NO_FATAL_FAILURE(Launch());
    for (const char* title : {"Add files", "Save list", "Open list", "Locate Oggenc"}) {
        BWindow* panel = harness::FindWindow(title);
        ASSERT_NE(panel, nullptr) << title;
        EXPECT_EQ(harness::TextOf(harness::FindView(panel, "PanelPath")), expected) << title;
    }
    // OpenAddPanel is not used here, as it types a folder of its own and would overwrite the one
    // being checked.
    harness::Click(harness::FindView(window, "AddFiles"));
    BWindow* add = harness::WaitForWindow("Add files");
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(add); }));
    EXPECT_EQ(harness::TextOf(harness::FindView(add, "PanelPath")), expected);
}

INSTANTIATE_TEST_SUITE_P(Stored, PanelFolderTest,
                         ::testing::Values(StoredFolder::Missing, StoredFolder::Folder,
                                           StoredFolder::Removed, StoredFolder::NotAFolder,
                                           StoredFolder::Empty),
                         [](const ::testing::TestParamInfo<StoredFolder>& info) {
                             // Names each test after its value, as in ".../Removed", where
                             // GoogleTest would otherwise show an index.
                             return std::string(kStoredFolderNames[int(info.param)]);
                         });

} // namespace
