// Sections: the X side (atoms, error trap, messages to the source); the drag; the
// transfer; the receiver's calls.
#include "kits/server/XdndReceiver.h"

#include "kits/server/UriList.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <algorithm>
#include <map>
#include <unistd.h>

#include "kits/server/XdndMessageHook.h"

namespace
{

// The XDND version announced; sources speak the lower of theirs and ours.
constexpr long kVersion = 5;
// How much of a property one request reads, in 32-bit units.
constexpr long kReadUnits = 1 << 20;

struct Atoms {
    Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionCopy,
        uriList, incr, property;
    // The names SDL gets enter, position, leave and drop under.
    Atom ourEnter, ourPosition, ourLeave, ourDrop;
};

bool InternAtoms(Display* display, Atoms* atoms)
{
    const char* names[] = {"XdndAware",         "XdndEnter",         "XdndPosition",
                           "XdndStatus",        "XdndLeave",         "XdndDrop",
                           "XdndFinished",      "XdndSelection",     "XdndTypeList",
                           "XdndActionCopy",    "text/uri-list",     "INCR",
                           "_TARVIK_DROP",      "_TARVIK_XdndEnter", "_TARVIK_XdndPosition",
                           "_TARVIK_XdndLeave", "_TARVIK_XdndDrop"};
    constexpr int kCount = int(sizeof(names) / sizeof(names[0]));
    Atom values[kCount];
    if (XInternAtoms(display, const_cast<char**>(names), kCount, False, values) == 0)
        return false;
    Atom* fields[kCount] = {&atoms->aware,      &atoms->enter,     &atoms->position,
                            &atoms->status,     &atoms->leave,     &atoms->drop,
                            &atoms->finished,   &atoms->selection, &atoms->typeList,
                            &atoms->actionCopy, &atoms->uriList,   &atoms->incr,
                            &atoms->property,   &atoms->ourEnter,  &atoms->ourPosition,
                            &atoms->ourLeave,   &atoms->ourDrop};
    for (int i = 0; i < kCount; i++)
        *fields[i] = values[i];
    return true;
}

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// While it lives, X errors of the requests made are ignored rather than ending the
// program: the source's windows may go at any time.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : fDisplay(display)
    {
        // Errors of earlier requests still go to the handler they were meant for.
        XSync(fDisplay, False);
        fPrevious = XSetErrorHandler(IgnoreError);
    }
    ~ErrorTrap()
    {
        XSync(fDisplay, False);
        XSetErrorHandler(fPrevious);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* fDisplay;
    int (*fPrevious)(Display*, XErrorEvent*) = nullptr;
};

std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return "";
    return name;
}

} // namespace

struct XdndReceiver::X11 {
    // A drag over one of our windows, from its enter to its drop or leave.
    struct Drag {
        ::Window source = None;
        ::Window target = None;
        long version = 0;
        bool offersUris = false;
        bool accepted = false; // what the last status said
        BPoint screen;
    };
    // A dropped list on its way from the source.
    struct Transfer {
        bool active = false;
        bool incremental = false; // coming in pieces, each handed over on a delete
        Drag drag;
        std::string data;
    };

    X11(Display* display, const Host& host) : display(display), host(host) {}
    ~X11();
    bool Start();

    void Handle(const XEvent& event);
    void Enter(const XClientMessageEvent& message);
    void Position(const XClientMessageEvent& message);
    void Leave(const XClientMessageEvent& message);
    void Drop(const XClientMessageEvent& message);
    void Selected(const XSelectionEvent& event);
    void PropertyChanged(const XPropertyEvent& event);
    void Complete();
    void Abandon();
    void Finish(int32 token, bool taken);
    void Forget(::Window window);

    bool Accepts(const Drag& drag) const;
    bool ReadProperty(std::string* bytes, Atom* type);
    void SendStatus(const Drag& drag, bool accepted);
    void SendFinished(const Drag& drag, bool accepted);

    Display* display;
    const Host& host;
    Atoms atoms{};
    ::Window requestor = None; // ours, never shown: the dropped data is put on it
    std::string hostName = HostName();
    std::map<::Window, uint32> windows; // adopted: X window, SDL's window id
    Drag drag;
    Transfer transfer;
    std::map<int32, Drag> posted; // drops whose window has not answered, by token
    int32 nextToken = 1;
};

// --- The X side -------------------------------------------------------------------------

bool XdndReceiver::X11::Start()
{
    if (!InternAtoms(display, &atoms))
        return false;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    requestor = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly,
                              CopyFromParent, CWEventMask, &attributes);
    if (requestor == None)
        return false;
    StartRenamingMessages(display, {{atoms.enter, atoms.ourEnter},
                                    {atoms.position, atoms.ourPosition},
                                    {atoms.leave, atoms.ourLeave},
                                    {atoms.drop, atoms.ourDrop}});
    // What SDL reads from X comes back to the server as SDL_SYSWMEVENT.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

XdndReceiver::X11::~X11()
{
    StopRenamingMessages(display);
    // Sources still waiting hear that nothing came of their drops.
    if (transfer.active)
        Abandon();
    for (const auto& [token, dropped] : posted)
        SendFinished(dropped, false);
    if (requestor != None)
        XDestroyWindow(display, requestor);
    XFlush(display);
}

void XdndReceiver::X11::SendStatus(const Drag& to, bool accepted)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to.source;
    event.xclient.message_type = atoms.status;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(to.target);
    // Positions keep coming wherever the pointer goes: a modal window may come or go.
    event.xclient.data.l[1] = (accepted ? 1 : 0) | 2;
    event.xclient.data.l[4] = accepted ? long(atoms.actionCopy) : long(None);
    ErrorTrap trap(display);
    XSendEvent(display, to.source, False, NoEventMask, &event);
}

void XdndReceiver::X11::SendFinished(const Drag& to, bool accepted)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to.source;
    event.xclient.message_type = atoms.finished;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(to.target);
    // Before version 5 the source could not be told that it failed.
    if (to.version >= 5) {
        event.xclient.data.l[1] = accepted ? 1 : 0;
        event.xclient.data.l[2] = accepted ? long(atoms.actionCopy) : long(None);
    }
    ErrorTrap trap(display);
    XSendEvent(display, to.source, False, NoEventMask, &event);
}

// Reads the requestor's property whole and deletes it, which asks an incremental
// source for its next piece.
bool XdndReceiver::X11::ReadProperty(std::string* bytes, Atom* type)
{
    long offset = 0;
    while (true) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, requestor, atoms.property, offset, kReadUnits, False,
                               AnyPropertyType, &actual, &format, &count, &after, &data) != Success)
            return false;
        *type = actual;
        if (format == 8 && data != nullptr)
            bytes->append(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        if (actual == None)
            return false;
        if (after == 0)
            break;
        offset += long(count) * (format / 8) / 4;
    }
    XDeleteProperty(display, requestor, atoms.property);
    XFlush(display);
    return true;
}

// --- The drag ---------------------------------------------------------------------------

void XdndReceiver::X11::Handle(const XEvent& event)
{
    switch (event.type) {
    case ClientMessage: {
        const XClientMessageEvent& message = event.xclient;
        if (message.format != 32)
            return;
        if (message.message_type == atoms.ourEnter)
            Enter(message);
        else if (message.message_type == atoms.ourPosition)
            Position(message);
        else if (message.message_type == atoms.ourLeave)
            Leave(message);
        else if (message.message_type == atoms.ourDrop)
            Drop(message);
        return;
    }
    case SelectionNotify:
        Selected(event.xselection);
        return;
    case PropertyNotify:
        PropertyChanged(event.xproperty);
        return;
    default:
        return;
    }
}

bool XdndReceiver::X11::Accepts(const Drag& over) const
{
    auto window = windows.find(over.target);
    return over.offersUris && window != windows.end() && host.accepts(window->second);
}

void XdndReceiver::X11::Enter(const XClientMessageEvent& message)
{
    const long version = (message.data.l[1] >> 24) & 0xff;
    if (version > kVersion || windows.count(message.window) == 0)
        return;
    // A transfer still under way when the next drag comes has stalled: its source went.
    if (transfer.active)
        Abandon();
    drag = Drag();
    drag.source = ::Window(message.data.l[0]);
    drag.target = message.window;
    drag.version = version;
    std::vector<Atom> types;
    if ((message.data.l[1] & 1) != 0) {
        // More than three types: the whole list is on the source's window.
        ErrorTrap trap(display);
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, drag.source, atoms.typeList, 0, kReadUnits, False, XA_ATOM,
                               &actual, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const Atom* listed = reinterpret_cast<const Atom*>(data);
            types.assign(listed, listed + count);
        }
        if (data != nullptr)
            XFree(data);
    } else {
        for (int i = 2; i <= 4; i++)
            types.push_back(Atom(message.data.l[i]));
    }
    drag.offersUris = std::find(types.begin(), types.end(), atoms.uriList) != types.end();
}

void XdndReceiver::X11::Position(const XClientMessageEvent& message)
{
    if (drag.source == None || ::Window(message.data.l[0]) != drag.source ||
        message.window != drag.target)
        return;
    const unsigned long where = static_cast<unsigned long>(message.data.l[2]);
    drag.screen = BPoint(float((where >> 16) & 0xffff), float(where & 0xffff));
    drag.accepted = Accepts(drag);
    SendStatus(drag, drag.accepted);
}

void XdndReceiver::X11::Leave(const XClientMessageEvent& message)
{
    if (::Window(message.data.l[0]) == drag.source)
        drag = Drag();
}

void XdndReceiver::X11::Drop(const XClientMessageEvent& message)
{
    if (drag.source == None || ::Window(message.data.l[0]) != drag.source ||
        message.window != drag.target)
        return;
    const Drag dropped = drag;
    drag = Drag();
    // Refused, or no longer takeable (a modal window came since the last position).
    if (!dropped.accepted || !Accepts(dropped)) {
        SendFinished(dropped, false);
        return;
    }
    transfer = Transfer();
    transfer.active = true;
    transfer.drag = dropped;
    const Time time = dropped.version >= 1 ? Time(message.data.l[2]) : CurrentTime;
    XDeleteProperty(display, requestor, atoms.property);
    XConvertSelection(display, atoms.selection, atoms.uriList, atoms.property, requestor, time);
    XFlush(display);
}

// --- The transfer -----------------------------------------------------------------------

void XdndReceiver::X11::Selected(const XSelectionEvent& event)
{
    if (!transfer.active || event.requestor != requestor || event.selection != atoms.selection)
        return;
    std::string bytes;
    Atom type = None;
    if (event.property == None || !ReadProperty(&bytes, &type)) {
        Abandon();
        return;
    }
    // A list larger than the source sends at once comes in pieces (ICCCM 2.7.2): the
    // property only gives its size, and reading it deleted it, which starts the pieces.
    if (type == atoms.incr) {
        transfer.incremental = true;
        return;
    }
    transfer.data = std::move(bytes);
    Complete();
}

void XdndReceiver::X11::PropertyChanged(const XPropertyEvent& event)
{
    if (!transfer.active || !transfer.incremental || event.window != requestor ||
        event.atom != atoms.property || event.state != PropertyNewValue)
        return;
    std::string piece;
    Atom type = None;
    if (!ReadProperty(&piece, &type)) {
        Abandon();
        return;
    }
    // An empty piece ends the list.
    if (piece.empty())
        Complete();
    else
        transfer.data += piece;
}

void XdndReceiver::X11::Complete()
{
    Transfer done = std::move(transfer);
    transfer = Transfer();
    const std::vector<std::string> paths = LocalPathsOfUriList(done.data, hostName);
    auto window = windows.find(done.drag.target);
    const int32 token = nextToken++;
    if (paths.empty() || window == windows.end() ||
        !host.deliver(window->second, paths, done.drag.screen, token)) {
        SendFinished(done.drag, false);
        return;
    }
    posted[token] = done.drag;
}

void XdndReceiver::X11::Abandon()
{
    const Drag dropped = transfer.drag;
    transfer = Transfer();
    SendFinished(dropped, false);
}

void XdndReceiver::X11::Finish(int32 token, bool taken)
{
    auto it = posted.find(token);
    if (it == posted.end())
        return;
    const Drag dropped = it->second;
    posted.erase(it);
    SendFinished(dropped, taken);
}

void XdndReceiver::X11::Forget(::Window window)
{
    windows.erase(window);
    if (drag.target == window)
        drag = Drag();
    if (transfer.active && transfer.drag.target == window)
        Abandon();
    for (auto it = posted.begin(); it != posted.end();) {
        if (it->second.target == window) {
            SendFinished(it->second, false);
            it = posted.erase(it);
        } else {
            ++it;
        }
    }
}

// --- The receiver's calls ---------------------------------------------------------------

XdndReceiver::XdndReceiver(Host host) : fHost(std::move(host)) {}

XdndReceiver::~XdndReceiver() = default;

void XdndReceiver::Adopt(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    if (!fX) {
        auto x = std::make_unique<X11>(display, fHost);
        if (!x->Start())
            return;
        fX = std::move(x);
    }
    if (fX->display != display)
        return;
    const ::Window xid = info.info.x11.window;
    fX->windows[xid] = SDL_GetWindowID(window);
    // SDL announces it too while its own drops are on; ours does not depend on that.
    const long version = kVersion;
    XChangeProperty(display, xid, fX->atoms.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XFlush(display);
}

void XdndReceiver::Forget(SDL_Window* window)
{
    if (!fX || window == nullptr)
        return;
    const uint32 id = SDL_GetWindowID(window);
    for (const auto& [xid, sdlID] : fX->windows) {
        if (sdlID == id) {
            fX->Forget(xid);
            return;
        }
    }
}

void XdndReceiver::HandleEvent(const SDL_Event& event)
{
    if (!fX || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    fX->Handle(event.syswm.msg->msg.x11.event);
}

void XdndReceiver::Finish(int32 token, bool taken)
{
    if (fX)
        fX->Finish(token, taken);
}
