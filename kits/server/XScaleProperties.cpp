#include "kits/server/XScaleProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

// Larger properties are not the desktop's settings; they are left out rather than read
// in part.
constexpr long kLargestProperty = 4 * 1024 * 1024;

// While it lives, X errors on one connection are noted instead of ending the program.
// The handler is the process's, so one trap at a time, and errors of other connections
// are passed on.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : fLock(Mutex())
    {
        sDisplay = display;
        sPrevious = XSetErrorHandler(OnError);
    }
    ~ErrorTrap()
    {
        XSetErrorHandler(sPrevious.load());
        sDisplay = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static int OnError(Display* display, XErrorEvent* event)
    {
        if (display == sDisplay.load())
            return 0;
        const XErrorHandler previous = sPrevious.load();
        return previous != nullptr ? previous(display, event) : 0;
    }

    std::lock_guard<std::mutex> fLock;
    static inline std::atomic<Display*> sDisplay = nullptr;
    static inline std::atomic<XErrorHandler> sPrevious = nullptr;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The whole value of a property of 8-bit format and one of these types; nothing when it
// is missing, of another kind, too large, or the window is gone.
std::optional<std::vector<uint8>> ReadProperty(Display* display, Window window, Atom property,
                                               const std::vector<Atom>& types)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, window, property, 0, kLargestProperty / 4, False,
                           AnyPropertyType, &type, &format, &count, &bytesAfter, &data);
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (status != Success || data == nullptr || format != 8 || bytesAfter != 0)
        return std::nullopt;
    bool known = false;
    for (Atom wanted : types)
        known = known || type == wanted;
    if (!known)
        return std::nullopt;
    return std::vector<uint8>(data, data + count);
}

std::optional<XSettingsValues> ReadXSettings(Display* display, int screen)
{
    const std::string selectionName = "_XSETTINGS_S" + std::to_string(screen);
    // Atoms nobody has made yet mean no settings daemon ever ran here.
    const Atom selection = XInternAtom(display, selectionName.c_str(), True);
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", True);
    if (selection == None || settings == None)
        return std::nullopt;
    const Window owner = XGetSelectionOwner(display, selection);
    if (owner == None)
        return std::nullopt;
    const std::optional<std::vector<uint8>> bytes =
        ReadProperty(display, owner, settings, {settings});
    if (!bytes)
        return std::nullopt;
    return ParseXSettings(bytes->data(), bytes->size());
}

std::optional<std::string> ReadResourceManager(Display* display, int screen)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const std::optional<std::vector<uint8>> bytes =
        ReadProperty(display, RootWindow(display, screen), XA_RESOURCE_MANAGER, {XA_STRING, utf8});
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace

XScaleProperties ReadXScaleProperties()
{
    XScaleProperties properties;
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return properties;
    // Made after the connection and so gone before it closes, when its errors are all in.
    const ErrorTrap trap(display.get());
    const int screen = DefaultScreen(display.get());
    properties.xsettings = ReadXSettings(display.get(), screen);
    properties.resourceManager = ReadResourceManager(display.get(), screen);
    XSync(display.get(), False);
    return properties;
}
