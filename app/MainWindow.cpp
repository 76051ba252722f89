/*
 * Builds the main window and routes the commands that reach it: MessageReceived passes each code
 * to the file list, the panels, the application's settings or the encode run. File panels answer
 * with refs, which become paths here before the list or the location field gets them. Changes made
 * in the options panel are copied into the TFApp object as their messages arrive, and
 * QuitRequested has them written when the window agrees to close. The run's `encoding` flag
 * decides whether closing asks first.
 */
#include "app/MainWindow.h"

#include <cstring>

#include "app/Commands.h"
#include "app/Readme.h"
#include "app/TFApp.h"
#include "app/TabView.h"
#include "encoding/OggVorbisView.h"
#include "encoding/ProgressWindow.h"
#include "filelist/FilesList.h"
#include "filelist/FilesView.h"
#include "filelist/IncomingFiles.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/app/Message.h"
#include "kits/interface/Button.h"
#include "kits/interface/CheckBox.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/SeparatorItem.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/View.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"
#include "kits/tracker/FilePanel.h"
#include "options/OptionsView.h"

namespace
{

bool IsOn(const BControl* control)
{
    return control->Value() == B_CONTROL_ON;
}

// The item owns the message made for it. It reports to the window its menu is in, unless SetTarget
// names another.
BMenuItem* Item(const char* label, uint32 command, char shortcut = 0)
{
    return new BMenuItem(label, new BMessage(command), shortcut);
}

// The path of the first reference a panel chose, a link followed or kept as itself.
bool FirstChosenPath(BMessage* message, bool followLink, BPath* path)
{
    entry_ref ref;
    // A reply without refs gives false, and the callers then change nothing.
    if (message->FindRef("refs", 0, &ref) != B_OK)
        return false;
    return BEntry(&ref, followLink).GetPath(path) == B_OK;
}

} // namespace

// The order of the steps counts: the height of the menu bar places backView, the width of "Exit"
// places "Encode!", TabView needs encodeButton, and the launch documents need the file list that
// TabView builds.
MainWindow::MainWindow(const std::vector<entry_ref>& launchDocuments)
    : BWindow(BRect(100, 100, 540, 380), "Tarvik OggVorbis Frontend 1.2a", B_TITLED_WINDOW,
              B_ASYNCHRONOUS_CONTROLS | B_NOT_ZOOMABLE | B_NOT_RESIZABLE, B_CURRENT_WORKSPACE)
{
    progressWindow = new ProgressWindow(this);
    progressWindow->Run();

    menuBar = new BMenuBar(BRect(0, 0, 10, 10), "MenuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                           B_ITEMS_IN_ROW, true);
    BMenu* listMenu = new BMenu("List", B_ITEMS_IN_COLUMN);
    listMenu->AddItem(Item("New", Command::kNewList, 'N'));
    listMenu->AddItem(Item("Save...", Command::kSaveList, 'S'));
    listMenu->AddItem(Item("Open...", Command::kOpenList, 'O'));
    listMenu->AddItem(new BSeparatorItem());
    listMenu->AddItem(Item("Exit", Command::kClose, 'Q'));
    // Ctrl+Q asks the window, as its close box does, rather than the application.
    AddShortcut('Q', B_COMMAND_KEY, new BMessage(B_QUIT_REQUESTED));
    menuBar->AddItem(listMenu);
    BMenu* helpMenu = new BMenu("Help", B_ITEMS_IN_COLUMN);
    BMenuItem* readme = Item("Readme", Command::kReadme);
    readme->SetFunctionKey(B_F1_KEY);
    helpMenu->AddItem(readme);
    helpMenu->AddItem(new BSeparatorItem());
    BMenuItem* about = Item("About...", B_ABOUT_REQUESTED);
    // The about box is the application's, so this item must not report to the window.
    about->SetTarget(be_app);
    helpMenu->AddItem(about);
    menuBar->AddItem(helpMenu);
    AddChild(menuBar);

    BRect backFrame = Bounds();
    // Read after AddChild: the bar was made with a token height and takes its fitted one when it
    // is attached.
    backFrame.top = menuBar->Frame().bottom + 1;
    backView = new BView(backFrame, "BackView", B_FOLLOW_ALL_SIDES, 0);
    backView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(backView);

    const float right = backView->Bounds().right;
    const float bottom = backView->Bounds().bottom;
    BRect closeFrame(1, 1, 75, 25);
    // Leaves 5 units at the right and below: with right at 440 the frame runs from 361 to 435.
    // ResizeToPreferred then keeps the left top corner, so another preferred width changes the
    // right margin.
    closeFrame.OffsetBy(right - 74 - 6, bottom - 24 - 6);
    closeButton = new BButton(closeFrame, "CloseButton", "Exit", new BMessage(Command::kClose),
                              B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    closeButton->ResizeToPreferred();
    backView->AddChild(closeButton);

    const float closeWidth = closeButton->Frame().Width();
    BRect encodeFrame(1, 1, 75, 25);
    // Uses the width "Exit" really has after resizing. With right at 440 and a width of 74 the
    // frame runs from 283 to 357, 4 units before "Exit" at 361.
    encodeFrame.OffsetBy(right - 74 - closeWidth - 10, bottom - 24 - 6);
    encodeButton =
        new BButton(encodeFrame, "EncodeButton", "Encode!", new BMessage(Command::kEncode),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    encodeButton->ResizeToPreferred();
    // The list is still empty at this point, so there is nothing to encode.
    encodeButton->SetEnabled(false);
    backView->AddChild(encodeButton);

    BRect tabFrame = backView->Bounds();
    tabFrame.InsetBy(5, 5);
    // The tab view ends at bottom - 34, 5 units above the buttons, whose top is at bottom - 29.
    tabFrame.bottom -= 29;
    tabView = new TabView(tabFrame, encodeButton, this);
    backView->AddChild(tabView);
    tabView->SetTabWidth(B_WIDTH_FROM_WIDEST);

    fileList = tabView->filesView->GetFilesList();

    OpenLaunchDocuments(fileList, launchDocuments);
}

MainWindow::~MainWindow() = default;

// False keeps the window open with nothing written. After true the window is deleted, so all that
// needs its members must happen before the return.
bool MainWindow::QuitRequested()
{
    // The close box (the window's own request) during a run asks first; the application
    // quitting (the session ending, a signal) lets the running files finish.
    const BMessage* request = CurrentMessage();
    if (encoding && request != nullptr && request->what == B_QUIT_REQUESTED &&
        !AgreeToStopForQuit())
        return false;
    // The panels open next time where the user last chose in any of them.
    const std::string chosen = BFilePanel::LastChosenFolder();
    // Empty means there is no choice to remember, and the folder from the settings stays. This
    // comes before WriteOptions so that a new folder is written too.
    if (!chosen.empty())
        tf_app()->panel_folder = chosen;
    tf_app()->WriteOptions();
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}

// Runs with the window locked, either from its own loop or called by TFApp::MessageReceived for
// panel replies. Codes not listed must go on to BWindow, which handles the standard window
// messages.
void MainWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case Command::kClose:
        be_app->PostMessage(B_QUIT_REQUESTED);
        break;
    case Command::kEncode:
        StartEncoding();
        break;
    case Command::kSkipFile:
        SkipFile();
        break;
    case Command::kStopEncoding:
        StopEncoding();
        break;
    case B_SOME_APP_QUIT:
        EncoderQuit(message);
        break;
    case B_SOME_APP_STATUS_LINE:
        EncoderStatus(message);
        break;
    case Command::kEncoderOptions:
        tabView->encoderView->MessageReceived(message);
        break;
    case Command::kMoveUp:
        fileList->MoveUp();
        break;
    case Command::kMoveDown:
        fileList->MoveDown();
        break;
    case Command::kRemoveFiles:
        fileList->RemoveFiles();
        break;
    case Command::kNewList:
        fileList->Clear();
        break;
    case Command::kSaveList:
        fileList->ShowSave();
        break;
    case Command::kOpenList:
        fileList->ShowOpen();
        break;
    case Command::kSaveListChosen:
        SaveListChosen(message);
        break;
    case Command::kOpenListChosen:
        OpenListChosen(message);
        break;
    case Command::kAddFiles:
        ShowAddFilesPanel();
        break;
    case Command::kLocateEncoder:
        tabView->optionsView->locatePanel->Show();
        break;
    case Command::kLocatePanelChosen:
        EncoderLocationChosen(message);
        break;
    case Command::kLocationModified:
        EncoderLocationModified();
        break;
    case Command::kDontCloseOnAdd:
        // A check box has its new value before it sends its message, so the state is read from the
        // control.
        tf_app()->dont_close_on_add = IsOn(tabView->optionsView->dontCloseOnAddBox);
        break;
    case Command::kDontClearOnOpen:
        tf_app()->dont_clear_on_open = IsOn(tabView->optionsView->dontClearOnOpenBox);
        break;
    case Command::kSelfRegisterMime:
        tf_app()->self_register_mime_type = IsOn(tabView->optionsView->selfRegisterBox);
        break;
    case Command::kFilesAtOnce:
        FilesAtOnceChosen(message);
        break;
    case Command::kRegisterMimeNow:
        tf_app()->RegisterMIMEType(true);
        break;
    case Command::kUnregisterMimeNow:
        tf_app()->UnregisterMIMEType();
        break;
    case Command::kReadme:
        OpenReadme();
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

// Sets only the field, so that typed and chosen locations reach the setting by one route,
// EncoderLocationModified. The lock may already be held here; looper locks nest, and each Lock
// needs its Unlock.
void MainWindow::EncoderLocationChosen(BMessage* message)
{
    // A chosen link is kept as the link: the user may point it elsewhere later.
    BPath path;
    if (!FirstChosenPath(message, false, &path))
        return;
    // The field's modification message then copies the text into the setting.
    Lock();
    tabView->optionsView->locationField->SetText(path.Path());
    Unlock();
}

void MainWindow::EncoderLocationModified()
{
    const char* text = tabView->optionsView->locationField->Text();
    char* location = tf_app()->encoder_location.get();
    // strncpy adds no NUL when the text fills the space it is given, hence the line below: with a
    // capacity of 1024, a text of 2000 bytes is cut to 1023.
    std::strncpy(location, text, TFApp::kLocationCapacity - 1);
    location[TFApp::kLocationCapacity - 1] = '\0';
}

void MainWindow::FilesAtOnceChosen(BMessage* message)
{
    int32 count;
    // FindInt32 comes first, as count is unset when it fails. Out of range values, such as 0,
    // leave the setting as it was.
    if (message->FindInt32("count", &count) == B_OK && count >= 1 &&
        count <= TFApp::MaxFilesAtOnce())
        tf_app()->files_at_once = count;
}

// The panel sends folder and name apart, because the file need not exist yet. The name points into
// the message and is copied into target while the message is still there.
void MainWindow::SaveListChosen(BMessage* message)
{
    entry_ref directory;
    const char* name;
    if (message->FindRef("directory", &directory) != B_OK ||
        message->FindString("name", &name) != B_OK)
        return;
    BEntry entry(&directory, true);
    BPath path;
    if (entry.GetPath(&path) != B_OK) {
        // The folder went away after it was chosen: the save fails, and says so.
        fileList->Save(nullptr);
        return;
    }
    std::string target = std::string(path.Path()) + "/" + name;
    fileList->Save(target.c_str());
}

// Here a link is followed, unlike for the encoder's location, so the list is opened by the path of
// the file itself.
void MainWindow::OpenListChosen(BMessage* message)
{
    BPath path;
    if (FirstChosenPath(message, true, &path))
        fileList->Open(path.Path());
}
