// The window of a BFilePanel: the places (Places.h) in a column at the left, the
// folder's path at the top (a path typed there and Enter go to it), a "Parent" button
// beside it, the folder's entries in a list (folders marked with a trailing "/"), in
// save mode a name field, once it has choices a "Show:" menu of filters at the bottom
// left, and the cancel and default buttons at the bottom right. It is made hidden and
// runs its loop from then on. Everything here is called with the window locked;
// BFilePanel does the locking.
//
// What the user does, and what follows:
//   click, Shift-click, Ctrl-click    selects rows (one only without multiple selection)
//   double click on a folder           enters it, whatever may be chosen
//   double click on another row        chooses, as the default button does
//   the default button, open mode      sends the selected rows that may be chosen, in
//                                      list order; with none of them but a lone folder
//                                      selected, enters that folder
//   the default button, save mode      sends the folder and the typed name
//   the default button, save mode,     asks "Cancel" or "Replace" in the alert
//     over an existing file            "ReplaceFile"; only "Replace" sends
//   Parent                             goes up one folder, the one left selected
//   a click on a place                 shows its folder; the keyboard stays where it was
//   a choice in the "Show:" menu       lists the folder again through its filter
//   letters typed in the list          select the first row whose name starts so
//   Ctrl+H                             shows or hides names that start with "."
//   Cancel, Escape, the close box      hides the window, sending nothing
// After a choice the window hides when HidesWhenDone(). The default button is disabled
// while pressing it would do nothing. The place whose folder is shown stays marked. The
// places are for the mouse: they take no part in keyboard navigation. A screen reader
// hears the folder's list named by the folder's path and the places by their heading.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kits/app/Messenger.h"
#include "kits/interface/Window.h"
#include "kits/tracker/FilePanelDefs.h"
#include "kits/tracker/FolderModel.h"
#include "kits/tracker/Places.h"

class BButton;
class BListView;
class BMenuField;
class PanelList;
class BRefFilter;
class BScrollView;
class BStringItem;
class BTextControl;

class PanelWindow : public BWindow
{
public:
    PanelWindow(file_panel_mode mode, uint32 nodeFlavors, bool allowMultipleSelection, bool modal);
    ~PanelWindow() override;

    file_panel_mode Mode() const { return fMode; }

    // An empty messenger (BMessenger()) sends to be_app.
    void SetTarget(BMessenger target) { fTarget = target; }
    BMessenger Target() const { return fTarget; }
    // Copied; null brings back the default (B_REFS_RECEIVED or B_SAVE_REQUESTED).
    void SetMessage(const BMessage* message);
    void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
    bool HidesWhenDone() const { return fHideWhenDone; }
    // Not owned; the folder is read again with it.
    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const { return fModel.Filter(); }
    // See BFilePanel::AddFilterChoice.
    void AddFilterChoice(const char* label, BRefFilter* filter);
    void SetButtonLabel(file_panel_button button, const char* label);
    // The name field's text; ignored in open mode.
    void SetSaveText(const char* text);

    // Shows the folder (a link to one is followed); an error leaves the current one.
    status_t SetFolder(const char* path);
    status_t GetFolder(entry_ref* ref) const;
    // Reads the folder again, keeping the selected names selected in open mode.
    void Refresh();

    // Reads the folder again when hidden, then shows the window in front with the
    // keyboard in the list (open mode) or the name field (save mode).
    void Present();
    // Hides the window unless it is hidden already.
    void Dismiss();

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

private:
    void BuildViews();
    void LayoutBottomRow();
    void FillPlaces();
    void MarkShownPlace();
    void PlaceChosen();
    void FilterChosen(BMessage* message);
    void FillList(const std::vector<std::string>& selectNames);
    std::vector<std::string> SelectedNames() const;
    const FolderEntry* SelectedEntry(int32 i) const;
    bool SelectionIsOneFolder() const;
    bool SelectionHasChoice() const;
    void SelectionChanged();
    void UpdateDefaultButton();

    void Invoked();
    void DefaultPressed();
    void Cancel();
    void GoToParent();
    void GoToTypedPath();
    void EnterFolder(const FolderEntry& entry);
    bool TypeToSelect(const char* bytes, uint32 modifiers, int64 when);
    void ToggleHidden();
    void ChooseSelection();
    void SplitTypedName(const std::string& typed, std::string* folder, std::string* name) const;
    void Save();
    void AskToReplace(const std::string& name, const std::string& folder, const BMessage& save);
    void ReplaceAnswered(BMessage* answer);
    void Deliver(BMessage* message, const std::string& folder);

    file_panel_mode fMode;
    uint32 fFlavors;
    BMessenger fTarget;
    std::unique_ptr<BMessage> fMessage;
    bool fHideWhenDone = true;
    FolderModel fModel;
    std::string fTyped; // the start of a name typed in the list
    int64 fTypedWhen = 0;

    BTextControl* fPathField = nullptr;
    BButton* fParentButton = nullptr;
    PanelList* fList = nullptr;
    BScrollView* fScroll = nullptr;
    BTextControl* fNameField = nullptr; // save mode only
    BButton* fCancelButton = nullptr;
    BButton* fDefaultButton = nullptr;
    std::vector<std::unique_ptr<BStringItem>> fItems; // the list's rows, row i for entry i

    PanelList* fPlaces = nullptr;
    std::vector<Place> fPlaceList;                         // place i is row i
    std::vector<std::unique_ptr<BStringItem>> fPlaceItems; // the places' rows
    BMenuField* fShowField = nullptr;                      // made with the first filter choice
    std::vector<BRefFilter*> fFilterChoices;               // item i of the "Show:" menu
};
