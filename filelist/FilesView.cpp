/*
 * Builds the tab once, in its constructor: the panel first, then the buttons along the bottom
 * edge, then the list in the space above them. The buttons must exist before the list is given
 * them, since the list enables and disables them from then on. The view handles no messages
 * itself; a button's command and the panel's choice are dealt with elsewhere.
 */
#include "filelist/FilesView.h"

#include "app/Commands.h"
#include "app/TFApp.h"
#include "filelist/AudioFileFilter.h"
#include "filelist/FilesList.h"
#include "kits/app/Message.h"
#include "kits/interface/Button.h"
#include "kits/interface/ScrollView.h"
#include "kits/interface/Window.h"
#include "kits/tracker/FilePanel.h"

namespace
{

// Holds no state, so one serves the program.
AudioFileFilter gAudioFiles;

BButton* MakeButton(BRect frame, const char* name, const char* label, uint32 command,
                    uint32 resizingMode)
{
    BButton* button = new BButton(frame, name, label, new BMessage(command), resizingMode,
                                  B_WILL_DRAW | B_NAVIGABLE);
    // The left and top stay and the label decides the size, so the frames below mostly serve to
    // place the buttons.
    button->ResizeToPreferred();
    return button;
}

} // namespace

FilesView::FilesView(BRect frame, BButton* encodeButton, MainWindow* window)
    : BView(frame, "Files", B_FOLLOW_NONE, 0)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    // Several files may be chosen at once. The last argument, hiding after a choice, is only a
    // start: ShowAddFilesPanel sets it anew before each showing.
    addPanel = std::make_unique<BFilePanel>(B_OPEN_PANEL, nullptr, nullptr, B_FILE_NODE, true,
                                            nullptr, nullptr, true, true);
    // The panel's window runs in a thread of its own, so it is locked while its title changes.
    addPanel->Window()->Lock();
    addPanel->Window()->SetTitle("Add files");
    addPanel->Window()->Unlock();
    addPanel->SetButtonLabel(B_DEFAULT_BUTTON, "Add");
    addPanel->AddFilterChoice("Audio files", &gAudioFiles);
    addPanel->AddFilterChoice("All files", nullptr);
    // Where the user last chose, unless it has gone: then where the panel starts anyway.
    addPanel->SetPanelDirectory(tf_app()->panel_folder.c_str());

    const float right = Bounds().right;
    const float bottom = Bounds().bottom;

    removeButton = MakeButton(BRect(right - 74, bottom - 24, right, bottom), "RemoveFiles",
                              "Remove", Command::kRemoveFiles, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    // The list starts empty, so nothing is selected that could be removed or moved.
    removeButton->SetEnabled(false);
    AddChild(removeButton);

    addButton = MakeButton(BRect(right - 153, bottom - 24, right, bottom), "AddFiles", "Add...",
                           Command::kAddFiles, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    AddChild(addButton);

    moveUpButton = MakeButton(BRect(-1, bottom - 24, right, bottom), "MoveUp", "Move up",
                              Command::kMoveUp, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    moveUpButton->SetEnabled(false);
    AddChild(moveUpButton);

    // Taken from the real frame, as the width of "Move up" is known only after it was sized to its
    // label.
    const float moveDownLeft = moveUpButton->Frame().right + 5;
    moveDownButton = MakeButton(BRect(moveDownLeft, bottom - 24, right, bottom), "MoveDown",
                                "Move down", Command::kMoveDown, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    moveDownButton->SetEnabled(false);
    AddChild(moveDownButton);

    BRect listFrame = Bounds();
    listFrame.InsetBy(2, 2);
    listFrame.right -= 14;
    // Leaves the buttons' 24 and a gap: with a bottom of 200 the list ends at 200 - 2 - 29 = 169,
    // and the buttons start at 176.
    listFrame.bottom -= 29;
    fileList = new FilesList(listFrame, window);
    fileList->SetButtons(encodeButton, removeButton, moveUpButton, moveDownButton);

    // Only the scroll view is added to the tab; the list comes in as its target.
    scrollView = new BScrollView("FilesScroll", fileList, B_FOLLOW_ALL_SIDES, B_WILL_DRAW, false,
                                 true, B_FANCY_BORDER);
    AddChild(scrollView);
}

// Defined here, where BFilePanel is a complete type, as the unique_ptr needs that to delete the
// panel.
FilesView::~FilesView() = default;
