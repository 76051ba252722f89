// A window: a looper of its own with a tree of views, shown as a real window on the
// desktop by the display server. The window manager draws the decorations; the window's
// frame is its content area in screen coordinates, edges included, so a frame
// (100,100)-(540,380) is 441 by 281 pixels and Bounds() is (0,0)-(440,280).
//
// Life: a new window is hidden and has no thread. Show() (or Run()) starts its thread;
// hidden windows keep running their loop. Quit() ends the loop and deletes the window
// with its views. The close box posts B_QUIT_REQUESTED, which asks QuitRequested().
// Windows register with be_app, whose default quit asks each of them.
//
// Drawing: views draw into the window's own buffer in the window's thread, once its
// queue is drained; the display server then copies what changed to the screen.
//
// Input from the display server is routed by DispatchMessage: mouse messages to the view
// under the pointer or to the view holding the mouse, keys to the focus view (Tab moves
// the focus between B_NAVIGABLE views in tree order) unless they are shortcuts (see
// AddShortcut), dropped files (B_SIMPLE_DATA with
// "refs") to the view under the pointer's MessageReceived. While a shown window of the
// application has a modal feel, the other windows take no input. Which window has the
// keyboard is the display server's to say (B_WINDOW_ACTIVATED, IsActive()).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kits/app/Looper.h"
#include "kits/interface/InterfaceDefs.h"
#include "kits/interface/RectList.h"
#include "kits/support/Rect.h"

struct AccessibleNode;
class BBitmap;
class BButton;
class BMessage;
class BView;
class Painter;

class BWindow : public BLooper
{
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    BWindow(const BWindow&) = delete;
    BWindow& operator=(const BWindow&) = delete;

    // --- Life ---------------------------------------------------------------------------
    // Show and Hide nest like a view's: each Hide needs a Show. The first Show starts the
    // thread when Run has not.
    virtual void Show();
    virtual void Hide();
    bool IsHidden() const { return fHideCount > 0; }
    thread_id Run() override;
    // Hides the window, ends its loop and deletes it. From another thread the caller must
    // hold the lock.
    void Quit() override;
    bool QuitRequested() override { return true; }

    // --- Hooks --------------------------------------------------------------------------
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;
    virtual void FrameMoved(BPoint /*newPosition*/) {}
    virtual void FrameResized(float /*newWidth*/, float /*newHeight*/) {}
    virtual void WindowActivated(bool /*active*/) {}
    // What a screen reader is told of the window itself (see Accessible.h): role (Frame;
    // Dialog for modal and floating windows; Alert), name (the title), description and
    // the states it knows of itself. The walker adds the views as children.
    virtual void GetAccessibleNode(AccessibleNode* node) const;
    // The focus view, or the window itself when nothing has the focus: messages posted
    // to the window without a handler go there and travel up the view tree.
    BHandler* PreferredHandler() const override;

    // --- Shortcuts ----------------------------------------------------------------------
    // A key pressed with Command (Ctrl on Linux) and exactly the other modifiers given
    // posts a copy of message to target (the window itself when null) instead of reaching
    // the focus view. Adding the same keys again replaces the first; these come before
    // the shortcuts of the window's menu bar items (BMenuItem). Takes the message.
    void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target = nullptr);
    void RemoveShortcut(uint32 key, uint32 modifiers);
    bool HasShortcut(uint32 key, uint32 modifiers) const;

    // --- Views --------------------------------------------------------------------------
    // Children of the window are children of its top view, which fills the window.
    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    // The view under a point in window coordinates (the top view when no other).
    BView* FindView(BPoint point) const;
    BView* CurrentFocus() const { return fFocus; }
    // The focus moves to the next (or previous) B_NAVIGABLE view in tree order that takes
    // input, from the focus view; when a view gave the focus up (it was disabled), from
    // its place, so that Tab goes on where the user was rather than at the first view.
    void NavigateFocus(bool forward);
    // The button that Enter presses, whatever has the focus; set by BButton::MakeDefault.
    void SetDefaultButton(BButton* button);
    BButton* DefaultButton() const { return fDefaultButton; }

    // --- Geometry and state -------------------------------------------------------------
    BRect Frame() const { return fFrame; }
    BRect Bounds() const;
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);
    BPoint ConvertToScreen(BPoint point) const;
    BRect ConvertToScreen(BRect rect) const;
    BPoint ConvertFromScreen(BPoint point) const;
    BRect ConvertFromScreen(BRect rect) const;

    void SetTitle(const char* title);
    const char* Title() const { return fTitle.c_str(); }
    window_type Type() const { return fType; }
    window_look Look() const { return fLook; }
    window_feel Feel() const { return fFeel; }
    status_t SetLook(window_look look);
    status_t SetFeel(window_feel feel);
    uint32 Flags() const { return fFlags; }
    status_t SetFlags(uint32 flags);
    uint32 Workspaces() const { return fWorkspaces; }
    bool IsModal() const;
    bool IsFloating() const;

    // Brings the window to the front and gives it the keyboard (or takes it away).
    void Activate(bool active = true);
    bool IsActive() const { return fActive; }

    // Draws what is marked now instead of when the queue is drained.
    void UpdateIfNeeded();

    // --- For the kits ------------------------------------------------------------------
    // The display server's id of the window; 0 before the first Show.
    int32 ServerWindow() const { return fServerWindow; }
    // For views: marks a rectangle of window coordinates.
    void InvalidateRect(BRect windowRect);
    Painter* PainterFor(BView* view);
    void AddPresentRect(BRect windowRect);

protected:
    // For a window whose Name() is not its title (an alert's): the name is in place
    // before the window joins the application's list, where other threads look for it.
    BWindow(BRect frame, const char* name, const char* title, window_look look, window_feel feel,
            uint32 flags, uint32 workspace = B_CURRENT_WORKSPACE);

    void QueueDrained() override;
    void LoopEnded() override;

private:
    friend class BView;
    friend class WindowTestAccess;

    void Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
              uint32 workspace);
    void HandleMouse(BMessage* message);
    void HandleKey(BMessage* message);
    // True when the key press was a shortcut, of the window's or of a menu bar's item.
    bool HandleShortcut(BMessage* message, char byte);
    void HandleDrop(BMessage* message);
    void HandleActivated(BMessage* message);
    void HandleServerMoved(BMessage* message);
    void HandleServerResized(BMessage* message);
    // Whether the window takes input now, as the display server's modality rule says.
    bool TakesInputNow() const;
    // Carries out a screen reader's request (_ACCESSIBILITY_REQUEST_) in the window's
    // thread; the tree published after the batch shows what came of it.
    void PerformAccessibleRequest(const BMessage& message);
    void ApplyResize(int32 width, int32 height);
    void SetFocusView(BView* view); // kept consistent by BView::MakeFocus
    void ViewDetached(BView* view);
    // Draws what is marked and presents it, once the window has been shown.
    void DrawPending();
    // Draws what is marked into the buffer (made when missing) whether or not the
    // window was ever shown, and presents it when shown.
    void DrawNow();
    Painter& EnsurePainter();
    void DrawView(BView* view, BRect parentVisible, const std::vector<BRect>& rects);
    void PostUpdate();
    void SendMouse(BView* view, uint32 what, BPoint where, uint32 transit);

    std::string fTitle;
    BRect fFrame;
    window_type fType = B_UNTYPED_WINDOW;
    window_look fLook = B_TITLED_WINDOW_LOOK;
    window_feel fFeel = B_NORMAL_WINDOW_FEEL;
    uint32 fFlags = 0;
    uint32 fWorkspaces = B_CURRENT_WORKSPACE;
    int32 fHideCount = 1;
    bool fActive = false;
    bool fShownOnce = false;
    int32 fServerWindow = 0;

    BView* fTopView = nullptr;
    BView* fFocus = nullptr;
    BView* fFocusPlace = nullptr; // the view that last gave the focus up, while none has it
    BButton* fDefaultButton = nullptr;
    struct Shortcut;
    std::vector<Shortcut> fShortcuts;
    BView* fMouseView = nullptr;     // holds the mouse from a press until the release
    BView* fLastMouseView = nullptr; // the view under the pointer at the last move
    bool fMouseInside = false;       // the pointer is over fMouseView
    BPoint fLastWhere;
    uint32 fLastButtons = 0;

    std::unique_ptr<BBitmap> fBuffer;
    std::unique_ptr<Painter> fPainter;
    // In window coordinates: what is to be drawn, and what was drawn outside an update
    // and is to be shown.
    RectList fDirty{RectList::Folding::MergeNearby};
    RectList fPresent{RectList::Folding::KeepApart};
    std::vector<BRect> fUpdateRects; // what the update being drawn covers
    bool fUpdatePosted = false;
    bool fInUpdate = false;
};
