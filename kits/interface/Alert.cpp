#include "kits/interface/Alert.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "kits/app/Application.h"
#include "kits/app/Message.h"
#include "kits/interface/Accessible.h"
#include "kits/interface/Button.h"
#include "kits/interface/Invoker.h"
#include "kits/interface/TextView.h"
#include "kits/kernel/OS.h"

namespace
{

constexpr uint32 kButtonPressed = FourCC("ALTB");

constexpr float kMinimumWidth = 310; // pixels
constexpr float kStripeWidth = 30;   // the darker band behind the icon
constexpr BPoint kIconOrigin(18, 6);
constexpr float kIconSize = 32;
constexpr float kTextLeftWithIcon = 55;
constexpr float kMargin = 10;
constexpr float kTextTop = 8;
constexpr float kButtonGap = 10;
constexpr float kTextToButtons = 12;
constexpr BPoint kFallbackOrigin(100, 100);

std::mutex sTitleMutex;
std::string sDefaultTitle; // guarded by sTitleMutex

// The title of a new alert: the one every alert takes, else its name.
std::string TitleFor(const char* name)
{
    std::string title = BAlert::DefaultTitle();
    if (title.empty() && name != nullptr)
        title = name;
    return title;
}

BRect IconRect(float dx, float dy, float right, float bottom)
{
    return BRect(kIconOrigin.x + dx, kIconOrigin.y + dy, kIconOrigin.x + right,
                 kIconOrigin.y + bottom);
}

BPoint IconPoint(float x, float y)
{
    return BPoint(kIconOrigin.x + x, kIconOrigin.y + y);
}

} // namespace

// Shared between the alert and whoever waits in Go, so that the answer outlives the
// alert, which deletes itself.
struct BAlert::Answer {
    std::mutex mutex;
    std::condition_variable answered;
    std::atomic<bool> done = false;
    int32 which = -1;
    BLooper* waiter = nullptr; // a window waiting in a nested loop

    void Give(int32 index)
    {
        std::lock_guard guard(mutex);
        if (done)
            return;
        which = index;
        done = true;
        answered.notify_all();
        // The waiter leaves Go only after taking the mutex, so it is still there.
        if (waiter != nullptr)
            waiter->WakeUp();
    }
};

// The alert's background: the band on the left and the icon of the alert's type.
class BAlert::AlertView : public BView
{
public:
    AlertView(BRect frame, const char* name, alert_type type)
        : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fType(type)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }

    void Draw(BRect) override
    {
        if (fType == B_EMPTY_ALERT)
            return;
        const BRect bounds = Bounds();
        SetHighColor(tint_color(ViewColor(), B_DARKEN_1_TINT));
        FillRect(BRect(bounds.left, bounds.top, bounds.left + kStripeWidth - 1, bounds.bottom));
        switch (fType) {
        case B_STOP_ALERT:
            DrawStop();
            break;
        case B_WARNING_ALERT:
            DrawWarning();
            break;
        case B_IDEA_ALERT:
            DrawIdea();
            break;
        default:
            DrawInfo();
            break;
        }
    }

private:
    // A red octagon with a white exclamation mark.
    void DrawStop()
    {
        SetHighColor(make_color(200, 32, 32));
        FillRect(IconRect(9, 0, 22, 31));
        FillRect(IconRect(0, 9, 31, 22));
        FillTriangle(IconPoint(9, 0), IconPoint(0, 9), IconPoint(9, 9));
        FillTriangle(IconPoint(22, 0), IconPoint(31, 9), IconPoint(22, 9));
        FillTriangle(IconPoint(0, 22), IconPoint(9, 31), IconPoint(9, 22));
        FillTriangle(IconPoint(31, 22), IconPoint(22, 31), IconPoint(22, 22));
        SetHighColor(make_color(255, 255, 255));
        FillRect(IconRect(14, 6, 17, 19));
        FillRect(IconRect(14, 23, 17, 26));
    }

    // A blue disc with a white "i".
    void DrawInfo()
    {
        SetHighColor(make_color(40, 90, 200));
        FillEllipse(IconRect(0, 0, kIconSize - 1, kIconSize - 1));
        SetHighColor(make_color(255, 255, 255));
        FillRect(IconRect(14, 6, 17, 9));
        FillRect(IconRect(12, 12, 17, 14));
        FillRect(IconRect(14, 12, 17, 25));
        FillRect(IconRect(11, 23, 20, 25));
    }

    // A yellow triangle with a black exclamation mark.
    void DrawWarning()
    {
        SetHighColor(make_color(245, 200, 40));
        FillTriangle(IconPoint(15.5f, 0), IconPoint(0, 31), IconPoint(31, 31));
        SetHighColor(make_color(96, 72, 0));
        StrokeTriangle(IconPoint(15.5f, 0), IconPoint(0, 31), IconPoint(31, 31));
        SetHighColor(make_color(0, 0, 0));
        FillRect(IconRect(14, 10, 17, 22));
        FillRect(IconRect(14, 25, 17, 28));
    }

    // A yellow bulb on a grey base.
    void DrawIdea()
    {
        SetHighColor(make_color(250, 220, 60));
        FillEllipse(IconRect(4, 0, 27, 23));
        SetHighColor(make_color(150, 150, 150));
        FillRect(IconRect(10, 22, 21, 29));
        SetHighColor(make_color(90, 90, 90));
        StrokeLine(IconPoint(10, 25), IconPoint(21, 25));
        FillRect(IconRect(13, 30, 18, 31));
    }

    alert_type fType;
};

BAlert::BAlert(const char* name, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kMinimumWidth - 1, 99), name, TitleFor(name).c_str(), B_MODAL_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL,
              B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                  B_ASYNCHRONOUS_CONTROLS),
      fType(type), fAnswer(std::make_shared<Answer>())
{
    const char* given[] = {button0, button1, button2};
    const char* labels[3];
    int32 count = 0;
    for (const char* label : given) {
        if (label != nullptr)
            labels[count++] = label;
    }

    AlertView* back = new AlertView(Bounds(), name, type);
    AddChild(back);
    const float textLeft = type == B_EMPTY_ALERT ? kMargin : kTextLeftWithIcon;
    fTextView = new BTextView(BRect(textLeft, kTextTop, Bounds().right - kMargin, kTextTop + 100),
                              "AlertText", BRect(0, 0, Bounds().right - kMargin - textLeft, 100),
                              B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
    fTextView->MakeEditable(false);
    fTextView->MakeSelectable(false);
    fTextView->SetWordWrap(true);
    fTextView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fTextView->SetText(text);
    back->AddChild(fTextView);

    Layout(labels, count, width);
}

BAlert::~BAlert()
{
    fAnswer->Give(fResult);
}

void BAlert::Layout(const char* const labels[], int32 count, button_width width)
{
    BView* back = ChildAt(0);
    float widths[3] = {0, 0, 0};
    float buttonHeight = 0;
    float widest = 0;
    for (int32 i = 0; i < count; i++) {
        BMessage* message = new BMessage(kButtonPressed);
        message->AddInt32("which", i);
        fButtons[i] = new BButton(BRect(0, 0, 74, 24), labels[i], labels[i], message,
                                  B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        float preferredWidth;
        fButtons[i]->GetPreferredSize(&preferredWidth, &buttonHeight);
        if (width == B_WIDTH_FROM_LABEL) {
            BFont font;
            fButtons[i]->GetFont(&font);
            preferredWidth = std::ceil(font.StringWidth(labels[i])) + 20;
        }
        widths[i] = preferredWidth;
        widest = std::max(widest, preferredWidth);
    }
    if (width == B_WIDTH_FROM_WIDEST)
        std::fill(widths, widths + count, widest);

    // Width: the buttons' row must fit right of the text's left edge.
    const float textLeft = fTextView->Frame().left;
    float row = 0;
    for (int32 i = 0; i < count; i++)
        row += widths[i] + 1 + (i > 0 ? kButtonGap : 0);
    const float windowWidth = std::max(kMinimumWidth, std::ceil(textLeft + row + kMargin));
    ResizeTo(windowWidth - 1, Bounds().Height());

    // Height: the text's lines, at least the icon's height, then the buttons.
    const float textHeight =
        std::max(fTextView->TextHeight(0, fTextView->CountLines() - 1), fTextView->LineHeight());
    fTextView->ResizeTo(fTextView->Frame().Width(), textHeight - 1);
    fTextView->SetTextRect(fTextView->Bounds());
    float contentBottom = kTextTop + textHeight;
    if (fType != B_EMPTY_ALERT)
        contentBottom = std::max(contentBottom, kIconOrigin.y + kIconSize);
    const float buttonsTop = contentBottom + kTextToButtons;
    ResizeTo(windowWidth - 1, buttonsTop + buttonHeight + 1 + kMargin - 1);

    float right = Bounds().right - kMargin;
    for (int32 i = count - 1; i >= 0; i--) {
        fButtons[i]->ResizeTo(widths[i], buttonHeight);
        fButtons[i]->MoveTo(right - widths[i], buttonsTop);
        right -= widths[i] + 1 + kButtonGap;
    }
    for (int32 i = 0; i < count; i++)
        back->AddChild(fButtons[i]);
    if (count > 0)
        fButtons[count - 1]->MakeDefault(true);

    // Escape answers as the user who wants out would: "Cancel", or the only answer there is.
    for (int32 i = 0; i < count; i++) {
        if (std::strcmp(labels[i], "Cancel") == 0) {
            fShortcuts[i] = char(B_ESCAPE);
            return;
        }
    }
    if (count == 1)
        fShortcuts[0] = char(B_ESCAPE);
}

BButton* BAlert::ButtonAt(int32 index) const
{
    if (index < 0 || index >= 3)
        return nullptr;
    return fButtons[index];
}

void BAlert::SetShortcut(int32 index, char key)
{
    if (ButtonAt(index) != nullptr)
        fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
    return ButtonAt(index) != nullptr ? fShortcuts[index] : 0;
}

void BAlert::SetDefaultTitle(const char* title)
{
    std::lock_guard guard(sTitleMutex);
    sDefaultTitle = title != nullptr ? title : "";
}

std::string BAlert::DefaultTitle()
{
    std::lock_guard guard(sTitleMutex);
    return sDefaultTitle;
}

void BAlert::PlaceOverCaller(BWindow* caller)
{
    // The caller's own thread holds its lock; other windows are looked at by token, and
    // only briefly, since one may be busy or going.
    BRect frame;
    bool found = false;
    if (caller != nullptr) {
        frame = caller->Frame();
        found = true;
    } else if (be_app != nullptr) {
        for (int32 token : be_app->WindowTokens()) {
            if (token == LooperToken())
                continue;
            BLooper* looper = BLooper::LockLooperForToken(token, 100'000);
            if (looper == nullptr)
                continue;
            auto* window = dynamic_cast<BWindow*>(looper);
            if (window != nullptr && !window->IsHidden() && window->IsActive()) {
                frame = window->Frame();
                found = true;
            }
            looper->Unlock();
            if (found)
                break;
        }
    }
    if (!found) {
        // Nothing to centre over, and the kits know no screen size: near the top left,
        // where the application's first window would be.
        MoveTo(kFallbackOrigin);
        return;
    }
    const BRect bounds = Bounds();
    MoveTo(std::floor(frame.left + (frame.Width() - bounds.Width()) / 2),
           std::floor(frame.top + (frame.Height() - bounds.Height()) / 3));
}

int32 BAlert::Go()
{
    std::shared_ptr<Answer> answer = fAnswer; // the alert deletes itself
    BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
    if (caller == this)
        return -1; // the alert cannot wait for itself
    {
        std::lock_guard guard(answer->mutex);
        answer->waiter = caller;
    }
    PlaceOverCaller(caller);
    Show();
    if (caller != nullptr) {
        caller->RunNestedLoop(answer->done);
        // Give wakes us while holding the mutex; we leave only once it is done.
        std::lock_guard guard(answer->mutex);
    } else {
        std::unique_lock lock(answer->mutex);
        answer->answered.wait(lock, [&] { return answer->done.load(); });
    }
    return answer->which;
}

status_t BAlert::Go(BInvoker* invoker)
{
    fInvoker.reset(invoker);
    BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
    PlaceOverCaller(caller == this ? nullptr : caller);
    Show();
    return B_OK;
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
    const char* bytes = nullptr;
    const uint32 held = uint32(message->GetInt32("modifiers", 0));
    if (message->what == B_KEY_DOWN && (held & (B_COMMAND_KEY | B_OPTION_KEY)) == 0 &&
        message->FindString("bytes", &bytes) == B_OK && bytes[0] != '\0' && bytes[1] == '\0') {
        for (int32 i = 0; i < 3; i++) {
            if (fButtons[i] != nullptr && fShortcuts[i] == bytes[0] && fButtons[i]->IsEnabled()) {
                Finish(i);
                return;
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void BAlert::MessageReceived(BMessage* message)
{
    if (message->what == kButtonPressed) {
        Finish(message->GetInt32("which", -1));
        return;
    }
    BWindow::MessageReceived(message);
}

void BAlert::Finish(int32 which)
{
    fResult = which;
    // Quitting first takes the alert off the application's list before anyone hears
    // the answer; the waiter in Go is released when the alert is deleted.
    Quit();
    if (fInvoker != nullptr && fInvoker->Message() != nullptr) {
        BMessage copy(*fInvoker->Message());
        copy.RemoveName("which");
        copy.AddInt32("which", which);
        fInvoker->Invoke(&copy);
    }
}

void BAlert::GetAccessibleNode(AccessibleNode* node) const
{
    BWindow::GetAccessibleNode(node);
    node->role = AccessibleRole::Alert;
    const char* text = fTextView->Text();
    if (node->name.empty())
        node->name = text;
    else
        node->description = text;
}
