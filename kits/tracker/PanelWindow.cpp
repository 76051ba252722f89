// Sections: construction and layout; settings; the folder and its rows; showing and
// hiding; input; choosing and sending.
#include "kits/tracker/PanelWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/interface/Invoker.h"
#include "kits/interface/ListView.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/ScrollBar.h"
#include "kits/interface/ScrollView.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/StringView.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/storage/Directory.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"
#include "kits/storage/StorageDefs.h"
#include "kits/tracker/ChosenFolder.h"
#include "kits/tracker/NameOrder.h"

namespace
{

enum : uint32 {
    kParentPressed = FourCC("fpPA"),
    kCancelPressed = FourCC("fpCA"),
    kDefaultPressed = FourCC("fpDF"),
    kSelectionChanged = FourCC("fpSL"),
    kRowsInvoked = FourCC("fpIN"),
    kNameChanged = FourCC("fpNM"),
    kReplaceAnswered = FourCC("fpRP"),
    kPlaceChosen = FourCC("fpPL"),
    kFilterChosen = FourCC("fpSH"),
};

// Letters typed further apart than this start a new name to look for.
constexpr int64 kTypingPause = 1000000; // microseconds

constexpr float kMargin = 10;
constexpr float kGap = 10;
constexpr float kPlacesWidth = 130;
constexpr BRect kFrame(120, 100, 779, 459); // 660 by 360: the places and a list of 520

const char* DefaultTitle(file_panel_mode mode)
{
    return mode == B_SAVE_PANEL ? "Save" : "Open";
}

std::string RowText(const FolderEntry& entry)
{
    return entry.IsFolder() ? entry.ref.name + "/" : entry.ref.name;
}

// A typed path made absolute: "~" is the home folder, a relative path is taken
// against the folder shown.
std::string Expand(const std::string& typed, const std::string& folder)
{
    if (typed == "~" || typed.rfind("~/", 0) == 0) {
        const char* home = getenv("HOME");
        if (home != nullptr && home[0] == '/')
            return std::string(home) + typed.substr(1);
    }
    if (!typed.empty() && typed[0] == '/')
        return typed;
    return folder + "/" + typed;
}

// A name a file can have in a folder: the folder's own "." and ".." are none.
bool IsFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != "..";
}

bool IsControlDown(uint32 modifiers)
{
    return (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0;
}

int64 Now()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// A list with no label of its own, named for screen readers after what a sighted user
// reads beside it.
class PanelList : public BListView
{
public:
    using BListView::BListView;

    void SetSpokenName(std::string name) { fSpokenName = std::move(name); }

    void GetAccessibleNode(AccessibleNode* node) const override
    {
        BListView::GetAccessibleNode(node);
        node->name = fSpokenName;
    }

private:
    std::string fSpokenName;
};

// --- Construction and layout ------------------------------------------------------------

PanelWindow::PanelWindow(file_panel_mode mode, uint32 nodeFlavors, bool allowMultipleSelection,
                         bool modal)
    // A dialog either way: a panel that is not modal floats over the application's
    // windows, transient for the one it was opened from.
    : BWindow(kFrame, DefaultTitle(mode), B_TITLED_WINDOW_LOOK,
              modal ? B_MODAL_APP_WINDOW_FEEL : B_FLOATING_APP_WINDOW_FEEL, B_NOT_ZOOMABLE),
      fMode(mode), fFlavors(nodeFlavors == 0 ? uint32(B_FILE_NODE) : nodeFlavors)
{
    BuildViews();
    fList->SetListType(allowMultipleSelection && mode == B_OPEN_PANEL ? B_MULTIPLE_SELECTION_LIST
                                                                      : B_SINGLE_SELECTION_LIST);
}

PanelWindow::~PanelWindow()
{
    // The rows go before the list does; the list must not speak of them afterwards.
    fList->SetSelectionMessage(nullptr);
    fList->MakeEmpty();
    fItems.clear();
    fPlaces->SetSelectionMessage(nullptr);
    fPlaces->MakeEmpty();
    fPlaceItems.clear();
}

void PanelWindow::BuildViews()
{
    const BRect bounds = Bounds();
    // Everything but the places and the bottom row keeps right of the places.
    const float left = kMargin + kPlacesWidth + kGap;

    fParentButton = new BButton(BRect(0, 0, 1, 1), "ParentButton", "Parent",
                                new BMessage(kParentPressed), B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    fParentButton->ResizeToPreferred();
    fParentButton->MoveTo(bounds.right - kMargin - fParentButton->Frame().Width(), kMargin);
    AddChild(fParentButton);
    const BRect parent = fParentButton->Frame();

    fPathField =
        new BTextControl(BRect(left, kMargin, parent.left - kGap, kMargin + 1), "PanelPath",
                         "Folder:", "", nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fPathField->ResizeToPreferred();
    fPathField->SetDivider(fPathField->StringWidth("Folder:") + 8);
    fPathField->MoveTo(
        left, parent.top + std::max(0.0f, (parent.Height() - fPathField->Frame().Height()) / 2));
    AddChild(fPathField);

    fDefaultButton =
        new BButton(BRect(0, 0, 1, 1), "DefaultButton", fMode == B_SAVE_PANEL ? "Save" : "Open",
                    new BMessage(kDefaultPressed), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fCancelButton = new BButton(BRect(0, 0, 1, 1), "CancelButton", "Cancel",
                                new BMessage(kCancelPressed), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    AddChild(fCancelButton);
    AddChild(fDefaultButton);
    fDefaultButton->MakeDefault(true);
    if (fMode == B_SAVE_PANEL) {
        fNameField = new BTextControl(BRect(kMargin, 0, kMargin + 100, 1), "SaveName", "Name:", "",
                                      nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
        fNameField->ResizeToPreferred();
        fNameField->SetDivider(fNameField->StringWidth("Name:") + 8);
        fNameField->SetModificationMessage(new BMessage(kNameChanged));
        AddChild(fNameField);
    }
    LayoutBottomRow();

    // The list fills what is left, inside the scroll view's border and bar.
    const float top = std::max(parent.bottom, fPathField->Frame().bottom) + kGap;
    const float bottom = fDefaultButton->Frame().top - kGap;
    const BRect listFrame(left + 2, top + 2, bounds.right - kMargin - 2 - B_V_SCROLL_BAR_WIDTH,
                          bottom - 2);
    fList = new PanelList(listFrame, "PanelList", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
    fList->SetSelectionMessage(new BMessage(kSelectionChanged));
    fList->SetInvocationMessage(new BMessage(kRowsInvoked));
    fScroll =
        new BScrollView("PanelScroll", fList, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER);
    AddChild(fScroll);

    // The places: their heading level with the path, their rows level with the folder's.
    BStringView* heading =
        new BStringView(BRect(kMargin, 0, kMargin + kPlacesWidth, 1), "PlacesHeading", "Places");
    heading->ResizeToPreferred();
    const BRect path = fPathField->Frame();
    heading->MoveTo(kMargin,
                    path.top + std::max(0.0f, (path.Height() - heading->Frame().Height()) / 2));
    AddChild(heading);
    fPlaces = new PanelList(BRect(kMargin + 2, top + 2, kMargin + kPlacesWidth - 2, bottom - 2),
                            "PanelPlaces", B_SINGLE_SELECTION_LIST,
                            B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW | B_FRAME_EVENTS);
    fPlaces->SetSelectionMessage(new BMessage(kPlaceChosen));
    fPlaces->SetSpokenName(heading->Text());
    AddChild(new BScrollView("PlacesScroll", fPlaces, B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, 0, false,
                             false, B_FANCY_BORDER));
    FillPlaces();
    UpdateDefaultButton();
}

// The buttons keep their right edges at the window's; the name field takes what is
// left of their row. Run again whenever a label changes.
void PanelWindow::LayoutBottomRow()
{
    const BRect bounds = Bounds();
    fDefaultButton->ResizeToPreferred();
    BRect frame = fDefaultButton->Frame();
    fDefaultButton->MoveTo(bounds.right - kMargin - frame.Width(),
                           bounds.bottom - kMargin - frame.Height());
    const BRect defaultFrame = fDefaultButton->Frame();

    fCancelButton->ResizeToPreferred();
    frame = fCancelButton->Frame();
    fCancelButton->MoveTo(defaultFrame.left - kGap - frame.Width(),
                          defaultFrame.bottom - frame.Height());

    const BRect cancel = fCancelButton->Frame();
    float left = kMargin;
    if (fShowField != nullptr) {
        fShowField->ResizeToPreferred();
        const float height = fShowField->Frame().Height();
        fShowField->MoveTo(kMargin, cancel.top + std::max(0.0f, (cancel.Height() - height) / 2));
        left = fShowField->Frame().right + kGap;
    }
    if (fNameField != nullptr) {
        const float height = fNameField->Frame().Height();
        fNameField->MoveTo(left, cancel.top + std::max(0.0f, (cancel.Height() - height) / 2));
        fNameField->ResizeTo(std::max(40.0f, cancel.left - 2 * kGap - left), height);
    }
}

// --- Settings ---------------------------------------------------------------------------

void PanelWindow::SetMessage(const BMessage* message)
{
    fMessage = message != nullptr ? std::make_unique<BMessage>(*message) : nullptr;
}

void PanelWindow::SetRefFilter(BRefFilter* filter)
{
    fModel.SetFilter(filter);
    Refresh();
}

void PanelWindow::AddFilterChoice(const char* label, BRefFilter* filter)
{
    if (label == nullptr)
        return;
    const bool first = fShowField == nullptr;
    if (first) {
        BMenu* menu = new BMenu("PanelShowMenu", B_ITEMS_IN_COLUMN);
        menu->SetRadioMode(true);
        menu->SetLabelFromMarked(true);
        fShowField = new BMenuField(BRect(kMargin, 0, kMargin + 100, 1), "PanelShow", "Show:", menu,
                                    B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
        AddChild(fShowField);
    }
    // The item sends its place in the menu, which is the filter's in fFilterChoices.
    BMenuItem* item = new BMenuItem(label, new BMessage(kFilterChosen));
    fShowField->Menu()->AddItem(item);
    fFilterChoices.push_back(filter);
    if (first) {
        item->SetMarked(true);
        SetRefFilter(filter);
    }
    LayoutBottomRow();
}

void PanelWindow::FilterChosen(BMessage* message)
{
    const int32 index = message->GetInt32("index", -1);
    if (index < 0 || size_t(index) >= fFilterChoices.size())
        return;
    SetRefFilter(fFilterChoices[size_t(index)]);
}

void PanelWindow::SetButtonLabel(file_panel_button button, const char* label)
{
    if (label == nullptr)
        return;
    BButton* target = button == B_CANCEL_BUTTON ? fCancelButton : fDefaultButton;
    target->SetLabel(label);
    LayoutBottomRow();
}

void PanelWindow::SetSaveText(const char* text)
{
    if (fNameField == nullptr)
        return;
    fNameField->SetText(text != nullptr ? text : "");
    UpdateDefaultButton();
}

// --- The folder and its rows ------------------------------------------------------------

status_t PanelWindow::SetFolder(const char* path)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    status_t status = fModel.SetTo(path);
    if (status != B_OK)
        return status;
    FillList({});
    return B_OK;
}

status_t PanelWindow::GetFolder(entry_ref* ref) const
{
    return fModel.GetRef(ref);
}

void PanelWindow::Refresh()
{
    if (fModel.Path().empty())
        return;
    const std::string before = fModel.Path();
    // A row selected again in save mode would put its name over the one set meanwhile.
    std::vector<std::string> selected =
        fMode == B_OPEN_PANEL ? SelectedNames() : std::vector<std::string>();
    if (fModel.Reload() != B_OK)
        return;
    FillList(fModel.Path() == before ? selected : std::vector<std::string>());
}

void PanelWindow::FillList(const std::vector<std::string>& selectNames)
{
    fList->MakeEmpty();
    fItems.clear();
    std::vector<BListItem*> rows;
    rows.reserve(size_t(fModel.CountEntries()));
    for (int32 i = 0; i < fModel.CountEntries(); i++) {
        fItems.push_back(std::make_unique<BStringItem>(RowText(*fModel.EntryAt(i)).c_str()));
        rows.push_back(fItems.back().get());
    }
    fList->AddList(rows);
    fList->ScrollTo(BPoint(0, 0));
    for (const std::string& name : selectNames) {
        int32 index = fModel.IndexOf(name.c_str());
        if (index >= 0)
            fList->Select(index, true);
    }
    if (fList->CurrentSelection(0) >= 0)
        fList->ScrollToSelection();
    fPathField->SetText(fModel.Path().c_str());
    fList->SetSpokenName(fModel.Path());
    MarkShownPlace();
    UpdateDefaultButton();
}

// Read again each time the panel shows: bookmarks change while the program runs.
void PanelWindow::FillPlaces()
{
    fPlaces->MakeEmpty();
    fPlaceItems.clear();
    fPlaceList = read_places();
    std::vector<BListItem*> rows;
    rows.reserve(fPlaceList.size());
    for (const Place& place : fPlaceList) {
        fPlaceItems.push_back(std::make_unique<BStringItem>(place.label.c_str()));
        rows.push_back(fPlaceItems.back().get());
    }
    fPlaces->AddList(rows);
    MarkShownPlace();
}

void PanelWindow::MarkShownPlace()
{
    for (size_t i = 0; i < fPlaceList.size(); i++) {
        if (fPlaceList[i].path == fModel.Path()) {
            if (!fPlaces->IsItemSelected(int32(i)))
                fPlaces->Select(int32(i));
            return;
        }
    }
    fPlaces->DeselectAll();
}

// The marked place changed: by a click, unless it is the folder shown already (the mark
// follows the folder).
void PanelWindow::PlaceChosen()
{
    const int32 index = fPlaces->CurrentSelection(0);
    if (index < 0 || size_t(index) >= fPlaceList.size())
        return;
    const std::string& path = fPlaceList[size_t(index)].path;
    if (path != fModel.Path() && SetFolder(path.c_str()) != B_OK)
        MarkShownPlace(); // gone since the places were read
}

std::vector<std::string> PanelWindow::SelectedNames() const
{
    std::vector<std::string> names;
    for (int32 i = 0; const FolderEntry* entry = SelectedEntry(i); i++)
        names.push_back(entry->ref.name);
    return names;
}

const FolderEntry* PanelWindow::SelectedEntry(int32 i) const
{
    const int32 index = fList->CurrentSelection(i);
    return index >= 0 ? fModel.EntryAt(index) : nullptr;
}

bool PanelWindow::SelectionIsOneFolder() const
{
    const FolderEntry* first = SelectedEntry(0);
    return first != nullptr && first->IsFolder() && SelectedEntry(1) == nullptr;
}

bool PanelWindow::SelectionHasChoice() const
{
    for (int32 i = 0; const FolderEntry* entry = SelectedEntry(i); i++) {
        if (CanChoose(*entry, fFlavors))
            return true;
    }
    return false;
}

void PanelWindow::SelectionChanged()
{
    // In save mode a file picked in the list lends its name to the field.
    if (fNameField != nullptr) {
        const FolderEntry* entry = SelectedEntry(0);
        if (entry != nullptr && !entry->IsFolder())
            fNameField->SetText(entry->ref.name.c_str());
    }
    UpdateDefaultButton();
}

void PanelWindow::UpdateDefaultButton()
{
    bool enabled;
    if (fMode == B_SAVE_PANEL)
        enabled = fNameField != nullptr && fNameField->Text()[0] != '\0';
    else
        enabled = SelectionHasChoice() || SelectionIsOneFolder();
    if (fDefaultButton->IsEnabled() != enabled)
        fDefaultButton->SetEnabled(enabled);
}

// --- Showing and hiding -----------------------------------------------------------------

void PanelWindow::Present()
{
    if (IsHidden()) {
        Refresh();
        FillPlaces();
        Show();
    }
    Activate(true);
    if (fNameField != nullptr) {
        fNameField->MakeFocus(true);
        fNameField->TextView()->SelectAll();
    } else {
        fList->MakeFocus(true);
    }
}

void PanelWindow::Dismiss()
{
    if (!IsHidden())
        Hide();
}

// --- Input ------------------------------------------------------------------------------

void PanelWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    switch (message->what) {
    case B_KEY_DOWN: {
        const char* bytes = message->GetString("bytes", "");
        const uint32 modifiers = uint32(message->GetInt32("modifiers", 0));
        if (bytes[0] == B_ESCAPE && bytes[1] == '\0') {
            Cancel();
            return;
        }
        if (IsControlDown(modifiers) && (bytes[0] == 'h' || bytes[0] == 'H') && bytes[1] == '\0') {
            ToggleHidden();
            return;
        }
        int64 when = 0;
        if (message->FindInt64("when", &when) != B_OK)
            when = Now();
        if (CurrentFocus() == fList && TypeToSelect(bytes, modifiers, when))
            return;
        // Enter in the path field goes to the path instead of pressing the default button.
        if (bytes[0] == B_ENTER && bytes[1] == '\0' && CurrentFocus() == fPathField->TextView()) {
            GoToTypedPath();
            return;
        }
        break;
    }
    case B_QUIT_REQUESTED:
        // The close box cancels; the panel keeps its window until it is deleted.
        Cancel();
        return;
    case B_MOUSE_DOWN: {
        // A click on a place leaves the keys where they were.
        BView* focus = CurrentFocus();
        BWindow::DispatchMessage(message, handler);
        if (CurrentFocus() == fPlaces) {
            if (focus == nullptr || focus == fPlaces)
                focus = fNameField != nullptr ? static_cast<BView*>(fNameField) : fList;
            focus->MakeFocus(true);
        }
        return;
    }
    default:
        break;
    }
    BWindow::DispatchMessage(message, handler);
}

void PanelWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kParentPressed:
        GoToParent();
        break;
    case kCancelPressed:
        Cancel();
        break;
    case kDefaultPressed:
        DefaultPressed();
        break;
    case kSelectionChanged:
        SelectionChanged();
        break;
    case kRowsInvoked:
        Invoked();
        break;
    case kNameChanged:
        UpdateDefaultButton();
        break;
    case kReplaceAnswered:
        ReplaceAnswered(message);
        break;
    case kPlaceChosen:
        PlaceChosen();
        break;
    case kFilterChosen:
        FilterChosen(message);
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void PanelWindow::Invoked()
{
    if (SelectionIsOneFolder()) {
        EnterFolder(*SelectedEntry(0));
        return;
    }
    DefaultPressed();
}

// Printable keys typed close together spell the start of a name; the first row whose
// name starts that way is selected. Any other key ends the name. A lone space stays the
// list's own.
bool PanelWindow::TypeToSelect(const char* bytes, uint32 modifiers, int64 when)
{
    if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) != 0)
        return false;
    const uint8 first = uint8(bytes[0]);
    if (first < 0x20 || first == 0x7F) {
        fTyped.clear();
        return false;
    }
    if (when - fTypedWhen > kTypingPause)
        fTyped.clear();
    if (first == ' ' && fTyped.empty())
        return false;
    fTypedWhen = when;
    fTyped += bytes;
    for (int32 i = 0; const FolderEntry* entry = fModel.EntryAt(i); i++) {
        if (NameStartsWith(entry->ref.name, fTyped)) {
            fList->Select(i);
            fList->ScrollToSelection();
            break;
        }
    }
    return true;
}

void PanelWindow::ToggleHidden()
{
    fModel.SetShowsHidden(!fModel.ShowsHidden());
    Refresh();
}

void PanelWindow::DefaultPressed()
{
    if (fMode == B_SAVE_PANEL) {
        Save();
        return;
    }
    if (SelectionHasChoice())
        ChooseSelection();
    else if (SelectionIsOneFolder())
        EnterFolder(*SelectedEntry(0));
}

void PanelWindow::Cancel()
{
    Dismiss();
}

void PanelWindow::GoToParent()
{
    BPath path(fModel.Path().c_str());
    BPath parent;
    if (path.InitCheck() != B_OK || path.GetParent(&parent) != B_OK)
        return;
    const std::string left = path.Leaf();
    if (fModel.SetTo(parent.Path()) == B_OK)
        FillList({left});
}

void PanelWindow::EnterFolder(const FolderEntry& entry)
{
    BPath path(&entry.ref);
    if (path.InitCheck() == B_OK && fModel.SetTo(path.Path()) == B_OK)
        FillList({});
}

// A folder goes there; another entry goes to its folder with it selected; anything
// else puts the shown folder's path back.
void PanelWindow::GoToTypedPath()
{
    const std::string typed = Expand(fPathField->Text(), fModel.Path());
    BEntry entry(typed.c_str());
    BEntry resolved(typed.c_str(), true);
    if (resolved.InitCheck() == B_OK && resolved.IsDirectory()) {
        BPath path(&resolved);
        if (path.InitCheck() == B_OK && fModel.SetTo(path.Path()) == B_OK) {
            FillList({});
            return;
        }
    } else if (entry.InitCheck() == B_OK && entry.Exists()) {
        BEntry parent;
        BPath folder;
        char name[B_FILE_NAME_LENGTH];
        if (entry.GetParent(&parent) == B_OK && folder.SetTo(&parent) == B_OK &&
            entry.GetName(name) == B_OK && fModel.SetTo(folder.Path()) == B_OK) {
            FillList({name});
            return;
        }
    }
    fPathField->SetText(fModel.Path().c_str());
}

// --- Choosing and sending ---------------------------------------------------------------

void PanelWindow::ChooseSelection()
{
    BMessage message = fMessage != nullptr ? *fMessage : BMessage(B_REFS_RECEIVED);
    for (int32 i = 0; const FolderEntry* entry = SelectedEntry(i); i++) {
        if (CanChoose(*entry, fFlavors))
            message.AddRef("refs", &entry->ref);
    }
    Deliver(&message, fModel.Path());
}

// A folder part of the typed name that names a folder is where the file goes
// ("Music/new.tvk", "/tmp/x.tvk"). Otherwise the typed text stays whole as the name,
// beside the folder shown ("/" for an absolute one), so that joining the two gives back
// what was typed and the receiver's save fails on it and can say so.
void PanelWindow::SplitTypedName(const std::string& typed, std::string* folder,
                                 std::string* name) const
{
    const std::string expanded = Expand(typed, fModel.Path());
    const size_t slash = expanded.rfind('/');
    const std::string parent = slash == 0 ? "/" : expanded.substr(0, slash);
    const std::string leaf = expanded.substr(slash + 1);
    BEntry parentEntry(parent.c_str(), true);
    if (IsFileName(leaf) && parentEntry.InitCheck() == B_OK && parentEntry.IsDirectory()) {
        *folder = parent;
        *name = leaf;
    } else if (typed[0] != '/' && typed[0] != '~') {
        *folder = fModel.Path();
        *name = typed;
    } else {
        const size_t start = expanded.find_first_not_of('/');
        *folder = "/";
        *name = start == std::string::npos ? typed : expanded.substr(start);
    }
}

void PanelWindow::Save()
{
    const std::string typed = fNameField->Text();
    if (typed.empty())
        return;
    std::string folder;
    std::string name;
    SplitTypedName(typed, &folder, &name);
    BEntry directory(folder.c_str(), true);
    entry_ref ref;
    if (directory.GetRef(&ref) != B_OK)
        return;

    BMessage message = fMessage != nullptr ? *fMessage : BMessage(B_SAVE_REQUESTED);
    message.AddRef("directory", &ref);
    message.AddString("name", name.c_str());
    // Folders and names that cannot be are not replaced, so there is nothing to ask.
    BEntry existing((folder == "/" ? "/" + name : folder + "/" + name).c_str(), true);
    if (existing.InitCheck() == B_OK && existing.Exists() && !existing.IsDirectory()) {
        AskToReplace(name, folder, message);
        return;
    }
    Deliver(&message, folder);
}

// The question desktop save panels ask, with the safe answer first and the one that was
// asked for last, as the default.
void PanelWindow::AskToReplace(const std::string& name, const std::string& folder,
                               const BMessage& save)
{
    const std::string text = "\u201C" + name + "\u201D already exists. Do you want to replace it?";
    BAlert* alert = new BAlert("ReplaceFile", text.c_str(), "Cancel", "Replace", nullptr,
                               B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    BMessage* answer = new BMessage(kReplaceAnswered);
    answer->AddMessage("save", &save);
    answer->AddString("folder", folder.c_str());
    alert->Go(new BInvoker(answer, this));
}

void PanelWindow::ReplaceAnswered(BMessage* answer)
{
    constexpr int32 kReplace = 1;
    BMessage save;
    if (answer->GetInt32("which", -1) == kReplace && answer->FindMessage("save", &save) == B_OK)
        Deliver(&save, answer->GetString("folder", ""));
}

void PanelWindow::Deliver(BMessage* message, const std::string& folder)
{
    BDirectory chosen(folder.c_str());
    if (chosen.InitCheck() == B_OK)
        remember_chosen_folder(chosen.Path());
    // A target that was given and has gone gets nothing: be_app is only the default.
    BMessenger target = fTarget != BMessenger() ? fTarget : be_app_messenger;
    target.SendMessage(message);
    if (fHideWhenDone)
        Dismiss();
}
