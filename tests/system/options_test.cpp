// The "Program options" tab and the list MIME type in the desktop's database, driven
// through the real windows; the database is the test's own (XDG variables).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/TabView.h"
#include "encoding/ProgressWindow.h"
#include "filelist/FilesList.h"
#include "kits/app/AppDefs.h"
#include "kits/interface/Button.h"
#include "kits/interface/CheckBox.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/storage/MimeType.h"
#include "kits/storage/Node.h"
#include "kits/support/TypeConstants.h"
#include "kits/testing/InputInjector.h"
#include "options/OptionsView.h"
#include "tests/harness/FileState.h"
#include "tests/harness/Harness.h"
#include "tests/harness/MimeUpdateStandIn.h"
#include "tests/system/SystemFixture.h"

namespace
{

namespace fs = std::filesystem;
using harness::FindView;

// Relative to the test's own folder; Path() and MakeFile() take it in this form.
constexpr const char* kPackage = "xdg-data/mime/packages/text-x-TarvikOggVorbisFronted-list.xml";

class OptionsTest : public SystemTest
{
protected:
    // Writes a setting straight onto the executable, where the program reads it at its start, so
    // call it before Launch(). The size must cover the whole value, for a string also its closing
    // zero byte. A short write fails the check, as the returned count then differs from size.
    void Store(const char* name, type_code type, const void* data, size_t size)
    {
        BNode node(executable.c_str());
        ASSERT_EQ(node.WriteAttr(name, type, 0, data, size), ssize_t(size));
    }
    void StoreSwitch(const char* name, bool on)
    {
        // A switch is stored as a single byte, 1 or 0, whatever size bool has here.
        const uint8 byte = on ? 1 : 0;
        Store(name, B_BOOL_TYPE, &byte, 1);
    }
    bool HasAttribute(const char* name)
    {
        BNode node(executable.c_str());
        char buffer[2048];
        // A count of zero or more means the attribute is there, even if it is empty; a negative
        // value is an error code. B_ANY_TYPE leaves the stored type out of the question.
        return node.ReadAttr(name, B_ANY_TYPE, 0, buffer, sizeof(buffer)) >= 0;
    }
    // Opens the third tab and fetches the options view that the tests then read. Its ASSERTs leave
    // just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void ShowOptionsTab()
    {
        ASSERT_TRUE(harness::SelectTab(window, "TabView", 2));
        ASSERT_TRUE(window->Lock());
        options = window->GetTabView()->optionsView;
        window->Unlock();
    }
    // Copies the text while the lock is held, because the window's thread may replace the setting
    // as soon as the lock is free. The caller gets its own string and can compare it without a
    // lock.
    std::string Location()
    {
        window->Lock();
        std::string location = app->encoder_location.get();
        window->Unlock();
        return location;
    }
    // Presses a button whose handler waits in an alert, and answers the alert.
    std::string PressAndAnswer(const char* button, const char* alert)
    {
        // The lock covers just the reading of the position. It must be free again before the
        // click, as the window's thread needs it to handle the press.
        window->Lock();
        const BPoint where = harness::CenterInWindow(window->FindView(button));
        window->Unlock();
        EXPECT_EQ(InputInjector::Click(window, where), B_OK);
        InputInjector::WaitUntilProcessed();
        std::string text;
        EXPECT_TRUE(harness::AnswerAlert(alert, "OK", &text)) << button;
        // Comes after the answer, because until then the handler is still waiting in the alert.
        // Once the window is idle, callers can look at the files the handler changed.
        EXPECT_TRUE(window->WaitForIdle());
        return text;
    }
    // Every file of the type in the database, with its bytes.
    std::map<std::string, std::string> TypeFiles()
    {
        // Files that do not exist are left out, so the size of the map tells how many are there:
        // four after a full install, none when nothing was written. Comparing two of these maps
        // finds changed bytes as well as files that came or went.
        std::map<std::string, std::string> files;
        for (const char* name :
             {kPackage,
              "xdg-data/icons/hicolor/16x16/mimetypes/text-x-TarvikOggVorbisFronted-list.png",
              "xdg-data/icons/hicolor/32x32/mimetypes/text-x-TarvikOggVorbisFronted-list.png",
              "xdg-config/mimeapps.list"})
            if (fs::exists(Path(name)))
                files[name] = ReadFile(Path(name));
        return files;
    }

    // Null until ShowOptionsTab() has run. It points at a view of the current window, so fetch it
    // again after another Launch().
    OptionsView* options = nullptr;
};

// Width and height of a PNG file, or {0, 0} when it is none.
std::pair<uint32, uint32> PngSize(const std::string& bytes)
{
    // The 24 bytes are the 8 of the signature, 4 of the first chunk's length, 4 of its name and 4
    // each for width and height. The size check comes first, so the reads below stay inside the
    // string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // Puts four bytes together, highest first: 00 00 00 20 gives 32. Each goes through uint8,
    // since a plain char above 127 may be negative and would spill ones into the higher bits.
    auto be32 = [&](size_t at) {
        return uint32(uint8(bytes[at])) << 24 | uint32(uint8(bytes[at + 1])) << 16 |
               uint32(uint8(bytes[at + 2])) << 8 | uint32(uint8(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

TEST_F(OptionsTest, TheTabIsLaidOutAndStartsFromTheSettings)
{
    const char location[] = "/opt/encoders/oggenc";
    // sizeof counts the closing zero byte too, so the attribute holds a complete C string.
    Store("encoder_location", B_STRING_TYPE, location, sizeof(location));
    // The three switches do not all have the same value, so a box wired to the wrong setting can
    // show up.
    StoreSwitch("dont_close_on_add", true);
    StoreSwitch("dont_clear_on_open", false);
    StoreSwitch("self_register_mime_type", false);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());

    ASSERT_TRUE(window->Lock());
    const float right = options->Bounds().right;
    const BRect browse = options->browseButton->Frame();
    const BRect field = options->locationField->Frame();
    EXPECT_EQ(browse.LeftTop(), BPoint(right - 74, 0));
    EXPECT_EQ(browse.Height(), 20);
    EXPECT_STREQ(options->browseButton->Label(), "Browse...");
    EXPECT_EQ(field.LeftTop(), BPoint(0, 1));
    // The field ends at right - 79 and the button starts at right - 74, which leaves 5 between
    // them.
    EXPECT_EQ(field.Width(), right - 79);
    EXPECT_EQ(options->locationField->Divider(), 115);
    // The text area is the field's width less the divider and 9 more: right - 79 - 115 - 9 = right
    // - 203.
    EXPECT_EQ(options->locationField->TextView()->Bounds().Width(), right - 203);
    EXPECT_EQ(options->locationField->TextView()->MaxBytes(), 1023);
    EXPECT_STREQ(options->locationField->Label(), "Oggenc location:");
    EXPECT_STREQ(options->locationField->Text(), location);

    struct Box {
        BCheckBox* box;
        const char* label;
        int32 value;
    } boxes[] = {
        {options->dontCloseOnAddBox, "Do not close \"Add files\" panel on adding files",
         B_CONTROL_ON},
        {options->dontClearOnOpenBox, "Do not clear current list when opening another list",
         B_CONTROL_OFF},
        {options->selfRegisterBox, "Self-install MIME type on startup", B_CONTROL_OFF},
    };
    // The bottom edge of the row above, moved down as the boxes are checked. With a field ending
    // at 21 the first box must start at 26. After the loop it is the bottom of the last box, from
    // which the two buttons are measured.
    float above = field.bottom;
    for (const Box& b : boxes) {
        EXPECT_STREQ(b.box->Label(), b.label);
        EXPECT_EQ(b.box->Value(), b.value) << b.label;
        EXPECT_EQ(b.box->Frame().LeftTop(), BPoint(0, above + 5)) << b.label;
        above = b.box->Frame().bottom;
    }
    BView* install = options->FindView("RegisterMIMETypeNow");
    BView* remove = options->FindView("UnregisterMIMETypeNow");
    ASSERT_NE(install, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(install->Frame().LeftTop(), BPoint(19, above + 5));
    EXPECT_EQ(remove->Frame().LeftTop(), BPoint(install->Frame().right + 4, above + 5));
    EXPECT_STREQ(static_cast<BButton*>(install)->Label(), "Install MIME type now");
    EXPECT_STREQ(static_cast<BButton*>(remove)->Label(), "Delete MIME type now");
    window->Unlock();
    // The stored switch was off, so the start must have left the user's database without the
    // package file.
    EXPECT_FALSE(fs::exists(Path(kPackage))) << "self-install was off";
    EXPECT_EQ(harness::CompareWithReference(window, "program_options"), "");
}

TEST_F(OptionsTest, TypingAndTheCheckBoxesChangeTheSettingsInMemoryUntilQuit)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());
    // A start without stored attributes shows the defaults: both "do not" switches off and
    // self-install on. The checks after quitting rely on these.
    window->Lock();
    EXPECT_EQ(options->dontCloseOnAddBox->Value(), B_CONTROL_OFF);
    EXPECT_EQ(options->dontClearOnOpenBox->Value(), B_CONTROL_OFF);
    EXPECT_EQ(options->selfRegisterBox->Value(), B_CONTROL_ON);
    window->Unlock();

    harness::TypeIntoField(window, "EncoderLocation", "/usr/local/bin/ogg");
    EXPECT_EQ(Location(), "/usr/local/bin/ogg");
    // Sends one more character without replacing the text, which shows that the setting follows
    // single keystrokes and not just a finished entry.
    harness::Type(window, "e");
    EXPECT_EQ(Location(), "/usr/local/bin/ogge") << "every change reaches the setting";

    // At most 1023 bytes, and never half a character: the "é" that does not fit is
    // left out whole, with what follows it.
    const std::string a1022(1022, 'a');
    window->Lock();
    // The "b" stands in a literal of its own because a hex escape takes in every hex digit that
    // follows: "\xa9b" would be read as one number.
    options->locationField->SetText((a1022 + "\xc3\xa9" + "b").c_str());
    window->Unlock();
    ASSERT_TRUE(window->WaitForIdle());
    EXPECT_EQ(Location(), a1022);

    // Pairs a box's view name with a pointer to the TFApp member it sets, so one loop can check
    // all three.
    struct Toggle {
        const char* box;
        bool TFApp::*setting;
    } toggles[] = {
        {"DontCloseOnAdd", &TFApp::dont_close_on_add},
        {"DontClearOnOpen", &TFApp::dont_clear_on_open},
        {"SelfRegisterMIMEType", &TFApp::self_register_mime_type},
    };
    // Each box is clicked twice and ends where it began, so the switches do not affect each
    // other's checks or the state at quit.
    for (const Toggle& t : toggles) {
        window->Lock();
        // The standard smart pointers have no ->* operator, so the raw pointer is taken first.
        const bool before = app.get()->*t.setting;
        window->Unlock();
        harness::Click(FindView(window, t.box));
        window->Lock();
        EXPECT_EQ(app.get()->*t.setting, !before) << t.box;
        window->Unlock();
        harness::Click(FindView(window, t.box));
        window->Lock();
        EXPECT_EQ(app.get()->*t.setting, before) << t.box;
        window->Unlock();
    }
    // This third click leaves one switch different from its default. Without it the values read
    // after the quit could not be told from defaults that were never stored.
    harness::Click(FindView(window, "DontClearOnOpen"));
    EXPECT_FALSE(HasAttribute("encoder_location")) << "nothing is saved before quitting";
    EXPECT_FALSE(HasAttribute("dont_clear_on_open"));

    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "Exit"));
    ASSERT_TRUE(WaitForQuit());
    // Reads the attributes into a new object, so nothing still in the app's memory can make these
    // checks pass.
    TFApp reader;
    reader.ReadOptions();
    EXPECT_EQ(std::string(reader.encoder_location.get()), a1022);
    EXPECT_TRUE(reader.dont_clear_on_open);
    EXPECT_FALSE(reader.dont_close_on_add);
    EXPECT_TRUE(reader.self_register_mime_type);
}

TEST_F(OptionsTest, FilesAtOnceOffersOnePerProcessorAndIsKeptAtQuit)
{
    // Depends on the computer, so the expected values are worked out from it. With 8 the menu runs
    // from "1" to "8".
    const int32 most = TFApp::MaxFilesAtOnce();
    const int32 stored = most;
    Store("files_at_once", B_INT32_TYPE, &stored, sizeof(stored));
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());
    window->Lock();
    BMenuField* field = options->filesAtOnceField;
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->Name(), "FilesAtOnce");
    EXPECT_STREQ(field->Label(), "Files at once:");
    EXPECT_EQ(field->Frame().top, options->FindView("RegisterMIMETypeNow")->Frame().bottom + 5);
    EXPECT_LE(field->Frame().bottom, options->Bounds().bottom) << "the tab has room for it";
    BMenu* menu = field->Menu();
    ASSERT_EQ(menu->CountItems(), most);
    for (int32 i = 0; i < most; i++)
        EXPECT_EQ(std::string(menu->ItemAt(i)->Label()), std::to_string(i + 1));
    // Menu indexes start at 0, so a stored 8 marks index 7.
    EXPECT_EQ(menu->IndexOf(menu->FindMarked()), most - 1) << "starts from the setting";
    window->Unlock();

    ASSERT_TRUE(harness::ChooseFromMenuField(window, "FilesAtOnce", "1"));
    window->Lock();
    EXPECT_EQ(app->files_at_once, 1);
    window->Unlock();
    // With a limit of 1 the menu has no "2" to choose, and the setting stays at 1.
    if (most > 1) {
        ASSERT_TRUE(harness::ChooseFromMenuField(window, "FilesAtOnce", "2"));
        window->Lock();
        EXPECT_EQ(app->files_at_once, 2);
        window->Unlock();
    }
    ASSERT_TRUE(harness::ChooseMenuItem(window, "MenuBar", "List", "Exit"));
    ASSERT_TRUE(WaitForQuit());
    TFApp reader;
    reader.ReadOptions();
    // The last choice is what must be stored: 2 where the menu offered it, otherwise 1.
    EXPECT_EQ(reader.files_at_once, most > 1 ? 2 : 1);
}

TEST_F(OptionsTest, ALinkChosenInLocateOggencIsKeptAsTheLinkAndUsedByTheNextRun)
{
    const std::string link = Path("bin/my-oggenc");
    fs::create_directories(Path("bin"));
    // The path of the link and the path of its target differ, so the checks below can tell whether
    // the setting kept the link or what it points to.
    fs::create_symlink(TVK_TEST_ENCODER, link);
    const std::string records = Path("records");
    fs::create_directories(records);
    // Set before Launch(), while no window thread is running that could read the environment at
    // the same moment. The test ends by waiting for a file "launches" in this folder, as the sign
    // that the chosen encoder was run.
    setenv("TVK_ENCODER_DIR", records.c_str(), 1);
    unsetenv("TVK_ENCODER_HOLD");
    // The list gives the window one row, since "Encode!" is disabled while the list is empty.
    ASSERT_NO_FATAL_FAILURE(Launch({MakeFile("start.tvk", kHeader + "0;/m/a.wav\n")}));
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());

    harness::Click(FindView(window, "SetEncoderLocation"));
    BWindow* panel = harness::WaitForWindow("Locate Oggenc");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(panel); }));
    EXPECT_EQ(harness::TextOf(FindView(panel, "DefaultButton")), "Select");
    EXPECT_EQ(harness::TextOf(FindView(panel, "CancelButton")), "Cancel");
    harness::TypeIntoField(panel, "PanelPath", Path("bin").c_str(), true);
    ASSERT_TRUE(harness::ClickListRow(panel, "PanelList", "my-oggenc"));
    harness::Click(FindView(panel, "DefaultButton"));
    // The choice travels from the panel to the main window as its own step, so the setting is
    // waited for. The comparison is with the link's own path; a resolved path would fail it.
    ASSERT_TRUE(harness::WaitFor([&] { return Location() == link; }));
    EXPECT_EQ(harness::TextOf(FindView(window, "EncoderLocation")), link);
    EXPECT_TRUE(harness::WaitFor([&] { return !harness::IsShown(panel); }));

    harness::Click(FindView(window, "EncodeButton"));
    ASSERT_TRUE(harness::WaitFor([&] { return fs::exists(records + "/launches"); }));
}

TEST_F(OptionsTest, StartUpInstallsAMissingTypeSilentlyAndLeavesAPresentOneAlone)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The lookup is by window name, so finding none shows that the install at the start raised no
    // message.
    EXPECT_EQ(harness::FindWindowByName("MimeInstalled"), nullptr);
    const std::string package = ReadFile(Path(kPackage));
    EXPECT_NE(package.find("<comment>Tarvik OggVorbis Frontend list</comment>"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.tvk\"/>"), std::string::npos);
    // Each folder must hold an icon of the size in its name: the pixel size comes from the PNG
    // header, not from the path.
    for (auto [size, name] : {std::pair{16u, "16x16"}, std::pair{32u, "32x32"}}) {
        const std::string icon =
            ReadFile(Path(std::string("xdg-data/icons/hicolor/") + name +
                          "/mimetypes/text-x-TarvikOggVorbisFronted-list.png"));
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << name;
    }
    EXPECT_NE(ReadFile(Path("xdg-config/mimeapps.list"))
                  .find("text/x-TarvikOggVorbisFronted-list=TarvikOggVorbisFrontend.desktop;"),
              std::string::npos);
    BMimeType type(kListMimeType);
    // Has the length that the kit's getters expect of a caller's buffer, and serves both calls
    // below in turn.
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(type.GetLongDescription(text), B_OK);
    EXPECT_STREQ(text, "Tarvik OggVorbis Frontend list");
    ASSERT_EQ(type.GetPreferredApp(text), B_OK);
    EXPECT_STREQ(text, kAppSignature);

    // Another program changes the type; the next start leaves it as it is.
    ASSERT_EQ(type.SetShortDescription("Changed elsewhere"), B_OK);
    // Taken after the change, so the later comparison fails if the second start restores the
    // program's own description or touches another of the files.
    const auto changed = TypeFiles();
    app->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(WaitForQuit());
    // The first program must be gone, and the fixture's quit flag cleared, before Launch() is used
    // a second time in one test.
    app.reset();
    quit = false;
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_EQ(TypeFiles(), changed);
    EXPECT_EQ(harness::FindWindowByName("MimeInstalled"), nullptr);
}

TEST_F(OptionsTest, TheButtonsInstallAndDeleteTheTypeAndSayWhatHappened)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());
    const auto installed = TypeFiles();
    // All four files must be there, because this map is what the reinstalled type is compared with
    // at the end.
    ASSERT_EQ(installed.size(), 4u);

    // The order of the four presses matters, as each message depends on the state the press before
    // it left: installed, deleted, already missing, installed again.
    EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
              "MIME type was already installed.\n");
    EXPECT_EQ(TypeFiles(), installed);
    EXPECT_EQ(PressAndAnswer("UnregisterMIMETypeNow", "MimeDeleted"),
              "MIME type successfully deleted.\n");
    EXPECT_FALSE(fs::exists(Path(kPackage)));
    EXPECT_EQ(PressAndAnswer("UnregisterMIMETypeNow", "MimeDeleted"),
              "Can't delete MIME type; it was not installed.\n");
    EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
              "MIME type successfully installed.\n");
    EXPECT_EQ(TypeFiles(), installed) << "every field comes back";
}

// The type's package file that the program's packages install for every user.
const fs::path kShippedPackage = fs::path(TVK_TEST_DATA).parent_path().parent_path() /
                                 "packaging/text-x-TarvikOggVorbisFronted-list.xml";

TEST_F(OptionsTest, TheShippedPackageFileIsTheOneTheFirstStartWrites)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::string shipped = ReadFile(kShippedPackage.string());
    // Without this check, two empty texts would compare equal below.
    ASSERT_FALSE(shipped.empty()) << kShippedPackage;
    EXPECT_EQ(ReadFile(Path(kPackage)), shipped);
}

TEST_F(OptionsTest, ATypeInstalledForEveryUserIsLeftToTheSystem)
{
    // The second of the system's folders holds it, as /usr/share does after /usr/local/share.
    const std::string system =
        MakeFile("usr/share/mime/packages/" + kShippedPackage.filename().string(),
                 ReadFile(kShippedPackage.string()));
    // The folders are searched in the order given, separated by colons. This test puts nothing in
    // the first, so finding the type means going on to the second. It must be set before Launch(),
    // since the start already decides whether to install.
    setenv("XDG_DATA_DIRS", (Path("usr/local/share") + ":" + Path("usr/share")).c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Launch());
    // TypeFiles() looks just in the user's own folders, so an empty map covers the icons and
    // mimeapps.list as well as the package.
    EXPECT_TRUE(TypeFiles().empty()) << "the first start made a copy of the user's own";
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());

    EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
              "MIME type was already installed.\n");
    EXPECT_EQ(PressAndAnswer("UnregisterMIMETypeNow", "MimeDeleted"),
              "Can't delete MIME type; it was installed for every user of this computer.\n");
    EXPECT_TRUE(TypeFiles().empty());
    // The refused delete must also leave the shared file itself as it was.
    EXPECT_EQ(ReadFile(system), ReadFile(kShippedPackage.string()));
}

TEST_F(OptionsTest, ADatabaseThatCannotBeWrittenGivesTheErrorText)
{
    fs::create_directories(Path("xdg-data/mime/packages"));
    // Root is not held back by permission bits, so the rights have to be given up first, or the
    // write below would succeed.
    ASSERT_NO_FATAL_FAILURE(BecomeOrdinaryUser());
    // Without the write bit no file can be created in the folder. Read and execute stay, so
    // exists() can still look inside.
    fs::permissions(Path("xdg-data/mime/packages"), fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_FALSE(fs::exists(Path(kPackage)));
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());
    EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
              "Error installing MIME type.\n");
}

TEST_F(OptionsTest, TheDesktopKnowsAListByItsNameAndOpensItWithThisProgram)
{
    ASSERT_NO_FATAL_FAILURE(Launch({}));
    // The desktop entry the install puts beside the type.
    MakeFile("xdg-data/applications/TarvikOggVorbisFrontend.desktop",
             "[Desktop Entry]\nType=Application\nName=Tarvik OggVorbis Frontend\n"
             "Exec=tarvik %F\nMimeType=text/x-TarvikOggVorbisFronted-list;\n");
    const std::string saved = Path("saved.tvk");
    // The list belongs to the running window, so it is changed under the window's lock.
    window->Lock();
    list->AddFile("/m/a.wav");
    window->Unlock();
    list->Save(saved.c_str());
    ASSERT_TRUE(fs::exists(saved));
    // Takes away the type stored with the file, so the answer has to come from the name and the
    // installed *.tvk pattern.
    removexattr(saved.c_str(), "user.mime_type");

    std::string output;
    std::string error;
    // Passed to env on the command line, so these values reach just the tool and the test's own
    // environment stays as it is.
    const std::string environment = "XDG_DATA_HOME=" + Path("xdg-data") +
                                    " XDG_CONFIG_HOME=" + Path("xdg-config") +
                                    " HOME=" + folder.string();
    // Runs xdg-mime and returns what it prints, with the newline at the end, which is why the
    // expected texts have one. XDG_CURRENT_DESKTOP is removed so that the tool does not choose its
    // way by the desktop the tests happen to run under.
    auto run = [&](const std::string& arguments) {
        const std::string command =
            "env -u XDG_CURRENT_DESKTOP " + environment + " xdg-mime " + arguments + " 2>/dev/null";
        std::string result;
        FILE* pipe = popen(command.c_str(), "r");
        // An empty result makes the comparison fail, where reading from a null stream would crash.
        if (pipe == nullptr)
            return result;
        char buffer[512];
        // fgets returns at most 511 characters at a time, so longer lines are put together from
        // several pieces.
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
            result += buffer;
        pclose(pipe);
        return result;
    };
    EXPECT_EQ(run("query filetype '" + saved + "'"), "text/x-TarvikOggVorbisFronted-list\n");
    EXPECT_EQ(run("query default text/x-TarvikOggVorbisFronted-list"),
              "TarvikOggVorbisFrontend.desktop\n");
}

// ---- The list type's files as the database keeps them, and the alerts about them

constexpr uid_t kNobody = 65534;
constexpr const char* kMimeApps = "xdg-config/mimeapps.list";
// Another program's entry, which has to survive. It ends with a newline inside the section where
// the new line belongs, because the first-start test expects the program's entry directly after
// it.
constexpr const char* kOtherApps = "[Default Applications]\ntext/plain=editor.desktop;\n";
// The tests cut into this text by its exact XML declaration and its closing mime-info tag, so a
// change to either must be made there too.
constexpr const char* kOtherPackage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-other\">\n"
    "    <comment>Another program's type</comment>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

using harness::Attribute;

// A file that the first start rewrites, and how it stands before: the list saver's table.
struct FirstStartCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    bool package; // the package file, which holds another program's type; else mimeapps.list
    mode_t mode;
    int links;       // 0: the file is there; 1: a link into a dotfiles folder; 2: a chain
    bool otherOwner; // another user's file (root only)
};

// GoogleTest prints a parameter with this operator when a test fails; without it the message would
// show the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const FirstStartCase& c)
{
    return out << c.name;
}

const FirstStartCase kFirstStartCases[] = {
    {"MimeAppsMode600", false, 0600, 0, false},
    {"MimeAppsMode644", false, 0644, 0, false},
    {"MimeAppsMode640", false, 0640, 0, false},
    {"MimeAppsLinkIntoDotfiles", false, 0600, 1, false},
    {"MimeAppsChainOfLinks", false, 0640, 2, false},
    {"MimeAppsOfAnotherUser", false, 0640, 0, true},
    {"SharedPackageMode600", true, 0600, 0, false},
    {"SharedPackageLinkIntoDotfiles", true, 0640, 1, false},
    {"SharedPackageChainOfLinks", true, 0600, 2, false},
    {"SharedPackageOfAnotherUser", true, 0644, 0, true},
};

class FirstStartFilesTest : public OptionsTest, public ::testing::WithParamInterface<FirstStartCase>
{
};

// The silent install at the first start writes the user's files as the list saver does:
// through links, keeping mode, owner and attributes.
TEST_P(FirstStartFilesTest, TheFirstStartKeepsModeOwnerAttributesAndLinks)
{
    const FirstStartCase& c = GetParam();
    // Checked before anything is created, as chown to another user fails for an ordinary one.
    if (c.otherOwner && geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    const std::string path = Path(c.package ? kPackage : kMimeApps);
    const std::string old = c.package ? kOtherPackage : kOtherApps;
    fs::create_directories(fs::path(path).parent_path());
    std::string real = path;
    if (c.links > 0) {
        // With links, the contents go into dotfiles and the database's path becomes a link; real
        // then names the file that must be rewritten.
        real = MakeFile("dotfiles/" + fs::path(path).filename().string(), old);
        if (c.links == 1) {
            // A relative target counts from the folder that holds the link: for mimeapps.list in
            // xdg-config it is "../dotfiles/mimeapps.list".
            fs::create_symlink(fs::relative(real, fs::path(path).parent_path()), path);
        } else {
            fs::create_directories(Path("links"));
            // The first step is absolute and the second relative to "links", so following the
            // chain takes both kinds. The second target is worked out from "links" and not from
            // the folder of path, as that is where the link lies.
            fs::create_symlink(Path("links/step"), path);
            fs::create_symlink(fs::relative(real, Path("links")), Path("links/step"));
        }
    } else {
        MakeFile(c.package ? kPackage : kMimeApps, old);
    }
    // An attribute unknown to the program, put on the real file. It would be lost if the file were
    // replaced by a new one without copying the attributes.
    ASSERT_EQ(setxattr(real.c_str(), "user.note", "mine", 4, 0), 0);
    if (c.otherOwner) {
        ASSERT_EQ(chown(real.c_str(), kNobody, kNobody), 0);
    }
    // Set explicitly, since the mode of a newly created file also depends on the umask.
    ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
    // Taken after the attribute, owner and mode are in place and before the program starts, so it
    // records exactly what has to be kept.
    struct stat before;
    ASSERT_EQ(stat(real.c_str(), &before), 0);

    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_EQ(harness::FindWindowByName("MimeInstalled"), nullptr);
    EXPECT_TRUE(BMimeType(kListMimeType).IsInstalled());
    const std::string now = ReadFile(real);
    // The package is XML that may be laid out anew, so both types are searched for. The list must
    // match to the byte: the old text and one line added at its end.
    if (c.package) {
        EXPECT_NE(now.find("<mime-type type=\"application/x-other\">"), std::string::npos) << now;
        EXPECT_NE(now.find(std::string(" type=\"") + kListMimeType + "\">"), std::string::npos)
            << now;
    } else {
        EXPECT_EQ(now,
                  std::string(kOtherApps) + kListMimeType + "=TarvikOggVorbisFrontend.desktop;\n");
    }
    ASSERT_NO_FATAL_FAILURE(harness::ExpectKeptFile(path, real, before, c.mode, c.links, false));
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstStartFilesTest, ::testing::ValuesIn(kFirstStartCases),
                         [](const ::testing::TestParamInfo<FirstStartCase>& info) {
                             return std::string(info.param.name);
                         });

// A file of the database that the program cannot read, or one shared with another
// program, and what the two buttons say about it.
enum class Hostile {
    // Starts our type but closes neither it nor the document.
    kOurPackageCutShort,
    // Well-formed XML without our type, made larger than 1 MiB by a long comment.
    kLargePackageOfAnother,
    // Small and readable, with both types in one file, so a delete has to take out one entry and
    // not the file.
    kAnotherTypeBesideOurs,
    // Here the package is free to write, and mimeapps.list is the file that is too large.
    kLargeList
};

struct HostileCase {
    const char* name;
    Hostile what;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c)
{
    return out << c.name;
}

const HostileCase kHostileCases[] = {
    {"OurPackageCutShort", Hostile::kOurPackageCutShort},
    {"APackageOverOneMiBHoldingOnlyAnotherProgramsType", Hostile::kLargePackageOfAnother},
    {"AnotherProgramsTypeBesideOurs", Hostile::kAnotherTypeBesideOurs},
    {"AMimeAppsListOverOneMiB", Hostile::kLargeList},
};

class HostileFilesTest : public OptionsTest, public ::testing::WithParamInterface<HostileCase>
{
protected:
    // Builds the part that follows the result in an alert, hence the space at its start: "Can't
    // install MIME type." is followed by " Could not read" and the path in curly quotes.
    static std::string CouldNotRead(const std::string& path)
    {
        return " Could not read \u201C" + path + "\u201D; it was left as it is.\n";
    }
};

TEST_P(HostileFilesTest, TheAlertsSayWhatHappenedAndOtherTypesSurvive)
{
    const HostileCase& c = GetParam();
    // Left open on purpose: the closing tags of mime-type and mime-info are missing.
    const std::string ours = "<?xml version=\"1.0\"?>\n<mime-info "
                             "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"text/x-TarvikOggVorbisFronted-list\">\n"
                             "    <comment>Ours</comment>\n";
    // Stays empty in the large list case, and then no package file is written before the start.
    std::string package;
    std::string list;
    switch (c.what) {
    case Hostile::kOurPackageCutShort:
        package = ours;
        break;
    // The comment goes after the XML declaration, which must be the first thing in a document. Its
    // 1,048,576 letters alone fill 1 MiB, so the file as a whole is above that.
    case Hostile::kLargePackageOfAnother:
        package = std::string(kOtherPackage)
                      .insert(strlen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"),
                              "<!--" + std::string(size_t(1) << 20, 'x') + "-->\n");
        break;
    case Hostile::kAnotherTypeBesideOurs:
        package = std::string(kOtherPackage)
                      .insert(std::string(kOtherPackage).find("</mime-info>"),
                              "  <mime-type type=\"text/x-TarvikOggVorbisFronted-list\">\n"
                              "    <comment>Ours</comment>\n  </mime-type>\n");
        break;
    case Hostile::kLargeList:
        list = std::string(kOtherApps) + "# " + std::string(size_t(1) << 20, 'x') + "\n";
        MakeFile(kMimeApps, list);
        break;
    }
    if (!package.empty())
        MakeFile(kPackage, package);
    const std::string packagePath = Path(kPackage);
    const std::string listPath = Path(kMimeApps);

    // The start-up install says nothing, whatever it met.
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_EQ(harness::FindWindowByName("MimeInstalled"), nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());
    // The cases are split again because each expects its own messages and files. The start-up
    // install has already met the prepared file by now.
    switch (c.what) {
    case Hostile::kOurPackageCutShort:
    case Hostile::kLargePackageOfAnother:
        EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
                  "Can't install MIME type." + CouldNotRead(packagePath));
        EXPECT_EQ(PressAndAnswer("UnregisterMIMETypeNow", "MimeDeleted"),
                  "Can't delete MIME type." + CouldNotRead(packagePath));
        // Compared inside EXPECT_TRUE, so a failure does not print two texts of up to a megabyte.
        EXPECT_TRUE(ReadFile(packagePath) == package) << "the package changed";
        // The icons and mimeapps.list must be missing too: an install that cannot read the package
        // leaves nothing half done.
        EXPECT_EQ(TypeFiles().size(), 1u) << "only the package is there";
        break;
    case Hostile::kAnotherTypeBesideOurs: {
        EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
                  "MIME type was already installed.\n");
        EXPECT_EQ(ReadFile(packagePath), package);
        EXPECT_EQ(PressAndAnswer("UnregisterMIMETypeNow", "MimeDeleted"),
                  "MIME type successfully deleted.\n");
        // The result must equal the other program's text byte for byte, so the spaces and newline
        // around our entry have to go with it.
        EXPECT_EQ(ReadFile(packagePath), kOtherPackage) << "our entry went, the other stayed";
        EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
                  "MIME type successfully installed.\n");
        const std::string xml = ReadFile(packagePath);
        EXPECT_NE(xml.find("<mime-type type=\"application/x-other\">"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<comment>Tarvik OggVorbis Frontend list</comment>"), std::string::npos)
            << xml;
        break;
    }
    case Hostile::kLargeList:
        EXPECT_TRUE(BMimeType(kListMimeType).IsInstalled()) << "installed without the list";
        // The trouble with the list does not undo the work on the package. The message therefore
        // names the success first and the unread file after it.
        EXPECT_EQ(PressAndAnswer("UnregisterMIMETypeNow", "MimeDeleted"),
                  "MIME type successfully deleted." + CouldNotRead(listPath));
        EXPECT_FALSE(fs::exists(packagePath));
        EXPECT_EQ(PressAndAnswer("RegisterMIMETypeNow", "MimeInstalled"),
                  "MIME type successfully installed." + CouldNotRead(listPath));
        EXPECT_TRUE(fs::exists(packagePath));
        EXPECT_TRUE(ReadFile(listPath) == list) << "the list changed";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFilesTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// The desktop's database tool, a stand-in here, runs while the program goes on.
class MimeUpdateOptionsTest : public OptionsTest
{
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        standIn = std::make_unique<harness::MimeUpdateStandIn>(Path("stand-in"));
        ASSERT_TRUE(standIn->IsValid());
    }
    void TearDown() override
    {
        if (standIn)
            standIn->Release(64);
        OptionsTest::TearDown();
        standIn.reset();
    }
    // Where a view is, read while the window is free.
    BPoint Center(const char* name)
    {
        window->Lock();
        const BPoint where = harness::CenterInWindow(window->FindView(name));
        window->Unlock();
        return where;
    }
    // Answers the alert and waits until it has gone, so that the next click is not
    // held back by it.
    void Answer(const char* alert, const char* expected)
    {
        std::string text;
        ASSERT_TRUE(harness::AnswerAlert(alert, "OK", &text)) << alert;
        EXPECT_EQ(text, expected);
        ASSERT_TRUE(harness::WaitFor([&] { return harness::FindWindowByName(alert) == nullptr; }));
    }
    // The middle of the first tab, read while the window is free.
    BPoint FirstTab()
    {
        window->Lock();
        BTabView* tabs = window->GetTabView();
        // The tab's frame is in the tab view's coordinates and the click needs the window's, so
        // the point goes by way of the screen.
        const BPoint center =
            window->ConvertFromScreen(tabs->ConvertToScreen(tabs->TabFrame(0).Center()));
        window->Unlock();
        // Cuts the point to whole pixels: 52.5 becomes 52.
        return BPoint(float(int(center.x)), float(int(center.y)));
    }
    // Clicks there and waits until the window has taken it, never for longer than the
    // deadline, even when the window is busy.
    bool ClickFirstTab(BPoint where)
    {
        BTabView* tabs = window->GetTabView();
        if (InputInjector::Click(window, where) != B_OK)
            return false;
        return harness::WaitFor([&] {
            // The timeout is in microseconds, a tenth of a second. A plain Lock() would wait as
            // long as the window is busy, and the deadline of WaitFor() would never be looked at.
            if (window->LockWithTimeout(100'000) != B_OK)
                return false;
            const bool selected = tabs->Selection() == 0;
            window->Unlock();
            return selected;
        });
    }
    std::unique_ptr<harness::MimeUpdateStandIn> standIn;
};

TEST_F(MimeUpdateOptionsTest, TheMainWindowShowsWhileTheStartUpUpdateStillRuns)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(harness::WaitFor([&] { return standIn->Started() == 1; }));
    // Nothing has been released yet, so the update is still held. That Launch() came back at all
    // shows that the window did not wait for it.
    EXPECT_TRUE(standIn->IsRunning()) << "the window waited for the update";
    EXPECT_EQ(standIn->Folder(0), Path("xdg-data/mime"));
    EXPECT_TRUE(fs::exists(Path(kPackage))) << "the install went ahead";
    standIn->Release();
    EXPECT_TRUE(harness::WaitFor([&] { return standIn->Ended() == 1; }));
    EXPECT_EQ(harness::FindWindowByName("MimeInstalled"), nullptr) << "the start-up is silent";
}

TEST_F(MimeUpdateOptionsTest, InstallAndDeleteKeepTheWindowGoingAndTellOnceTheUpdateEnded)
{
    struct Case {
        const char* button;
        const char* alert;
        const char* text;
    };
    // Given ahead of the run it is meant for, so the start-up update does not stop and the test
    // begins with the type installed.
    standIn->Release(); // the start-up install's run
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(harness::WaitFor([&] { return standIn->Ended() == 1; }));
    // The number of updates that have ended, the one at the start included. Each wait below
    // expects run number runs + 1.
    int runs = 1;
    const BPoint firstTab = FirstTab();
    // Delete comes first because the start has installed the type; the install then finds it
    // missing and has real work to do.
    for (const Case& c :
         {Case{"UnregisterMIMETypeNow", "MimeDeleted", "MIME type successfully deleted.\n"},
          Case{"RegisterMIMETypeNow", "MimeInstalled", "MIME type successfully installed.\n"}}) {
        SCOPED_TRACE(c.button);
        // Needed in each round, as the click on the first tab has taken the options out of view.
        ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());
        ASSERT_EQ(InputInjector::Click(window, Center(c.button)), B_OK);
        ASSERT_TRUE(harness::WaitFor([&] { return standIn->Started() == runs + 1; }));
        // The window takes a click on a tab and draws it while the update runs.
        ASSERT_TRUE(ClickFirstTab(firstTab)) << "the window waits for the update";
        ASSERT_TRUE(harness::Settle(window));
        EXPECT_TRUE(standIn->IsRunning());
        EXPECT_EQ(harness::FindWindowByName(c.alert), nullptr) << "told before the update ended";
        standIn->Release();
        ASSERT_NO_FATAL_FAILURE(Answer(c.alert, c.text));
        // Counts the finished round: 2 after the delete, 3 after the install.
        EXPECT_EQ(standIn->Ended(), ++runs);
    }

    // A second press while the first one's update runs waits its turn.
    ASSERT_NO_FATAL_FAILURE(ShowOptionsTab());
    ASSERT_EQ(InputInjector::Click(window, Center("UnregisterMIMETypeNow")), B_OK);
    ASSERT_TRUE(harness::WaitFor([&] { return standIn->Started() == runs + 1; }));
    ASSERT_EQ(InputInjector::Click(window, Center("RegisterMIMETypeNow")), B_OK);
    ASSERT_TRUE(harness::Settle(window));
    // With runs at 3, the count must stay at 4 although both buttons were pressed. The fifth start
    // comes after the fourth run has been released.
    EXPECT_EQ(standIn->Started(), runs + 1) << "two updates at once";
    standIn->Release();
    ASSERT_NO_FATAL_FAILURE(Answer("MimeDeleted", "MIME type successfully deleted.\n"));
    ASSERT_TRUE(harness::WaitFor([&] { return standIn->Started() == runs + 2; }));
    EXPECT_EQ(harness::FindWindowByName("MimeInstalled"), nullptr) << "told before its update";
    standIn->Release();
    ASSERT_NO_FATAL_FAILURE(Answer("MimeInstalled", "MIME type successfully installed.\n"));
    // Three earlier runs and these two give five pairs of "start" and "end". Two updates that
    // overlapped would put two starts next to each other and fail the comparison.
    std::vector<std::string> oneAtATime;
    for (int i = 0; i < runs + 2; i++)
        oneAtATime.insert(oneAtATime.end(), {"start", "end"});
    EXPECT_EQ(standIn->Events(), oneAtATime);
    // The install was pressed last, so the package must be there at the end; a swapped order would
    // leave it deleted.
    EXPECT_TRUE(fs::exists(Path(kPackage)));
}

} // namespace
