// The display server: one thread of the process that owns every SDL call. Other threads
// ask it for work through Call, which runs a function on the server thread and waits for
// it; SDL input is turned into the messages of ServerProtocol.h and posted to the loops
// of the windows. Started on first use; works with SDL_VIDEODRIVER=dummy.
//
// Windows are the content areas of BWindows: the server knows their frame, look, feel
// and flags, shows their pixels and enforces modality: while a shown window has a modal
// feel, input to the other windows is dropped (the most recently shown modal window
// gets it).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interface/Rect.h"
#include "support/SupportDefs.h"

class BBitmap;
union SDL_Event;

class DisplayServer
{
public:
    // The server, started on first use.
    static DisplayServer& Default();

    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

    // Runs work on the server thread and waits until it has run (runs it at once when
    // called on the server thread).
    void Call(const std::function<void()>& work);
    bool IsServerThread() const { return std::this_thread::get_id() == fThread.get_id(); }
    // False when no video driver could be started; windows then stay off screen but
    // keep working.
    bool HasVideo() const { return fHasVideo; }
    const char* VideoDriver() const { return fDriver.c_str(); }

    struct WindowLayout {
        std::string title;
        BRect frame; // content area on the screen, edges included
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
    void SetWindowFrame(int32 window, BRect frame);
    void SetWindowFeel(int32 window, uint32 look, uint32 feel, uint32 flags);
    void ActivateWindow(int32 window);
    // Copies the rectangles (window coordinates) of a B_RGB32 buffer to the screen.
    void Present(int32 window, const BBitmap& buffer, const std::vector<BRect>& rects);
    // The latest pointer position (window coordinates) and buttons the server has seen.
    void GetMouse(int32 window, BPoint* where, uint32* buttons);
    uint32 Modifiers();
    // How many frames have been presented to a window, for benchmarks.
    uint64 PresentCount(int32 window);

    // For the input injector: queues an event as if SDL had read it (the windowID of
    // the event is set from `window`), B_BAD_VALUE for an unknown or hidden window.
    status_t PushEvent(int32 window, SDL_Event& event);
    // For an injected drop: where the next drop on the window lands (a real drop asks
    // where the pointer is).
    status_t SetNextDropPoint(int32 window, BPoint where);
    // Returns when every event queued before the call has been handled and its message
    // posted.
    void WaitUntilEventsProcessed();

private:
    struct Window;
    struct Request;

    DisplayServer();
    ~DisplayServer();

    void ThreadMain();
    bool InitVideo();
    void Wake();
    void RunRequests();
    void HandleEvent(const SDL_Event& event);
    void HandleWindowEvent(const SDL_Event& event, Window& window);
    void HandleMouseButton(const SDL_Event& event, Window& window);
    void HandleMouseMotion(const SDL_Event& event, Window& window);
    void HandleKey(const SDL_Event& event, Window& window);
    void HandleText(const SDL_Event& event, Window& window);
    void HandleDrop(const SDL_Event& event, Window& window);
    void Post(Window& window, class BMessage& message);
    Window* FindBySDLID(uint32 id);
    Window* Find(int32 window);
    bool TakesInput(const Window& window) const;
    Window* ModalWindow() const;
    void PresentLocked(Window& window, const BBitmap& buffer, const std::vector<BRect>& rects);

    std::thread fThread;
    bool fHasVideo = false;
    bool fWaitsBySelf = false; // the driver cannot wake SDL_WaitEvent: wait on fWake
    std::string fDriver;
    uint32 fUserEvent = 0;

    std::mutex fRequestMutex;
    std::deque<std::shared_ptr<Request>> fRequests;
    std::condition_variable fRequestDone;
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
};
