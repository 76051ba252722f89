// A list of menu items, shown in a column when it opens from a menu bar or a menu field.
//
// The menu owns its items (and through them their submenus). An opened menu is shown in
// a borderless window of its own under the bar title or the field; it closes when an
// item is chosen, on Escape, or on a click outside it. While open it is walked with the
// keyboard: up and down move the highlight, Enter or Space chooses, left and right move
// across the titles of a menu bar.
//
// Radio mode keeps one item marked: marking an item unmarks the others, and choosing an
// item marks it. With SetLabelFromMarked(true) the bar title or field showing the menu
// takes the label of the marked item.
//
// Threads: a menu is used with the window of its bar or field locked. An open menu
// works on a copy of the items made when it opened.
//
// Screen readers: a menu is a Menu node with its items as parts (RadioMenuItem in radio
// mode, CheckMenuItem while marked elsewhere, Separator, MenuItem), and a submenu item a
// Menu node of its own. A request's "click" on an item chooses it as the user does:
// marked in radio mode, then invoked; "open" on a menu that hangs from a bar's title
// opens it as the keyboard does. Items out of reach (disabled, or under a disabled menu
// or title) refuse.
#pragma once

#include <vector>

#include "kits/interface/View.h"

class BMenuItem;
class BMessenger;

enum menu_layout : uint32 {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN = 1,
    B_ITEMS_IN_MATRIX = 2,
};

class BMenu : public BView
{
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    // --- Items --------------------------------------------------------------------------
    // The menu takes the item. False, and the item is not taken, for a null item, an
    // item already in a menu, or an index outside 0..CountItems().
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    // Adds an item that opens submenu; false (submenu not taken) as above, or when the
    // submenu already hangs from an item.
    bool AddItem(BMenu* submenu);
    bool AddItem(BMenu* submenu, int32 index);
    bool AddSeparatorItem();

    // Takes the item out without deleting it; the caller owns it then.
    BMenuItem* RemoveItem(int32 index);
    bool RemoveItem(BMenuItem* item);
    // Takes out the item holding submenu and deletes the item, not the submenu.
    bool RemoveItem(BMenu* submenu);

    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    int32 CountItems() const { return int32(fItems.size()); }
    // -1 when the item (or the item holding submenu) is not in this menu.
    int32 IndexOf(const BMenuItem* item) const;
    int32 IndexOf(const BMenu* submenu) const;
    // The first item with that label, or that command, in this menu or its submenus.
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    // The first marked item of this menu, or null.
    BMenuItem* FindMarked() const;
    // The first item of this menu or its submenus whose shortcut a key press is (as
    // BMenuItem::IsShortcut tells), enabled or not; null when none.
    BMenuItem* FindShortcut(char byte, uint32 functionKey, uint32 modifiers) const;

    // Sets the target of every item of this menu (not of its submenus).
    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    // --- Behaviour ----------------------------------------------------------------------
    // A disabled menu cannot be opened and none of its items can be chosen.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    void SetRadioMode(bool on);
    bool IsRadioMode() const { return fRadioMode; }
    void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const { return fLabelFromMarked; }
    // Trigger letters are not drawn in any case; the setting is only kept.
    void SetTriggersEnabled(bool on) { fTriggersEnabled = on; }
    bool AreTriggersEnabled() const { return fTriggersEnabled; }

    menu_layout Layout() const { return fLayout; }
    // The item this menu hangs from, and the menu holding that item; null for a top menu.
    BMenuItem* Superitem() const { return fSuperitem; }
    BMenu* Supermenu() const;

    void GetAccessibleNode(AccessibleNode* node) const override;
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

protected:
    // For menu bars.
    BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout);

    // Called after an item was added, removed, relabelled, marked or enabled.
    virtual void ItemsChanged() {}
    // The frame of an item in the menu's coordinates, where the menu lays its items out
    // itself (menu bars); invalid otherwise.
    virtual BRect ItemFrame(int32 /*index*/) const { return BRect(); }
    // One item as a screen reader is told of it: a part of this menu, or the Menu node of
    // its submenu, with ItemFrame as its frame.
    void GetAccessibleItem(int32 index, AccessibleNode* node) const;

private:
    friend class BMenuItem;

    void ItemMarked(BMenuItem* item);
    void ItemChanged(BMenuItem* item);
    void SetSuperitem(BMenuItem* item);
    void UpdateSuperitemLabel();

    std::vector<BMenuItem*> fItems;
    BMenuItem* fSuperitem = nullptr;
    menu_layout fLayout;
    bool fEnabled = true;
    bool fRadioMode = false;
    bool fLabelFromMarked = false;
    bool fTriggersEnabled = true;
};
