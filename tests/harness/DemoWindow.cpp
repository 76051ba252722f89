/*
 * Builds its controls on one background view and handles their input in the window's thread. A key
 * press passes DispatchMessage first, where Escape is taken out before a view can see it. A button
 * press arrives in MessageReceived, which finds the string view by its name.
 */
#include "tests/harness/DemoWindow.h"

#include <cstring>

#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/Button.h"
#include "kits/interface/CheckBox.h"
#include "kits/interface/GraphicsDefs.h"
#include "kits/interface/InterfaceDefs.h"
#include "kits/interface/StringView.h"
#include "kits/interface/TextControl.h"
#include "kits/interface/View.h"

namespace demo
{

// Only a count of 1 takes the singular: 0 gives "Pressed 0 times".
std::string PressedText(int32 presses)
{
    return "Pressed " + std::to_string(presses) + (presses == 1 ? " time" : " times");
}

DemoWindow::DemoWindow()
    : BWindow(kFrame, kTitle, B_TITLED_WINDOW,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS)
{
    auto* background = new BView(Bounds(), kBackgroundName, B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    background->AddChild(new BStringView(kStatusFrame, kStatusName, kNotPressedText));
    // The text control and the check box carry no message, so the button's is the only one they
    // and it send here.
    auto* name = new BTextControl(kNameFrame, kNameName, "Name:", "Tarvik", nullptr);
    name->SetDivider(60);
    background->AddChild(name);
    background->AddChild(new BCheckBox(kCheckFrame, kCheckName, "Keep settings", nullptr));
    background->AddChild(
        new BButton(kButtonFrame, kButtonName, "Press me", new BMessage(kPressed)));
}

void DemoWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    // Escape closes the window whatever has the focus, as the close box does.
    if (message->what == B_KEY_DOWN) {
        const char* bytes = nullptr;
        // The second byte must end the string, so a longer sequence that begins with Escape still
        // goes to the focused view.
        if (message->FindString("bytes", &bytes) == B_OK && bytes != nullptr &&
            bytes[0] == B_ESCAPE && bytes[1] == '\0') {
            PostMessage(B_QUIT_REQUESTED);
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void DemoWindow::MessageReceived(BMessage* message)
{
    if (message->what != kPressed) {
        BWindow::MessageReceived(message);
        return;
    }
    // The count rises first, so the first press shows "Pressed 1 time" and calls Pressed(1).
    fPresses++;
    if (auto* status = dynamic_cast<BStringView*>(FindView(kStatusName)))
        status->SetText(PressedText(fPresses).c_str());
    Pressed(fPresses);
}

} // namespace demo
