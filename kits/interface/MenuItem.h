// One entry of a menu: a label with a message, or the title of a submenu.
//
// A chosen item is invoked: its message, with "when", "source" (the item) and "index"
// (its place in its menu) added, goes to the target set with SetTarget, or, when none
// was set, to the window of the menu bar or menu field the item's menu hangs from.
// An item without a message sends nothing when chosen (radio menus read the mark back).
//
// The item belongs to the menu it was added to; an item with a submenu owns that menu.
#pragma once

#include <string>

#include "interface/Invoker.h"
#include "interface/Rect.h"

class BMenu;

class BMenuItem : public BInvoker
{
public:
    // Takes ownership of message (which may be null). Shortcuts are kept but no key
    // chooses an item.
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // The item that opens submenu, labelled with the submenu's name; takes ownership.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    // Leaves its menu first when it is still in one; deletes the submenu.
    ~BMenuItem() override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }

    // In a radio menu, marking one item unmarks the others.
    virtual void SetMarked(bool marked);
    bool IsMarked() const { return fMarked; }

    // False as well when the item's menu is disabled. Disabled items cannot be chosen.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = nullptr) const;

    // The menu holding the item, or null.
    BMenu* Menu() const { return fMenu; }
    // The menu the item opens, or null.
    BMenu* Submenu() const { return fSubmenu; }

    // The item's frame in its menu's coordinates: the title's place in a menu bar;
    // invalid for items of menus that open in a window of their own.
    BRect Frame() const;

    status_t Invoke(BMessage* message = nullptr) override;

protected:
    BMessenger DefaultTarget() const override;

private:
    friend class BMenu;

    void Changed();

    std::string fLabel;
    BMenu* fMenu = nullptr;
    BMenu* fSubmenu = nullptr;
    char fShortcut = 0;
    uint32 fModifiers = 0;
    bool fMarked = false;
    bool fEnabled = true;
};
