// A modal alert: an icon for its type, a text wrapped to the window's width, and up to
// three buttons named by their labels, the last one the default (Enter presses it).
// Escape presses the button labelled "Cancel", else the only button when there is one.
//
// The window's Name() is the alert's name; its title is the one every alert takes (the
// program's name, see SetDefaultTitle), else the name. While it is shown the application's
// other windows take no input. It is placed over the calling window, else over the
// application's active window. Once a button is pressed the alert quits (leaving the
// application's list of windows at once) and deletes itself.
#pragma once

#include <memory>
#include <string>

#include "kits/interface/InterfaceDefs.h"
#include "kits/interface/Window.h"

class BButton;
class BInvoker;
class BTextView;

class BAlert : public BWindow
{
public:
    BAlert(const char* name, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Shows the alert and blocks the calling thread until a button is pressed; returns
    // its index (0 for the first), or -1 when the alert went away unanswered. Called in
    // a window's own thread, that window keeps handling its messages and drawing while
    // it waits. When Go returns the alert has quit and is no longer one of the
    // application's windows.
    int32 Go();
    // Shows the alert and returns at once. When a button is pressed, the invoker's
    // message is invoked with "which" (int32) added. Takes ownership of invoker, which
    // may be null.
    status_t Go(BInvoker* invoker);

    // The buttons from 0, null past the last; the text view holding the text.
    BButton* ButtonAt(int32 index) const;
    // A key (pressed without Ctrl or Alt) that presses the button; 0 for none.
    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;
    BTextView* TextView() const { return fTextView; }
    alert_type Type() const { return fType; }

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;
    // An Alert named by its title, which every alert shares, and described by its text,
    // which is what it has to say; named by the text when it has no title.
    void GetAccessibleNode(AccessibleNode* node) const override;

    // The title of the alerts made from then on, for people to read on the desktop (the
    // program's name); set once by the application. Null or empty: each alert's name.
    static void SetDefaultTitle(const char* title);
    static std::string DefaultTitle();

private:
    struct Answer;
    class AlertView;

    void Layout(const char* const labels[], int32 count, button_width width);
    void PlaceOverCaller(BWindow* caller);
    void Finish(int32 which);

    alert_type fType;
    BTextView* fTextView = nullptr;
    BButton* fButtons[3] = {nullptr, nullptr, nullptr};
    char fShortcuts[3] = {0, 0, 0};
    int32 fResult = -1; // the button pressed, handed to Go's caller on deletion
    std::shared_ptr<Answer> fAnswer;
    std::unique_ptr<BInvoker> fInvoker;
};
