// Sections: life; showing and hiding; geometry and state; views and focus; message
// routing (mouse, keys, drops, the server's notices); drawing and invalidation.
#include "kits/interface/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kits/app/AppDefs.h"
#include "kits/app/Application.h"
#include "kits/app/ApplicationService.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/interface/AccessibilityPublisher.h"
#include "kits/interface/AccessibilityStarter.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/AccessibleRequestMessage.h"
#include "kits/interface/AccessibleTree.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/Button.h"
#include "kits/interface/Font.h"
#include "kits/interface/GraphicsDefs.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/Painter.h"
#include "kits/interface/View.h"
#include "kits/server/DisplayServer.h"
#include "kits/server/GlyphCache.h"

namespace
{

// The display lives as long as the application: it and the plain font start with the
// application, each on a thread of its own, while the program reads its settings and
// builds its first window; losing the display quits the application. Registered here,
// in the unit every program with a window links.
class DisplayService : public ApplicationService
{
public:
    DisplayService() { register_application_service(this); }

    void ApplicationCreated() override
    {
        DisplayServer::Default();
        GlyphCache::Default().Preload(be_plain_font->FileIndex(), be_plain_font->PixelSize());
    }

    void RunStarting(QuitAndWait quitAndWait) override
    {
        DisplayServer::Default().SetDisplayLostHook(
            [quitAndWait] { return quitAndWait(std::chrono::seconds(5)); });
    }

    void RunEnded() override { DisplayServer::Default().SetDisplayLostHook(nullptr); }

    // The font was opened long ago; its thread is joined, not left behind.
    void ApplicationDeleted() override { GlyphCache::Default().FinishPreload(); }
};

DisplayService sDisplayService;

// Accessibility starts with the application when it is wanted; registered here for the
// same reason, after the display, which it needs.
AccessibilityStarter sAccessibilityStarter;

int32 Px(float value)
{
    return int32(std::floor(value + 0.5f));
}

IntRect ToPixels(const BRect& rect)
{
    return {Px(rect.left), Px(rect.top), Px(rect.right), Px(rect.bottom)};
}

template <typename Visit> void Walk(BView* view, const Visit& visit)
{
    visit(view);
    for (int32 i = 0; i < view->CountChildren(); i++)
        Walk(view->ChildAt(i), visit);
}

bool IsWithin(const BView* view, const BView* ancestor)
{
    for (; view != nullptr; view = view->Parent()) {
        if (view == ancestor)
            return true;
    }
    return false;
}

void LookAndFeelFor(window_type type, window_look* look, window_feel* feel)
{
    *feel = B_NORMAL_WINDOW_FEEL;
    switch (type) {
    case B_DOCUMENT_WINDOW:
        *look = B_DOCUMENT_WINDOW_LOOK;
        break;
    case B_MODAL_WINDOW:
        *look = B_MODAL_WINDOW_LOOK;
        *feel = B_MODAL_APP_WINDOW_FEEL;
        break;
    case B_FLOATING_WINDOW:
        *look = B_FLOATING_WINDOW_LOOK;
        *feel = B_FLOATING_APP_WINDOW_FEEL;
        break;
    case B_BORDERED_WINDOW:
        *look = B_BORDERED_WINDOW_LOOK;
        break;
    default:
        *look = B_TITLED_WINDOW_LOOK;
        break;
    }
}

// A whole pixel count that keeps the included-edges convention.
float WholeSize(float size)
{
    return std::max(0.0f, std::floor(size + 0.5f));
}

// The modifiers a shortcut is told by; Ctrl sets Command and Control together.
uint32 ShortcutModifiers(uint32 modifiers)
{
    if (modifiers & B_CONTROL_KEY)
        modifiers |= B_COMMAND_KEY;
    return modifiers & (B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY);
}

uint32 ShortcutKey(uint32 key)
{
    return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
}

} // namespace

struct BWindow::Shortcut {
    uint32 key; // lower case
    uint32 modifiers;
    std::unique_ptr<BMessage> message;
    BMessenger target;
};

// --- Life -------------------------------------------------------------------------------

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title)
{
    window_look look;
    window_feel feel;
    LookAndFeelFor(type, &look, &feel);
    fType = type;
    Init(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title)
{
    Init(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* name, const char* title, window_look look,
                 window_feel feel, uint32 flags, uint32 workspace)
    : BLooper(name)
{
    Init(frame, title, look, feel, flags, workspace);
}

void BWindow::Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                   uint32 workspace)
{
    fTitle = title != nullptr ? title : "";
    frame.right = frame.left + WholeSize(frame.Width());
    frame.bottom = frame.top + WholeSize(frame.Height());
    fFrame = frame;
    fLook = look;
    fFeel = feel;
    fFlags = flags;
    fWorkspaces = workspace;
    fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL_SIDES, 0);
    fTopView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fTopView->SetNextHandler(this);
    fTopView->SetWindow(this);
    fTopView->fAttached = true;
    if (be_app != nullptr)
        be_app->RegisterWindow(this, this);
}

BWindow::~BWindow()
{
    if (be_app != nullptr)
        be_app->UnregisterWindow(this);
    if (fServerWindow != 0)
        DisplayServer::Default().DestroyWindow(fServerWindow);
    fFocus = nullptr;
    fFocusPlace = nullptr;
    fMouseView = nullptr;
    fLastMouseView = nullptr;
    fDefaultButton = nullptr;
    for (int32 i = 0; i < fTopView->CountChildren(); i++) {
        fTopView->ChildAt(i)->CallDetached();
        fTopView->ChildAt(i)->CallAllDetached();
    }
    delete fTopView;
    fTopView = nullptr;
}

thread_id BWindow::Run()
{
    return BLooper::Run();
}

void BWindow::Quit()
{
    // In its own thread the window only ends its loop here, so it does that first: it is
    // then among the loopers the application waits for before it has left its list.
    const bool fromLoop = find_thread(nullptr) == Thread();
    if (fromLoop)
        BLooper::Quit();
    if (fServerWindow != 0 && !IsHidden())
        DisplayServer::Default().ShowWindow(fServerWindow, false);
    // The application stops asking a window that is going.
    if (be_app != nullptr)
        be_app->UnregisterWindow(this);
    if ((fFlags & B_QUIT_ON_WINDOW_CLOSE) && be_app != nullptr)
        be_app->PostMessage(B_QUIT_REQUESTED);
    if (!fromLoop)
        BLooper::Quit();
}

void BWindow::LoopEnded()
{
    if (fServerWindow != 0)
        DisplayServer::Default().ShowWindow(fServerWindow, false);
    AccessibilityPublisher::Default().WindowGone(LooperToken());
}

// --- Showing and hiding -----------------------------------------------------------------

void BWindow::Show()
{
    Lock();
    if (fHideCount > 0 && --fHideCount == 0) {
        DisplayServer& server = DisplayServer::Default();
        if (fServerWindow == 0) {
            DisplayServer::WindowLayout layout;
            layout.title = fTitle;
            layout.role = Name();
            layout.frame = fFrame;
            layout.look = fLook;
            layout.feel = fFeel;
            layout.flags = fFlags;
            layout.looperToken = LooperToken();
            layout.handlerToken = Token();
            fServerWindow = server.CreateWindow(layout);
        }
        server.ShowWindow(fServerWindow, true);
        fShownOnce = true;
        InvalidateRect(Bounds());
        AccessibilityPublisher::Default().WindowShown(*this);
    }
    Unlock();
    if (!IsRunning())
        Run();
}

void BWindow::Hide()
{
    Lock();
    if (fHideCount++ == 0) {
        if (fServerWindow != 0) {
            DisplayServer::Default().ShowWindow(fServerWindow, false);
            fMouseView = nullptr;
            fLastMouseView = nullptr;
        }
        AccessibilityPublisher::Default().WindowGone(LooperToken());
    }
    Unlock();
}

// --- Geometry and state -----------------------------------------------------------------

BRect BWindow::Bounds() const
{
    return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint where)
{
    where = BPoint(std::floor(where.x + 0.5f), std::floor(where.y + 0.5f));
    if (where == fFrame.LeftTop())
        return;
    fFrame.OffsetTo(where);
    if (fServerWindow != 0)
        DisplayServer::Default().SetWindowFrame(fServerWindow, fFrame);
    FrameMoved(where);
}

void BWindow::MoveBy(float dx, float dy)
{
    MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height)
{
    width = WholeSize(width);
    height = WholeSize(height);
    if (width == fFrame.Width() && height == fFrame.Height())
        return;
    ApplyResize(int32(width), int32(height));
    if (fServerWindow != 0)
        DisplayServer::Default().SetWindowFrame(fServerWindow, fFrame);
}

void BWindow::ResizeBy(float dx, float dy)
{
    ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void BWindow::ApplyResize(int32 width, int32 height)
{
    float dx = float(width) - fFrame.Width();
    float dy = float(height) - fFrame.Height();
    if (dx == 0 && dy == 0)
        return;
    fFrame.right = fFrame.left + float(width);
    fFrame.bottom = fFrame.top + float(height);
    // Made again, of the new size, when next drawn; the whole window is marked below.
    fPainter.reset();
    fBuffer.reset();
    fTopView->ResizeBy(dx, dy);
    fDirty.Clear();
    InvalidateRect(Bounds());
    FrameResized(float(width), float(height));
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
    return point + fFrame.LeftTop();
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
    return rect.OffsetByCopy(fFrame.left, fFrame.top);
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
    return point - fFrame.LeftTop();
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
    return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

void BWindow::SetTitle(const char* title)
{
    fTitle = title != nullptr ? title : "";
    SetName(fTitle.c_str());
    if (fServerWindow != 0) {
        DisplayServer::Default().SetWindowTitle(fServerWindow, fTitle.c_str());
        DisplayServer::Default().SetWindowRole(fServerWindow, Name());
    }
}

status_t BWindow::SetLook(window_look look)
{
    fLook = look;
    if (fServerWindow != 0)
        DisplayServer::Default().SetWindowFeel(fServerWindow, fLook, fFeel, fFlags);
    return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
    fFeel = feel;
    if (fServerWindow != 0)
        DisplayServer::Default().SetWindowFeel(fServerWindow, fLook, fFeel, fFlags);
    return B_OK;
}

status_t BWindow::SetFlags(uint32 flags)
{
    fFlags = flags;
    if (fServerWindow != 0)
        DisplayServer::Default().SetWindowFeel(fServerWindow, fLook, fFeel, fFlags);
    return B_OK;
}

bool BWindow::IsModal() const
{
    return fFeel == B_MODAL_APP_WINDOW_FEEL || fFeel == B_MODAL_ALL_WINDOW_FEEL ||
           fFeel == B_MODAL_SUBSET_WINDOW_FEEL;
}

bool BWindow::IsFloating() const
{
    return fFeel == B_FLOATING_APP_WINDOW_FEEL || fFeel == B_FLOATING_ALL_WINDOW_FEEL ||
           fFeel == B_FLOATING_SUBSET_WINDOW_FEEL;
}

void BWindow::Activate(bool active)
{
    if (active && fServerWindow != 0 && !IsHidden())
        DisplayServer::Default().ActivateWindow(fServerWindow);
}

// --- Shortcuts --------------------------------------------------------------------------

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
    std::unique_ptr<BMessage> owned(message);
    if (owned == nullptr || key == 0)
        return;
    RemoveShortcut(key, modifiers);
    fShortcuts.push_back({ShortcutKey(key), ShortcutModifiers(modifiers) | B_COMMAND_KEY,
                          std::move(owned), BMessenger(target != nullptr ? target : this)});
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
    const uint32 held = ShortcutModifiers(modifiers) | B_COMMAND_KEY;
    std::erase_if(fShortcuts, [&](const Shortcut& shortcut) {
        return shortcut.key == ShortcutKey(key) && shortcut.modifiers == held;
    });
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
    const uint32 held = ShortcutModifiers(modifiers) | B_COMMAND_KEY;
    return std::any_of(fShortcuts.begin(), fShortcuts.end(), [&](const Shortcut& shortcut) {
        return shortcut.key == ShortcutKey(key) && shortcut.modifiers == held;
    });
}

// --- Views and focus --------------------------------------------------------------------

void BWindow::AddChild(BView* child, BView* before)
{
    fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
    return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
    for (int32 i = 0; i < fTopView->CountChildren(); i++) {
        if (BView* found = fTopView->ChildAt(i)->FindView(name))
            return found;
    }
    return nullptr;
}

BView* BWindow::FindView(BPoint point) const
{
    // Later children lie over earlier ones.
    BView* view = fTopView;
    while (true) {
        BView* hit = nullptr;
        for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
            BView* child = view->ChildAt(i);
            if (child->fHideCount == 0 && child->VisibleRectInWindow().Contains(point)) {
                hit = child;
                break;
            }
        }
        if (hit == nullptr)
            return view;
        view = hit;
    }
}

BHandler* BWindow::PreferredHandler() const
{
    return fFocus != nullptr ? static_cast<BHandler*>(fFocus)
                             : static_cast<BHandler*>(const_cast<BWindow*>(this));
}

void BWindow::SetFocusView(BView* view)
{
    // A view that gives the focus up to no other keeps its place in the Tab order.
    fFocusPlace = view == nullptr ? fFocus : nullptr;
    fFocus = view;
}

void BWindow::NavigateFocus(bool forward)
{
    std::vector<BView*> order;
    Walk(fTopView, [&](BView* view) { order.push_back(view); });
    BView* from = fFocus != nullptr ? fFocus : fFocusPlace;
    const size_t count = order.size();
    auto found = std::find(order.begin(), order.end(), from);
    // From nowhere, forwards starts at the first view and backwards at the last.
    const size_t origin = found != order.end() ? size_t(found - order.begin())
                          : forward            ? count - 1
                                               : 0;
    for (size_t step = 1; step <= count; step++) {
        BView* view = order[forward ? (origin + step) % count : (origin + count - step) % count];
        if ((view->Flags() & B_NAVIGABLE) && !view->IsHidden() && view->IsInputEnabled()) {
            view->MakeFocus(true);
            return;
        }
    }
}

void BWindow::SetDefaultButton(BButton* button)
{
    if (button == fDefaultButton)
        return;
    if (fDefaultButton != nullptr)
        fDefaultButton->Invalidate();
    fDefaultButton = button;
    if (button != nullptr)
        button->Invalidate();
}

void BWindow::ViewDetached(BView* view)
{
    if (IsWithin(fFocus, view))
        fFocus = nullptr;
    if (IsWithin(fFocusPlace, view))
        fFocusPlace = nullptr;
    if (IsWithin(fMouseView, view))
        fMouseView = nullptr;
    if (IsWithin(fLastMouseView, view))
        fLastMouseView = nullptr;
    if (IsWithin(fDefaultButton, view))
        fDefaultButton = nullptr;
}

// --- Message routing --------------------------------------------------------------------

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
        HandleMouse(message);
        return;
    case B_MOUSE_WHEEL_CHANGED: {
        BPoint where = fLastWhere;
        message->FindPoint("where", &where);
        FindView(where)->MessageReceived(message);
        return;
    }
    case B_KEY_DOWN:
    case B_KEY_UP:
        HandleKey(message);
        return;
    case B_SIMPLE_DATA:
        if (message->WasDropped() && handler == this) {
            HandleDrop(message);
            return;
        }
        break;
    case B_WINDOW_ACTIVATED:
        HandleActivated(message);
        return;
    case B_WINDOW_MOVED:
        HandleServerMoved(message);
        return;
    case B_WINDOW_RESIZED:
        HandleServerResized(message);
        return;
    case _UPDATE_:
        // Our own wake-up: what is marked is drawn once the queue is drained.
        return;
    case _ACCESSIBILITY_WAKE_:
        // The tree is published once the queue is drained.
        return;
    case _ACCESSIBILITY_REQUEST_:
        PerformAccessibleRequest(*message);
        return;
    case B_QUIT_REQUESTED:
        // Posted without a handler it went to the focus view; it is the window's.
        if (handler == fFocus && fFocus != nullptr)
            handler = this;
        // A window waiting for the answer to an alert of its own does not close in the
        // middle of the question: the request is dropped, the alert is answered first.
        if (handler == this && IsInNestedLoop())
            return;
        break;
    default:
        break;
    }
    BLooper::DispatchMessage(message, handler);
}

void BWindow::MessageReceived(BMessage* message)
{
    // A drop that comes up to the window went past every view: none took it.
    if (message->what == B_SIMPLE_DATA && message->WasDropped() &&
        message->HasData("be:drop_token", B_INT32_TYPE))
        message->AddBool("be:drop_untaken", true);
    BLooper::MessageReceived(message);
}

void BWindow::SendMouse(BView* view, uint32 what, BPoint where, uint32 transit)
{
    if (view == nullptr || !view->IsInputEnabled())
        return;
    BPoint local = where - view->OffsetInWindow();
    switch (what) {
    case B_MOUSE_DOWN:
        view->MouseDown(local);
        break;
    case B_MOUSE_UP:
        view->MouseUp(local);
        break;
    default:
        view->MouseMoved(local, transit, nullptr);
        break;
    }
}

// Mouse routing, one rule each:
//  - a press goes to the view under the pointer, which then holds the mouse until every
//    button is up: it gets the moves (B_OUTSIDE_VIEW when the pointer is elsewhere) and
//    the release, wherever the pointer is;
//  - without a holder, moves go to the view under the pointer, with B_EXITED_VIEW to the
//    one it left and B_ENTERED_VIEW to the one it entered;
//  - views with B_POINTER_EVENTS in their event mask get every mouse message as well.
void BWindow::HandleMouse(BMessage* message)
{
    BPoint where = fLastWhere;
    message->FindPoint("where", &where);
    uint32 buttons = uint32(message->GetInt32("buttons", 0));
    bool exited = message->GetBool("be:exited", false);
    fLastWhere = where;
    fLastButtons = buttons;
    BView* under = exited ? nullptr : FindView(where);
    uint32 what = message->what;

    std::vector<BView*> watchers;
    Walk(fTopView, [&](BView* view) {
        if (view->EventMask() & B_POINTER_EVENTS)
            watchers.push_back(view);
    });

    BView* target = nullptr;
    if (what == B_MOUSE_DOWN) {
        if (fMouseView == nullptr) {
            fMouseView = under;
            fMouseInside = true;
        }
        target = fMouseView;
        SendMouse(target, what, where, 0);
    } else if (what == B_MOUSE_UP) {
        target = fMouseView != nullptr ? fMouseView : under;
        if (buttons == 0)
            fMouseView = nullptr;
        SendMouse(target, what, where, 0);
    } else if (fMouseView != nullptr) {
        target = fMouseView;
        bool inside = under != nullptr && IsWithin(under, fMouseView);
        uint32 transit = inside ? (fMouseInside ? B_INSIDE_VIEW : B_ENTERED_VIEW)
                                : (fMouseInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
        fMouseInside = inside;
        fLastMouseView = inside ? fMouseView : nullptr;
        SendMouse(target, what, where, transit);
    } else {
        if (under != fLastMouseView) {
            BView* left = fLastMouseView;
            fLastMouseView = under;
            SendMouse(left, what, where, B_EXITED_VIEW);
            SendMouse(under, what, where, B_ENTERED_VIEW);
        } else {
            SendMouse(under, what, where, B_INSIDE_VIEW);
        }
        target = under;
    }
    for (BView* watcher : watchers) {
        // A hook above may have removed the watcher; only views still in the tree count.
        bool present = false;
        Walk(fTopView, [&](BView* view) { present = present || view == watcher; });
        if (!present || watcher == target)
            continue;
        bool inside = watcher->VisibleRectInWindow().Contains(where);
        SendMouse(watcher, what, where, inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW);
    }
}

void BWindow::HandleKey(BMessage* message)
{
    const char* bytes = nullptr;
    std::string fallback;
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == '\0') {
        int8 byte = 0;
        if (message->FindInt8("byte", &byte) != B_OK || byte == 0)
            return;
        fallback.assign(1, char(byte));
        bytes = fallback.c_str();
    }
    int32 length = int32(strlen(bytes));
    bool down = message->what == B_KEY_DOWN;
    bool shift = (message->GetInt32("modifiers", 0) & B_SHIFT_KEY) != 0;
    if (down && HandleShortcut(message, bytes[0]))
        return;
    // Enter presses the default button, whatever has the focus.
    if (down && bytes[0] == B_ENTER && fDefaultButton != nullptr &&
        fDefaultButton->IsInputEnabled() && !fDefaultButton->IsHidden()) {
        fDefaultButton->KeyDown(bytes, length);
        return;
    }
    BView* focus = fFocus;
    if (focus == nullptr || !focus->IsInputEnabled()) {
        if (down && bytes[0] == B_TAB)
            NavigateFocus(!shift);
        return;
    }
    if (down)
        focus->KeyDown(bytes, length);
    else
        focus->KeyUp(bytes, length);
}

bool BWindow::HandleShortcut(BMessage* message, char byte)
{
    const uint32 modifiers = ShortcutModifiers(uint32(message->GetInt32("modifiers", 0)));
    const uint32 functionKey =
        byte == char(B_FUNCTION_KEY) ? uint32(message->GetInt32("key", 0)) : 0;
    if (functionKey == 0 && (modifiers & B_COMMAND_KEY) == 0)
        return false;
    if (functionKey == 0) {
        for (const Shortcut& shortcut : fShortcuts) {
            if (shortcut.key == ShortcutKey(uint8(byte)) && shortcut.modifiers == modifiers) {
                BMessage copy(*shortcut.message);
                shortcut.target.SendMessage(&copy);
                return true;
            }
        }
    }
    bool handled = false;
    Walk(fTopView, [&](BView* view) {
        auto* bar = dynamic_cast<BMenuBar*>(view);
        if (!handled && bar != nullptr && !bar->IsHidden())
            handled = bar->HandleShortcut(byte, functionKey, modifiers);
    });
    return handled;
}

void BWindow::HandleDrop(BMessage* message)
{
    BPoint where = fLastWhere;
    message->FindPoint("where", &where);
    FindView(where)->MessageReceived(message);
    // The program that dragged the files hears whether they were taken.
    int32 token = 0;
    if (message->FindInt32("be:drop_token", &token) == B_OK)
        DisplayServer::Default().DropTaken(token, !message->GetBool("be:drop_untaken", false));
}

void BWindow::HandleActivated(BMessage* message)
{
    bool active = message->GetBool("active", false);
    if (active == fActive)
        return;
    fActive = active;
    WindowActivated(active);
    Walk(fTopView, [&](BView* view) { view->WindowActivated(active); });
}

void BWindow::HandleServerMoved(BMessage* message)
{
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK || where == fFrame.LeftTop())
        return;
    fFrame.OffsetTo(where);
    FrameMoved(where);
}

void BWindow::HandleServerResized(BMessage* message)
{
    int32 width = message->GetInt32("width", -1);
    int32 height = message->GetInt32("height", -1);
    if (width < 0 || height < 0)
        return;
    ApplyResize(width, height);
}

// --- Drawing and invalidation -----------------------------------------------------------

void BWindow::PostUpdate()
{
    if (fUpdatePosted)
        return;
    fUpdatePosted = true;
    BMessage update(_UPDATE_);
    update.AddBool("be:flush", true);
    PostMessage(&update, this);
}

// Marked rectangles are coalesced, so that a burst of invalidations draws once, and
// widened to the whole pixels that drawing them covers.
void BWindow::InvalidateRect(BRect rect)
{
    rect = rect & Bounds();
    if (!rect.IsValid())
        return;
    rect = BRect(std::floor(rect.left), std::floor(rect.top), std::ceil(rect.right),
                 std::ceil(rect.bottom));
    if (fDirty.Include(rect))
        PostUpdate();
}

void BWindow::AddPresentRect(BRect rect)
{
    if (fPresent.Include(rect & Bounds()))
        PostUpdate();
}

Painter& BWindow::EnsurePainter()
{
    if (!fBuffer) {
        // The buffer is in device pixels; the painter turns the views' logical ones into
        // them.
        const DeviceMapping& mapping = DisplayServer::Default().Mapping();
        const BRect bounds = Bounds();
        const int32 width = mapping.Edge(int32(bounds.Width()) + 1);
        const int32 height = mapping.Edge(int32(bounds.Height()) + 1);
        fBuffer = std::make_unique<BBitmap>(
            BRect(0, 0, float(std::max(1, width) - 1), float(std::max(1, height) - 1)), B_RGB32);
        fPainter = std::make_unique<Painter>(fBuffer.get(), mapping);
    }
    return *fPainter;
}

Painter* BWindow::PainterFor(BView* view)
{
    // Nothing of a window never shown is kept: it is drawn whole when it shows.
    if (!fShownOnce && !fInUpdate)
        return nullptr;
    BRect visible = view->VisibleRectInWindow();
    if (!visible.IsValid())
        return nullptr;
    std::vector<IntRect> clip;
    if (fInUpdate) {
        for (const BRect& rect : fUpdateRects) {
            BRect part = rect & visible;
            if (part.IsValid())
                clip.push_back(ToPixels(part));
        }
    } else {
        clip.push_back(ToPixels(visible));
        AddPresentRect(visible);
    }
    if (clip.empty())
        return nullptr;
    Painter& painter = EnsurePainter();
    painter.SetClip(clip);
    if (painter.Clip().empty())
        return nullptr;
    return &painter;
}

void BWindow::DrawView(BView* view, BRect parentVisible, const std::vector<BRect>& rects)
{
    if (view->fHideCount > 0)
        return;
    BPoint offset = view->OffsetInWindow();
    BRect visible = view->Bounds().OffsetByCopy(offset.x, offset.y) & parentVisible;
    if (!visible.IsValid())
        return;
    std::vector<BRect> clip;
    BRect update;
    for (const BRect& rect : rects) {
        BRect part = rect & visible;
        if (part.IsValid()) {
            clip.push_back(part);
            update = update | part;
        }
    }
    // Views hold their children, so nothing below needs drawing either.
    if (clip.empty())
        return;
    if (view->fViewColor != B_TRANSPARENT_COLOR) {
        std::vector<IntRect> pixels;
        for (const BRect& rect : clip)
            pixels.push_back(ToPixels(rect));
        fPainter->SetClip(pixels);
        Paint paint;
        paint.high = view->fViewColor;
        for (const IntRect& rect : pixels)
            fPainter->FillRect(rect, paint);
    }
    if (view->fFlags & B_WILL_DRAW) {
        std::vector<BRect> saved;
        saved.swap(fUpdateRects);
        fUpdateRects = clip;
        view->Draw(update.OffsetByCopy(-offset.x, -offset.y));
        fUpdateRects.swap(saved);
    }
    for (int32 i = 0; i < view->CountChildren(); i++)
        DrawView(view->ChildAt(i), visible, clip);
}

void BWindow::DrawPending()
{
    // A window that was never shown keeps its marks and draws nothing: windows made
    // ahead of need (panels, the progress window) cost neither drawing nor a buffer
    // until they first show, which marks them whole.
    if (!fShownOnce) {
        fUpdatePosted = false;
        return;
    }
    DrawNow();
}

void BWindow::DrawNow()
{
    if (!fBuffer) {
        // A new buffer holds nothing yet: all of it is drawn.
        EnsurePainter();
        fDirty.Clear();
        fDirty.Include(Bounds());
    }
    if (fDirty.IsEmpty() && fPresent.IsEmpty())
        return;
    std::vector<BRect> rects = fDirty.Take();
    fUpdatePosted = false;
    if (!rects.empty()) {
        fInUpdate = true;
        fUpdateRects = rects;
        DrawView(fTopView, Bounds(), rects);
        fUpdateRects.clear();
        fInUpdate = false;
    }
    for (const BRect& rect : fPresent.Take())
        rects.push_back(rect);
    if (fServerWindow != 0 && !IsHidden())
        DisplayServer::Default().Present(fServerWindow,
                                         PixelRows{static_cast<const uint8*>(fBuffer->Bits()),
                                                   fBuffer->BytesPerRow(), fBuffer->Width(),
                                                   fBuffer->Height()},
                                         rects);
}

void BWindow::QueueDrained()
{
    DrawPending();
    AccessibilityPublisher::Default().WindowDrained(*this);
}

void BWindow::UpdateIfNeeded()
{
    Lock();
    DrawPending();
    Unlock();
}

void BWindow::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = IsModal() || IsFloating() ? AccessibleRole::Dialog : AccessibleRole::Frame;
    node->name = fTitle;
    if (IsModal())
        node->states |= B_ACCESSIBLE_MODAL;
    if (fActive)
        node->states |= B_ACCESSIBLE_ACTIVE;
}

// A screen reader's request obeys the rule the mouse and the keys do: a window that a
// modal one holds back does nothing it is asked.
bool BWindow::TakesInputNow() const
{
    if (IsHidden())
        return false;
    return fServerWindow == 0 || DisplayServer::Default().WindowTakesInput(fServerWindow);
}

void BWindow::PerformAccessibleRequest(const BMessage& message)
{
    AccessibleRequest request;
    if (!read_accessible_request_message(message, &request) || !TakesInputNow())
        return;
    if (request.view == Token()) {
        if (request.kind == AccessibleRequest::Kind::Focus)
            Activate();
        return;
    }
    if (BView* target = AccessibleTree::FindView(*this, request.view))
        target->HandleAccessibleRequest(request);
}
