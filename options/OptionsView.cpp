/*
 * Builds the options tab from top to bottom, placing each row from the frame of the row above, so
 * a control needs its final size before the next one is made. The starting states come from the
 * application object, and later changes leave as the command message each control carries. The
 * file panel is made here along with the controls, but is held by a unique_ptr, while the controls
 * are children of the view.
 */
#include "options/OptionsView.h"

#include <string>

#include "app/Commands.h"
#include "app/TFApp.h"
#include "kits/app/Message.h"
#include "kits/interface/Button.h"
#include "kits/interface/CheckBox.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "kits/tracker/FilePanel.h"

namespace
{

constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kTopLeft = B_FOLLOW_TOP | B_FOLLOW_LEFT;

// A check box under `above`, 5 pixels down, sized to its label.
BCheckBox* MakeBox(BView* parent, float above, const char* name, const char* label, uint32 command,
                   bool on)
{
    // The bottom of 1 is only a placeholder. ResizeToPreferred gives the real height, and must run
    // before the box is returned because the caller reads Frame().bottom to place the next row: a
    // box ending at 40 puts the next one's top at 45.
    BCheckBox* box = new BCheckBox(BRect(0, above + 5, parent->Bounds().right, 1), name, label,
                                   new BMessage(command), kTopLeft, kControlFlags);
    box->ResizeToPreferred();
    box->SetValue(on ? B_CONTROL_ON : B_CONTROL_OFF);
    parent->AddChild(box);
    return box;
}

} // namespace

OptionsView::OptionsView(BRect frame) : BView(frame, "Program options", B_FOLLOW_NONE, 0)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    const float right = Bounds().right;
    const TFApp* app = tf_app();

    browseButton = new BButton(BRect(right - 74, 0, right, 24), "SetEncoderLocation", "Browse...",
                               new BMessage(Command::kLocateEncoder), B_FOLLOW_TOP | B_FOLLOW_RIGHT,
                               kControlFlags);
    browseButton->ResizeToPreferred();
    // Only the width is kept from the preferred size; the height is set back to 20.
    browseButton->ResizeTo(browseButton->Bounds().Width(), 20);
    AddChild(browseButton);

    locationField =
        new BTextControl(BRect(0, 1, right, 2), "EncoderLocation", "Oggenc location:", "", nullptr,
                         B_FOLLOW_TOP | B_FOLLOW_LEFT_RIGHT, kControlFlags);
    locationField->SetModificationMessage(new BMessage(Command::kLocationModified));
    locationField->ResizeToPreferred();
    locationField->SetDivider(115);
    // The field starts at 0 and so ends 5 pixels before the button's left edge: with `right` at
    // 400 it ends at 321 and the button starts at 326.
    locationField->ResizeTo(right - 79, locationField->Bounds().Height());
    BTextView* text = locationField->TextView();
    // The text view is sized by hand to stay within the field: with `right` at 400 it is 197 wide,
    // and 115 for the divider plus 197 is 312, short of the field's 321.
    text->ResizeTo(right - 203, text->Bounds().Height());
    // 1023 bytes and the NUL make SettingValues::kLocationCapacity, so a location typed here
    // passes the size check when it is read back.
    text->SetMaxBytes(kMaxLocationBytes);
    AddChild(locationField);

    BMessage chosen(Command::kLocatePanelChosen);
    // One file or symbolic link can be chosen, not a folder. The last two arguments make the panel
    // modal and hide it once a choice is made.
    locatePanel =
        std::make_unique<BFilePanel>(B_OPEN_PANEL, nullptr, nullptr, B_FILE_NODE | B_SYMLINK_NODE,
                                     false, &chosen, nullptr, true, true);
    if (BWindow* panelWindow = locatePanel->Window()) {
        // A window runs in its own thread, so it is locked while its title is set.
        panelWindow->Lock();
        panelWindow->SetTitle("Locate Oggenc");
        panelWindow->Unlock();
    }
    locatePanel->SetButtonLabel(B_DEFAULT_BUTTON, "Select");
    locatePanel->SetButtonLabel(B_CANCEL_BUTTON, "Cancel");
    locatePanel->SetPanelDirectory(app->panel_folder.c_str());

    dontCloseOnAddBox = MakeBox(this, locationField->Frame().bottom, "DontCloseOnAdd",
                                "Do not close \"Add files\" panel on adding files",
                                Command::kDontCloseOnAdd, app->dont_close_on_add);
    dontClearOnOpenBox = MakeBox(this, dontCloseOnAddBox->Frame().bottom, "DontClearOnOpen",
                                 "Do not clear current list when opening another list",
                                 Command::kDontClearOnOpen, app->dont_clear_on_open);
    selfRegisterBox = MakeBox(this, dontClearOnOpenBox->Frame().bottom, "SelfRegisterMIMEType",
                              "Self-install MIME type on startup", Command::kSelfRegisterMime,
                              app->self_register_mime_type);

    const float buttonsTop = selfRegisterBox->Frame().bottom + 5;
    BButton* install =
        new BButton(BRect(19, buttonsTop, 20, 1), "RegisterMIMETypeNow", "Install MIME type now",
                    new BMessage(Command::kRegisterMimeNow), kTopLeft, kControlFlags);
    install->ResizeToPreferred();
    AddChild(install);
    // Taken from the install button's frame after it was sized to its label, so a longer label
    // pushes this button right instead of running under it.
    const float deleteLeft = install->Frame().right + 4;
    BButton* remove = new BButton(BRect(deleteLeft, buttonsTop, 21, 1), "UnregisterMIMETypeNow",
                                  "Delete MIME type now", new BMessage(Command::kUnregisterMimeNow),
                                  kTopLeft, kControlFlags);
    remove->ResizeToPreferred();
    AddChild(remove);

    BMenu* countMenu = new BMenu("FilesAtOnceMenu", B_ITEMS_IN_COLUMN);
    for (int32 count = 1; count <= TFApp::MaxFilesAtOnce(); count++) {
        BMessage* chosen = new BMessage(Command::kFilesAtOnce);
        chosen->AddInt32("count", count);
        countMenu->AddItem(new BMenuItem(std::to_string(count).c_str(), chosen));
    }
    // With both modes on, marking an item unmarks the others and shows its text as the menu's
    // label.
    countMenu->SetRadioMode(true);
    countMenu->SetLabelFromMarked(true);
    // Items count from 0 and settings from 1, so 4 files at once is item 3. A count without an
    // item gives null and leaves nothing marked.
    if (BMenuItem* current = countMenu->ItemAt(app->files_at_once - 1))
        current->SetMarked(true);
    filesAtOnceField =
        new BMenuField(BRect(0, install->Frame().bottom + 5, right, 1), "FilesAtOnce",
                       "Files at once:", countMenu, kTopLeft, kControlFlags);
    filesAtOnceField->ResizeToPreferred();
    AddChild(filesAtOnceField);

    locationField->SetText(app->encoder_location.get());
}

// Defined here because the header only forward-declares BFilePanel, and unique_ptr needs the
// complete type to delete it.
OptionsView::~OptionsView() = default;
