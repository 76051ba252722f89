// An open or save panel: a window of its own, made of the kit's controls, in which the
// user picks entries of a folder (open mode) or a folder and a name (save mode).
//
// Open mode sends the panel's message (a copy of it; B_REFS_RECEIVED by default) with
// one "refs" entry_ref per chosen entry, in list order. Only entries of the node
// flavours given can be chosen (0 means B_FILE_NODE); folders can always be entered.
// A link is chosen as a link with B_SYMLINK_NODE, and otherwise counts as what it leads
// to; either way its reference is the link's own entry, never its target.
// Save mode sends the message (B_SAVE_REQUESTED by default) with "directory" (the
// folder's entry_ref) and "name" (the typed name); an empty name sends nothing. A typed
// folder part that names a folder becomes "directory". A name that cannot be saved
// under (a missing folder part, "..", an existing folder, one too long) is sent all the
// same, "directory" and "name" joined giving back what was typed, so that the
// receiver's save fails and can tell the user.
// Before a file that exists is replaced, the alert "ReplaceFile" asks "Cancel" or
// "Replace" (the default); only "Replace" sends, and "Cancel" leaves the panel open.
// Messages go to the target, or to be_app when none was given. Cancel sends nothing
// and hides the panel; a choice hides it when HidesWhenDone().
//
// Entries are listed folders first, in the order people read names (FolderModel.h).
// Letters typed in the list select the first entry whose name starts with them; Ctrl+H
// shows or hides the names that start with ".". A column at the left offers the places
// of Places.h; a click on one shows its folder.
//
// The first folder shown is the one given, else the current directory, else (when that
// is "/", as for a program started from the desktop) the home folder.
//
// The panel's window runs its own loop from construction on, starts hidden and lives
// until the panel is deleted; its close box hides it. Every call locks the window and
// may come from any thread; calls on a panel whose window has gone do nothing.
#pragma once

#include <string>

#include "kits/app/Messenger.h"
#include "kits/support/EntryRef.h"
#include "kits/tracker/FilePanelDefs.h"
#include "kits/tracker/RefFilter.h"

class BEntry;
class BMessage;
class BWindow;
class PanelWindow;

class BFilePanel
{
public:
    // target and message are copied (the caller keeps its own); the filter is not owned.
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
               const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
               bool allowMultipleSelection = true, BMessage* message = nullptr,
               BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel(); // quits the window

    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

    // Shows the panel in front, reading its folder again when it was hidden.
    void Show();
    void Hide();
    bool IsShowing() const;

    // The panel's window, for its title and such; null once it has gone.
    BWindow* Window() const;
    file_panel_mode PanelMode() const { return fMode; }

    // An empty messenger sends to be_app again.
    void SetTarget(BMessenger target);
    BMessenger Messenger() const;
    // Copied; null brings back the default message.
    void SetMessage(BMessage* message);
    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const;
    // Adds a choice to the "Show:" menu at the bottom left, which appears with the first
    // choice added; that one is chosen at once. Choosing one sets its filter (null lists
    // everything) as SetRefFilter does. The filter is not owned.
    void AddFilterChoice(const char* label, BRefFilter* filter);
    void SetHideWhenDone(bool hide);
    bool HidesWhenDone() const;
    void SetButtonLabel(file_panel_button button, const char* label);
    // The name field's text (save mode).
    void SetSaveText(const char* text);

    // B_BAD_VALUE for null, or the error that kept the folder from being read
    // (B_ENTRY_NOT_FOUND, B_NOT_A_DIRECTORY, ...); the folder shown then stays.
    status_t SetPanelDirectory(const char* path);
    status_t SetPanelDirectory(const entry_ref* ref);
    status_t SetPanelDirectory(const BEntry* entry);
    status_t GetPanelDirectory(entry_ref* ref) const;
    // Reads the folder again.
    void Refresh();

    // The folder in which any panel of the program last sent a choice: the folder shown
    // (open mode) or the "directory" sent (save mode). Empty before the first choice.
    // Programs keep it between runs and give it to their panels as the start folder.
    static std::string LastChosenFolder();

private:
    // The window, locked, or null when it has gone; Unlock() after a non-null one.
    PanelWindow* LockWindow() const;
    void UnlockWindow() const;

    file_panel_mode fMode;
    PanelWindow* fWindow;
    BMessenger fWindowMessenger;
};
