// Buttons, check boxes, string views and text controls driven only by injected input:
// where their messages go, what disabled controls drop, the focus order, the default
// button, and what setting values from code does and does not send.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "kits/app/Message.h"
#include "kits/interface/Button.h"
#include "kits/interface/CheckBox.h"
#include "kits/interface/StringView.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/RecordingLooper.h"
#include "tests/harness/RecordingWindow.h"

namespace
{

// The codes differ so that a count taken for one control can't be met by a message of another. The
// field alone sends two of them: kEnter when it is invoked and kModified when its text changes.
constexpr uint32 kPress = 'PRSS';
constexpr uint32 kToggle = 'TOGL';
constexpr uint32 kEnter = 'ENTR';
constexpr uint32 kModified = 'MODF';

using harness::RecordingWindow;

// Each test gets a fresh window holding one control of each sort. Injected input is handled in the
// window's own thread, so the tests wait on the window's recorder for results and take the window
// lock around direct calls on the views.
class ControlsInputTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Both edges of the rectangle count, so the window is 320 by 140 pixels and its last
        // inside point is (319, 139). Points used for injected input have to stay within that.
        window = new RecordingWindow(BRect(100, 100, 419, 239), "Controls",
                                     {kPress, kToggle, kEnter, kModified});
        // The back view starts at the window's left top, so a control's frame, which is relative
        // to this view, can also be read as window coordinates. The search for the darkest pixel
        // further down depends on it.
        BView* back = new BView(window->Bounds(), "BackView", B_FOLLOW_ALL_SIDES, 0);
        back->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(back);

        button = new BButton(BRect(10, 10, 84, 34), "PressMe", "Press me", new BMessage(kPress));
        button->ResizeToPreferred();
        back->AddChild(button);

        // The one pixel of height is only a start: ResizeToPreferred replaces the size and leaves
        // the left top at (10, 45). The string view and the field are set up in the same way.
        checkBox =
            new BCheckBox(BRect(10, 45, 200, 46), "Check", "Check me", new BMessage(kToggle));
        checkBox->ResizeToPreferred();
        back->AddChild(checkBox);

        stringView = new BStringView(BRect(10, 70, 300, 71), "Status", "Ready");
        stringView->ResizeToPreferred();
        back->AddChild(stringView);

        field =
            new BTextControl(BRect(10, 95, 300, 96), "Field", "Name:", "", new BMessage(kEnter));
        // This message is separate from the one given to the constructor: edits send this one,
        // Enter sends the other.
        field->SetModificationMessage(new BMessage(kModified));
        field->ResizeToPreferred();
        back->AddChild(field);

        window->Show();
        // A failure here is fatal in SetUp, so the test body is not run against a window that
        // never got ready.
        ASSERT_TRUE(Settle(window));
    }

    // The text is copied into the string while the lock is held, so the result stays valid when
    // the window's thread edits the field afterwards.
    std::string FieldText()
    {
        window->Lock();
        std::string text = field->Text();
        window->Unlock();
        return text;
    }

    int32 Value(BControl* control)
    {
        window->Lock();
        int32 value = control->Value();
        window->Unlock();
        return value;
    }

    // Plain pointers that the fixture does not delete: a view attached to a window belongs to that
    // window.
    RecordingWindow* window = nullptr;
    BButton* button = nullptr;
    BCheckBox* checkBox = nullptr;
    BStringView* stringView = nullptr;
    BTextControl* field = nullptr;
};

} // namespace

TEST_F(ControlsInputTest, AButtonClickPostsItsMessageWithWhenAndSourceToTheWindow)
{
    harness::Click(button);
    // The message arrives through the window's queue some time after the click, so the count is
    // polled rather than read once.
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kPress) == 1; }));
    BMessage message = window->recorder.Messages(kPress).front();
    void* source = nullptr;
    ASSERT_EQ(message.FindPointer("source", &source), B_OK);
    // A void pointer carries nothing but an address, and a base part of an object may lie at
    // another address than the whole. The button is therefore converted to BView before the two
    // are compared.
    EXPECT_EQ(source, static_cast<BView*>(button));
    int64 when = 0;
    EXPECT_EQ(message.FindInt64("when", &when), B_OK);
    EXPECT_GT(when, 0);
}

TEST_F(ControlsInputTest, AButtonWithATargetSendsThereAndNotToItsWindow)
{
    auto looper = harness::RecordingLooper::Start("Recorder");
    window->Lock();
    // SetTarget changes the button while its window is running, so it is called under the window
    // lock.
    EXPECT_EQ(button->SetTarget(looper.get()), B_OK);
    window->Unlock();

    harness::Click(button);
    EXPECT_TRUE(looper->recorder.WaitForCount(kPress, 1));
    // The looper already has its message, but a copy sent to the window could still be waiting
    // there. Settling the window first gives the zero count below its meaning.
    ASSERT_TRUE(harness::Settle(window));
    EXPECT_EQ(looper->recorder.Messages().size(), 1u);
    EXPECT_EQ(window->recorder.Count(kPress), 0u);
}

TEST_F(ControlsInputTest, AReleaseOutsideTheButtonDoesNotInvoke)
{
    // The steps of a click are injected one by one so that the release can happen somewhere else
    // than the press.
    const BPoint center = harness::CenterInWindow(button);
    ASSERT_EQ(InputInjector::MouseMove(window, center), B_OK);
    ASSERT_EQ(InputInjector::MouseDown(window, center), B_OK);
    // The point is inside the window but far from the button, which starts at (10, 10). The move
    // names the held mouse button, which makes it a drag and not a plain move.
    ASSERT_EQ(InputInjector::MouseMove(window, BPoint(300, 130), B_PRIMARY_MOUSE_BUTTON), B_OK);
    ASSERT_EQ(InputInjector::MouseUp(window, BPoint(300, 130)), B_OK);
    ASSERT_TRUE(Settle(window));
    // A click afterwards shows that messages do get through.
    harness::Click(button);
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kPress) >= 1; }));
    EXPECT_EQ(window->recorder.Count(kPress), 1u);
}

TEST_F(ControlsInputTest, ADisabledButtonIgnoresClicksAndIsDrawnGreyed)
{
    // The darkest pixel of the label tells enabled from greyed.
    auto darkest = [&] {
        window->Lock();
        // Four pixels are taken off each side to keep the button's border out of the search,
        // leaving the label as the dark part.
        BRect frame = button->Frame().InsetByCopy(4, 4);
        window->Unlock();
        auto shot = Snapshot(window);
        int minimum = 255;
        for (int y = int(frame.top); y <= int(frame.bottom); y++) {
            for (int x = int(frame.left); x <= int(frame.right); x++) {
                rgb_color c = shot->ColorAt(x, y);
                // The brightness of a pixel is the mean of its three channels: (30, 60, 90) counts
                // as 60. The search starts at 255, the lightest value, so an area without ink
                // gives a high result.
                minimum = std::min(minimum, (c.red + c.green + c.blue) / 3);
            }
        }
        return minimum;
    };
    const int enabledInk = darkest();

    window->Lock();
    button->SetEnabled(false);
    window->Unlock();
    harness::Click(button);
    EXPECT_TRUE(Settle(window));
    // The margin asks for a clear difference and not a shade: if the enabled label reaches 0, the
    // greyed one may go no darker than 61.
    EXPECT_GT(darkest(), enabledInk + 60);

    window->Lock();
    button->SetEnabled(true);
    window->Unlock();
    harness::Click(button);
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kPress) >= 1; }));
    EXPECT_EQ(window->recorder.Count(kPress), 1u) << "the disabled clicks were not dropped";
}

TEST_F(ControlsInputTest, TheCheckBoxTogglesByMouseAndBySpaceAndInvokesEachTime)
{
    harness::Click(checkBox);
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kToggle) == 1; }));
    EXPECT_EQ(Value(checkBox), B_CONTROL_ON);

    // The click gave it no focus: Tab from the button does.
    window->Lock();
    button->MakeFocus(true);
    window->Unlock();
    // Focus was put on the button just before, so this Tab has a known start and the check box is
    // the next stop.
    harness::PressKey(window, B_TAB);
    window->Lock();
    EXPECT_TRUE(checkBox->IsFocus());
    window->Unlock();
    harness::PressKey(window, ' ');
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kToggle) == 2; }));
    EXPECT_EQ(Value(checkBox), B_CONTROL_OFF);

    // The recorded messages keep the value of their own moment, so both toggles can be checked
    // after the box has gone back to off. The fallback of -1 is neither on nor off, which makes a
    // missing value fail.
    std::vector<BMessage> toggles = window->recorder.Messages(kToggle);
    EXPECT_EQ(toggles[0].GetInt32("be:value", -1), B_CONTROL_ON);
    EXPECT_EQ(toggles[1].GetInt32("be:value", -1), B_CONTROL_OFF);
}

TEST_F(ControlsInputTest, SettingValuesFromCodeRedrawsButNeverInvokes)
{
    window->Lock();
    checkBox->SetValue(B_CONTROL_ON);
    stringView->SetText("Changed");
    window->Unlock();
    harness::Click(button); // a message that must arrive after anything the setters sent
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kPress) == 1; }));
    EXPECT_EQ(window->recorder.Count(kToggle), 0u);
    EXPECT_EQ(Value(checkBox), B_CONTROL_ON);
    EXPECT_EQ(harness::TextOf(stringView), "Changed");
}

TEST_F(ControlsInputTest, TypingEditsTheFieldAndSendsTheModificationMessageAtEachChange)
{
    // The click goes to the text view inside the control, because the control's own area also
    // holds the label.
    harness::Click(field->TextView());
    harness::Type(window, "abc");
    // The recorder is not emptied between steps, so the counts are running totals: 3 for the typed
    // letters, 4 after Backspace, 5 after SetText.
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kModified) == 3; }));
    EXPECT_EQ(FieldText(), "abc");

    harness::PressKey(window, B_BACKSPACE);
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kModified) == 4; }));
    EXPECT_EQ(FieldText(), "ab");

    // Set from code: one more, handled later by the window's own loop.
    window->Lock();
    // The path has 15 characters but is set in one go, so it adds one message and not 15.
    field->SetText("/usr/bin/oggenc");
    window->Unlock();
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kModified) == 5; }));
    EXPECT_EQ(FieldText(), "/usr/bin/oggenc");

    void* source = nullptr;
    // The pointer starts as null, so a message without a source fails the comparison below. The
    // source is the control itself, not the text view in which the edit took place.
    window->recorder.Messages(kModified).back().FindPointer("source", &source);
    EXPECT_EQ(source, static_cast<BView*>(field));
    EXPECT_EQ(window->recorder.Count(kEnter), 0u);
}

TEST_F(ControlsInputTest, EnterInTheFieldInvokesItsMessage)
{
    harness::Click(field->TextView());
    harness::Type(window, "x");
    harness::PressKey(window, B_ENTER);
    ASSERT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kEnter) == 1; }));
    // Enter invokes the field and adds no line break to its text.
    EXPECT_EQ(FieldText(), "x");
}

TEST_F(ControlsInputTest, TabMovesTheFocusThroughTheControlsInOrderAndShiftTabBack)
{
    auto focus = [&] {
        window->Lock();
        BView* view = window->CurrentFocus();
        window->Unlock();
        return view;
    };
    // A text control takes part in the focus order through its inner text view, so that view, and
    // not the control, is what CurrentFocus returns.
    BView* fieldInput = field->TextView();
    // The button is listed twice because the order is a ring: the fourth Tab goes from the field,
    // the last stop, back to the first.
    const std::vector<BView*> forward = {button, checkBox, fieldInput, button};
    for (BView* expected : forward) {
        harness::PressKey(window, B_TAB);
        EXPECT_EQ(focus(), expected) << expected->Name();
    }
    // The focus is on the button, the first stop, so one step back wraps round to the field.
    harness::PressKey(window, B_TAB, B_SHIFT_KEY);
    EXPECT_EQ(focus(), fieldInput);

    // A disabled control is skipped.
    window->Lock();
    checkBox->SetEnabled(false);
    window->Unlock();
    harness::PressKey(window, B_TAB); // to the button
    // From the button the next stop would be the check box. As that is disabled, the same key
    // press goes on to the field.
    harness::PressKey(window, B_TAB);
    EXPECT_EQ(focus(), fieldInput);
}

TEST_F(ControlsInputTest, SpaceOrEnterOnAFocusedButtonInvokesIt)
{
    window->Lock();
    button->MakeFocus(true);
    window->Unlock();
    harness::PressKey(window, ' ');
    harness::PressKey(window, B_ENTER);
    // One message is expected for each of the two keys, so a total of 2 shows that both worked.
    EXPECT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kPress) == 2; }));
}

TEST_F(ControlsInputTest, EnterPressesTheDefaultButtonWhateverHasTheFocus)
{
    window->Lock();
    button->MakeDefault(true);
    EXPECT_TRUE(button->IsDefault());
    EXPECT_EQ(window->DefaultButton(), button);
    window->Unlock();
    // The field now has the focus and a message of its own for Enter. With no default button that
    // key invokes the field, as an earlier test shows; here it has to reach the button.
    harness::Click(field->TextView());
    harness::PressKey(window, B_ENTER);
    EXPECT_TRUE(harness::WaitFor([&] { return window->recorder.Count(kPress) == 1; }));
}

TEST_F(ControlsInputTest, PreferredSizesComeFromTheFontAndKeepTheLeftTop)
{
    // The lock is held to the end with only EXPECT checks in between: an ASSERT that failed would
    // return before Unlock.
    window->Lock();
    BFont font;
    // The button's font also measures the texts of the check box and the string view, so the
    // limits below hold only while all three use the same font.
    button->GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    const float textHeight = height.ascent + height.descent;

    BRect frame = button->Frame();
    EXPECT_EQ(frame.LeftTop(), BPoint(10, 10));
    EXPECT_GE(frame.Width(), font.StringWidth("Press me") + 8);
    EXPECT_GT(frame.Height(), textHeight);

    float width, height2;
    checkBox->GetPreferredSize(&width, &height2);
    EXPECT_GT(width, font.StringWidth("Check me") + 12);
    EXPECT_EQ(checkBox->Frame().LeftTop(), BPoint(10, 45));

    stringView->GetPreferredSize(&width, &height2);
    // A string view asks for the bare text width, rounded up to a whole pixel: 35.2 becomes 36.
    // The button and the check box need room beyond their labels, so they are checked against a
    // lower limit instead.
    EXPECT_FLOAT_EQ(width, std::ceil(font.StringWidth("Ready")));
    EXPECT_GE(height2, textHeight);

    // A longer label asks for more room.
    float shortWidth, longWidth, unused;
    button->GetPreferredSize(&shortWidth, &unused);
    button->SetLabel("A much longer label than before");
    button->GetPreferredSize(&longWidth, &unused);
    // Only the growth is compared, so the button's margins cancel out. If the old width is 70 and
    // the extra words measure 100, the new width must be above 169; the one pixel allows for
    // rounding.
    EXPECT_GT(longWidth, shortWidth + font.StringWidth("much longer label") - 1);
    window->Unlock();
}

TEST_F(ControlsInputTest, TheFieldFollowsTheDividerAndTheControlsWidth)
{
    window->Lock();
    field->SetDivider(115);
    EXPECT_FLOAT_EQ(field->Divider(), 115);
    BRect input = field->TextView()->Frame();
    EXPECT_GT(input.left, 115);
    EXPECT_LT(input.left, 120);
    // The gap is taken before the resize and must be the same after it. With a right edge at 290
    // and the input ending at 287 it is 3, so a control 250 wide needs its input to end at 247.
    const float rightGap = field->Bounds().right - input.right;

    field->ResizeTo(250, field->Bounds().Height());
    // Frame returns a copy, so it has to be read again after the control has changed its size.
    input = field->TextView()->Frame();
    EXPECT_FLOAT_EQ(field->Bounds().right - input.right, rightGap);
    EXPECT_GT(input.left, 115);

    // Inside the field's own frame the label is not drawn over.
    EXPECT_TRUE(field->Frame().Contains(field->ConvertToParent(input)));
    window->Unlock();
}
