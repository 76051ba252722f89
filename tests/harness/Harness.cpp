#include "tests/harness/Harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "kits/app/Application.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/BitmapPNG.h"
#include "kits/interface/Button.h"
#include "kits/interface/Control.h"
#include "kits/interface/ListView.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuField.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/MenuWindow.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/StringView.h"
#include "kits/interface/TabView.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/TextView.h"
#include "kits/interface/View.h"
#include "kits/interface/Window.h"
#include "kits/testing/InputInjector.h"
#include "kits/testing/WindowTestAccess.h"

#ifndef TVK_SCREENSHOT_DIR
#define TVK_SCREENSHOT_DIR "screenshots"
#endif

namespace harness
{

namespace
{

// The reference pictures and the tests' points are of scale 1: tests draw at 1 whatever the
// desktop they run on asks for (GDK_SCALE, its settings), unless a test sets its own scale
// before its application starts the display server.
[[maybe_unused]] const bool kAtScaleOne = setenv("TARVIK_SCALE", "1", 1) == 0;
// Tests never ask the user's session bus whether a screen reader runs: accessibility is off
// unless a test attaches a bridge itself or sets the variable for its own application.
[[maybe_unused]] const bool kAccessibilityOff = setenv("TARVIK_ACCESSIBILITY", "0", 1) == 0;

// The build's screenshots folder, or, for a user other than its owner (who could not
// write the owner's shots), a folder of their own under $TMPDIR or /tmp.
std::filesystem::path ScreenshotFolder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(TVK_SCREENSHOT_DIR, error);
    struct stat st;
    if (stat(TVK_SCREENSHOT_DIR, &st) == 0 && st.st_uid == geteuid())
        return TVK_SCREENSHOT_DIR;
    fs::path base = fs::temp_directory_path(error);
    if (error)
        base = "/tmp";
    const fs::path own = base / ("tvk-screenshots-" + std::to_string(geteuid()));
    fs::create_directories(own, error);
    return own;
}

std::vector<int32> WindowTokens()
{
    return be_app != nullptr ? be_app->WindowTokens() : std::vector<int32>();
}

// Calls visit with each window of the application locked, until it returns true; the
// window it stopped at, or null. Windows that go meanwhile are passed over.
BWindow* VisitWindows(const std::function<bool(BWindow*)>& visit)
{
    for (int32 token : WindowTokens()) {
        // A window that waits in an alert of its own holds its lock for as long as the
        // alert is up: it is passed over for this look, which the caller repeats, rather
        // than waited for.
        BLooper* looper = BLooper::LockLooperForToken(token, 50'000);
        if (looper == nullptr)
            continue;
        auto* window = dynamic_cast<BWindow*>(looper);
        const bool stop = window != nullptr && visit(window);
        looper->Unlock();
        if (stop)
            return window;
    }
    return nullptr;
}

// Lets every window finish what it was given, so a condition about them can be judged.
void SettleAll()
{
    InputInjector::WaitUntilProcessed();
    for (int32 token : WindowTokens())
        BLooper::WaitForIdle(token, 200'000);
    if (be_app != nullptr && be_app->IsRunning())
        be_app->WaitForIdle(200'000);
}

BView* FindButtonByLabel(BView* view, const char* label)
{
    if (auto* button = dynamic_cast<BButton*>(view)) {
        if (strcmp(button->Label(), label) == 0)
            return button;
    }
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (BView* found = FindButtonByLabel(view->ChildAt(i), label))
            return found;
    }
    return nullptr;
}

// Any text a person would read in the view or its children, joined by newlines.
void CollectText(BView* view, std::string* out)
{
    if (auto* text = dynamic_cast<BStringView*>(view))
        *out += std::string(text->Text()) + "\n";
    else if (auto* textView = dynamic_cast<BTextView*>(view))
        *out += std::string(textView->Text()) + "\n";
    for (int32 i = 0; i < view->CountChildren(); i++)
        CollectText(view->ChildAt(i), out);
}

// The window may quit and go while we wait for it, so it is named by its token, read
// before the input that may make it go.
bool SettleToken(int32 token)
{
    InputInjector::WaitUntilProcessed();
    bool alive = BLooper::WaitForIdle(token, 10'000'000);
    // What the input caused may go on in other loopers (a menu tells its bar, a control
    // posts to its target).
    SettleAll();
    return alive;
}

// B_BAD_VALUE means the window was not shown for the whole of the input, which happens
// when the input itself hides it (Enter in a panel); the test judges what followed.
void ExpectDelivered(status_t status)
{
    if (status != B_OK && status != B_BAD_VALUE)
        ADD_FAILURE() << "input was not delivered: " << status;
}

} // namespace

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        SettleAll();
        // Nothing left to handle: give the other threads the processor before asking
        // again (the condition is usually met by the loops settled above).
        std::this_thread::yield();
    }
}

BWindow* FindWindow(const char* title)
{
    return VisitWindows([title](BWindow* window) { return strcmp(window->Title(), title) == 0; });
}

BWindow* FindWindowByName(const char* name)
{
    return VisitWindows([name](BWindow* window) { return strcmp(window->Name(), name) == 0; });
}

BWindow* WaitForWindow(const char* title, std::chrono::milliseconds deadline)
{
    BWindow* found = nullptr;
    WaitFor([&] { return (found = FindWindow(title)) != nullptr; }, deadline);
    return found;
}

BWindow* WaitForWindowByName(const char* name, std::chrono::milliseconds deadline)
{
    BWindow* found = nullptr;
    WaitFor([&] { return (found = FindWindowByName(name)) != nullptr; }, deadline);
    return found;
}

BView* FindView(BWindow* window, const char* name)
{
    if (window == nullptr || !window->Lock())
        return nullptr;
    BView* view = window->FindView(name);
    window->Unlock();
    return view;
}

bool Settle(BWindow* window)
{
    return SettleToken(window->LooperToken());
}

BPoint CenterInWindow(BView* view)
{
    BWindow* window = view->Window();
    window->Lock();
    BPoint center = window->ConvertFromScreen(view->ConvertToScreen(view->Bounds().Center()));
    window->Unlock();
    return BPoint(float(int(center.x)), float(int(center.y)));
}

void Click(BView* view, uint32 modifiers, int32 clicks)
{
    ASSERT_NE(view, nullptr);
    BWindow* window = view->Window();
    ASSERT_NE(window, nullptr);
    ClickAt(window, CenterInWindow(view), modifiers, clicks);
}

void ClickAt(BWindow* window, BPoint where, uint32 modifiers, int32 clicks)
{
    const int32 token = window->LooperToken();
    ExpectDelivered(InputInjector::Click(window, where, modifiers, clicks));
    SettleToken(token);
}

void Type(BWindow* window, const char* text)
{
    const int32 token = window->LooperToken();
    ExpectDelivered(InputInjector::Type(window, text));
    SettleToken(token);
}

bool ClickListRow(BWindow* window, const char* listName, const char* rowText, uint32 modifiers,
                  int32 clicks)
{
    auto* list = dynamic_cast<BListView*>(FindView(window, listName));
    if (list == nullptr)
        return false;
    // The list may still be filling.
    BPoint center;
    bool found = WaitFor([&] {
        if (!window->Lock())
            return false;
        bool hit = false;
        for (int32 i = 0; i < list->CountItems() && !hit; i++) {
            auto* item = dynamic_cast<BStringItem*>(list->ItemAt(i));
            if (item != nullptr && strcmp(item->Text(), rowText) == 0) {
                list->ScrollToItem(i);
                BRect frame = list->ItemFrame(i);
                center = window->ConvertFromScreen(list->ConvertToScreen(frame.Center()));
                hit = true;
            }
        }
        window->Unlock();
        return hit;
    });
    if (!found)
        return false;
    ClickAt(window, BPoint(float(int(center.x)), float(int(center.y))), modifiers, clicks);
    return true;
}

void TypeIntoField(BWindow* window, const char* name, const char* text, bool enter)
{
    auto* field = dynamic_cast<BTextControl*>(FindView(window, name));
    ASSERT_NE(field, nullptr) << "no text control " << name;
    window->Lock();
    BView* textView = field->TextView();
    window->Unlock();
    Click(textView);
    PressKey(window, 'a', B_CONTROL_KEY);
    if (*text != '\0')
        Type(window, text);
    else
        PressKey(window, B_BACKSPACE);
    if (enter)
        PressKey(window, B_ENTER);
}

void PressKey(BWindow* window, int32 key, uint32 modifiers)
{
    const int32 token = window->LooperToken();
    ExpectDelivered(InputInjector::KeyPress(window, key, modifiers));
    SettleToken(token);
}

void Drop(BWindow* window, BPoint where, const std::vector<std::string>& paths)
{
    const int32 token = window->LooperToken();
    ExpectDelivered(InputInjector::Drop(window, where, paths));
    SettleToken(token);
}

void CloseBox(BWindow* window)
{
    ASSERT_EQ(InputInjector::Close(window), B_OK);
    InputInjector::WaitUntilProcessed();
}

namespace
{

// Opens the menu titled menuLabel of the bar (any title when null) and clicks its item.
bool ChooseFromBar(BWindow* window, BMenuBar* bar, const char* menuLabel, const char* itemLabel)
{
    if (bar == nullptr || !window->Lock())
        return false;
    int32 title = -1;
    int32 row = -1;
    BPoint titleCenter;
    for (int32 i = 0; i < bar->CountItems(); i++) {
        BMenuItem* item = bar->ItemAt(i);
        if ((menuLabel != nullptr && strcmp(item->Label(), menuLabel) != 0) ||
            item->Submenu() == nullptr)
            continue;
        title = i;
        BRect frame = item->Frame();
        titleCenter = window->ConvertFromScreen(bar->ConvertToScreen(frame.Center()));
        BMenu* menu = item->Submenu();
        if (BMenuItem* chosen = menu->FindItem(itemLabel))
            row = menu->IndexOf(chosen);
        break;
    }
    window->Unlock();
    if (title < 0 || row < 0)
        return false;
    ClickAt(window, BPoint(float(int(titleCenter.x)), float(int(titleCenter.y))));
    MenuWindow* menuWindow = nullptr;
    bool open = WaitFor([&] {
        if (!window->Lock())
            return false;
        MenuWindow* shown = bar->OpenIndex() == title ? bar->LockOpenMenuWindow() : nullptr;
        window->Unlock();
        if (shown == nullptr)
            return false;
        bool visible = !shown->IsHidden();
        shown->Unlock();
        if (visible)
            menuWindow = shown;
        return visible;
    });
    if (!open)
        return false;
    menuWindow->Lock();
    BPoint center = menuWindow->RowFrame(row).Center();
    menuWindow->Unlock();
    ClickAt(menuWindow, BPoint(float(int(center.x)), float(int(center.y))));
    return true;
}

} // namespace

bool ChooseMenuItem(BWindow* window, const char* barName, const char* menuLabel,
                    const char* itemLabel)
{
    return ChooseFromBar(window, dynamic_cast<BMenuBar*>(FindView(window, barName)), menuLabel,
                         itemLabel);
}

bool ChooseFromMenuField(BWindow* window, const char* fieldName, const char* itemLabel)
{
    auto* field = dynamic_cast<BMenuField*>(FindView(window, fieldName));
    if (field == nullptr || !window->Lock())
        return false;
    BMenuBar* bar = field->MenuBar();
    window->Unlock();
    return ChooseFromBar(window, bar, nullptr, itemLabel);
}

bool SelectTab(BWindow* window, const char* tabViewName, int32 index)
{
    auto* tabs = dynamic_cast<BTabView*>(FindView(window, tabViewName));
    if (tabs == nullptr || !window->Lock())
        return false;
    const bool exists = index >= 0 && index < tabs->CountTabs();
    const BPoint center =
        window->ConvertFromScreen(tabs->ConvertToScreen(tabs->TabFrame(index).Center()));
    window->Unlock();
    if (!exists)
        return false;
    ClickAt(window, BPoint(float(int(center.x)), float(int(center.y))));
    return WaitFor([&] {
        if (!window->Lock())
            return false;
        const bool selected = tabs->Selection() == index;
        window->Unlock();
        return selected;
    });
}

bool AnswerAlert(const char* alertName, const char* buttonLabel, std::string* text,
                 std::chrono::milliseconds deadline)
{
    BWindow* alert = nullptr;
    BView* button = nullptr;
    bool shown = WaitFor(
        [&] {
            alert = VisitWindows([&](BWindow* window) {
                if (alertName != nullptr && strcmp(window->Name(), alertName) != 0)
                    return false;
                if (window->IsHidden())
                    return false;
                BView* found = nullptr;
                for (int32 i = 0; i < window->CountChildren() && found == nullptr; i++)
                    found = FindButtonByLabel(window->ChildAt(i), buttonLabel);
                if (found == nullptr)
                    return false;
                if (text != nullptr) {
                    text->clear();
                    for (int32 i = 0; i < window->CountChildren(); i++)
                        CollectText(window->ChildAt(i), text);
                }
                button = found;
                return true;
            });
            return alert != nullptr;
        },
        deadline);
    if (!shown)
        return false;
    if (InputInjector::Click(alert, CenterInWindow(button)) != B_OK)
        return false;
    InputInjector::WaitUntilProcessed();
    return true;
}

bool IsEnabled(BView* control)
{
    auto* asControl = dynamic_cast<BControl*>(control);
    if (asControl == nullptr || !control->LockLooper())
        return false;
    bool enabled = asControl->IsEnabled();
    control->UnlockLooper();
    return enabled;
}

std::string TextOf(BView* view)
{
    if (view == nullptr || !view->LockLooper())
        return "";
    std::string text;
    if (auto* field = dynamic_cast<BTextControl*>(view))
        text = field->Text();
    else if (auto* control = dynamic_cast<BControl*>(view))
        text = control->Label();
    else if (auto* string = dynamic_cast<BStringView*>(view))
        text = string->Text();
    view->UnlockLooper();
    return text;
}

namespace
{

bool ReadLocked(BWindow* window, bool (*read)(const BWindow*))
{
    if (window == nullptr || !window->Lock())
        return false;
    const bool value = read(window);
    window->Unlock();
    return value;
}

} // namespace

bool IsShown(BWindow* window)
{
    return ReadLocked(window, [](const BWindow* locked) { return !locked->IsHidden(); });
}

bool IsActive(BWindow* window)
{
    return ReadLocked(window, [](const BWindow* locked) { return locked->IsActive(); });
}

std::string CompareWithReference(BWindow* window, const char* name)
{
    namespace fs = std::filesystem;
    const fs::path shots = ScreenshotFolder();
    const std::string shotPath = (shots / (std::string(name) + ".png")).string();
    const std::string diffPath = (shots / (std::string(name) + "-diff.png")).string();
    const std::string referencePath = std::string(TVK_TEST_DATA) + "/" + name + ".png";

    Settle(window);
    BBitmap shot(BRect(0, 0, 0, 0), B_RGB32);
    if (WindowTestAccess::CopyBuffer(window, &shot) != B_OK)
        return "the window's buffer could not be read";
    if (WritePNG(shot, shotPath.c_str()) != B_OK)
        return "cannot write " + shotPath;

    std::unique_ptr<BBitmap> reference;
    if (ReadPNG(referencePath.c_str(), &reference) != B_OK) {
        fs::copy_file(shotPath, referencePath, fs::copy_options::overwrite_existing);
        return "no reference picture yet; recorded " + referencePath + ": look at it";
    }
    BRect a = shot.Bounds();
    BRect b = reference->Bounds();
    if (a.IntegerWidth() != b.IntegerWidth() || a.IntegerHeight() != b.IntegerHeight()) {
        std::ostringstream out;
        out << "size " << a.IntegerWidth() + 1 << "x" << a.IntegerHeight() + 1
            << " differs from the reference's " << b.IntegerWidth() + 1 << "x"
            << b.IntegerHeight() + 1;
        return out.str();
    }
    const int width = a.IntegerWidth() + 1;
    const int height = a.IntegerHeight() + 1;
    BBitmap diff(a, B_RGB32);
    int differing = 0;
    BRect box;
    for (int y = 0; y < height; y++) {
        const uint8* s = static_cast<const uint8*>(shot.Bits()) + y * shot.BytesPerRow();
        const uint8* r =
            static_cast<const uint8*>(reference->Bits()) + y * reference->BytesPerRow();
        uint8* d = static_cast<uint8*>(diff.Bits()) + y * diff.BytesPerRow();
        for (int x = 0; x < width; x++) {
            // Both are stored B, G, R, then alpha or padding.
            bool same = s[4 * x] == r[4 * x] && s[4 * x + 1] == r[4 * x + 1] &&
                        s[4 * x + 2] == r[4 * x + 2];
            uint8 grey = uint8((s[4 * x] + s[4 * x + 1] + s[4 * x + 2]) / 12 + 160);
            d[4 * x] = same ? grey : 0;
            d[4 * x + 1] = same ? grey : 0;
            d[4 * x + 2] = same ? grey : 255;
            d[4 * x + 3] = 255;
            if (!same) {
                differing++;
                box = box | BRect(float(x), float(y), float(x), float(y));
            }
        }
    }
    if (differing == 0)
        return "";
    WritePNG(diff, diffPath.c_str());
    std::ostringstream out;
    out << differing << " pixels differ, within (" << box.left << "," << box.top << ")-("
        << box.right << "," << box.bottom << "); see " << diffPath;
    return out.str();
}

} // namespace harness
