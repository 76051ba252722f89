/*
 * Holds the state of a menu entry and reports changes of it to the menu the entry is in, if it is
 * in one. The setters store the new value first and then notify, so that the menu finds the new
 * state when it is told. Ownership runs down the chain, from item to submenu, while the submenu
 * points back through its superitem; DefaultTarget() climbs the supermenus to find the window a
 * chosen item reports to.
 */
#include "kits/interface/MenuItem.h"

#include "kits/app/Message.h"
#include "kits/interface/InterfaceDefs.h"
#include "kits/interface/Menu.h"
#include "kits/interface/Window.h"

namespace
{

// The modifiers a shortcut is told by. Ctrl sets Command and Control together on Linux,
// so either names it.
uint32 ShortcutModifiers(uint32 modifiers)
{
    // Control is folded into Command and then masked off with the other bits, so Control+Shift and
    // Command+Shift both come out as Command+Shift.
    if (modifiers & B_CONTROL_KEY)
        modifiers |= B_COMMAND_KEY;
    return modifiers & (B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY);
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr, nullptr), fLabel(label != nullptr ? label : "")
{
    BMenuItem::SetShortcut(shortcut, modifiers);
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, nullptr, nullptr), fSubmenu(submenu)
{
    if (fSubmenu == nullptr)
        return;
    if (fSubmenu->Superitem() != nullptr) {
        // It already hangs from another item, which owns it.
        fSubmenu = nullptr;
        return;
    }
    fLabel = fSubmenu->Name();
    fSubmenu->SetSuperitem(this);
}

BMenuItem::~BMenuItem()
{
    if (fMenu != nullptr)
        fMenu->RemoveItem(this);
    if (fSubmenu != nullptr) {
        // Clear the back pointer before the delete, or the submenu would be destroyed while
        // pointing at an item that is itself half destroyed.
        fSubmenu->SetSuperitem(nullptr);
        delete fSubmenu;
    }
}

void BMenuItem::SetLabel(const char* label)
{
    std::string text = label != nullptr ? label : "";
    if (text == fLabel)
        return;
    fLabel = std::move(text);
    Changed();
}

void BMenuItem::SetMarked(bool marked)
{
    if (marked == fMarked)
        return;
    fMarked = marked;
    if (fMenu != nullptr)
        fMenu->ItemMarked(this);
}

void BMenuItem::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    Changed();
}

bool BMenuItem::IsEnabled() const
{
    if (!fEnabled)
        return false;
    if (fMenu != nullptr && !fMenu->IsEnabled())
        return false;
    return fSubmenu == nullptr || fSubmenu->IsEnabled();
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    fShortcut = shortcut;
    fFunctionKey = 0;
    fModifiers = shortcut != 0 ? ShortcutModifiers(modifiers) | B_COMMAND_KEY : 0;
    Changed();
}

void BMenuItem::SetFunctionKey(uint32 key, uint32 modifiers)
{
    fShortcut = 0;
    // A code outside F1 to F12 counts as 0 and clears the shortcut. Command is not added here,
    // unlike in SetShortcut(), so a bare F1 is possible.
    fFunctionKey = key >= B_F1_KEY && key <= B_F12_KEY ? key : 0;
    fModifiers = fFunctionKey != 0 ? ShortcutModifiers(modifiers) : 0;
    Changed();
}

std::string BMenuItem::ShortcutLabel() const
{
    if (fShortcut == 0 && fFunctionKey == 0)
        return std::string();
    std::string label;
    if (fModifiers & B_COMMAND_KEY)
        label += "Ctrl+";
    if (fModifiers & B_OPTION_KEY)
        label += "Alt+";
    if (fModifiers & B_SHIFT_KEY)
        label += "Shift+";
    if (fFunctionKey != 0)
        return label + "F" + std::to_string(fFunctionKey - B_F1_KEY + 1);
    const char c = fShortcut;
    return label + (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
}

bool BMenuItem::IsShortcut(char byte, uint32 functionKey, uint32 modifiers) const
{
    // The match is exact: Ctrl+S does not fire while Shift is held too. An item without a shortcut
    // has modifiers 0 and passes this test for a plain key, which is why the last line checks
    // fShortcut.
    if (ShortcutModifiers(modifiers) != fModifiers)
        return false;
    if (fFunctionKey != 0)
        return byte == char(B_FUNCTION_KEY) && functionKey == fFunctionKey;
    return fShortcut != 0 && Lower(byte) == Lower(fShortcut);
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != nullptr)
        *modifiers = fModifiers;
    return fShortcut;
}

BRect BMenuItem::Frame() const
{
    return fMenu != nullptr ? fMenu->ItemFrame(fMenu->IndexOf(this)) : BRect();
}

status_t BMenuItem::Invoke(BMessage* message)
{
    if (message == nullptr)
        message = Message();
    if (message == nullptr)
        return B_BAD_VALUE;
    // The index goes into a copy, leaving the item's own message as it was. An old "index" is
    // removed first because adding to a name that exists appends a second value, and a reader
    // would find the first.
    BMessage copy(*message);
    copy.RemoveName("index");
    copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
    return BInvoker::Invoke(&copy);
}

BMessenger BMenuItem::DefaultTarget() const
{
    // The window of the bar or field at the top of the menu chain.
    const BMenu* menu = fMenu;
    while (menu != nullptr && menu->Supermenu() != nullptr)
        menu = menu->Supermenu();
    if (menu == nullptr || menu->Window() == nullptr)
        return BMessenger();
    return BMessenger(menu->Window());
}

void BMenuItem::Changed()
{
    if (fMenu != nullptr)
        fMenu->ItemChanged(this);
}
