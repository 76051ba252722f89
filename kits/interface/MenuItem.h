// One entry of a menu: a label with a message, or the title of a submenu.
//
// A chosen item is invoked: its message, with "when", "source" (the item) and "index"
// (its place in its menu) added, goes to the target set with SetTarget, or, when none
// was set, to the window of the menu bar or menu field the item's menu hangs from.
// An item without a message sends nothing when chosen (radio menus read the mark back).
//
// The item belongs to the menu it was added to; an item with a submenu owns that menu.
//
// Shortcuts: a character chosen with Command (Ctrl on Linux) held, and any other modifiers
// given; or a function key with exactly the modifiers given. The menu shows it at the
// right of the item ("Ctrl+N", "Shift+Ctrl+S", "F1"). While the window of the item's menu
// bar has the keyboard, the shortcut invokes the item as choosing it does; a disabled
// item's does nothing.
#pragma once

#include <string>

#include "kits/interface/Invoker.h"
#include "kits/support/Rect.h"

class BMenu;

class BMenuItem : public BInvoker
{
public:
    // Takes ownership of message (which may be null). A shortcut character is always
    // chosen with B_COMMAND_KEY, whether or not modifiers holds it.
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
    // A function key (B_F1_KEY to B_F12_KEY) as the shortcut instead of a character, as
    // the platform's items have none; 0 takes it away.
    void SetFunctionKey(uint32 key, uint32 modifiers = 0);
    uint32 FunctionKey() const { return fFunctionKey; }
    // What the menu shows for the shortcut; empty without one.
    std::string ShortcutLabel() const;
    // Whether a key press is the shortcut: its first byte (B_FUNCTION_KEY with the
    // function key's code in functionKey) and the modifiers held.
    bool IsShortcut(char byte, uint32 functionKey, uint32 modifiers) const;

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
    uint32 fFunctionKey = 0;
    uint32 fModifiers = 0;
    bool fMarked = false;
    bool fEnabled = true;
};
