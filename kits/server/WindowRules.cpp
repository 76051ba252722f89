// The display server's rules for its windows, each in one place (DisplayServer.h says
// them): kinds and owners; modality; the keyboard focus; pop-ups. Server thread only.
// Sections: kinds and owners; modality; focus; pop-ups.
#include <SDL.h>

#include "kits/app/Message.h"
#include "kits/server/DisplayServer.h"
#include "kits/server/ServerProtocol.h"
#include "kits/server/ServerWindow.h"
#include "kits/support/InputDefs.h"
#include "kits/support/WindowDefs.h"

namespace
{

bool IsModalFeel(uint32 feel)
{
    return feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL ||
           feel == B_MODAL_SUBSET_WINDOW_FEEL;
}

bool IsFloatingFeel(uint32 feel)
{
    return feel == B_FLOATING_APP_WINDOW_FEEL || feel == B_FLOATING_ALL_WINDOW_FEEL ||
           feel == B_FLOATING_SUBSET_WINDOW_FEEL;
}

bool HasNativeFocus(const SDL_Window* window)
{
    return (SDL_GetWindowFlags(const_cast<SDL_Window*>(window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

} // namespace

// --- Kinds and owners -------------------------------------------------------------------

DisplayServer::Kind DisplayServer::KindOf(uint32 look, uint32 feel, uint32 flags)
{
    const bool borderless = look == B_NO_BORDER_WINDOW_LOOK || look == B_BORDERED_WINDOW_LOOK;
    if (borderless && (flags & B_AVOID_FOCUS) != 0)
        return Kind::kPopup;
    if (IsModalFeel(feel) || IsFloatingFeel(feel) || look == B_MODAL_WINDOW_LOOK ||
        look == B_FLOATING_WINDOW_LOOK)
        return Kind::kDialog;
    return Kind::kNormal;
}

DisplayServer::Window* DisplayServer::OwnerFor(const Window& window) const
{
    Window* active = Find(fActive);
    if (active != nullptr && active != &window && active->shown && active->kind != Kind::kPopup)
        return active;
    // Nothing of ours is active (the user is in another program): the window the user
    // most likely sees, a normal one before a dialog.
    Window* normal = nullptr;
    Window* any = nullptr;
    for (const auto& [id, other] : fWindows) {
        if (other.get() == &window || !other->shown || other->kind == Kind::kPopup)
            continue;
        if (any == nullptr || other->shownOrder > any->shownOrder)
            any = other.get();
        if (other->kind == Kind::kNormal &&
            (normal == nullptr || other->shownOrder > normal->shownOrder))
            normal = other.get();
    }
    return normal != nullptr ? normal : any;
}

void DisplayServer::Shown(Window& window)
{
    window.shown = true;
    window.buttons = 0;
    window.swallowed = 0;
    window.shownOrder = ++fShowCounter;
    Window* owner = window.kind == Kind::kNormal ? nullptr : OwnerFor(window);
    window.owner = owner != nullptr ? owner->id : 0;
    // The window manager keeps a dialog above the window it belongs to.
    if (owner != nullptr && window.kind == Kind::kDialog)
        SDL_SetWindowModalFor(window.sdl, owner->sdl);
    // Placed over a window near the screen's edge, a tall alert would stand out of it.
    KeepOnScreen(window);
    SDL_ShowWindow(window.sdl);
    if (window.kind == Kind::kPopup) {
        // Without a window manager SDL gives every window it maps the X focus; a pop-up
        // takes none, so the keyboard goes back to the window it belongs to.
        if (owner != nullptr && owner->id == fActive)
            GiveFocus(*owner, false);
        return;
    }
    SDL_RaiseWindow(window.sdl);
    if (window.TakesFocus())
        SetActive(FocusTarget(window));
}

void DisplayServer::Hidden(Window& window)
{
    // SDL's own flag counts too: a window may have been given the X focus by someone else.
    const bool hadKeyboard = window.id == fActive || HasNativeFocus(window.sdl);
    window.shown = false;
    window.buttons = 0;
    window.swallowed = 0;
    SDL_HideWindow(window.sdl);
    if (Window* popup = OpenPopup(); popup != nullptr && popup->owner == window.id)
        DismissPopup();
    if (!hadKeyboard)
        return;
    // X would leave the keyboard with nobody once the window that had it has gone.
    Window* next = Beneath(window);
    if (next != nullptr)
        GiveFocus(*next, true);
    SetActive(next);
}

// --- Modality ---------------------------------------------------------------------------

DisplayServer::Window* DisplayServer::ModalWindow() const
{
    Window* modal = nullptr;
    for (const auto& [key, window] : fWindows) {
        if (window->shown && window->kind != Kind::kPopup && IsModalFeel(window->feel) &&
            (modal == nullptr || window->shownOrder > modal->shownOrder))
            modal = window.get();
    }
    return modal;
}

bool DisplayServer::TakesInput(const Window& window) const
{
    if (!window.shown)
        return false;
    if (window.kind == Kind::kPopup) {
        const Window* owner = Find(window.owner);
        return owner == nullptr || TakesInput(*owner);
    }
    Window* modal = ModalWindow();
    return modal == nullptr || modal == &window;
}

DisplayServer::Window* DisplayServer::KeyTarget(Window& received) const
{
    if (Window* popup = OpenPopup(); popup != nullptr && TakesInput(*popup))
        return popup;
    if (TakesInput(received))
        return &received;
    // Keys that reached a window the modal one holds back are the modal window's.
    return ModalWindow();
}

// --- Focus ------------------------------------------------------------------------------

DisplayServer::Window* DisplayServer::Beneath(const Window& leaving) const
{
    if (Window* modal = ModalWindow())
        return modal;
    if (Window* owner = Find(leaving.owner); owner != nullptr && owner->shown)
        return owner;
    Window* latest = nullptr;
    for (const auto& [id, window] : fWindows) {
        if (window->shown && window->TakesFocus() &&
            (latest == nullptr || window->shownOrder > latest->shownOrder))
            latest = window.get();
    }
    return latest;
}

void DisplayServer::GiveFocus(Window& window, bool raise)
{
    // Raising asks a window manager for the focus; setting it ourselves is what works
    // without one.
    if (raise)
        SDL_RaiseWindow(window.sdl);
    SDL_SetWindowInputFocus(window.sdl);
}

void DisplayServer::SetActive(Window* window)
{
    const int32 id = window != nullptr ? window->id : 0;
    if (id == fActive)
        return;
    Window* old = Find(fActive);
    fActive = id;
    if (old != nullptr)
        PostActivated(*old, false);
    if (window != nullptr)
        PostActivated(*window, true);
    // A pop-up lives only while the window it belongs to has the keyboard.
    if (Window* popup = OpenPopup(); popup != nullptr && popup->owner != fActive)
        DismissPopup();
}

void DisplayServer::PostActivated(Window& window, bool active)
{
    BMessage message(B_WINDOW_ACTIVATED);
    message.AddBool("active", active);
    Post(window, message);
}

DisplayServer::Window* DisplayServer::FocusTarget(Window& window) const
{
    return TakesInput(window) ? &window : ModalWindow();
}

void DisplayServer::Pressed(Window& window)
{
    Window* target = FocusTarget(window);
    if (target == nullptr || !target->TakesFocus())
        return;
    if (target != &window)
        SDL_RaiseWindow(target->sdl); // a press on a window the modal one holds back
    if (target->id != fActive || !HasNativeFocus(target->sdl)) {
        GiveFocus(*target, false);
        SetActive(target);
    }
}

void DisplayServer::FocusChanged(Window& window, bool gained)
{
    if (window.kind == Kind::kPopup || !window.shown)
        return;
    if (gained) {
        if (Window* target = FocusTarget(window))
            SetActive(target);
        return;
    }
    // Losing it may be half of a move to another of our windows: judged once the events
    // that came with it have been handled.
    if (window.id == fActive)
        fFocusLossPending = true;
}

void DisplayServer::JudgeFocusLoss()
{
    if (!fFocusLossPending)
        return;
    fFocusLossPending = false;
    SDL_Window* focused = SDL_GetKeyboardFocus();
    Window* window = focused != nullptr ? FindBySDLID(SDL_GetWindowID(focused)) : nullptr;
    if (window == nullptr || !window->shown)
        SetActive(nullptr); // the application has lost the keyboard
}

// --- Pop-ups ----------------------------------------------------------------------------

DisplayServer::Window* DisplayServer::OpenPopup() const
{
    Window* popup = nullptr;
    for (const auto& [id, window] : fWindows) {
        if (window->shown && window->kind == Kind::kPopup &&
            (popup == nullptr || window->shownOrder > popup->shownOrder))
            popup = window.get();
    }
    return popup;
}

void DisplayServer::DismissPopup()
{
    Window* popup = OpenPopup();
    if (popup == nullptr)
        return;
    BMessage message(_POPUP_DISMISSED_);
    Post(*popup, message);
}

DisplayServer::Window* DisplayServer::RoutePointer(Window& received, BPoint* where,
                                                   PointerEvent event, uint32 button)
{
    Window* popup = OpenPopup();
    if (popup == nullptr)
        return &received;
    // Moves and releases of a press the window got stay with it.
    const uint32 held = event == PointerEvent::kMove ? received.buttons : received.buttons & button;
    if (event != PointerEvent::kPress && held != 0)
        return &received;
    // By its place on the screen: while a button is held SDL reports the pointer to the
    // window that got the press, wherever it is.
    const BPoint screen = *where + received.frame.LeftTop();
    if (popup->frame.Contains(screen)) {
        *where = screen - popup->frame.LeftTop();
        return popup;
    }
    if (event != PointerEvent::kPress)
        return &received;
    received.swallowed |= button;
    DismissPopup();
    return nullptr;
}
