// A drag source that speaks XDND as file managers do: it offers text/uri-list with the
// URIs given on its command line (or one a line in the file after --uris-from), drops
// them on the window under the pointer (where the test has put it) and serves the
// selection until the target says it has finished. A list larger than its largest
// request goes in pieces (ICCCM's INCR), each put on the target's property once the
// target has deleted the one before, as GTK serves big drags.
//
// It says what it heard on standard output: "status accepted" or "status refused" for
// the first status, then "finished accepted" or "finished refused". A refused drag is
// left, unless --drop-anyway drops it all the same. Exits 0 only when the target finished
// and accepted; the display comes from $DISPLAY.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

struct Atoms {
    Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList,
        incr;
};

Atoms InternAtoms(Display* display)
{
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return {atom("XdndAware"),     atom("XdndEnter"),     atom("XdndPosition"),
            atom("XdndStatus"),    atom("XdndDrop"),      atom("XdndFinished"),
            atom("XdndLeave"),     atom("XdndSelection"), atom("XdndActionCopy"),
            atom("text/uri-list"), atom("INCR")};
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

// The most one property change carries, as GTK reckons it: the server's largest request,
// less room for the request itself, and never more than 256 KiB.
size_t LargestPiece(Display* display)
{
    long units = XExtendedMaxRequestSize(display);
    if (units == 0)
        units = XMaxRequestSize(display);
    return size_t(std::clamp(units - 100, 1L, 262144L));
}

// The list on its way to a requestor, piece by piece.
struct Incremental {
    Window requestor = None;
    Atom property = None;
    size_t sent = 0;
    bool ended = false; // the empty piece that ends it is on the property
};

class Server
{
public:
    Server(Display* display, const Atoms& atoms, std::string uris)
        : fDisplay(display), fAtoms(atoms), fUris(std::move(uris)), fPiece(LargestPiece(display))
    {
    }

    // Hands the URI list to whoever asks for the selection.
    void Request(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == fAtoms.uriList && request.property != None) {
            if (fUris.size() <= fPiece) {
                Put(request.requestor, request.property, 0, fUris.size());
            } else {
                // The size, then a piece each time the requestor has deleted the property.
                XSelectInput(fDisplay, request.requestor, PropertyChangeMask);
                const long size = long(fUris.size());
                XChangeProperty(fDisplay, request.requestor, request.property, fAtoms.incr, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
                fIncremental = {request.requestor, request.property, 0, false};
            }
            reply.xselection.property = request.property;
        }
        XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
        XFlush(fDisplay);
    }

    void PropertyChanged(const XPropertyEvent& event)
    {
        Incremental& to = fIncremental;
        if (to.requestor == None || event.window != to.requestor || event.atom != to.property ||
            event.state != PropertyDelete)
            return;
        if (to.ended) {
            XSelectInput(fDisplay, to.requestor, NoEventMask);
            to = Incremental();
            return;
        }
        const size_t length = std::min(fPiece, fUris.size() - to.sent);
        Put(to.requestor, to.property, to.sent, length);
        to.sent += length;
        to.ended = length == 0;
        XFlush(fDisplay);
    }

private:
    void Put(Window requestor, Atom property, size_t from, size_t length)
    {
        XChangeProperty(fDisplay, requestor, property, fAtoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(fUris.data() + from), int(length));
    }

    Display* fDisplay;
    const Atoms& fAtoms;
    std::string fUris;
    size_t fPiece;
    Incremental fIncremental;
};

bool ReadLines(const char* path, std::vector<std::string>* lines)
{
    std::ifstream file(path);
    if (!file)
        return false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty())
            lines->push_back(line);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool dropAnyway = false;
    std::vector<std::string> given;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--drop-anyway") == 0) {
            dropAnyway = true;
        } else if (strcmp(argv[i], "--uris-from") == 0 && i + 1 < argc) {
            if (!ReadLines(argv[++i], &given)) {
                std::fprintf(stderr, "xdnd_source: cannot read %s\n", argv[i]);
                return 2;
            }
        } else {
            given.push_back(argv[i]);
        }
    }
    if (given.empty()) {
        std::fprintf(stderr, "usage: xdnd_source [--drop-anyway] [--uris-from FILE] [URI]...\n");
        return 2;
    }
    std::string uris;
    for (const std::string& uri : given)
        uris += uri + "\r\n";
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

    Server server(display, atoms, std::move(uris));
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    bool statusHeard = false, dropped = false, finished = false, accepted = false;
    XEvent event;
    while (!finished && NextEvent(display, &event, deadline)) {
        if (event.type == SelectionRequest) {
            server.Request(event.xselectionrequest);
        } else if (event.type == PropertyNotify) {
            server.PropertyChanged(event.xproperty);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status) {
            const bool willAccept = (event.xclient.data.l[1] & 1) != 0;
            if (!statusHeard) {
                std::printf("status %s\n", willAccept ? "accepted" : "refused");
                std::fflush(stdout);
                statusHeard = true;
            }
            if (!dropped) {
                if (!willAccept && !dropAnyway)
                    break;
                Send(display, target, atoms.drop, source, 0, CurrentTime, 0, 0);
                dropped = true;
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            finished = true;
            accepted = version < 5 || (event.xclient.data.l[1] & 1) != 0;
            std::printf("finished %s\n", accepted ? "accepted" : "refused");
            std::fflush(stdout);
        }
    }
    if (!dropped)
        Send(display, target, atoms.leave, source, 0, 0, 0, 0);
    XCloseDisplay(display);
    if (!finished)
        std::fprintf(stderr, "xdnd_source: the drop was %s\n",
                     dropped ? "not finished" : "refused");
    return finished && accepted ? 0 : 1;
}
