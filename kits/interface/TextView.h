// Editable UTF-8 text in one font and colour.
//
// Text: offsets are in bytes and always fall between characters; offsets given by a
// caller are clamped to the text and moved back to the start of the character they fall
// in. With SetMaxBytes the text never grows past that many bytes: what does not fit of
// inserted, typed, pasted or set text is left out, a whole character at a time.
//
// Layout: lines end at line breaks and, with word wrap, at the last blank that lets a
// line fit the text rectangle. The text rectangle keeps its distances to the view's
// edges when the view is resized. Without word wrap the text scrolls sideways to keep
// the caret in sight, never further than its widest line needs: text that fits is not
// scrolled. A line is as high as the font's ascent and descent, which hold every glyph.
//
// Input (while editable; selecting and copying need only IsSelectable):
//   typing               replaces the selection
//   Left, Right          one character; with Command one word; Shift extends the selection
//   Up, Down             one line (to the start or end of the text on the first or last)
//   Home, End            start or end of the line; with Command of the text
//   Backspace, Delete    the selection, or the character before or after the caret
//   Enter                a line break
//   Command-A, C, X, V   select all, copy, cut, paste (also B_SELECT_ALL, B_COPY, B_CUT,
//                        B_PASTE messages)
//   Tab                  moves the focus (never inserted)
//   mouse                a press places the caret, a drag selects, Shift-press extends,
//                        a double click selects a word
// The caret is drawn while the view has the focus.
//
// A screen reader sees a Text node (offsets in characters) and, while the view is
// editable, edits it as typing does: TextChanged follows each change. Text that is no
// UTF-8, holds a NUL or would not fit MaxBytes whole is refused, never cut.
#pragma once

#include <string>
#include <vector>

#include "kits/interface/View.h"

class BClipboard;

class BTextView : public BView
{
public:
    // textRect is in the view's coordinates.
    BTextView(BRect frame, const char* name, BRect textRect,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextView() override;

    // --- Text ---------------------------------------------------------------------------
    // Replaces the whole text; the caret goes to the start. Always counts as a change.
    void SetText(const char* text);
    void SetText(const char* text, int32 length);
    const char* Text() const { return fText.c_str(); }
    int32 TextLength() const { return int32(fText.size()); }
    // Copies up to length bytes from offset into buffer and ends them with a NUL; the
    // buffer holds length + 1 bytes.
    void GetText(int32 offset, int32 length, char* buffer) const;
    // The byte at offset, or 0 outside the text.
    char ByteAt(int32 offset) const;

    // Insert at the start of the selection, or at offset. Selection offsets from the
    // insertion point on move behind the new text.
    void Insert(const char* text);
    void Insert(const char* text, int32 length);
    void Insert(int32 offset, const char* text, int32 length);
    // Delete the selection, or the bytes from start up to finish.
    void Delete();
    void Delete(int32 start, int32 finish);

    // At most max bytes of text (negative counts as 0); longer text is cut at once.
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const { return fMaxBytes; }

    // --- Selection and clipboard --------------------------------------------------------
    // start is the anchor, finish the end that moves with Shift and the caret.
    void Select(int32 start, int32 finish);
    void SelectAll();
    void GetSelection(int32* start, int32* finish) const;
    virtual void Cut(BClipboard* clipboard);
    virtual void Copy(BClipboard* clipboard);
    virtual void Paste(BClipboard* clipboard);

    // --- Behaviour and look -------------------------------------------------------------
    void MakeEditable(bool editable = true);
    bool IsEditable() const { return fEditable; }
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const { return fSelectable; }
    void SetWordWrap(bool wrap);
    bool DoesWordWrap() const { return fWordWrap; }
    void SetAlignment(alignment flag);
    alignment Alignment() const { return fAlignment; }
    void SetTextRect(BRect rect);
    BRect TextRect() const;
    // The font (the properties in mode) and the text colour, for the whole text.
    void SetFontAndColor(const BFont* font, uint32 mode = B_FONT_ALL,
                         const rgb_color* color = nullptr);
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
    rgb_color TextColor() const { return fTextColor; }

    // --- Lines and positions ------------------------------------------------------------
    int32 CountLines() const;
    int32 CurrentLine() const; // the caret's line
    int32 LineAt(int32 offset) const;
    float LineHeight(int32 line = 0) const;
    // The height of the lines startLine to endLine, both included.
    float TextHeight(int32 startLine, int32 endLine) const;
    // The offset nearest to a point, and the left-top of the character at an offset
    // (view coordinates), with the line's height in *height.
    int32 OffsetAt(BPoint point) const;
    BPoint PointAt(int32 offset, float* height = nullptr) const;
    // Scrolls sideways (without word wrap) and up or down so that offset is in sight.
    void ScrollToOffset(int32 offset);
    void ScrollToSelection();

    // --- Hooks --------------------------------------------------------------------------
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void MessageReceived(BMessage* message) override;
    void DetachedFromWindow() override;
    void GetAccessibleNode(AccessibleNode* node) const override;
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

protected:
    // Called once after every change of the text, whoever made it.
    virtual void TextChanged() {}
    // May change text about to be inserted (before it is cut to MaxBytes).
    virtual void FilterInsertedText(std::string* /*text*/) {}

private:
    struct Line {
        int32 start; // first byte
        int32 end;   // past the last byte shown, the line break excluded
    };

    // The one place where text changes: replaces [from, to) and puts the caret after the
    // new text. False when nothing changed.
    bool Replace(int32 from, int32 to, std::string text);
    // A screen reader's edit of [from, to) (bytes): refused when text is no UTF-8 or
    // does not fit whole.
    bool ReplaceFromRequest(int32 from, int32 to, const std::string& text);
    // The byte offset of a character offset, clamped to the text.
    int32 ByteOffsetOfChar(int32 chars) const;
    void Changed();
    int32 Clamp(int32 offset) const;
    int32 NextChar(int32 offset) const;
    int32 PreviousChar(int32 offset) const;
    int32 NextWord(int32 offset) const;
    int32 PreviousWord(int32 offset) const;
    int32 SelectionStart() const;
    int32 SelectionEnd() const;
    void SetSelection(int32 anchor, int32 caret);
    void MoveCaret(int32 offset, bool extend);
    uint32 CurrentModifiers() const;
    bool HandleShortcut(char key);

    void InvalidateLayout() { fLayoutValid = false; }
    const std::vector<Line>& Lines() const;
    float LineLeft(const Line& line) const; // view x of the line's first character
    float LineTop(int32 line) const;        // view y
    float XInLine(const Line& line, int32 offset) const;
    // The furthest the text scrolls sideways and down.
    BPoint ScrollLimit() const;
    int32 OffsetInLine(const Line& line, float x) const;

    std::string fText;
    int32 fMaxBytes = INT32_MAX;
    int32 fAnchor = 0;
    int32 fCaret = 0;
    bool fEditable = true;
    bool fSelectable = true;
    bool fWordWrap = true;
    alignment fAlignment = B_ALIGN_LEFT;
    rgb_color fTextColor = {0, 0, 0, 255};
    // The text rectangle as distances to the view's edges.
    float fInsetLeft = 0;
    float fInsetTop = 0;
    float fInsetRight = 0;
    float fInsetBottom = 0;
    float fScrollX = 0;
    float fScrollY = 0;
    bool fTracking = false;

    mutable std::vector<Line> fLines;
    mutable bool fLayoutValid = false;
    mutable float fLayoutWidth = -1;
};
