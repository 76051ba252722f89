// A drag source that speaks XDND as file managers do: it offers text/uri-list with the
// URIs given on its command line, drops them on the window under the pointer (where the
// test has put it) and serves the selection until the target says it has finished.
// Exits 0 when the drop was accepted and finished, 1 otherwise; the display comes from
// $DISPLAY.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct Atoms {
    Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
};

Atoms InternAtoms(Display* display)
{
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndAware"),    atom("XdndEnter"),     atom("XdndPosition"),
            atom("XdndStatus"),   atom("XdndDrop"),      atom("XdndFinished"),
            atom("XdndLeave"),    atom("XdndSelection"), atom("XdndActionCopy"),
            atom("text/uri-list")};
}

// The XDND version the window announces, 0 when it takes no drops.
long AwareVersion(Display* display, Window window, const Atoms& atoms)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty(display, window, atoms.aware, 0, 1, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1)
        version = long(*reinterpret_cast<Atom*>(data));
    if (data != nullptr)
        XFree(data);
    return version;
}

// The top-level window under the pointer that takes drops, and the pointer on the root.
Window TargetUnderPointer(Display* display, const Atoms& atoms, int* rootX, int* rootY)
{
    const Window root = DefaultRootWindow(display);
    Window child = None;
    Window rootReturn;
    int x, y;
    unsigned int mask;
    XQueryPointer(display, root, &rootReturn, &child, rootX, rootY, &x, &y, &mask);
    // Descend until a window announces XdndAware: without a window manager that is the
    // top-level itself, with one it is inside the frame.
    Window window = child;
    while (window != None && AwareVersion(display, window, atoms) == 0) {
        Window next = None;
        int wx, wy;
        XTranslateCoordinates(display, root, window, *rootX, *rootY, &wx, &wy, &next);
        window = next;
    }
    return window;
}

void Send(Display* display, Window target, Atom type, Window source, long a, long b, long c, long d)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(source);
    event.xclient.data.l[1] = a;
    event.xclient.data.l[2] = b;
    event.xclient.data.l[3] = c;
    event.xclient.data.l[4] = d;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The next event, or false when none came before the deadline.
bool NextEvent(Display* display, XEvent* event, Clock::time_point deadline)
{
    while (XPending(display) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
    XNextEvent(display, event);
    return true;
}

// Hands the URI list to whoever asks for the selection.
void Serve(Display* display, const XSelectionRequestEvent& request, const Atoms& atoms,
           const std::string& uris)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == atoms.uriList && request.property != None) {
        XChangeProperty(display, request.requestor, request.property, atoms.uriList, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(uris.data()),
                        int(uris.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xdnd_source <uri>...\n");
        return 2;
    }
    std::string uris;
    for (int i = 1; i < argc; i++)
        uris += std::string(argv[i]) + "\r\n";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xdnd_source: cannot open the display\n");
        return 1;
    }
    const Atoms atoms = InternAtoms(display);
    // The source's own window, never mapped: it owns the selection and gets the replies.
    const Window source =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atoms.selection, source, CurrentTime);

    int rootX = 0, rootY = 0;
    const Window target = TargetUnderPointer(display, atoms, &rootX, &rootY);
    if (target == None) {
        std::fprintf(stderr, "xdnd_source: no window takes drops under the pointer\n");
        XCloseDisplay(display);
        return 1;
    }
    const long version = std::min(AwareVersion(display, target, atoms), 5L);
    Send(display, target, atoms.enter, source, version << 24, long(atoms.uriList), 0, 0);
    Send(display, target, atoms.position, source, 0, (long(rootX) << 16) | rootY, CurrentTime,
         long(atoms.actionCopy));

    const auto deadline = Clock::now() + std::chrono::seconds(20);
    bool accepted = false, dropped = false, finished = false;
    XEvent event;
    while (!finished && NextEvent(display, &event, deadline)) {
        if (event.type == SelectionRequest) {
            Serve(display, event.xselectionrequest, atoms, uris);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status) {
            accepted = (event.xclient.data.l[1] & 1) != 0;
            if (!dropped) {
                if (!accepted)
                    break;
                Send(display, target, atoms.drop, source, 0, CurrentTime, 0, 0);
                dropped = true;
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            finished = true;
        }
    }
    if (!dropped)
        Send(display, target, atoms.leave, source, 0, 0, 0, 0);
    XCloseDisplay(display);
    if (!finished)
        std::fprintf(stderr, "xdnd_source: the drop was %s\n",
                     accepted ? "not finished" : "refused");
    return finished ? 0 : 1;
}
