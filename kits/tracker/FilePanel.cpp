/*
 * Gives a program a file panel by forwarding calls to a PanelWindow that runs its own loop. The
 * window can end before the BFilePanel does, so fWindow alone does not prove that it still exists.
 * The forwarding methods therefore go through LockWindow(), which asks the messenger, and pair it
 * with UnlockWindow(). When the window is gone, setters do nothing and getters return a default
 * such as false, null or an empty messenger.
 */
#include "kits/tracker/FilePanel.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "kits/app/Message.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"
#include "kits/tracker/ChosenFolder.h"
#include "kits/tracker/PanelWindow.h"

namespace
{

std::string StartFolder()
{
    char cwd[PATH_MAX];
    // The root as working folder usually just means that the program was not started from a shell,
    // so the home folder is preferred. A failing getcwd() leads there too.
    if (getcwd(cwd, sizeof(cwd)) != nullptr && std::string(cwd) != "/")
        return cwd;
    const char* home = getenv("HOME");
    // Only an absolute path is taken; an unset, empty or relative HOME falls through to "/".
    if (home != nullptr && home[0] == '/')
        return home;
    return "/";
}

} // namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
                       uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message,
                       BRefFilter* filter, bool modal, bool hideWhenDone)
    : fMode(mode), fWindow(new PanelWindow(mode, nodeFlavors, allowMultipleSelection, modal)),
      fWindowMessenger(nullptr, fWindow)
{
    // Setup calls fWindow directly, without LockWindow(), and must stay ahead of Run(), which
    // starts the window's loop.
    if (target != nullptr)
        fWindow->SetTarget(*target);
    fWindow->SetMessage(message);
    fWindow->SetHideWhenDone(hideWhenDone);
    fWindow->SetRefFilter(filter);
    BPath given;
    // The tests run in order and stop at the first failure, so `given` is used only once it holds
    // a path. A null, unresolvable or unusable directory leads to StartFolder(), and if that
    // cannot be opened either, to "/".
    if (directory == nullptr || given.SetTo(directory) != B_OK ||
        fWindow->SetFolder(given.Path()) != B_OK) {
        if (fWindow->SetFolder(StartFolder().c_str()) != B_OK)
            fWindow->SetFolder("/");
    }
    fWindow->Run();
}

BFilePanel::~BFilePanel()
{
    // Quit() needs the lock held and ends the window, so no UnlockWindow() follows. A window that
    // has already gone needs nothing.
    if (LockWindow() != nullptr)
        fWindow->Quit();
}

PanelWindow* BFilePanel::LockWindow() const
{
    // Success leaves the window locked, and the caller must then call UnlockWindow(). On null
    // nothing is locked and fWindow must not be touched.
    return fWindowMessenger.LockTarget() ? fWindow : nullptr;
}

void BFilePanel::UnlockWindow() const
{
    fWindow->Unlock();
}

void BFilePanel::Show()
{
    if (PanelWindow* window = LockWindow()) {
        window->Present();
        UnlockWindow();
    }
}

void BFilePanel::Hide()
{
    if (PanelWindow* window = LockWindow()) {
        window->Dismiss();
        UnlockWindow();
    }
}

bool BFilePanel::IsShowing() const
{
    bool showing = false;
    if (PanelWindow* window = LockWindow()) {
        showing = !window->IsHidden();
        UnlockWindow();
    }
    return showing;
}

BWindow* BFilePanel::Window() const
{
    // Returns the window unlocked, so the caller has to lock it before using it.
    return fWindowMessenger.IsValid() ? fWindow : nullptr;
}

void BFilePanel::SetTarget(BMessenger target)
{
    if (PanelWindow* window = LockWindow()) {
        window->SetTarget(target);
        UnlockWindow();
    }
}

BMessenger BFilePanel::Messenger() const
{
    BMessenger target;
    if (PanelWindow* window = LockWindow()) {
        target = window->Target();
        UnlockWindow();
    }
    return target;
}

void BFilePanel::SetMessage(BMessage* message)
{
    if (PanelWindow* window = LockWindow()) {
        window->SetMessage(message);
        UnlockWindow();
    }
}

void BFilePanel::SetRefFilter(BRefFilter* filter)
{
    if (PanelWindow* window = LockWindow()) {
        window->SetRefFilter(filter);
        UnlockWindow();
    }
}

BRefFilter* BFilePanel::RefFilter() const
{
    BRefFilter* filter = nullptr;
    if (PanelWindow* window = LockWindow()) {
        filter = window->RefFilter();
        UnlockWindow();
    }
    return filter;
}

void BFilePanel::AddFilterChoice(const char* label, BRefFilter* filter)
{
    if (PanelWindow* window = LockWindow()) {
        window->AddFilterChoice(label, filter);
        UnlockWindow();
    }
}

void BFilePanel::SetHideWhenDone(bool hide)
{
    if (PanelWindow* window = LockWindow()) {
        window->SetHideWhenDone(hide);
        UnlockWindow();
    }
}

bool BFilePanel::HidesWhenDone() const
{
    bool hides = false;
    if (PanelWindow* window = LockWindow()) {
        hides = window->HidesWhenDone();
        UnlockWindow();
    }
    return hides;
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char* label)
{
    if (PanelWindow* window = LockWindow()) {
        window->SetButtonLabel(button, label);
        UnlockWindow();
    }
}

void BFilePanel::SetSaveText(const char* text)
{
    if (PanelWindow* window = LockWindow()) {
        window->SetSaveText(text);
        UnlockWindow();
    }
}

status_t BFilePanel::SetPanelDirectory(const char* path)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    // This value survives only if the window is gone; otherwise the result of SetFolder() replaces
    // it.
    status_t status = B_BAD_HANDLER;
    if (PanelWindow* window = LockWindow()) {
        status = window->SetFolder(path);
        UnlockWindow();
    }
    return status;
}

status_t BFilePanel::SetPanelDirectory(const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    BPath path;
    status_t status = path.SetTo(ref);
    // The entry_ref and BEntry forms only resolve a path, and the path form does the locking. A
    // path that cannot be resolved returns its error without touching the panel.
    return status == B_OK ? SetPanelDirectory(path.Path()) : status;
}

status_t BFilePanel::SetPanelDirectory(const BEntry* entry)
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    BPath path;
    status_t status = entry->GetPath(&path);
    return status == B_OK ? SetPanelDirectory(path.Path()) : status;
}

status_t BFilePanel::GetPanelDirectory(entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    // Tells a window that is gone from a folder that could not be read, which returns the window's
    // own error.
    status_t status = B_BAD_HANDLER;
    if (PanelWindow* window = LockWindow()) {
        status = window->GetFolder(ref);
        UnlockWindow();
    }
    return status;
}

void BFilePanel::Refresh()
{
    if (PanelWindow* window = LockWindow()) {
        window->Refresh();
        UnlockWindow();
    }
}

std::string BFilePanel::LastChosenFolder()
{
    // Needs no window or lock of this panel, because the folder is shared by all panels.
    return last_chosen_folder();
}
