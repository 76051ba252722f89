// A rectangle of a window that draws itself and takes input. Views form a tree that owns
// its members: a view deletes its children, and a window deletes its views.
//
// Coordinates: Frame() is in the parent's coordinates; Bounds() is in the view's own,
// its left-top being the scrolling origin ((0,0) until ScrollTo). Both include their
// edges: a frame (10,10)-(19,19) covers ten by ten pixels.
//
// Drawing: Invalidate marks a rectangle; the window redraws what is marked once its
// queue is drained. Each marked view gets its view colour filled (unless it is
// B_TRANSPARENT_COLOR) and, with B_WILL_DRAW, a Draw(updateRect) call; drawing is
// clipped to the marked parts of the view and its ancestors, and children draw over
// their parent. Drawing calls made outside Draw are clipped to the view and shown too.
//
// Input: the window hands mouse messages to the view under the pointer (or to the view
// that holds the mouse, from a button press until every button is up), key messages to
// the focus view, and dropped files to the view under the pointer's MessageReceived.
// The message being handled is Window()->CurrentMessage(), with the fields "where",
// "buttons", "modifiers", "clicks", "when"; keys carry "bytes", "key", "raw_char".
// A view whose IsInputEnabled() is false gets no mouse or key hooks: this is the one
// place where disabled controls drop their input.
//
// Threads: a view is used only with its window locked (the window's own thread holds the
// lock while it handles a message).
#pragma once

#include <string>
#include <vector>

#include "kits/app/Handler.h"
#include "kits/interface/Font.h"
#include "kits/interface/GraphicsDefs.h"
#include "kits/interface/InterfaceDefs.h"
#include "kits/support/Rect.h"

struct AccessibleNode;
struct AccessibleRequest;
class BBitmap;
class BMessage;
class BWindow;
class Painter;
struct Paint;

class BView : public BHandler
{
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~BView() override; // deletes the children; the view must have been removed first

    BView(const BView&) = delete;
    BView& operator=(const BView&) = delete;

    // --- Hooks --------------------------------------------------------------------------
    // Called when the view (or an ancestor) joins a window: AttachedToWindow top-down,
    // then AllAttached bottom-up; the reverse pair when it leaves.
    virtual void AttachedToWindow() {}
    virtual void AllAttached() {}
    virtual void DetachedFromWindow() {}
    virtual void AllDetached() {}

    // Draws the part of the view in updateRect (view coordinates).
    virtual void Draw(BRect updateRect);

    virtual void MouseDown(BPoint /*where*/) {}
    virtual void MouseUp(BPoint /*where*/) {}
    // transit: B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW or B_OUTSIDE_VIEW (the last
    // while the view holds the mouse and the pointer is elsewhere). drag is always null:
    // drags between views are not supported.
    virtual void MouseMoved(BPoint /*where*/, uint32 /*transit*/, const BMessage* /*drag*/) {}
    // The default moves the focus with Tab (forwards) and Shift-Tab (backwards).
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* /*bytes*/, int32 /*numBytes*/) {}

    // Called with B_FRAME_EVENTS after the frame has moved (new left-top in the parent)
    // or resized (new Width() and Height()).
    virtual void FrameMoved(BPoint /*newPosition*/) {}
    virtual void FrameResized(float /*newWidth*/, float /*newHeight*/) {}
    virtual void WindowActivated(bool /*active*/) {}
    void MessageReceived(BMessage* message) override;

    // False drops the mouse and key hooks for this view; BControl answers IsEnabled().
    virtual bool IsInputEnabled() const { return true; }

    // --- Accessibility (see Accessible.h) -----------------------------------------------
    // Fills in what a screen reader is told of the view: role, name, states it knows of
    // itself, actions, text, value, and any parts it shows (node->children). The window's
    // walker fills in the token, the frame, showing/visible/focused, and appends the
    // child views after the parts unless AccessibleChildViews() is false. The default is
    // a plain container (Panel), which the tree leaves out.
    virtual void GetAccessibleNode(AccessibleNode* node) const;
    // False for views that speak for their child views themselves (a text control for
    // its text view).
    virtual bool AccessibleChildViews() const { return true; }
    // One row of a list, for rows made on demand; false when there is none.
    virtual bool GetAccessibleRow(int32 /*row*/, AccessibleNode* /*node*/) const { return false; }
    // A screen reader's request, in the window's thread with the window locked; false
    // when the view does not do it (disabled, no such part or action).
    virtual bool HandleAccessibleRequest(const AccessibleRequest& request);

    // --- The tree -----------------------------------------------------------------------
    // The view takes ownership of child; before = insert ahead of that child. A child
    // that already has a parent is refused (nothing happens).
    virtual void AddChild(BView* child, BView* before = nullptr);
    // Takes child out of the tree without deleting it; false when it is not a child.
    virtual bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* Parent() const { return fParent; }
    // This view or a descendant with that name, depth first; null when none.
    BView* FindView(const char* name) const;
    BWindow* Window() const { return fWindow; }

    // --- Geometry -----------------------------------------------------------------------
    BRect Frame() const { return fFrame; }
    BRect Bounds() const;
    BPoint LeftTop() const { return fOrigin; }
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void MoveBy(float dx, float dy);
    // Resizing keeps the left-top corner and applies the children's resizing modes.
    void ResizeTo(float width, float height);
    void ResizeBy(float dx, float dy);
    // Moves the bounds' origin, so the content shifts by the opposite amount.
    virtual void ScrollTo(BPoint where);
    void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
    void ScrollBy(float dx, float dy);

    // The size the view would like, from its content and the fonts; the default is the
    // current size.
    virtual void GetPreferredSize(float* width, float* height);
    // Takes the preferred size, keeping the left-top corner.
    virtual void ResizeToPreferred();

    BPoint ConvertToParent(BPoint point) const;
    BRect ConvertToParent(BRect rect) const;
    BPoint ConvertFromParent(BPoint point) const;
    BRect ConvertFromParent(BRect rect) const;
    BPoint ConvertToScreen(BPoint point) const;
    BRect ConvertToScreen(BRect rect) const;
    BPoint ConvertFromScreen(BPoint point) const;
    BRect ConvertFromScreen(BRect rect) const;

    uint32 ResizingMode() const { return fResizingMode; }
    void SetResizingMode(uint32 mode) { fResizingMode = mode; }
    uint32 Flags() const { return fFlags; }
    virtual void SetFlags(uint32 flags);

    // Hiding nests: each Hide needs a Show. A view is hidden when it or an ancestor is.
    virtual void Hide();
    virtual void Show();
    bool IsHidden() const;

    // --- Focus and mouse ----------------------------------------------------------------
    // The focus view gets the keys. MakeFocus(true) takes the focus from the view that
    // had it (calling its MakeFocus(false)); a view whose IsInputEnabled() is false never
    // takes it.
    virtual void MakeFocus(bool focus = true);
    bool IsFocus() const;

    // B_POINTER_EVENTS: the view gets every mouse message of its window, wherever the
    // pointer is. SetMouseEventMask does so until the buttons are released; the view
    // that got the button press holds the mouse until then in any case.
    status_t SetEventMask(uint32 mask, uint32 options = 0);
    uint32 EventMask() const { return fEventMask; }
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

    // Where the pointer is, in view coordinates, and which buttons are down: from the
    // mouse message being handled, else the latest the display server knows.
    void GetMouse(BPoint* location, uint32* buttons, bool checkHistory = true);

    // --- Colours, font and pen ----------------------------------------------------------
    void SetViewColor(rgb_color color);
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor({r, g, b, a}); }
    rgb_color ViewColor() const { return fViewColor; }
    void SetHighColor(rgb_color color) { fState.high = color; }
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor({r, g, b, a}); }
    rgb_color HighColor() const { return fState.high; }
    void SetLowColor(rgb_color color) { fState.low = color; }
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor({r, g, b, a}); }
    rgb_color LowColor() const { return fState.low; }
    void SetDrawingMode(drawing_mode mode) { fState.mode = mode; }
    drawing_mode DrawingMode() const { return fState.mode; }
    void SetPenSize(float size) { fState.penSize = size < 1 ? 1 : size; }
    float PenSize() const { return fState.penSize; }
    void MovePenTo(BPoint where) { fState.pen = where; }
    void MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
    void MovePenBy(float dx, float dy) { fState.pen += BPoint(dx, dy); }
    BPoint PenLocation() const { return fState.pen; }

    virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetFontHeight(font_height* height) const;

    // Saves and restores the colours, drawing mode, pen and font.
    void PushState();
    void PopState();

    // --- Drawing (view coordinates; edges included) -------------------------------------
    void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void InvertRect(BRect rect);
    void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
    void StrokeLine(BPoint end, const pattern& p = B_SOLID_HIGH); // from the pen
    void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    void StrokeTriangle(BPoint a, BPoint b, BPoint c, const pattern& p = B_SOLID_HIGH);
    // Lines in their own colours, drawn at EndLineArray.
    void BeginLineArray(int32 count);
    void AddLine(BPoint start, BPoint end, rgb_color color);
    void EndLineArray();
    // The string's baseline starts at `where` (or the pen); the pen ends after the text.
    void DrawString(const char* string, BPoint where);
    void DrawString(const char* string, int32 length, BPoint where);
    void DrawString(const char* string);
    // The bitmap's left-top at `where`, or scaled into `dest`.
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect dest);
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest);
    void DrawBitmap(const BBitmap* bitmap) { DrawBitmap(bitmap, PenLocation()); }

    // Marks the whole view, or a part of it (view coordinates), to be drawn again.
    void Invalidate();
    void Invalidate(BRect rect);
    // Drawing happens soon anyway; these exist for code written for the platform.
    void Flush() const {}
    void Sync() const {}

protected:
    // Views whose IsInputEnabled() answer changes call this: a focus view that no longer
    // takes input gives the focus up, to no other view (Tab goes on from its place).
    void InputEnabledChanged();

private:
    friend class BWindow;

    struct DrawState {
        rgb_color high = {0, 0, 0, 255};
        rgb_color low = {255, 255, 255, 255};
        drawing_mode mode = B_OP_COPY;
        float penSize = 1;
        BPoint pen;
        BFont font;
    };
    struct PendingLine {
        BPoint start;
        BPoint end;
        rgb_color color;
    };

    void SetWindow(BWindow* window);
    void CallAttached();
    void CallAllAttached();
    void CallDetached();
    void CallAllDetached();
    void ApplyParentResize(float dx, float dy);
    void InvalidateFrameInParent(BRect frame);
    // Offset from view coordinates to window coordinates.
    BPoint OffsetInWindow() const;
    // The visible part of the view in window coordinates (clipped by its ancestors).
    BRect VisibleRectInWindow() const;
    // The painter to draw with now, clipped to what this view may touch; null when the
    // view cannot draw (not attached, hidden, or wholly clipped).
    Painter* BeginPaint();
    Paint MakePaint(const pattern& p) const;

    BRect fFrame;
    BPoint fOrigin;
    uint32 fResizingMode;
    uint32 fFlags;
    BView* fParent = nullptr;
    BWindow* fWindow = nullptr;
    std::vector<BView*> fChildren;
    int32 fHideCount = 0;
    uint32 fEventMask = 0;
    rgb_color fViewColor = {255, 255, 255, 255};
    DrawState fState;
    std::vector<DrawState> fStateStack;
    std::vector<PendingLine> fLineArray;
    bool fInLineArray = false;
    bool fAttached = false; // AttachedToWindow has run
};
