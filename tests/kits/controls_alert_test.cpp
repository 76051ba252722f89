// BAlert: its name, text and buttons, the widths and the default button, an icon for
// each type, and Go() waiting in a plain thread or in a window's thread that keeps
// drawing meanwhile.
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <vector>

#include "kits/app/Message.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/interface/Invoker.h"
#include "kits/interface/TextView.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/AppFixture.h"
#include "tests/harness/Harness.h"
#include "tests/harness/MessageRecorder.h"
#include "tests/harness/RecordingLooper.h"

namespace
{

using namespace std::chrono_literals;

constexpr uint32 kAsk = 'ASK!';
constexpr uint32 kRedraw = 'RDRW';
constexpr uint32 kAnswered = 'ANSW';

// Runs Go() in a thread of its own, as the application's thread would.
std::future<int32> GoInThread(BAlert* alert)
{
    // The async policy forces a new thread; a deferred Go would not start until get(). The
    // future's destructor waits for Go to return, so a test has to answer the alert before it lets
    // the future go.
    return std::async(std::launch::async, [alert] { return alert->Go(); });
}

int32 ResultWithin(std::future<int32>& result, std::chrono::seconds deadline = 10s)
{
    // -100 can't be mistaken for a button's index, which is 0 to 2. On a timeout the future stays
    // valid and can be asked again; after get() it is spent, so a successful result can be read
    // only once.
    if (result.wait_for(deadline) != std::future_status::ready)
        return -100;
    return result.get();
}

class CountingView : public BView
{
public:
    explicit CountingView(BRect frame) : BView(frame, "Canvas", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
    void Draw(BRect) override { draws++; }
    // Atomic because the window's thread counts while the test's thread reads.
    std::atomic<int> draws = 0;
};

// Asks a question from its own thread when told to, and redraws its canvas on request.
class AskingWindow : public BWindow
{
public:
    AskingWindow() : BWindow(BRect(100, 100, 399, 299), "Asking", B_TITLED_WINDOW, B_NOT_RESIZABLE)
    {
        // The canvas fills the window and belongs to it once added; the pointer is kept only so
        // that the test can read the count.
        canvas = new CountingView(Bounds());
        AddChild(canvas);
    }
    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kAsk: {
            BAlert* alert = new BAlert("Question", "Which one?", "Left", "Middle", "Right");
            // Blocks inside this handler until a button is pressed, so the redraw requests that
            // come meanwhile can be handled only if Go itself keeps the window's messages moving.
            result = alert->Go();
            // Set after result, so whoever waits on the promise finds both. It can be set once,
            // which allows one kAsk for each window.
            answered.set_value(result);
            break;
        }
        case kRedraw:
            canvas->Invalidate();
            break;
        default:
            BWindow::MessageReceived(message);
            break;
        }
    }
    CountingView* canvas = nullptr;
    // -2 means that Go has not returned yet; it differs from the button indexes and from the -100
    // of a timeout.
    std::atomic<int32> result = -2;
    std::promise<int32> answered;
};

// The which of the count-th answer of the alerts, or -100 when it did not come in time.
// The test waits on what the answers' looper kept, without touching the alerts, which
// delete themselves.
int32 WhichOfAnswer(const harness::MessageRecorder& answers, size_t count)
{
    // count is the total since the recorder started, counted from 1: for the third answer it waits
    // for three messages and reads index 2. A message without "which" gives -1.
    if (!answers.WaitForCount(count))
        return -100;
    return answers.Messages()[count - 1].GetInt32("which", -1);
}

using AlertTest = AppFixture;

} // namespace

TEST_F(AlertTest, GoFromAPlainThreadReturnsTheIndexOfTheButtonPressed)
{
    const char* labels[] = {"First", "Second", "Third"};
    // A new alert for each button, because an alert is gone once it has been answered.
    for (int32 expected = 0; expected < 3; expected++) {
        BAlert* alert = new BAlert("Choice", "Pick one.", labels[0], labels[1], labels[2]);
        std::future<int32> result = GoInThread(alert);
        ASSERT_TRUE(harness::AnswerAlert("Choice", labels[expected]));
        EXPECT_EQ(ResultWithin(result), expected) << labels[expected];
        // Looked up by name and not through the alert pointer, which must not be used after Go has
        // returned.
        EXPECT_EQ(harness::FindWindowByName("Choice"), nullptr)
            << "the alert quit before Go returned";
    }
}

TEST_F(AlertTest, EnterPressesTheLastButton)
{
    // The null third label leaves two buttons, so the last one is "Do it" with index 1, the result
    // expected below.
    BAlert* alert = new BAlert("Confirm", "Really?", "Cancel", "Do it", nullptr, B_WIDTH_AS_USUAL,
                               B_WARNING_ALERT);
    std::future<int32> result = GoInThread(alert);
    BWindow* shown = nullptr;
    // The alert is made visible by the other thread, so the lookup is repeated until it is found
    // and shown; shown then holds the window for the key press.
    ASSERT_TRUE(harness::WaitFor([&] {
        shown = harness::FindWindowByName("Confirm");
        return harness::IsShown(shown);
    }));
    // Held locked, the alert cannot answer and go before the key's release is injected.
    shown->Lock();
    EXPECT_EQ(InputInjector::KeyPress(shown, B_ENTER), B_OK);
    shown->Unlock();
    EXPECT_EQ(ResultWithin(result), 1);
}

TEST_F(AlertTest, GoInAWindowsThreadReturnsTheIndexWhileThatWindowKeepsDrawing)
{
    AskingWindow* window = new AskingWindow();
    window->Show();
    ASSERT_TRUE(Settle(window));

    // Posting returns at once; the alert is built later in the window's thread, so the test has to
    // wait for it by name.
    window->PostMessage(kAsk);
    BWindow* alert = harness::WaitForWindowByName("Question");
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(alert); }));

    // The window's thread is inside Go, yet it handles messages and draws.
    const int before = window->canvas->draws;
    // The redraw goes through the window's queue on purpose: the count rises only if the window
    // both handles a message and draws while its handler is still inside Go.
    window->PostMessage(kRedraw);
    EXPECT_TRUE(harness::WaitFor([&] { return window->canvas->draws > before; }, 5s));
    EXPECT_EQ(window->result, -2) << "Go returned before an answer";

    std::future<int32> result = window->answered.get_future();
    // "Middle" is the second label, hence the index 1 that comes back through the window's
    // promise.
    ASSERT_TRUE(harness::AnswerAlert("Question", "Middle"));
    EXPECT_EQ(ResultWithin(result), 1);
}

TEST_F(AlertTest, NameTextButtonsAndTheDefaultButton)
{
    BAlert* alert = new BAlert("SaveOpenError", "The list could not be saved.", "OK", nullptr,
                               nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
    // This alert never gets a Go, so the test itself locks it, reads it and ends it with Quit,
    // which deletes it. The pointers to its views are good only until then.
    alert->Lock();
    EXPECT_STREQ(alert->Name(), "SaveOpenError");
    EXPECT_STREQ(alert->Title(), "SaveOpenError");
    EXPECT_EQ(alert->Feel(), B_MODAL_APP_WINDOW_FEEL);
    EXPECT_EQ(alert->Type(), B_STOP_ALERT);
    ASSERT_NE(alert->TextView(), nullptr);
    EXPECT_STREQ(alert->TextView()->Text(), "The list could not be saved.");
    EXPECT_FALSE(alert->TextView()->IsEditable());
    ASSERT_NE(alert->ButtonAt(0), nullptr);
    EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
    // The button is found by its label, so the label also serves as the name of its view.
    EXPECT_EQ(alert->FindView("OK"), alert->ButtonAt(0));
    // A null label makes no button, and asking for its index gives null.
    EXPECT_EQ(alert->ButtonAt(1), nullptr);
    EXPECT_EQ(alert->DefaultButton(), alert->ButtonAt(0));
    alert->Quit();
}

TEST_F(AlertTest, ButtonWidthsFollowTheWidthRuleAndLineUpOnTheRight)
{
    struct Case {
        button_width rule;
        const char* name;
    };
    const Case cases[] = {{B_WIDTH_AS_USUAL, "usual"},
                          {B_WIDTH_FROM_WIDEST, "widest"},
                          {B_WIDTH_FROM_LABEL, "label"}};
    for (const Case& c : cases) {
        // The labels are very different in length, so that the three rules give widths that can be
        // told apart.
        BAlert* alert = new BAlert(c.name, "Text", "OK", "A much wider label", nullptr, c.rule);
        alert->Lock();
        BRect ok = alert->ButtonAt(0)->Frame();
        BRect wide = alert->ButtonAt(1)->Frame();
        const float windowRight = alert->Bounds().right;
        EXPECT_LT(ok.right, wide.left) << c.name << ": buttons in order from the left";
        EXPECT_EQ(ok.top, wide.top) << c.name;
        // The last button ends less than 20 from the window's right edge: with an edge at 300, its
        // right side must lie above 280 and at most at 300.
        EXPECT_GT(wide.right, windowRight - 20) << c.name << ": the last button on the right";
        EXPECT_LE(wide.right, windowRight) << c.name;
        EXPECT_GT(wide.Width(), 100) << c.name;
        // As usual, a short label still gets a minimum width and a long one goes beyond it. From
        // widest, both take the width of the longer label. From label, "OK" shrinks below the
        // usual minimum. A BRect's Width() is right minus left, so 74 covers 75 pixels.
        switch (c.rule) {
        case B_WIDTH_AS_USUAL:
            EXPECT_GE(ok.Width(), 74) << c.name;
            EXPECT_LT(ok.Width(), wide.Width()) << c.name;
            break;
        case B_WIDTH_FROM_WIDEST:
            EXPECT_EQ(ok.Width(), wide.Width()) << c.name;
            break;
        default:
            EXPECT_LT(ok.Width(), 60) << c.name;
            break;
        }
        alert->Quit();
    }
}

TEST_F(AlertTest, LongTextWrapsToTheWindowAndTheWindowGrowsToHoldIt)
{
    const std::string text = "The encoder was not found at the location given in the "
                             "program options. Set \"Oggenc location:\" in the \"Program "
                             "options\" tab to the oggenc program and try again.";
    BAlert* alert = new BAlert("EncodeFailed", text.c_str(), "OK");
    alert->Lock();
    BTextView* view = alert->TextView();
    EXPECT_GT(view->CountLines(), 2);
    // Wrapping only changes how the text is laid out: no line breaks are put into the text itself.
    EXPECT_EQ(std::string(view->Text()), text);
    const BRect textFrame = view->Frame();
    EXPECT_LE(textFrame.right, alert->Bounds().right);
    // Height() is bottom minus top, one less than the rows covered: a frame from 10 to 49 has a
    // height of 39 but 40 rows, enough for text 40 high.
    EXPECT_GE(textFrame.Height() + 1, view->TextHeight(0, view->CountLines() - 1));
    EXPECT_LT(textFrame.bottom, alert->ButtonAt(0)->Frame().top);
    alert->Quit();
}

TEST_F(AlertTest, EachTypeHasItsIconAndGoWithAnInvokerSendsTheAnswer)
{
    struct Case {
        alert_type type;
        const char* name;
        BPoint where; // in the icon
        // Takes ranges instead of one exact colour, so a change of shade within them does not fail
        // the test.
        bool (*looksRight)(rgb_color);
    };
    const Case cases[] = {
        {B_STOP_ALERT, "Stop", BPoint(28, 30),
         [](rgb_color c) { return c.red > 150 && c.green < 90 && c.blue < 90; }},
        {B_INFO_ALERT, "Info", BPoint(28, 30),
         [](rgb_color c) { return c.blue > 150 && c.red < 100; }},
        {B_WARNING_ALERT, "Warning", BPoint(28, 30),
         [](rgb_color c) { return c.red > 200 && c.green > 150 && c.blue < 100; }},
        {B_IDEA_ALERT, "Idea", BPoint(34, 16),
         [](rgb_color c) { return c.red > 200 && c.green > 180 && c.blue < 120; }},
    };
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    // One looper collects the answers of all the alerts here, so count runs on through the loop
    // and the plain alert after it.
    auto answers = harness::RecordingLooper::Start("Answers");
    size_t count = 0;

    for (const Case& c : cases) {
        BAlert* alert =
            new BAlert(c.name, "Text", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, c.type);
        // With an invoker Go returns at once and the button's index arrives later as "which" in
        // the message. The alert stays open until it is answered, so its pointer can be used up to
        // that point.
        ASSERT_EQ(alert->Go(new BInvoker(new BMessage(kAnswered), answers.get())), B_OK);
        ASSERT_TRUE(harness::WaitFor([&] { return !alert->IsHidden(); }));
        ASSERT_TRUE(Settle(alert));
        // The picture has to be taken before the answer below, which makes the alert go away.
        auto shot = Snapshot(alert);
        rgb_color icon = shot->ColorAt(int(c.where.x), int(c.where.y));
        EXPECT_TRUE(c.looksRight(icon))
            << c.name << ": " << int(icon.red) << "," << int(icon.green) << "," << int(icon.blue);
        EXPECT_NE(shot->ColorAt(5, 60), panel) << c.name << ": the band behind the icon";

        ASSERT_TRUE(harness::AnswerAlert(c.name, "OK"));
        EXPECT_EQ(WhichOfAnswer(answers->recorder, ++count), 0) << c.name;
    }

    // The empty type has neither icon nor band.
    BAlert* plain =
        new BAlert("Plain", "Text", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_EMPTY_ALERT);
    ASSERT_EQ(plain->Go(new BInvoker(new BMessage(kAnswered), answers.get())), B_OK);
    ASSERT_TRUE(harness::WaitFor([&] { return !plain->IsHidden(); }));
    ASSERT_TRUE(Settle(plain));
    EXPECT_EQ(Snapshot(plain)->ColorAt(5, 30), panel);
    ASSERT_TRUE(harness::AnswerAlert("Plain", "OK"));
    // Four typed alerts came before, so this waits for the fifth message and reads index 4.
    EXPECT_EQ(WhichOfAnswer(answers->recorder, ++count), 0);
}

TEST_F(AlertTest, WhileAnAlertIsShownTheOtherWindowsTakeNoClicks)
{
    struct Target : public BWindow {
        Target() : BWindow(BRect(100, 100, 299, 199), "Behind", B_TITLED_WINDOW, B_NOT_RESIZABLE) {}
        void MessageReceived(BMessage* message) override
        {
            if (message->what == 'PRSS')
                presses++;
            else
                BWindow::MessageReceived(message);
        }
        std::atomic<int> presses = 0;
    };
    Target* window = new Target();
    // No target is set, so the button's message goes to the window it is added to, where it is
    // counted.
    BButton* button = new BButton(BRect(10, 10, 84, 34), "Press", "Press", new BMessage('PRSS'));
    window->AddChild(button);
    window->Show();
    ASSERT_TRUE(Settle(window));

    BAlert* alert = new BAlert("Blocking", "Wait.", "OK");
    std::future<int32> result = GoInThread(alert);
    ASSERT_TRUE(harness::WaitFor([&] {
        BWindow* shown = harness::FindWindowByName("Blocking");
        return harness::IsShown(shown);
    }));
    // Made while the alert is up, this click must leave no trace; it is judged only after the
    // second click below.
    harness::Click(button);
    ASSERT_TRUE(harness::AnswerAlert("Blocking", "OK"));
    EXPECT_EQ(ResultWithin(result), 0);

    harness::Click(button);
    // Waits for at least one press and leaves the exact count to the next check: had the first
    // click been held back and not dropped, the count could reach 2.
    ASSERT_TRUE(harness::WaitFor([&] { return window->presses >= 1; }));
    EXPECT_EQ(window->presses, 1) << "the click made while the alert was shown got through";
}

TEST_F(AlertTest, EscapePressesCancelOrTheOnlyButtonAndNothingElse)
{
    struct Case {
        const char* labels[3];
        int32 pressed; // -1: Escape does nothing
    };
    // The label decides and not the position: "Cancel" is found as first or second button. A
    // single button is pressed whatever its label, while three buttons without a "Cancel" leave
    // Escape with no effect.
    const Case cases[] = {
        {{"Cancel", "Replace", nullptr}, 0},
        {{"Skip those", "Cancel", "Replace"}, 1},
        {{"OK", nullptr, nullptr}, 0},
        {{"Left", "Middle", "Right"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels[0]);
        BAlert* alert = new BAlert("Escaping", "Go?", c.labels[0], c.labels[1], c.labels[2]);
        std::future<int32> result = GoInThread(alert);
        BWindow* shown = nullptr;
        ASSERT_TRUE(harness::WaitFor([&] {
            shown = harness::FindWindowByName("Escaping");
            return harness::IsShown(shown);
        }));
        if (c.pressed >= 0) {
            // Held locked, the alert cannot answer and go before the key's release.
            shown->Lock();
            EXPECT_EQ(InputInjector::KeyPress(shown, B_ESCAPE), B_OK);
            shown->Unlock();
            const int32 answer = ResultWithin(result);
            EXPECT_EQ(answer, c.pressed);
            // Without an answer Go would keep waiting, and the future's destructor at the end of
            // this round would wait with it.
            if (answer == -100) // unanswered: let Go return
                harness::AnswerAlert("Escaping", c.labels[0]);
            continue;
        }
        // No lock is held here, since this key is expected to leave the alert open.
        harness::PressKey(shown, B_ESCAPE);
        EXPECT_TRUE(harness::IsShown(shown));
        // A wait of zero only looks: timeout means that Go is still waiting.
        EXPECT_EQ(result.wait_for(0s), std::future_status::timeout) << "Escape answered";
        // Ends the alert by a button, so that Go returns and the name is free again.
        ASSERT_TRUE(harness::AnswerAlert("Escaping", "Middle"));
        EXPECT_EQ(ResultWithin(result), 1);
    }
}

TEST_F(AlertTest, AlertsShowTheTitleTheApplicationGivesThemAndKeepTheirNames)
{
    // The default title is shared by all alerts and is taken when one is constructed: the first
    // alert keeps "The Program" although the title is cleared before it is read. Clearing it also
    // keeps it from later tests.
    BAlert::SetDefaultTitle("The Program");
    BAlert* alert = new BAlert("ReplaceFile", "Replace it?", "Cancel", "Replace");
    BAlert::SetDefaultTitle(nullptr);
    BAlert* untitled = new BAlert("EncodeErrors", "Some failed.", "OK");
    alert->Lock();
    EXPECT_STREQ(alert->Title(), "The Program");
    EXPECT_STREQ(alert->Name(), "ReplaceFile");
    alert->Quit();
    untitled->Lock();
    EXPECT_STREQ(untitled->Title(), "EncodeErrors") << "without a title, the name";
    EXPECT_STREQ(untitled->Name(), "EncodeErrors");
    untitled->Quit();
}
