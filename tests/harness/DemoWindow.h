// The controls demo: one window with a button, a check box, a string view and a text
// control. The demo program shows it as a real window; the screenshot test and the
// window benchmark build the same window, so the picture they check is the program's.
//
// The layout is fixed here, in window coordinates, so that a test driving the program
// from outside (xdotool) knows where to click without asking it.
#pragma once

#include <string>

#include "kits/interface/Window.h"
#include "kits/support/Rect.h"

namespace demo
{

constexpr const char* kTitle = "Controls Demo";
// Content area on the screen: 441 by 281 pixels.
constexpr BRect kFrame(100, 100, 540, 380);

// Window coordinates of the controls, also the frames of the views (which are children
// of a background view filling the window).
constexpr BRect kStatusFrame(20, 20, 420, 40);
constexpr BRect kNameFrame(20, 60, 420, 82);
constexpr BRect kCheckFrame(20, 104, 220, 124);
constexpr BRect kButtonFrame(20, 150, 120, 176);

// View names, for FindView.
constexpr const char* kBackgroundName = "Background";
constexpr const char* kStatusName = "Status";
constexpr const char* kNameName = "Name";
constexpr const char* kCheckName = "Keep";
constexpr const char* kButtonName = "Press";

constexpr const char* kNotPressedText = "Not pressed yet";
// What the string view says after n presses: "Pressed 1 time", "Pressed 2 times".
std::string PressedText(int32 presses);

// The button's message, sent to the window.
constexpr uint32 kPressed = 'DPRS';

// Escape or the close box asks the window to quit. Pressing the button counts the
// press, updates the string view, and calls Pressed.
class DemoWindow : public BWindow
{
public:
    DemoWindow();

    int32 Presses() const { return fPresses; }

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

protected:
    // Called in the window's thread after each press, once the string view says so.
    virtual void Pressed(int32 /*presses*/) {}

private:
    int32 fPresses = 0;
};

} // namespace demo
