/*
 * Keeps an ordered list of owned items, each of which may carry a submenu, so that menus form a
 * tree linked downwards through the items and upwards through fSuperitem. Edits, marks and
 * enabling end in ItemsChanged(), and a change that can affect the marked item also goes through
 * UpdateSuperitemLabel(), which may copy that item's label to the title above. Searches walk the
 * tree depth first in item order. The accessibility methods describe the same tree as nested
 * nodes, and carry out requests that name an item by its index.
 */
#include "kits/interface/Menu.h"

#include <cstring>

#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/SeparatorItem.h"

namespace
{

// Whether a menu's items can be chosen: it, and every menu and title above it, enabled.
bool CanChooseFrom(const BMenu* menu)
{
    // Each step checks the menu and the title that opens it, since either can be disabled on its
    // own. The walk ends at a menu that has no title, or whose title is in no menu.
    for (; menu != nullptr; menu = menu->Supermenu()) {
        const BMenuItem* title = menu->Superitem();
        if (!menu->IsEnabled() || (title != nullptr && !title->IsEnabled()))
            return false;
    }
    return true;
}

} // namespace

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW), fLayout(layout)
{
    SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout)
    : BView(frame, name, resizingMode, flags), fLayout(layout)
{
    SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenu::~BMenu()
{
    // The back pointer is cleared before the delete, so an item being destroyed no longer refers
    // to this half-destroyed menu.
    for (BMenuItem* item : fItems) {
        item->fMenu = nullptr;
        delete item;
    }
    fItems.clear();
    // Deleted directly rather than through its item: the item must not delete it again.
    if (fSuperitem != nullptr)
        fSuperitem->fSubmenu = nullptr;
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

// An item can be in one menu at a time, and an index equal to CountItems() appends. On success the
// menu owns the item; on false it stays with the caller.
bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    item->fMenu = this;
    // An item that arrives marked is treated as if it had just been marked: in radio mode it
    // unmarks the others, and the title's label may follow it. ItemMarked() calls ItemsChanged()
    // itself.
    if (item->IsMarked())
        ItemMarked(item);
    else
        ItemsChanged();
    return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
    return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
    // Everything is checked before the item is created, because a refusal by the inner AddItem
    // would leave the new item without an owner.
    if (submenu == nullptr || submenu->Superitem() != nullptr || index < 0 || index > CountItems())
        return false;
    return AddItem(new BMenuItem(submenu), index);
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem());
}

// Hands the item back to the caller, who must free it: the destructor deletes only what is still
// in fItems.
BMenuItem* BMenu::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    BMenuItem* item = fItems[size_t(index)];
    fItems.erase(fItems.begin() + index);
    item->fMenu = nullptr;
    // This must follow the erase, so that FindMarked() no longer finds the removed item and the
    // label falls to the next marked one or to the menu's name.
    if (item->IsMarked())
        UpdateSuperitemLabel();
    ItemsChanged();
    return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    return RemoveItem(IndexOf(item)) != nullptr;
}

// Frees the item that held the submenu but not the submenu, which goes back to the caller.
bool BMenu::RemoveItem(BMenu* submenu)
{
    BMenuItem* item = RemoveItem(IndexOf(submenu));
    if (item == nullptr)
        return false;
    // Both links are cut before the delete, so that the item does not take the submenu with it and
    // the submenu keeps no pointer to a freed item.
    submenu->SetSuperitem(nullptr);
    item->fSubmenu = nullptr;
    delete item;
    return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[size_t(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
    BMenuItem* item = ItemAt(index);
    return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
    for (size_t i = 0; i < fItems.size(); i++) {
        if (fItems[i] == item)
            return int32(i);
    }
    return -1;
}

int32 BMenu::IndexOf(const BMenu* submenu) const
{
    if (submenu == nullptr)
        return -1;
    for (size_t i = 0; i < fItems.size(); i++) {
        if (fItems[i]->Submenu() == submenu)
            return int32(i);
    }
    return -1;
}

// A title is compared before the items of its submenu, and a whole submenu is searched before the
// next item here. With duplicate labels the first in that order wins.
BMenuItem* BMenu::FindItem(const char* label) const
{
    if (label == nullptr)
        return nullptr;
    for (BMenuItem* item : fItems) {
        if (std::strcmp(item->Label(), label) == 0)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(label))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (BMenuItem* item : fItems) {
        // An item without a message never matches, whatever command is asked for.
        if (item->Message() != nullptr && item->Command() == command)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(command))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
    for (BMenuItem* item : fItems) {
        if (item->IsMarked())
            return item;
    }
    return nullptr;
}

BMenuItem* BMenu::FindShortcut(char byte, uint32 functionKey, uint32 modifiers) const
{
    for (BMenuItem* item : fItems) {
        // For an item with a submenu only the submenu is searched; the title's own shortcut is not
        // tested.
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindShortcut(byte, functionKey, modifiers))
                return found;
        } else if (item->IsShortcut(byte, functionKey, modifiers)) {
            return item;
        }
    }
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
    // A failure does not stop the loop: the remaining items still get the target, and the last
    // error is returned.
    status_t result = B_OK;
    for (BMenuItem* item : fItems) {
        status_t status = item->SetTarget(target);
        if (status != B_OK)
            result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
    for (BMenuItem* item : fItems)
        item->SetTarget(messenger);
    return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    ItemsChanged();
    // The title that opens this menu is drawn greyed with it.
    if (fSuperitem != nullptr)
        fSuperitem->Changed();
}

void BMenu::SetRadioMode(bool on)
{
    // Marks already set stay as they are; extra ones are cleared when an item is next marked.
    fRadioMode = on;
}

void BMenu::SetLabelFromMarked(bool on)
{
    if (on == fLabelFromMarked)
        return;
    fLabelFromMarked = on;
    // Switching this off leaves the title with the label it last had, as the update then returns
    // early.
    UpdateSuperitemLabel();
}

BMenu* BMenu::Supermenu() const
{
    return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

// With A marked and B newly marked in radio mode, A is cleared first, so FindMarked() gives B even
// if A comes earlier. Writing fMarked directly keeps it to one ItemsChanged() call for the whole
// switch.
void BMenu::ItemMarked(BMenuItem* item)
{
    if (item->IsMarked() && fRadioMode) {
        for (BMenuItem* other : fItems) {
            if (other != item)
                other->fMarked = false;
        }
    }
    UpdateSuperitemLabel();
    ItemsChanged();
}

void BMenu::ItemChanged(BMenuItem*)
{
    ItemsChanged();
}

void BMenu::SetSuperitem(BMenuItem* item)
{
    fSuperitem = item;
    UpdateSuperitemLabel();
}

void BMenu::UpdateSuperitemLabel()
{
    if (!fLabelFromMarked || fSuperitem == nullptr)
        return;
    BMenuItem* marked = FindMarked();
    fSuperitem->SetLabel(marked != nullptr ? marked->Label() : Name());
}

// --- Accessibility ----------------------------------------------------------------------

void BMenu::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::Menu;
    node->name = fSuperitem != nullptr ? fSuperitem->Label() : Name();
    node->states |= B_ACCESSIBLE_EXPANDABLE;
    if (CanChooseFrom(this))
        node->states |= B_ACCESSIBLE_ENABLED;
    // Submenus are described through GetAccessibleItem(), which calls this method on them, so the
    // node ends up holding the whole tree below this menu.
    for (int32 i = 0; i < CountItems(); i++) {
        AccessibleNode item;
        GetAccessibleItem(i, &item);
        node->children.push_back(std::move(item));
    }
}

void BMenu::GetAccessibleItem(int32 index, AccessibleNode* node) const
{
    const BMenuItem* item = ItemAt(index);
    if (item == nullptr)
        return;
    const BRect frame = ItemFrame(index);
    // Set before the submenu branch, so that a submenu's node has the frame of its title in this
    // menu.
    node->frame = {frame.left, frame.top, frame.right, frame.bottom};
    if (BMenu* submenu = item->Submenu()) {
        submenu->GetAccessibleNode(node);
        node->view = submenu->Token();
        return;
    }
    node->view = Token();
    // HandleAccessibleRequest() receives this index back as request.part; -1 there means the menu
    // itself.
    node->part = index;
    if (dynamic_cast<const BSeparatorItem*>(item) != nullptr) {
        node->role = AccessibleRole::Separator;
        return;
    }
    // A plain menu's item that is marked can be unmarked: it says so while marked.
    if (fRadioMode)
        node->role = AccessibleRole::RadioMenuItem;
    else if (item->IsMarked())
        node->role = AccessibleRole::CheckMenuItem;
    else
        node->role = AccessibleRole::MenuItem;
    if (node->role != AccessibleRole::MenuItem)
        node->states |= B_ACCESSIBLE_CHECKABLE;
    if (item->IsMarked())
        node->states |= B_ACCESSIBLE_CHECKED;
    if (item->IsEnabled() && CanChooseFrom(this))
        node->states |= B_ACCESSIBLE_ENABLED;
    node->name = item->Label();
    node->description = item->ShortcutLabel();
    node->actions = {"click"};
}

bool BMenu::HandleAccessibleRequest(const AccessibleRequest& request)
{
    // Index 0 is the only action accepted, matching the single "click" that an item offers.
    if (request.kind != AccessibleRequest::Kind::Action || request.index != 0)
        return false;
    // Null unless this menu hangs directly from a menu bar.
    auto* bar = dynamic_cast<BMenuBar*>(Supermenu());
    if (request.part == -1) {
        // "open", as the keyboard opens a bar's title; cascading menus do not open.
        if (bar == nullptr)
            return false;
        const int32 title = bar->IndexOf(this);
        // A request to open a menu that is already open succeeds without doing anything.
        return bar->OpenIndex() == title || bar->OpenMenu(title, true);
    }
    BMenuItem* item = ItemAt(request.part);
    // Separators are never enabled; a submenu's title opens, it is not chosen.
    if (item == nullptr || item->Submenu() != nullptr || !item->IsEnabled() || !CanChooseFrom(this))
        return false;
    // Chosen in the open menu, the menu would close first.
    if (bar != nullptr && bar->OpenIndex() >= 0 && bar->SubmenuAt(bar->OpenIndex()) == this)
        bar->CloseMenu();
    // Marked before the invocation, so the radio choice is already in place when the item's
    // message goes out.
    if (fRadioMode)
        item->SetMarked(true);
    item->Invoke();
    return true;
}
