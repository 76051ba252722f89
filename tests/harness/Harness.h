// Driving windows as a person would, for kit and system tests: find a window by title or
// name and a view by name, click, type, press keys, drop files, answer alerts, and wait
// (with a deadline, never a sleep) for a condition or for a window to have handled what
// was queued. Pictures of windows are compared with reference PNGs in tests/data/.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kits/support/Point.h"
#include "kits/support/SupportDefs.h"

class BView;
class BWindow;

namespace harness
{

using namespace std::chrono_literals;

// True once condition() holds; false when the deadline passed first. The condition is
// re-checked whenever a window of the application has handled a batch of messages or
// the display server has handed on its input.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s);

// A shown or hidden window of be_app by title or by looper name; null when none. The
// waiting forms wait until one appears.
BWindow* FindWindow(const char* title);
BWindow* FindWindowByName(const char* name);
BWindow* WaitForWindow(const char* title, std::chrono::milliseconds deadline = 10s);
BWindow* WaitForWindowByName(const char* name, std::chrono::milliseconds deadline = 10s);
// A view of the window by name, looked up with the window locked.
BView* FindView(BWindow* window, const char* name);

// Until the server has handed on what was injected and the window has handled it.
bool Settle(BWindow* window);

BPoint CenterInWindow(BView* view);
void Click(BView* view, uint32 modifiers = 0, int32 clicks = 1);
void ClickAt(BWindow* window, BPoint where, uint32 modifiers = 0, int32 clicks = 1);
void Type(BWindow* window, const char* text);
// Clicks the row of the list view `listName` whose text is `rowText`, with modifiers;
// false when there is no such row.
bool ClickListRow(BWindow* window, const char* listName, const char* rowText, uint32 modifiers = 0,
                  int32 clicks = 1);
// Clicks into the text control named `name`, selects all its text and types `text` in
// its place, then presses Enter when asked.
void TypeIntoField(BWindow* window, const char* name, const char* text, bool enter = false);
void PressKey(BWindow* window, int32 key, uint32 modifiers = 0);
void Drop(BWindow* window, BPoint where, const std::vector<std::string>& paths);
void CloseBox(BWindow* window);
// Pulls down the menu titled menuLabel of the window's menu bar barName with the mouse and
// clicks its item itemLabel. False when the menu or the item is not there.
bool ChooseMenuItem(BWindow* window, const char* barName, const char* menuLabel,
                    const char* itemLabel);
// Opens the pop-up of the menu field fieldName with the mouse and clicks its item.
bool ChooseFromMenuField(BWindow* window, const char* fieldName, const char* itemLabel);
// Clicks the tab at index of the tab view tabViewName and waits until it is selected.
bool SelectTab(BWindow* window, const char* tabViewName, int32 index);

// Clicks the button with that label in the alert (window named `alertName`, or any
// alert when null) once it is shown; the text of the alert is returned through *text.
bool AnswerAlert(const char* alertName, const char* buttonLabel, std::string* text = nullptr,
                 std::chrono::milliseconds deadline = 10s);

// The label of a button or the text of a string view, read with its window locked.
bool IsEnabled(BView* control);
std::string TextOf(BView* view);
// Whether the window is shown, and whether it has the keyboard, read with it locked: its
// own thread changes both. False for a null window.
bool IsShown(BWindow* window);
bool IsActive(BWindow* window);

// Writes the window's pixels to <build folder>/screenshots/<name>.png (for a user other
// than that folder's owner: $TMPDIR/tvk-screenshots-<uid>/) and compares them with
// tests/data/<name>.png; on a difference writes <name>-diff.png beside the shot and
// returns a description of the difference (empty when equal). A missing reference is
// written from the shot (so a first run records it) and reported as a failure.
std::string CompareWithReference(BWindow* window, const char* name);

} // namespace harness
