#include "interface/MenuItem.h"

#include "app/Message.h"
#include "interface/Menu.h"
#include "interface/Window.h"

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr, nullptr), fLabel(label != nullptr ? label : ""),
      fShortcut(shortcut), fModifiers(modifiers)
{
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
    fModifiers = modifiers;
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
