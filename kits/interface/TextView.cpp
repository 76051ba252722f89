/*
 * Holds a UTF-8 string and lays it out, draws, scrolls and edits it. Edits from typing, the
 * clipboard, callers and screen readers meet in Replace, which cuts the new text to fMaxBytes,
 * moves fAnchor and fCaret, drops the layout, scrolls to the caret and calls TextChanged. Lines()
 * rebuilds the table of line ranges on demand, and the methods that turn offsets into points and
 * back read it, so a change of text, font or wrapping has to call InvalidateLayout before they
 * run. Points are in view coordinates with the scroll already taken off by LineLeft and LineTop.
 */
#include "kits/interface/TextView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kits/app/AppDefs.h"
#include "kits/app/Clipboard.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/UTF8.h"
#include "kits/interface/Window.h"

namespace
{

constexpr const char* kTextMimeType = "text/plain";

// How many bytes of text fit in room without splitting a character.
int32 FitLength(const std::string& text, int32 room)
{
    int32 length = int32(text.size());
    if (length <= room)
        return length;
    // Steps over whole characters and stops before the first one that would cross room. For "aé"
    // (3 bytes) and a room of 2, the "é" would end at 3, so the result is 1.
    int32 fit = 0;
    while (fit < length) {
        int32 next = fit + UTF8CharLength(text.data() + fit, length - fit);
        if (next > room)
            break;
        fit = next;
    }
    return fit;
}

// Bytes from 0x80 up count as word bytes, so every byte of a non-ASCII character does, and a scan
// for word ends does not stop inside one. The cast to uint8 keeps the argument of isalnum in its
// allowed range where char is signed.
bool IsWordByte(char c)
{
    uint8 byte = uint8(c);
    return byte >= 0x80 || std::isalnum(byte) || c == '_';
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW)
{
    SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    fTextColor = ui_color(B_DOCUMENT_TEXT_COLOR);
    // Turns the rectangle into distances from the view's edges, so it needs the bounds that BView
    // has already set up.
    SetTextRect(textRect);
}

BTextView::~BTextView() = default;

// --- Text -------------------------------------------------------------------------------

void BTextView::SetText(const char* text)
{
    SetText(text, text != nullptr ? int32(std::char_traits<char>::length(text)) : 0);
}

void BTextView::SetText(const char* text, int32 length)
{
    // A null pointer or a length of 0 or less leaves value empty, which clears the text.
    std::string value;
    if (text != nullptr && length > 0)
        value.assign(text, size_t(length));
    bool changed = Replace(0, TextLength(), std::move(value));
    // Replace has put the caret behind the new text; here it goes back to the start, and the
    // scroll with it.
    fAnchor = fCaret = 0;
    fScrollX = fScrollY = 0;
    Invalidate();
    // Replace returns false for text equal to the old one and then has not notified. Calling
    // Changed only in that case gives one TextChanged per call either way.
    if (!changed)
        Changed();
}

void BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
    if (buffer == nullptr)
        return;
    // The offset is clamped first because the room left for length depends on it. With 5 bytes of
    // text, offset 3 and length 10, two bytes are copied and the NUL goes to buffer[2]. A negative
    // length writes just the NUL.
    offset = std::clamp(offset, int32(0), TextLength());
    length = std::clamp(length, int32(0), TextLength() - offset);
    fText.copy(buffer, size_t(length), size_t(offset));
    buffer[length] = '\0';
}

char BTextView::ByteAt(int32 offset) const
{
    if (offset < 0 || offset >= TextLength())
        return 0;
    return fText[size_t(offset)];
}

void BTextView::Insert(const char* text)
{
    Insert(text, text != nullptr ? int32(std::char_traits<char>::length(text)) : 0);
}

// The selected text is not replaced. With a selection from 2 to 5 and 3 new bytes, both ends move
// by 3 and the selection still covers the same characters.
void BTextView::Insert(const char* text, int32 length)
{
    Insert(SelectionStart(), text, length);
}

void BTextView::Insert(int32 offset, const char* text, int32 length)
{
    if (text == nullptr || length <= 0)
        return;
    // The same clamped offset serves as both ends of the range, so Replace removes nothing.
    offset = Clamp(offset);
    Replace(offset, offset, std::string(text, size_t(length)));
}

void BTextView::Delete()
{
    Delete(SelectionStart(), SelectionEnd());
}

void BTextView::Delete(int32 start, int32 finish)
{
    Replace(start, finish, std::string());
}

void BTextView::SetMaxBytes(int32 max)
{
    // The new limit has to be stored before Replace runs, because Replace works out its room from
    // fMaxBytes.
    fMaxBytes = std::max(max, int32(0));
    if (TextLength() > fMaxBytes)
        Replace(FitLength(fText, fMaxBytes), TextLength(), std::string());
}

// Takes the range in either order and moves both ends to character starts. Its steps build on each
// other: filter, cut to the room, change the string, move the selection, drop the layout, scroll,
// notify.
bool BTextView::Replace(int32 from, int32 to, std::string text)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    // The filter may make the text longer, so it runs before the cut; the other way round the
    // result could exceed fMaxBytes.
    FilterInsertedText(&text);
    const int32 removed = to - from;
    // The removed bytes make room for new ones: with 10 bytes of text, a limit of 12 and 3 bytes
    // removed, 12 - 7 leaves room for 5.
    const int32 room = std::max(fMaxBytes - (TextLength() - removed), int32(0));
    text.resize(size_t(FitLength(text, room)));
    const int32 added = int32(text.size());
    // Putting the same bytes back counts as no change, and so does removing nothing and inserting
    // nothing. The layout, the selection and TextChanged are left alone.
    if (fText.compare(size_t(from), size_t(removed), text) == 0)
        return false;

    fText.replace(size_t(from), size_t(removed), text);
    // Offsets before the change stay, those after it move with the text, and those in
    // the replaced part go behind the new text.
    auto adjust = [&](int32 offset) {
        if (offset < from)
            return offset;
        if (offset >= to)
            return offset + added - removed;
        // Replacing [2, 5) by one byte takes a caret at 5 to 3 through the case above and an
        // anchor at 2 to 3 here, so a replaced selection collapses behind the new text.
        return from + added;
    };
    fAnchor = adjust(fAnchor);
    fCaret = adjust(fCaret);
    // ScrollToOffset reads Lines(), so the old line ranges must be dropped before it; they could
    // point past the end of the shortened text.
    InvalidateLayout();
    ScrollToOffset(fCaret);
    // Comes last so that an override of TextChanged finds the text, selection and scroll position
    // already in agreement.
    Changed();
    return true;
}

void BTextView::Changed()
{
    Invalidate();
    TextChanged();
}

// Brings an offset into the text and back to the start of the character it falls in: offset 1
// inside a leading two-byte "é" gives 0. The search for a line break is skipped at offset 0, where
// offset - 1 would become the largest size_t and search the whole text, giving a position behind
// the offset. The cost grows with the distance to the start of the paragraph.
int32 BTextView::Clamp(int32 offset) const
{
    offset = std::clamp(offset, int32(0), TextLength());
    // Characters are found by walking from the start of the paragraph: a line break is
    // never part of one.
    size_t breakAt = offset > 0 ? fText.rfind('\n', size_t(offset - 1)) : std::string::npos;
    int32 position = breakAt == std::string::npos ? 0 : int32(breakAt) + 1;
    while (position < offset) {
        int32 next = position + UTF8CharLength(fText.data() + position, TextLength() - position);
        if (next > offset)
            break;
        position = next;
    }
    return position;
}

int32 BTextView::NextChar(int32 offset) const
{
    if (offset >= TextLength())
        return TextLength();
    // Moves on by at least one byte, so a caller always makes progress before the end of the text.
    return offset +
           std::max(UTF8CharLength(fText.data() + offset, TextLength() - offset), int32(1));
}

int32 BTextView::PreviousChar(int32 offset) const
{
    if (offset <= 0)
        return 0;
    // One byte back lies inside the previous character, or at its start if it is a single byte;
    // Clamp finds the start.
    return Clamp(offset - 1);
}

// Skips what is no word, then the word itself, so it stops behind the next word. In "ab, cd"
// offset 2 passes the comma and blank to 4 and ends at 6.
int32 BTextView::NextWord(int32 offset) const
{
    int32 length = TextLength();
    while (offset < length && !IsWordByte(fText[size_t(offset)]))
        offset++;
    while (offset < length && IsWordByte(fText[size_t(offset)]))
        offset++;
    return Clamp(offset);
}

// The mirror of NextWord: skips back over what is no word and stops at the start of the word
// before it. In "ab, cd" offset 4 gives 0.
int32 BTextView::PreviousWord(int32 offset) const
{
    while (offset > 0 && !IsWordByte(fText[size_t(offset - 1)]))
        offset--;
    while (offset > 0 && IsWordByte(fText[size_t(offset - 1)]))
        offset--;
    return Clamp(offset);
}

// --- Selection and clipboard ------------------------------------------------------------

int32 BTextView::SelectionStart() const
{
    return std::min(fAnchor, fCaret);
}

int32 BTextView::SelectionEnd() const
{
    return std::max(fAnchor, fCaret);
}

// Takes the two ends in either order; the caret may lie before the anchor. Returning early for an
// unchanged selection spares a redraw for each mouse move within the same character.
void BTextView::SetSelection(int32 anchor, int32 caret)
{
    anchor = Clamp(anchor);
    caret = Clamp(caret);
    if (anchor == fAnchor && caret == fCaret)
        return;
    fAnchor = anchor;
    fCaret = caret;
    ScrollToOffset(fCaret);
    // ScrollToOffset redraws only when the scroll position changes, so a new selection needs its
    // own redraw.
    Invalidate();
}

void BTextView::Select(int32 start, int32 finish)
{
    SetSelection(start, finish);
}

void BTextView::SelectAll()
{
    SetSelection(0, TextLength());
}

void BTextView::GetSelection(int32* start, int32* finish) const
{
    if (start != nullptr)
        *start = SelectionStart();
    if (finish != nullptr)
        *finish = SelectionEnd();
}

void BTextView::Copy(BClipboard* clipboard)
{
    // Lock is tested last, so it is taken only when there is something to copy, and no early
    // return leaves the clipboard locked.
    if (clipboard == nullptr || SelectionStart() == SelectionEnd() || !clipboard->Lock())
        return;
    clipboard->Clear();
    clipboard->Data()->AddData(kTextMimeType, B_MIME_STRING_TYPE, fText.data() + SelectionStart(),
                               SelectionEnd() - SelectionStart());
    clipboard->Commit();
    clipboard->Unlock();
}

void BTextView::Cut(BClipboard* clipboard)
{
    if (!fEditable)
        return;
    // Has to come before Delete, which takes away the bytes that Copy reads.
    Copy(clipboard);
    Delete();
}

void BTextView::Paste(BClipboard* clipboard)
{
    if (!fEditable || clipboard == nullptr || !clipboard->Lock())
        return;
    std::string text;
    const void* data = nullptr;
    ssize_t size = 0;
    // FindData hands out a pointer into the clipboard's message, so the bytes are copied into text
    // while the lock is still held.
    if (clipboard->Data()->FindData(kTextMimeType, B_MIME_STRING_TYPE, 0, &data, &size) == B_OK &&
        size > 0)
        text.assign(static_cast<const char*>(data), size_t(size));
    clipboard->Unlock();
    // Runs after Unlock, so the filter and TextChanged hooks are not called with the clipboard
    // locked. With no plain text on the clipboard the selection stays as it is.
    if (!text.empty())
        Replace(SelectionStart(), SelectionEnd(), std::move(text));
}

// --- Behaviour and look -----------------------------------------------------------------

void BTextView::MakeEditable(bool editable)
{
    if (editable == fEditable)
        return;
    fEditable = editable;
    // Draw shows the caret only in an editable view, so the switch has to be made visible.
    Invalidate();
}

void BTextView::MakeSelectable(bool selectable)
{
    if (selectable == fSelectable)
        return;
    fSelectable = selectable;
    // Collapses the selection onto the caret, which stays where it is.
    if (!selectable)
        fAnchor = fCaret;
    Invalidate();
}

void BTextView::SetWordWrap(bool wrap)
{
    if (wrap == fWordWrap)
        return;
    fWordWrap = wrap;
    fScrollX = 0;
    // Lines() compares only the width, so without this, turning wrapping on at an unchanged width
    // would keep the unwrapped lines.
    InvalidateLayout();
    Invalidate();
}

void BTextView::SetAlignment(alignment flag)
{
    if (flag == fAlignment)
        return;
    fAlignment = flag;
    // The layout stays valid, because lines hold byte offsets only and LineLeft applies the
    // alignment each time it is asked.
    Invalidate();
}

void BTextView::SetTextRect(BRect rect)
{
    const BRect bounds = Bounds();
    // Keeping distances instead of the rectangle lets it follow the view. In a view from 0 to 199
    // a right edge of 194 gives an inset of 5, and after widening to 299 TextRect ends at 294.
    fInsetLeft = rect.left - bounds.left;
    fInsetTop = rect.top - bounds.top;
    fInsetRight = bounds.right - rect.right;
    fInsetBottom = bounds.bottom - rect.bottom;
    InvalidateLayout();
    Invalidate();
}

BRect BTextView::TextRect() const
{
    const BRect bounds = Bounds();
    return BRect(bounds.left + fInsetLeft, bounds.top + fInsetTop, bounds.right - fInsetRight,
                 bounds.bottom - fInsetBottom);
}

void BTextView::SetFont(const BFont* font, uint32 mask)
{
    BView::SetFont(font, mask);
    // Line breaks depend on glyph widths, so a new font makes the wrapped lines stale.
    InvalidateLayout();
    Invalidate();
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
    if (font != nullptr)
        SetFont(font, mode);
    if (color != nullptr && *color != fTextColor) {
        fTextColor = *color;
        Invalidate();
    }
}

// --- Lines and positions ----------------------------------------------------------------

const std::vector<BTextView::Line>& BTextView::Lines() const
{
    // A BRect includes its right edge, so the room in pixels is Width() + 1: from 5 to 14 there
    // are ten.
    const float width = TextRect().Width() + 1;
    // With wrapping the width is part of the check, so a resized view is laid out again with no
    // call to InvalidateLayout. The reference returned is to fLines itself: a later rebuild
    // replaces what it refers to, so don't hold a Line across an edit.
    if (fLayoutValid && (!fWordWrap || width == fLayoutWidth))
        return fLines;
    fLines.clear();
    fLayoutWidth = width;
    fLayoutValid = true;

    BFont font;
    GetFont(&font);
    const int32 length = TextLength();
    const char* text = fText.data();
    int32 position = 0;
    // Each paragraph adds at least one line before the loop can end, so the table is never empty,
    // which OffsetAt and PointAt rely on. Empty text gives {0, 0}; "a" with a line break after it
    // gives {0, 1} and {2, 2}, the empty last line.
    while (true) {
        size_t breakAt = fText.find('\n', size_t(position));
        const int32 paragraphEnd = breakAt == std::string::npos ? length : int32(breakAt);
        if (!fWordWrap) {
            fLines.push_back({position, paragraphEnd});
        } else {
            // Greedy: as many characters as fit, broken after the last blank if any.
            while (true) {
                float x = 0;
                int32 offset = position;
                int32 lastBreak = -1;
                while (offset < paragraphEnd) {
                    int32 size = UTF8CharLength(text + offset, paragraphEnd - offset);
                    float advance = font.StringWidth(text + offset, size);
                    // The test offset > position lets the first character through even when it is
                    // wider than the rectangle. Without it the line would be empty and the loop
                    // would never move on.
                    if (x + advance > width && offset > position)
                        break;
                    x += advance;
                    offset += size;
                    if (text[offset - size] == ' ')
                        lastBreak = offset;
                }
                if (offset >= paragraphEnd) {
                    fLines.push_back({position, paragraphEnd});
                    break;
                }
                // With 10 pixels per character and a width of 50, "abc defg" stops at offset 5.
                // The last blank ended at 4, so the lines are {0, 4} and {4, 8}, and the blank
                // stays on the first. A word too long for a line has no such break and is split at
                // offset.
                int32 end = lastBreak > position ? lastBreak : offset;
                fLines.push_back({position, end});
                position = end;
            }
        }
        if (paragraphEnd >= length)
            break;
        // Steps over the line break, which belongs to no line.
        position = paragraphEnd + 1;
    }
    return fLines;
}

int32 BTextView::CountLines() const
{
    return int32(Lines().size());
}

int32 BTextView::LineAt(int32 offset) const
{
    const std::vector<Line>& lines = Lines();
    auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                               [](int32 value, const Line& line) { return value < line.start; });
    return it == lines.begin() ? 0 : int32(it - lines.begin()) - 1;
}

int32 BTextView::CurrentLine() const
{
    return LineAt(fCaret);
}

// The line number is ignored, as one font serves the whole text. Rounding up keeps line tops a
// whole number of pixels apart: 11.2 + 2.9 + 0.5 gives 15.
float BTextView::LineHeight(int32) const
{
    font_height metrics;
    GetFontHeight(&metrics);
    return std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
    startLine = std::max(startLine, int32(0));
    endLine = std::min(endLine, CountLines() - 1);
    if (endLine < startLine)
        return 0;
    return float(endLine - startLine + 1) * LineHeight();
}

float BTextView::XInLine(const Line& line, int32 offset) const
{
    offset = std::clamp(offset, line.start, line.end);
    return StringWidth(fText.data() + line.start, offset - line.start);
}

int32 BTextView::OffsetInLine(const Line& line, float x) const
{
    float left = 0;
    int32 offset = line.start;
    while (offset < line.end) {
        int32 size = UTF8CharLength(fText.data() + offset, line.end - offset);
        float advance = StringWidth(fText.data() + offset, size);
        // The middle of a character decides between the offsets before and behind it. For a first
        // character 10 wide, x = 4 gives its start and x = 5 the next offset. An x left of the
        // line gives its start, one past it line.end.
        if (x < left + advance / 2)
            return offset;
        left += advance;
        offset += size;
    }
    return line.end;
}

float BTextView::LineLeft(const Line& line) const
{
    const BRect textRect = TextRect();
    // Negative when the line is wider than the rectangle. The limit to 0 below then starts it at
    // the left edge, whatever the alignment, so that scrolling can reach all of it. With 100
    // pixels and a line of 40, centring shifts by 30 and right alignment by 60.
    const float room = textRect.Width() + 1 - XInLine(line, line.end);
    float shift = 0;
    if (fAlignment == B_ALIGN_CENTER)
        shift = std::floor(room / 2);
    else if (fAlignment == B_ALIGN_RIGHT)
        shift = room;
    return textRect.left + std::max(shift, 0.0f) - fScrollX;
}

float BTextView::LineTop(int32 line) const
{
    return TextRect().top + float(line) * LineHeight() - fScrollY;
}

int32 BTextView::OffsetAt(BPoint point) const
{
    const std::vector<Line>& lines = Lines();
    int32 line = int32(std::floor((point.y - LineTop(0)) / LineHeight()));
    line = std::clamp(line, int32(0), int32(lines.size()) - 1);
    const Line& which = lines[size_t(line)];
    return OffsetInLine(which, point.x - LineLeft(which));
}

BPoint BTextView::PointAt(int32 offset, float* height) const
{
    offset = std::clamp(offset, int32(0), TextLength());
    int32 line = LineAt(offset);
    const Line& which = Lines()[size_t(line)];
    if (height != nullptr)
        *height = LineHeight();
    return BPoint(LineLeft(which) + XInLine(which, offset), LineTop(line));
}

void BTextView::ScrollToOffset(int32 offset)
{
    const BRect textRect = TextRect();
    const float lineHeight = LineHeight();
    // The point already has the current scroll taken off, so how far it lies outside the rectangle
    // is exactly how much the scroll must change.
    BPoint point = PointAt(offset);
    float scrollX = fScrollX;
    float scrollY = fScrollY;
    if (!fWordWrap) {
        if (point.x < textRect.left)
            scrollX -= textRect.left - point.x;
        else if (point.x > textRect.right)
            scrollX += point.x - textRect.right;
    }
    // A line from 50 to 64 in a rectangle ending at 60 scrolls down by 4. If the rectangle is
    // lower than one line, it does not scroll down, since that would push the line's top out of
    // sight.
    if (point.y < textRect.top)
        scrollY -= textRect.top - point.y;
    else if (point.y + lineHeight - 1 > textRect.bottom && lineHeight <= textRect.Height() + 1)
        scrollY += point.y + lineHeight - 1 - textRect.bottom;
    // Text that became shorter scrolls back: a name typed over a long one starts at the
    // left edge instead of with its first glyph out of sight.
    const BPoint limit = ScrollLimit();
    // ScrollLimit never returns less than 0, which std::clamp needs: its lower bound must not
    // exceed the upper one.
    scrollX = std::clamp(scrollX, 0.0f, limit.x);
    scrollY = std::clamp(scrollY, 0.0f, limit.y);
    if (scrollX != fScrollX || scrollY != fScrollY) {
        fScrollX = scrollX;
        fScrollY = scrollY;
        Invalidate();
    }
}

BPoint BTextView::ScrollLimit() const
{
    // As far as puts the end of the widest line, caret included, at the right edge and
    // the last line at the bottom.
    const BRect textRect = TextRect();
    float widest = 0;
    if (!fWordWrap) {
        for (const Line& line : Lines())
            widest = std::max(widest, XInLine(line, line.end));
    }
    const float height = float(CountLines()) * LineHeight();
    // The width leaves out the extra pixel that the height includes, which keeps a column for the
    // caret. A line of 120 in a rectangle of 100 pixels (Width() is 99) may scroll by 21, and the
    // caret at its end then falls on the right edge.
    return BPoint(std::max(0.0f, widest - textRect.Width()),
                  std::max(0.0f, height - (textRect.Height() + 1)));
}

void BTextView::ScrollToSelection()
{
    ScrollToOffset(fCaret);
}

// --- Drawing ----------------------------------------------------------------------------

void BTextView::Draw(BRect updateRect)
{
    // Paints in layers: for each line the highlight and then its text, after all lines the
    // margins, and the caret on top. Lines are drawn whole, even where they run past the text
    // rectangle, so the margins have to come after them.
    const std::vector<Line>& lines = Lines();
    const BRect bounds = Bounds();
    const BRect textRect = TextRect();
    const float lineHeight = LineHeight();
    font_height metrics;
    GetFontHeight(&metrics);
    const float ascent = std::ceil(metrics.ascent);
    const int32 selectionStart = SelectionStart();
    const int32 selectionEnd = SelectionEnd();
    const bool showSelection = selectionStart != selectionEnd && (fSelectable || fEditable);
    const rgb_color highlight =
        tint_color(ViewColor(), IsFocus() ? B_DARKEN_2_TINT : B_DARKEN_1_TINT);

    for (size_t i = 0; i < lines.size(); i++) {
        const Line& line = lines[i];
        const float top = LineTop(int32(i));
        if (top > updateRect.bottom || top + lineHeight - 1 < updateRect.top)
            continue;
        const float left = LineLeft(line);
        // A selection that starts at line.end passes too, so that a selected line break shows on
        // its own: for the line {0, 5} and the selection 5 to 6, from and to are both 5 and the
        // tail of 4 is all that is filled.
        if (showSelection && selectionStart <= line.end && selectionEnd > line.start) {
            const int32 from = std::max(selectionStart, line.start);
            const int32 to = std::min(selectionEnd, line.end);
            // A selected line break shows as a little room after the line.
            const float tail = selectionEnd > line.end ? 4 : 0;
            const float x0 = left + XInLine(line, from);
            const float x1 = left + XInLine(line, to) + tail;
            if (x1 > x0) {
                SetHighColor(highlight);
                FillRect(BRect(x0, top, x1 - 1, top + lineHeight - 1));
            }
        }
        if (line.end > line.start) {
            SetHighColor(fTextColor);
            DrawString(fText.data() + line.start, line.end - line.start,
                       BPoint(left, top + ascent));
        }
    }

    // Scrolled text stays inside the text rectangle. A margin the text is not scrolled
    // into is left alone: the ink of a first glyph that reaches left of its pen ("j",
    // "_") shows there whole.
    SetHighColor(ViewColor());
    const float leftMargin = fScrollX > 0 ? bounds.left : textRect.left;
    const float topMargin = fScrollY > 0 ? bounds.top : textRect.top;
    const BRect margins[] = {
        BRect(leftMargin, bounds.top, textRect.left - 1, bounds.bottom),
        BRect(textRect.right + 1, bounds.top, bounds.right, bounds.bottom),
        BRect(textRect.left, topMargin, textRect.right, textRect.top - 1),
        BRect(textRect.left, textRect.bottom + 1, textRect.right, bounds.bottom),
    };
    // A margin without room has its right or bottom edge before its left or top and is skipped.
    // That is how the unscrolled left margin drops out: it runs from textRect.left to
    // textRect.left - 1.
    for (const BRect& margin : margins) {
        if (margin.IsValid())
            FillRect(margin);
    }

    if (IsFocus() && fEditable && selectionStart == selectionEnd) {
        BPoint caret = PointAt(fCaret);
        caret.x = std::min(caret.x, textRect.right);
        SetHighColor(fTextColor);
        StrokeLine(caret, BPoint(caret.x, caret.y + lineHeight - 1));
    }
}

// --- Input ------------------------------------------------------------------------------

uint32 BTextView::CurrentModifiers() const
{
    int32 value = 0;
    // The message being handled carries the modifiers of its own event; modifiers() gives the
    // state of the keys now, which may have changed since, and serves only as a fallback.
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr &&
        Window()->CurrentMessage()->FindInt32("modifiers", &value) == B_OK)
        return uint32(value);
    return modifiers();
}

void BTextView::MoveCaret(int32 offset, bool extend)
{
    // Extending keeps the anchor and moves just the caret; otherwise both meet at offset and the
    // selection is empty.
    SetSelection(extend ? fAnchor : offset, offset);
}

void BTextView::MouseDown(BPoint where)
{
    if (!fSelectable && !fEditable)
        return;
    if (!IsFocus())
        MakeFocus(true);
    const int32 offset = OffsetAt(where);
    int32 clicks = 1;
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
        clicks = Window()->CurrentMessage()->GetInt32("clicks", 1);
    // Shift is looked at before the click count, so a double click with Shift extends the
    // selection instead of picking a word.
    if (CurrentModifiers() & B_SHIFT_KEY) {
        SetSelection(fAnchor, offset);
    } else if (clicks == 2) {
        int32 start = offset;
        int32 end = offset;
        // Grows in both directions from the offset nearest to the press. Between two bytes that
        // are no word bytes neither loop moves, and the result is a plain caret.
        while (start > 0 && IsWordByte(fText[size_t(start - 1)]))
            start--;
        while (end < TextLength() && IsWordByte(fText[size_t(end)]))
            end++;
        SetSelection(start, end);
    } else if (clicks >= 3) {
        const Line& line = Lines()[size_t(LineAt(offset))];
        SetSelection(line.start, line.end);
    } else {
        SetSelection(offset, offset);
    }
    // Set at the end because MakeFocus above clears fTracking when the focus changes; set earlier,
    // the first press into the view could not start a drag.
    fTracking = true;
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    // The anchor stays where the press put it, so the selection can grow, shrink and turn round
    // during the drag.
    if (fTracking)
        SetSelection(fAnchor, OffsetAt(where));
}

void BTextView::MouseUp(BPoint)
{
    fTracking = false;
}

// Returns true for a key it knows even if nothing came of it, such as Cut in a read-only view. On
// false, KeyDown passes the key to BView.
bool BTextView::HandleShortcut(char key)
{
    switch (std::tolower(uint8(key))) {
    case 'a':
        SelectAll();
        return true;
    case 'c':
        Copy(be_clipboard);
        return true;
    case 'x':
        Cut(be_clipboard);
        return true;
    case 'v':
        Paste(be_clipboard);
        return true;
    default:
        return false;
    }
}

// Sorts keys in a fixed order: Command with a printable key, then control bytes, then Delete, and
// what is left is typed text. Delete has its own branch because its code lies above the printable
// ones, not among the control bytes.
void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return;
    const uint32 mods = CurrentModifiers();
    const bool shift = (mods & B_SHIFT_KEY) != 0;
    const bool command = (mods & B_COMMAND_KEY) != 0;
    const char key = bytes[0];

    if (numBytes == 1 && uint8(key) > B_SPACE && uint8(key) < B_DELETE && command) {
        if (!HandleShortcut(key))
            BView::KeyDown(bytes, numBytes);
        return;
    }

    if (numBytes == 1 && uint8(key) < B_SPACE) {
        // Tab gets through even when the view is neither selectable nor editable, so it still
        // reaches BView.
        if (!fSelectable && !fEditable && key != B_TAB)
            return;
        switch (key) {
        case B_LEFT_ARROW:
            // Without Shift or Command an arrow only collapses a selection: with 2 to 5 selected,
            // Left goes to 2 and Right to 5, not one character further.
            if (!shift && SelectionStart() != SelectionEnd() && !command)
                MoveCaret(SelectionStart(), false);
            else
                MoveCaret(command ? PreviousWord(fCaret) : PreviousChar(fCaret), shift);
            return;
        case B_RIGHT_ARROW:
            if (!shift && SelectionStart() != SelectionEnd() && !command)
                MoveCaret(SelectionEnd(), false);
            else
                MoveCaret(command ? NextWord(fCaret) : NextChar(fCaret), shift);
            return;
        case B_UP_ARROW:
        case B_DOWN_ARROW: {
            const int32 line = LineAt(fCaret) + (key == B_UP_ARROW ? -1 : 1);
            int32 target;
            if (line < 0) {
                target = 0;
            } else if (line >= CountLines()) {
                target = TextLength();
            } else {
                const Line& which = Lines()[size_t(line)];
                // The caret's x in the view is made relative to the target line's own left edge,
                // as centred or right-aligned lines each start elsewhere.
                target = OffsetInLine(which, PointAt(fCaret).x - LineLeft(which));
            }
            MoveCaret(target, shift);
            return;
        }
        case B_HOME:
            MoveCaret(command ? 0 : Lines()[size_t(LineAt(fCaret))].start, shift);
            return;
        case B_END:
            MoveCaret(command ? TextLength() : Lines()[size_t(LineAt(fCaret))].end, shift);
            return;
        case B_BACKSPACE:
            if (!fEditable)
                return;
            if (SelectionStart() != SelectionEnd())
                Delete();
            else
                Delete(PreviousChar(fCaret), fCaret);
            return;
        case B_ENTER:
            if (fEditable)
                Replace(SelectionStart(), SelectionEnd(), "\n");
            return;
        case B_TAB:
            BView::KeyDown(bytes, numBytes);
            return;
        default:
            return; // Escape, Insert, Page Up and Down, function keys
        }
    }

    if (numBytes == 1 && uint8(key) == B_DELETE) {
        if (!fEditable)
            return;
        if (SelectionStart() != SelectionEnd())
            Delete();
        else
            Delete(fCaret, NextChar(fCaret));
        return;
    }

    // Characters of several bytes arrive here whole, as the branches above take single bytes only.
    // With Command held, whatever is left is ignored instead of typed.
    if (fEditable && !command)
        Replace(SelectionStart(), SelectionEnd(), std::string(bytes, size_t(numBytes)));
}

void BTextView::MakeFocus(bool focus)
{
    // MouseDown and screen readers may ask for a focus the view already has; returning early then
    // leaves a running drag alone.
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    fTracking = false;
    // The caret and the shade of the selection both depend on the focus.
    Invalidate();
}

void BTextView::MessageReceived(BMessage* message)
{
    // Cut and Paste check fEditable themselves, so these messages need no check here.
    switch (message->what) {
    case B_CUT:
        Cut(be_clipboard);
        break;
    case B_COPY:
        Copy(be_clipboard);
        break;
    case B_PASTE:
        Paste(be_clipboard);
        break;
    case B_SELECT_ALL:
        SelectAll();
        break;
    default:
        BView::MessageReceived(message);
        break;
    }
}

void BTextView::DetachedFromWindow()
{
    // The release of the button may not reach a view that has left its window; a flag left set
    // would make later mouse moves select text.
    fTracking = false;
    BView::DetachedFromWindow();
}

// --- Accessibility ----------------------------------------------------------------------

void BTextView::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::Text;
    node->states |= B_ACCESSIBLE_MULTI_LINE;
    if (IsInputEnabled()) {
        node->states |= B_ACCESSIBLE_ENABLED;
        if (fEditable)
            node->states |= B_ACCESSIBLE_EDITABLE;
        if (fEditable || fSelectable)
            node->states |= B_ACCESSIBLE_FOCUSABLE;
    }
    node->hasText = true;
    node->text = fText;
    // fCaret counts bytes, the node counts characters: behind "éa" the caret is at byte 3 and is
    // reported as 2.
    node->caret = UTF8CountChars(fText.data(), fCaret);
}

bool BTextView::HandleAccessibleRequest(const AccessibleRequest& request)
{
    using Kind = AccessibleRequest::Kind;
    if (request.part != -1 || !IsInputEnabled())
        return false;
    const bool edits = request.kind == Kind::SetText || request.kind == Kind::InsertText ||
                       request.kind == Kind::DeleteText;
    // Edits need an editable view; the check below asks less of focus and caret requests, for
    // which a selectable one is enough.
    if (edits && !fEditable)
        return false;
    if (!fEditable && !fSelectable)
        return false;
    switch (request.kind) {
    case Kind::Focus:
        MakeFocus(true);
        // Reports whether the focus really arrived, not just that it was asked for.
        return IsFocus();
    case Kind::SetCaret: {
        const int32 offset = ByteOffsetOfChar(request.start);
        SetSelection(offset, offset);
        return true;
    }
    case Kind::SetText:
        // Does not go through the SetText method: the caret ends up behind the new text, not at
        // the start, and text equal to the old one causes no TextChanged.
        return ReplaceFromRequest(0, TextLength(), request.text);
    case Kind::InsertText: {
        const int32 offset = ByteOffsetOfChar(request.start);
        return ReplaceFromRequest(offset, offset, request.text);
    }
    case Kind::DeleteText:
        // Replace would swap a reversed range and delete it, so it is refused here.
        if (request.end < request.start)
            return false;
        return ReplaceFromRequest(ByteOffsetOfChar(request.start), ByteOffsetOfChar(request.end),
                                  std::string());
    default:
        return false;
    }
}

bool BTextView::ReplaceFromRequest(int32 from, int32 to, const std::string& text)
{
    // The size is compared first: fMaxBytes is an int32, so a text that passes also fits the cast
    // to int32 in the second test.
    if (text.size() > size_t(fMaxBytes) || !UTF8IsValid(text.data(), int32(text.size())))
        return false;
    // Computed in 64 bits because the sum can pass the int32 range when fMaxBytes is at its
    // default, INT32_MAX. With 10 bytes of text and a limit of 12, replacing 3 bytes by 6 would
    // give 13 and is refused, where Replace alone would shorten the text.
    if (int64(TextLength()) - (to - from) + int64(text.size()) > fMaxBytes)
        return false;
    Replace(from, to, text);
    return true;
}

int32 BTextView::ByteOffsetOfChar(int32 chars) const
{
    // The way back from the character counts that GetAccessibleNode reports; a negative count is
    // taken as 0.
    return UTF8ByteOffset(fText.data(), TextLength(), std::max(chars, int32(0)));
}
