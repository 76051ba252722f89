// The display server: one thread of the process that owns every SDL call. Other threads
// ask it for work through Call, which runs a function on the server thread and waits for
// it; SDL input is turned into the messages of ServerProtocol.h and posted to the loops
// of the windows. Started on first use (BApplication starts it as it is made); the video
// driver comes up on the server thread without holding up the caller, and what is asked
// meanwhile waits for it. Works with SDL_VIDEODRIVER=dummy.
//
// Scale: the server works out how many device pixels the desktop wants for each logical
// pixel once, as it starts (DisplayScale.h). Everything asked of it and everything it
// posts is in logical pixels, as the kits keep them: frames, the screen's frame, pointer
// positions, moves and resizes. Only the SDL windows, their pixel buffers and the screen
// are in device pixels: a window's SDL size and position are its frame's × the scale.
//
// Windows are the content areas of BWindows: the server knows their frame, look, feel
// and flags, shows their pixels and keeps each window's last presented frame, from which
// it repaints what the desktop exposes by itself, whatever the window's thread is doing.
//
// Kinds (a pop-up is one from its creation on):
//   normal    a window of its own on the desktop;
//   dialog    a modal or floating feel (or look): transient for the window it belongs
//             to (WM_TRANSIENT_FOR) and typed as a dialog for the window manager;
//   pop-up    a borderless window that avoids the focus (an open menu): never decorated,
//             never given the keyboard focus.
// A dialog or pop-up belongs to the window that is active when it is shown, else to the
// application's most recently shown normal window.
//
// Input rules, each in one place here:
//   focus     the server keeps which window is active (has the keyboard) and posts
//             B_WINDOW_ACTIVATED when that changes. A shown window becomes active; when
//             the active window hides, the window beneath it (the modal window, else the
//             one it belongs to, else the most recently shown) takes the keyboard; a press
//             on a window makes it active. Without a window manager nobody else would.
//   modality  while a shown window has a modal feel, the other windows take no input
//             (the most recently shown modal window gets it): a press on one of them
//             brings the modal window to the front with the keyboard, and keys that
//             still reach one of them go to the modal window.
//   pop-ups   while a pop-up is shown, keys go to it; a press on any other window of the
//             application closes it and goes nowhere, nor does its release; the window
//             it belongs to losing the keyboard (the application losing the focus)
//             closes it too. The pop-up learns it with _POPUP_DISMISSED_.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kits/server/DeviceMapping.h"
#include "kits/support/Rect.h"
#include "kits/support/SupportDefs.h"

class XdndReceiver;
struct SDL_Rect;
union SDL_Event;

// Rows of B_RGB32 pixels (bytes blue, green, red, unused), as a window's buffer holds
// them: `height` rows of `width` pixels, each row `bytesPerRow` bytes from the last.
struct PixelRows {
    const uint8* bits = nullptr;
    int32 bytesPerRow = 0;
    int32 width = 0;
    int32 height = 0;
};

class DisplayServer
{
public:
    // The server, started on first use.
    static DisplayServer& Default();

    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    // Runs work on the server thread and waits until it has run (runs it at once when
    // called on the server thread). Once the display has gone, returns at once.
    void Call(const std::function<void()>& work);
    // Called on the server thread when the X display has gone, before the process exits:
    // it should end the program in good order and say whether it did.
    void SetDisplayLostHook(std::function<bool()> hook);
    bool IsServerThread() const { return std::this_thread::get_id() == fThread.get_id(); }
    // False when no video driver could be started; windows then stay off screen but
    // keep working. Both wait until the driver has started.
    bool HasVideo() const;
    const char* VideoDriver() const;
    // Device pixels per logical pixel, 1 to 4 in quarters; waits until the server has
    // started. How logical pixels lie on device ones is Mapping()'s to say.
    float Scale() const { return Mapping().Scale(); }
    const DeviceMapping& Mapping() const;

    struct WindowLayout {
        std::string title;
        std::string role; // the window's name, for the window manager and tools
        BRect frame;      // content area on the screen, edges included
        uint32 look = 0;
        uint32 feel = 0;
        uint32 flags = 0;
        int32 looperToken = -1;
        int32 handlerToken = -1;
    };
    // A hidden window; returns its id (> 0), or 0 without video.
    int32 CreateWindow(const WindowLayout& layout);
    void DestroyWindow(int32 window);
    void ShowWindow(int32 window, bool show);
    void SetWindowTitle(int32 window, const char* title);
    void SetWindowRole(int32 window, const char* role);
    void SetWindowFrame(int32 window, BRect frame);
    void SetWindowFeel(int32 window, uint32 look, uint32 feel, uint32 flags);
    // Gives the window the keyboard focus and brings it to the front (pop-ups take none).
    void ActivateWindow(int32 window);
    // The active window (the one that has the keyboard), 0 when none has.
    int32 ActiveWindow();
    // Whether the window takes input now, by the modality rule above: it is shown and no
    // modal window holds it back (a pop-up: the window it belongs to takes input).
    bool WindowTakesInput(int32 window);
    // Copies the rectangles (window coordinates, logical pixels) of the buffer, which is in
    // device pixels, to the window's frame and to the screen.
    void Present(int32 window, const PixelRows& buffer, const std::vector<BRect>& rects);
    // The latest pointer position (window coordinates) and buttons the server has seen.
    void GetMouse(int32 window, BPoint* where, uint32* buttons);
    uint32 Modifiers();
    // The part of the first display that windows may take (without panels and docks),
    // in screen coordinates, edges included; 1024×768 at the origin without video.
    BRect ScreenFrame();
    // A window's answer to a drop that carried "be:drop_token": whether a view took it,
    // which the drag source is told.
    void DropTaken(int32 token, bool taken);
    // Returns when every event queued before the call has been handled and its message
    // posted.
    void WaitUntilEventsProcessed();

private:
    friend class DisplayServerTestAccess;
    struct Window;
    struct Request;
    enum class Kind { kNormal, kDialog, kPopup };

    DisplayServer();
    ~DisplayServer();

    void ThreadMain();
    bool InitVideo();
    bool DisplayLost();
    void WaitUntilStarted() const;
    void Wake();
    void RunRequests();
    void HandleEvent(const SDL_Event& event);
    void HandleWindowEvent(const SDL_Event& event, Window& window);
    void HandleMouseButton(const SDL_Event& event, Window& window);
    void HandleMouseMotion(const SDL_Event& event, Window& window);
    void HandleWheel(const SDL_Event& event, Window& window);
    void HandleKey(const SDL_Event& event, Window& window);
    void HandleText(const SDL_Event& event, Window& window);
    void HandleDrop(const SDL_Event& event, Window& window);
    // Posts one B_SIMPLE_DATA with a ref for each path; false when nothing was posted.
    bool DeliverDrop(Window& window, const std::vector<std::string>& paths, BPoint where,
                     int32 token);
    void Post(Window& window, class BMessage& message);
    // Every fence up to this one has been reached by the event loop.
    void FenceReached(uint64 fence);
    Window* FindBySDLID(uint32 id) const;
    Window* Find(int32 window) const;

    // The rules of WindowRules.cpp.
    enum class PointerEvent { kPress, kRelease, kMove };
    static Kind KindOf(uint32 look, uint32 feel, uint32 flags);
    Window* OwnerFor(const Window& window) const;
    void Shown(Window& window);
    void Hidden(Window& window);
    Window* ModalWindow() const;
    bool TakesInput(const Window& window) const;
    Window* KeyTarget(Window& received) const;
    Window* Beneath(const Window& leaving) const;
    // The window itself, or the modal window that holds it back.
    Window* FocusTarget(Window& window) const;
    void GiveFocus(Window& window, bool raise);
    void SetActive(Window* window);
    void PostActivated(Window& window, bool active);
    void Pressed(Window& window);
    void FocusChanged(Window& window, bool gained);
    void JudgeFocusLoss();
    Window* OpenPopup() const;
    void DismissPopup();
    // The window a pointer event is for (where turned into its coordinates), or null when
    // it goes nowhere.
    Window* RoutePointer(Window& received, BPoint* where, PointerEvent event, uint32 button);

    // Moves a window the program places until it lies wholly in the screen's usable
    // area (its left-top there when it is larger) and tells its loop of the move.
    void KeepOnScreen(Window& window);

    void PresentLocked(Window& window, const PixelRows& buffer, const std::vector<BRect>& rects);
    // Copies parts of the window's last frame to the screen.
    void ShowFrame(Window& window, const std::vector<SDL_Rect>& areas);
    // A window's device size, and a point from the SDL window's device pixels.
    int DeviceWidth(const BRect& frame) const;
    int DeviceHeight(const BRect& frame) const;
    BPoint ToLogical(int x, int y) const;

    std::thread fThread;
    mutable std::mutex fStartMutex;
    mutable std::condition_variable fStartDone;
    bool fStarted = false;
    // Written by the server thread before fStarted.
    bool fHasVideo = false;
    bool fWaitsBySelf = false; // the driver cannot wake SDL_WaitEvent: wait on fWake
    std::string fDriver;
    DeviceMapping fMapping;
    std::atomic<uint32> fUserEvent = 0;

    std::mutex fRequestMutex;
    std::deque<std::shared_ptr<Request>> fRequests;
    std::condition_variable fRequestDone;
    bool fDisplayLost = false; // guarded by fRequestMutex, as is the hook
    std::function<bool()> fDisplayLostHook;
    std::mutex fWakeMutex;
    std::condition_variable fWake;
    uint64 fWakeups = 0;
    bool fQuit = false;

    std::mutex fFenceMutex;
    std::condition_variable fFenceDone;
    uint64 fFencesAsked = 0;
    uint64 fFencesDone = 0;

    // Touched only on the server thread.
    std::map<int32, std::unique_ptr<Window>> fWindows;
    int32 fNextWindow = 1;
    uint64 fShowCounter = 0;
    uint32 fModifiers = 0;
    int32 fActive = 0; // the window that has the keyboard, as far as the server knows
    bool fFocusLossPending = false;
    std::unique_ptr<XdndReceiver> fXdnd; // drops on X11, where SDL falls short
};
