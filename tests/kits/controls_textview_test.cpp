// BTextView: the byte limit that never splits a character, caret movement over UTF-8,
// selection with keys and mouse, the clipboard, one change notice per edit, word wrap and
// the caret shown only with the focus.
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "kits/app/Clipboard.h"
#include "kits/app/Message.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"

namespace
{

// Offsets, lengths and limits in these tests count bytes, not characters. The three samples differ
// in length so that a wrong step or cut shows up as a wrong number.
const char* const kEuro = "\xe2\x82\xac";     // three bytes
const char* const kEAcute = "\xc3\xa9";       // two bytes
const char* const kNote = "\xf0\x9f\x8e\xb5"; // four bytes

// The editor under test, with the notice hook replaced by a counter. The count goes up in
// whichever thread makes the edit, so tests read it through Changes, which takes the window lock.
class CountingTextView : public BTextView
{
public:
    // The text rectangle is in the view's own coordinates, two units in from each edge. For the
    // frame (10, 10, 309, 39) used below it becomes (2, 2, 297, 27).
    CountingTextView(BRect frame)
        : BTextView(frame, "Editor", BRect(2, 2, frame.Width() - 2, frame.Height() - 2),
                    B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE)
    {
    }
    int changes = 0;

protected:
    void TextChanged() override { changes++; }
};

// The window holds this one view and gives it the focus, which is how injected keys find their way
// to it. The helpers below take the lock themselves and return copies.
class TextViewTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        window = new BWindow(BRect(100, 100, 419, 199), "Text", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        view = new CountingTextView(BRect(10, 10, 309, 39));
        // Without wrapping, text that has no line breaks stays on one line, so the mouse tests can
        // rely on points that differ only in x. The wrap test turns it on again.
        view->SetWordWrap(false);
        window->AddChild(view);
        window->Show();
        ASSERT_TRUE(Settle(window));
        window->Lock();
        view->MakeFocus(true);
        window->Unlock();
    }

    std::string Text()
    {
        window->Lock();
        std::string text = view->Text();
        window->Unlock();
        return text;
    }

    // The result is a pair of byte offsets. When both are equal nothing is selected and the number
    // is the caret's place.
    std::pair<int32, int32> Selection()
    {
        window->Lock();
        int32 start, finish;
        view->GetSelection(&start, &finish);
        window->Unlock();
        return {start, finish};
    }

    int Changes()
    {
        window->Lock();
        int changes = view->changes;
        window->Unlock();
        return changes;
    }

    void Key(int32 key, uint32 modifiers = 0) { harness::PressKey(window, key, modifiers); }

    // A point of the view's text in window coordinates, in the middle of its line.
    BPoint WindowPointAt(int32 offset)
    {
        window->Lock();
        float height;
        BPoint point = view->PointAt(offset, &height);
        // PointAt gives the top of the line, so half the line height is added to aim at its middle
        // and not at its edge.
        point.y += height / 2;
        // One conversion is enough because the view sits directly in the window: its parent's
        // coordinates are the window's.
        point = view->ConvertToParent(point);
        window->Unlock();
        return BPoint(std::floor(point.x), std::floor(point.y));
    }

    static void SetClipboardText(const std::string& text)
    {
        ASSERT_TRUE(be_clipboard->Lock());
        // The old contents are cleared before the new text is added, and Commit then makes the
        // change known to other users of the clipboard. All of it happens under the clipboard's
        // lock.
        be_clipboard->Clear();
        be_clipboard->Data()->AddData("text/plain", B_MIME_STRING_TYPE, text.data(),
                                      ssize_t(text.size()));
        be_clipboard->Commit();
        be_clipboard->Unlock();
    }

    static std::string ClipboardText()
    {
        std::string text;
        be_clipboard->Lock();
        const void* data = nullptr;
        ssize_t size = 0;
        // The text is stored without a closing zero, so it is copied by its size, and before
        // Unlock, since the pointer leads into the clipboard's own data. Without plain text the
        // result is an empty string.
        if (be_clipboard->Data()->FindData("text/plain", B_MIME_STRING_TYPE, 0, &data, &size) ==
            B_OK)
            text.assign(static_cast<const char*>(data), size_t(size));
        be_clipboard->Unlock();
        return text;
    }

    BWindow* window = nullptr;
    CountingTextView* view = nullptr;
};

} // namespace

TEST_F(TextViewTest, TheByteLimitNeverSplitsACharacter)
{
    // Shrink uses no input: it lowers the limit under text that is already there. The other three
    // set the limit first and then bring in new text.
    enum Operation { Set, Append, Prepend, Shrink };
    struct Case {
        const char* name;
        int32 max;
        std::string initial;
        Operation operation;
        std::string input;
        std::string expected;
    };
    // The limit counts bytes, but characters go in whole. With a limit of 5, "abcd" plus a
    // two-byte letter would need 6, so the letter is left out. Inserting at the start of "abcd"
    // leaves one byte of room: "x" takes it, the two-byte letter stops the insertion, and "y" is
    // not tried.
    const Case cases[] = {
        {"ascii is cut at the limit", 3, "", Set, "abcdef", "abc"},
        {"a two-byte character that would cross the limit is left out", 5, "", Set,
         std::string("abcd") + kEAcute, "abcd"},
        {"a three-byte character that ends at the limit stays", 6, "", Set,
         std::string("abc") + kEuro + "d", std::string("abc") + kEuro},
        {"a four-byte character ends exactly at the limit", 6, "", Set,
         std::string("ab") + kNote + "x", std::string("ab") + kNote},
        {"appending keeps the whole characters that fit", 7, "ab", Append,
         std::string(kEAcute) + kEAcute + kEAcute, std::string("ab") + kEAcute + kEAcute},
        {"appending at a full text adds nothing", 3, "abc", Append, "d", "abc"},
        {"inserting at the start stops at the first character that does not fit", 5, "abcd",
         Prepend, std::string("x") + kEAcute + "y", "xabcd"},
        {"lowering the limit cuts the text at a character boundary", 3,
         std::string("a") + kEuro + "b", Shrink, "", "a"},
        {"invalid bytes count as one character each", 3, "", Set, "a\xff\xfe\xfd", "a\xff\xfe"},
        {"a limit of 0 refuses everything", 0, "", Set, "a", ""},
    };
    window->Lock();
    for (const Case& c : cases) {
        // The limit of the case before must go first, or it would cut this case's initial text: a
        // limit of 3 left in place would turn "abcd" into "abc".
        view->SetMaxBytes(INT32_MAX);
        view->SetText(c.initial.c_str());
        if (c.operation == Shrink) {
            view->SetMaxBytes(c.max);
        } else {
            view->SetMaxBytes(c.max);
            // Insert takes a byte offset, so the text's length means the end and 0 means the
            // start.
            if (c.operation == Set)
                view->SetText(c.input.c_str());
            else
                view->Insert(c.operation == Append ? view->TextLength() : 0, c.input.data(),
                             int32(c.input.size()));
        }
        EXPECT_EQ(std::string(view->Text()), c.expected) << c.name;
        EXPECT_LE(view->TextLength(), c.max) << c.name;
        EXPECT_EQ(view->MaxBytes(), c.max) << c.name;
    }
    window->Unlock();
}

TEST_F(TextViewTest, TypedAndPastedTextStopsAtTheLimitOnACharacterBoundary)
{
    window->Lock();
    view->SetMaxBytes(4);
    window->Unlock();
    // Each typed character is an edit of its own. After "ab" the euro sign would make 5 bytes and
    // is refused, but "x" makes 3 and still goes in.
    harness::Type(window, (std::string("ab") + kEuro + "x").c_str());
    EXPECT_EQ(Text(), "abx");

    // A paste is one insertion, unlike typing: it stops at the first character that does not fit,
    // so "z" is not taken although one byte is free.
    SetClipboardText(std::string(kEAcute) + "z");
    Key('v', B_COMMAND_KEY);
    EXPECT_EQ(Text(), "abx") << "one byte of room takes no part of a two-byte character";

    // Removing "x" leaves room for two bytes, which the accented letter fills exactly. The "z"
    // after it is dropped.
    Key(B_BACKSPACE);
    Key('v', B_COMMAND_KEY);
    EXPECT_EQ(Text(), std::string("ab") + kEAcute);
}

TEST_F(TextViewTest, CaretMovementAndDeletionStepOverWholeCharacters)
{
    // The characters take 1, 2 and 3 bytes, 6 in all. One step left from the end therefore lands
    // at 3, and Backspace there removes both bytes of the accented letter.
    harness::Type(window, (std::string("a") + kEAcute + kEuro).c_str());
    Key(B_LEFT_ARROW);
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
    Key(B_BACKSPACE);
    EXPECT_EQ(Text(), std::string("a") + kEuro);
    Key(B_HOME);
    Key(B_DELETE);
    EXPECT_EQ(Text(), kEuro);
    Key(B_RIGHT_ARROW);
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
    Key(B_HOME);
    Key(B_END);
    harness::Type(window, "!");
    EXPECT_EQ(Text(), std::string(kEuro) + "!");

    // Offsets given in the middle of a character are moved to its start.
    window->Lock();
    view->Select(1, 2);
    window->Unlock();
    // Bytes 1 and 2 both lie inside the euro sign, which starts at 0, so the selection shrinks to
    // a caret at 0.
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(TextViewTest, ShiftArrowsSelectAndTheClipboardCutsCopiesAndPastes)
{
    harness::Type(window, "hello");
    Key(B_LEFT_ARROW, B_SHIFT_KEY);
    Key(B_LEFT_ARROW, B_SHIFT_KEY);
    // Two steps left from the end at 5 select the bytes 3 to 5, the "lo" that the copy and the cut
    // below put on the clipboard.
    EXPECT_EQ(Selection(), std::make_pair(3, 5));

    Key('c', B_COMMAND_KEY);
    EXPECT_EQ(ClipboardText(), "lo");
    EXPECT_EQ(Text(), "hello");

    Key('x', B_COMMAND_KEY);
    EXPECT_EQ(Text(), "hel");
    Key(B_HOME);
    Key('v', B_COMMAND_KEY);
    EXPECT_EQ(Text(), "lohel");
    // The caret ends up behind the pasted text. From there, Shift-End selects "hel", which the
    // next typed letter replaces.
    EXPECT_EQ(Selection(), std::make_pair(2, 2));

    // Shift-End from the caret, then typing replaces the selection.
    Key(B_END, B_SHIFT_KEY);
    harness::Type(window, "p");
    EXPECT_EQ(Text(), "lop");

    Key('a', B_COMMAND_KEY);
    EXPECT_EQ(Selection(), std::make_pair(0, 3));
    harness::Type(window, "Z");
    EXPECT_EQ(Text(), "Z");
}

TEST_F(TextViewTest, AMouseDragSelectsAndShiftClickExtends)
{
    window->Lock();
    view->SetText("drag me please");
    window->Unlock();
    ASSERT_TRUE(Settle(window));

    // In "drag me please" offset 7 is the end of "me" and 14 the end of the text, so the drag
    // covers "drag me" and the shift click then takes in the rest.
    const BPoint start = WindowPointAt(0);
    const BPoint middle = WindowPointAt(7);
    // One pixel to the right puts the press just inside the first character, where it still counts
    // as offset 0.
    ASSERT_EQ(InputInjector::MouseMove(window, start + BPoint(1, 0)), B_OK);
    ASSERT_EQ(InputInjector::MouseDown(window, start + BPoint(1, 0)), B_OK);
    ASSERT_EQ(InputInjector::MouseMove(window, middle, B_PRIMARY_MOUSE_BUTTON), B_OK);
    ASSERT_EQ(InputInjector::MouseUp(window, middle), B_OK);
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(Selection(), std::make_pair(0, 7));

    // The shift click moves only the far end: the drag began at 0, and that end stays in place.
    harness::ClickAt(window, WindowPointAt(14), B_SHIFT_KEY);
    EXPECT_EQ(Selection(), std::make_pair(0, 14));

    // A double click selects the word under the pointer.
    harness::ClickAt(window, WindowPointAt(10), 0, 2);
    // Offset 10 is inside "please", which covers the bytes 8 to 14. The blank before it, at 7, is
    // not part of the word.
    EXPECT_EQ(Selection(), std::make_pair(8, 14));
}

TEST_F(TextViewTest, EachEditIsOneChangeAndNonEditsAreNone)
{
    harness::Type(window, "ab");
    // The counter is not reset between steps, so the numbers are running totals: 2, 3, 3 and 5.
    EXPECT_EQ(Changes(), 2);
    Key(B_LEFT_ARROW, B_SHIFT_KEY);
    harness::Type(window, "c"); // replaces the selection: still one change
    EXPECT_EQ(Text(), "ac");
    EXPECT_EQ(Changes(), 3);

    Key(B_HOME);
    Key(B_BACKSPACE); // nothing before the caret
    Key(B_LEFT_ARROW);
    EXPECT_EQ(Changes(), 3);

    window->Lock();
    view->SetText("set");
    view->SetText("set"); // setting the same text still counts as setting it
    window->Unlock();
    EXPECT_EQ(Changes(), 5);

    window->Lock();
    view->MakeEditable(false);
    window->Unlock();
    // A view that is not editable still has the focus and gets these keys, but they change neither
    // the text nor the count.
    harness::Type(window, "x");
    Key(B_BACKSPACE);
    EXPECT_EQ(Text(), "set");
    EXPECT_EQ(Changes(), 5);
}

TEST_F(TextViewTest, TheCaretIsDrawnOnlyWhileTheViewHasTheFocus)
{
    window->Lock();
    // With blanks on both sides of the caret no letter's ink falls into the column that is
    // examined, so dark pixels there come from the caret.
    view->SetText("a  b");
    view->Select(2, 2);
    window->Unlock();
    ASSERT_TRUE(Settle(window));

    // The caret is a dark column between the two blanks.
    auto darkPixelsAtCaret = [&] {
        window->Lock();
        float height;
        BPoint top = view->ConvertToParent(view->PointAt(2, &height));
        window->Unlock();
        auto shot = Snapshot(window);
        int dark = 0;
        // Only the one pixel column at the caret's x is read, over the height of its line. The
        // last row is left out because it is where the next line would start.
        for (int y = int(top.y); y < int(top.y + height); y++) {
            rgb_color c = shot->ColorAt(int(top.x), y);
            if (c.red < 80 && c.green < 80 && c.blue < 80)
                dark++;
        }
        return dark;
    };
    const int focused = darkPixelsAtCaret();
    window->Lock();
    view->MakeFocus(false);
    window->Unlock();
    const int unfocused = darkPixelsAtCaret();
    EXPECT_GE(focused, 8);
    // The two counts are compared with each other, so a few dark pixels that are no part of the
    // caret do no harm. With 14 dark pixels in focus, fewer than 8 may remain without it.
    EXPECT_LT(unfocused, focused - 6);
}

TEST_F(TextViewTest, WordWrapBreaksAtBlanksWithinTheTextRectangle)
{
    window->Lock();
    view->SetWordWrap(true);
    view->ResizeTo(120, 200);
    view->SetTextRect(BRect(2, 2, 118, 198));
    view->SetText("The quick brown fox jumps over the lazy dog and keeps on running");
    const BRect textRect = view->TextRect();
    EXPECT_GT(view->CountLines(), 2);
    // TextHeight takes the first and the last line, both included, so the last index is the count
    // less one. As all lines have the same height, the sum must be that count times LineHeight.
    EXPECT_FLOAT_EQ(view->TextHeight(0, view->CountLines() - 1),
                    float(view->CountLines()) * view->LineHeight());
    // A line begins wherever two neighbouring offsets lie on different lines. The byte before that
    // place must be a blank, so a blank stays at the end of the line it breaks.
    for (int32 offset = 1; offset <= view->TextLength(); offset++) {
        if (view->LineAt(offset) != view->LineAt(offset - 1)) {
            EXPECT_EQ(view->ByteAt(offset - 1), ' ') << "a line starts at " << offset;
        }
        // Blanks at the end of a line may reach past the right edge, so only places right after a
        // visible character are measured. One pixel is allowed for rounding.
        if (view->ByteAt(offset - 1) != ' ') {
            EXPECT_LE(view->PointAt(offset).x, textRect.right + 1) << "offset " << offset;
        }
    }
    // Explicit line breaks end lines too.
    view->SetText("one\ntwo\n");
    // The breaks are at offsets 3 and 7. The second one ends the text and so opens an empty third
    // line, while offset 4, the "t" of "two", is on the line with index 1.
    EXPECT_EQ(view->CountLines(), 3);
    EXPECT_EQ(view->LineAt(4), 1);
    window->Unlock();
}
