// Prints the ids (decimal, one a line) of the viewable X windows whose WM_WINDOW_ROLE is
// the role named on the command line, as xdotool's search does for names; the display
// comes from $DISPLAY. A window manager's frames are looked into: the whole tree is walked.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Windows may go while the tree is walked; their errors are not ours to report.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

std::string Role(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string role;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_STRING && format == 8 && data != nullptr)
        role.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return role;
}

void Search(Display* display, Window window, Atom property, const char* wanted)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return;
    if (Role(display, window, property) == wanted)
        std::printf("%lu\n", static_cast<unsigned long>(window));
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; i++)
        Search(display, children[i], property, wanted);
    if (children != nullptr)
        XFree(children);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_role <role>\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_role: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Atom property = XInternAtom(display, "WM_WINDOW_ROLE", False);
    Search(display, DefaultRootWindow(display), property, argv[1]);
    XCloseDisplay(display);
    return 0;
}
