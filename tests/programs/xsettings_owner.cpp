// A desktop's settings daemon as far as the scale tests need one: it takes the selection
// _XSETTINGS_S<default screen>, publishes the settings named on the command line in its
// window's _XSETTINGS_SETTINGS property (in this machine's byte order, as daemons write
// it), announces itself on the root window, prints "ready" once all of that is on the
// server, and stays until it is killed or another owner takes the selection. Arguments:
// "int:Name=123" for an integer setting, "str:Name=text" for a string.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Builds the property's bytes strictly front to back: a 12-byte header, then one record for each
// Integer or String call. Nothing is patched afterwards, so the count given to the constructor
// must equal the number of those calls that follow.
class SettingsBlob
{
public:
    explicit SettingsBlob(size_t count)
    {
        // Numbers are copied in as they lie in memory, so this first byte has to name the
        // machine's own order for readers to decode the rest. Three zeros after it bring the next
        // number to offset 4.
        fBytes.push_back(std::endian::native == std::endian::big ? MSBFirst : LSBFirst);
        fBytes.insert(fBytes.end(), 3, 0);
        Card32(1); // serial
        Card32(uint32_t(count));
    }

    void Integer(const std::string& name, int32_t value)
    {
        Header(0, name);
        Card32(uint32_t(value));
    }
    void String(const std::string& name, const std::string& value)
    {
        // The length written before the text leaves out the padding, which is how a reader tells
        // the two apart.
        Header(1, name);
        Card32(uint32_t(value.size()));
        Padded(value);
    }
    const std::vector<unsigned char>& Bytes() const { return fBytes; }

private:
    // The part both kinds of record share; the caller appends the value right after it. A
    // seven-letter name takes 4 bytes of type, filler and length, 8 of padded name and 4 of
    // serial, 16 in all, and an integer value makes it 20.
    void Header(unsigned char type, const std::string& name)
    {
        fBytes.push_back(type);
        fBytes.push_back(0);
        const uint16_t length = uint16_t(name.size());
        const auto* bytes = reinterpret_cast<const unsigned char*>(&length);
        fBytes.insert(fBytes.end(), bytes, bytes + 2);
        Padded(name);
        Card32(1); // last-change serial
    }
    void Card32(uint32_t value)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        fBytes.insert(fBytes.end(), bytes, bytes + 4);
    }
    void Padded(const std::string& text)
    {
        fBytes.insert(fBytes.end(), text.begin(), text.end());
        // The outer remainder keeps text that already fits from gaining four zeros: 5 bytes get 3,
        // 8 bytes get none.
        fBytes.insert(fBytes.end(), (4 - text.size() % 4) % 4, 0);
    }

    std::vector<unsigned char> fBytes;
};

// Stops at the first argument it can't read, leaving the blob partly filled, so the caller must
// not publish it after false. Each accepted argument adds exactly one record.
bool Fill(SettingsBlob& blob, int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const std::string argument = argv[i];
        // The first equals sign ends the name, so a string value may itself contain more of them.
        const size_t equals = argument.find('=');
        if (argument.size() < 4 || equals == std::string::npos)
            return false;
        const std::string kind = argument.substr(0, 4);
        // With an equals sign among the first four characters this length wraps round, but the
        // kind then contains that sign, matches neither prefix and is refused.
        const std::string name = argument.substr(4, equals - 4);
        const std::string value = argument.substr(equals + 1);
        if (kind == "int:")
            blob.Integer(name, int32_t(std::strtol(value.c_str(), nullptr, 10)));
        else if (kind == "str:")
            blob.String(name, value);
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    SettingsBlob blob(size_t(argc - 1));
    if (!Fill(blob, argc, argv)) {
        std::fprintf(stderr, "usage: xsettings_owner [int:Name=123 | str:Name=text]...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xsettings_owner: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection =
        XInternAtom(display, ("_XSETTINGS_S" + std::to_string(screen)).c_str(), False);
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    // Format 8 keeps the server from swapping bytes, since the blob states its own order. The
    // property is written before the selection is taken, so whoever finds the owner finds the
    // settings too.
    XChangeProperty(display, window, settings, settings, 8, PropModeReplace, blob.Bytes().data(),
                    int(blob.Bytes().size()));
    XSetSelectionOwner(display, selection, window, CurrentTime);
    // Taking a selection reports no failure by itself, so the server is asked who holds it now.
    if (XGetSelectionOwner(display, selection) != window) {
        std::fprintf(stderr, "xsettings_owner: another owner keeps the selection\n");
        return 1;
    }
    XEvent announcement{};
    announcement.xclient.type = ClientMessage;
    announcement.xclient.window = root;
    announcement.xclient.message_type = XInternAtom(display, "MANAGER", False);
    announcement.xclient.format = 32;
    announcement.xclient.data.l[0] = CurrentTime;
    announcement.xclient.data.l[1] = long(selection);
    announcement.xclient.data.l[2] = long(window);
    XSendEvent(display, root, False, StructureNotifyMask, &announcement);
    // Waits until the server has handled everything sent so far; only then is "ready" true. The
    // flush below matters because a piped stdout would hold the word back while the loop runs.
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionClear)
            break;
    }
    XCloseDisplay(display);
    return 0;
}
