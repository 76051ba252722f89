#include "kits/server/XdndMessageHook.h"

// XESetWireToEvent: Xlib's hook into its turning of wire events into XEvents, made for
// extensions and usable for the core events too.
#include <X11/Xlibint.h>

namespace
{

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Plain data with nothing to destroy: the display server may stop renaming after the
// program's static objects are gone.
struct Hook {
    Display* display;
    WireToEvent previous;
    std::pair<Atom, Atom> renames[8];
    int count;
};

Hook gHook{};

// Runs inside Xlib with the display locked: it may only look at the event.
Bool RenameMessage(Display* display, XEvent* event, xEvent* wire)
{
    if (gHook.previous == nullptr || !gHook.previous(display, event, wire))
        return False;
    if (display == gHook.display && event->type == ClientMessage) {
        for (int i = 0; i < gHook.count; i++) {
            if (event->xclient.message_type == gHook.renames[i].first) {
                event->xclient.message_type = gHook.renames[i].second;
                break;
            }
        }
    }
    return True;
}

} // namespace

void StartRenamingMessages(Display* display, std::initializer_list<std::pair<Atom, Atom>> renames)
{
    if (gHook.display != nullptr && gHook.display != display)
        StopRenamingMessages(gHook.display);
    gHook.count = 0;
    for (const auto& rename : renames) {
        if (gHook.count < int(sizeof(gHook.renames) / sizeof(gHook.renames[0])))
            gHook.renames[gHook.count++] = rename;
    }
    if (gHook.display == display)
        return;
    gHook.display = display;
    gHook.previous = XESetWireToEvent(display, ClientMessage, RenameMessage);
}

void StopRenamingMessages(Display* display)
{
    if (display == nullptr || gHook.display != display)
        return;
    XESetWireToEvent(display, ClientMessage, gHook.previous);
    gHook = Hook{};
}
