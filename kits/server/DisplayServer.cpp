// Sections: start and stop; calls from other threads; windows; presenting; input. The
// rules for focus, modality and pop-ups are in WindowRules.cpp; what message an SDL event
// makes is in InputTranslation.cpp.
#include "kits/server/DisplayServer.h"

#include <SDL.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/server/DisplayLoss.h"
#include "kits/server/DisplayScale.h"
#include "kits/server/InputTranslation.h"
#include "kits/server/KeyTable.h"
#include "kits/server/ServerProtocol.h"
#include "kits/server/ServerWindow.h"
#include "kits/server/WindowRole.h"
#include "kits/server/XdndReceiver.h"
#include "kits/support/InputDefs.h"
#include "kits/support/WindowDefs.h"

namespace
{

enum UserCode : Sint32 { kWake = 1, kFence = 2 };

// A frame's size in logical pixels, edges included.
int PixelWidth(const BRect& frame)
{
    return std::max(1, int(frame.Width() + 1.5f));
}

int PixelHeight(const BRect& frame)
{
    return std::max(1, int(frame.Height() + 1.5f));
}

int Whole(float value)
{
    return int(std::floor(value + 0.5f));
}

} // namespace

struct DisplayServer::Request {
    std::function<void()> work;
    bool done = false;
};

// --- Start and stop ---------------------------------------------------------------------

DisplayServer& DisplayServer::Default()
{
    static DisplayServer server;
    return server;
}

// The video driver starts on the server thread while the caller goes on: a program
// reads its settings and builds its first window meanwhile. Requests asked before the
// driver is up wait in the queue.
DisplayServer::DisplayServer()
{
    std::lock_guard guard(fStartMutex);
    fThread = std::thread([this] {
        {
            // fThread is assigned once the constructor lets go.
            std::lock_guard started(fStartMutex);
        }
        const float scale = DetectDisplayScale();
        bool video = InitVideo();
        {
            std::lock_guard started(fStartMutex);
            fMapping = DeviceMapping(scale);
            fHasVideo = video;
            fStarted = true;
        }
        fStartDone.notify_all();
        // What was asked while the driver started was queued without a wake.
        RunRequests();
        ThreadMain();
    });
}

void DisplayServer::WaitUntilStarted() const
{
    if (IsServerThread())
        return;
    std::unique_lock lock(fStartMutex);
    fStartDone.wait(lock, [this] { return fStarted; });
}

bool DisplayServer::HasVideo() const
{
    WaitUntilStarted();
    return fHasVideo;
}

const char* DisplayServer::VideoDriver() const
{
    WaitUntilStarted();
    return fDriver.c_str();
}

const DeviceMapping& DisplayServer::Mapping() const
{
    WaitUntilStarted();
    return fMapping;
}

int DisplayServer::DeviceWidth(const BRect& frame) const
{
    return std::max(1, fMapping.Edge(PixelWidth(frame)));
}

int DisplayServer::DeviceHeight(const BRect& frame) const
{
    return std::max(1, fMapping.Edge(PixelHeight(frame)));
}

BPoint DisplayServer::ToLogical(int x, int y) const
{
    return BPoint(float(fMapping.ToLogical(x)), float(fMapping.ToLogical(y)));
}

DisplayServer::~DisplayServer()
{
    {
        std::lock_guard guard(fWakeMutex);
        fQuit = true;
    }
    Wake();
    if (fThread.joinable())
        fThread.join();
}

bool DisplayServer::InitVideo()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Tarvik OggVorbis Frontend");
    // Every pixel is ours: present through the plain window surface, so that SDL never
    // loads an OpenGL driver to probe for a faster way.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Without a display the program still runs, with its windows off screen.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            SDL_Init(SDL_INIT_EVENTS);
            fDriver = "none";
            fWaitsBySelf = true;
            fUserEvent = SDL_RegisterEvents(1);
            return false;
        }
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    fDriver = driver != nullptr ? driver : "";
    // These drivers cannot wake a thread blocked in SDL_WaitEvent; every event they see
    // comes from us, so we wait on our own condition instead of letting SDL poll.
    fWaitsBySelf = fDriver == "dummy" || fDriver == "offscreen";
    fUserEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    // On X11 the receiver takes the program's windows' drops over from SDL, whose own
    // reading of them fails on big drops; elsewhere SDL's drop events stay.
    if (fDriver == "x11") {
        XdndReceiver::Host host;
        host.accepts = [this](uint32 sdlID) {
            Window* window = FindBySDLID(sdlID);
            return window != nullptr && window->shown && TakesInput(*window);
        };
        host.deliver = [this](uint32 sdlID, const std::vector<std::string>& paths, BPoint screen,
                              int32 token) {
            Window* window = FindBySDLID(sdlID);
            if (window == nullptr || !window->shown)
                return false;
            int left = 0, top = 0;
            SDL_GetWindowPosition(window->sdl, &left, &top);
            return DeliverDrop(*window, paths,
                               ToLogical(Whole(screen.x) - left, Whole(screen.y) - top), token);
        };
        fXdnd = std::make_unique<XdndReceiver>(std::move(host));
        install_display_loss_handler([this] { return DisplayLost(); });
    }
    return true;
}

bool DisplayServer::DisplayLost()
{
    {
        std::lock_guard guard(fRequestMutex);
        fDisplayLost = true;
    }
    // No one waits for this thread any more: it will not come back from Xlib.
    fRequestDone.notify_all();
    std::function<bool()> hook;
    {
        std::lock_guard guard(fRequestMutex);
        hook = fDisplayLostHook;
    }
    return hook ? hook() : false;
}

void DisplayServer::SetDisplayLostHook(std::function<bool()> hook)
{
    std::lock_guard guard(fRequestMutex);
    fDisplayLostHook = std::move(hook);
}

void DisplayServer::ThreadMain()
{
    SDL_Event event;
    while (true) {
        if (fWaitsBySelf) {
            std::unique_lock lock(fWakeMutex);
            fWake.wait(lock, [this] { return fWakeups > 0 || fQuit; });
            fWakeups = 0;
            if (fQuit)
                break;
        } else {
            // The wake that came with the quit may have been handled by the loop below
            // already, so the quit is looked at before waiting as well as after.
            {
                std::lock_guard guard(fWakeMutex);
                if (fQuit)
                    break;
            }
            if (SDL_WaitEvent(&event) != 0)
                HandleEvent(event);
            std::lock_guard guard(fWakeMutex);
            if (fQuit)
                break;
        }
        // Requests make SDL queue events of its own (shown, exposed, resized): handle
        // them now rather than at the next wake.
        do {
            while (SDL_PollEvent(&event) != 0)
                HandleEvent(event);
            RunRequests();
        } while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
        JudgeFocusLoss();
    }
    RunRequests();
    fXdnd.reset();
    for (auto& [id, window] : fWindows) {
        if (window->sdl != nullptr)
            SDL_DestroyWindow(window->sdl);
    }
    fWindows.clear();
    SDL_Quit();
}

// --- Calls from other threads -----------------------------------------------------------

void DisplayServer::Wake()
{
    // Zero until SDL's queue is there; the server runs the queued requests then.
    const uint32 userEvent = fUserEvent.load();
    if (userEvent != 0 && userEvent != Uint32(-1)) {
        SDL_Event event;
        SDL_zero(event);
        event.type = userEvent;
        event.user.code = kWake;
        SDL_PushEvent(&event);
    }
    {
        std::lock_guard guard(fWakeMutex);
        fWakeups++;
    }
    fWake.notify_one();
}

void DisplayServer::Call(const std::function<void()>& work)
{
    if (IsServerThread()) {
        work();
        return;
    }
    auto request = std::make_shared<Request>();
    request->work = work;
    {
        std::lock_guard guard(fRequestMutex);
        if (fDisplayLost)
            return; // the display has gone: there is nothing left to do the work on
        fRequests.push_back(request);
    }
    Wake();
    std::unique_lock lock(fRequestMutex);
    fRequestDone.wait(lock, [&] { return request->done || fDisplayLost; });
}

void DisplayServer::RunRequests()
{
    while (true) {
        std::deque<std::shared_ptr<Request>> batch;
        {
            std::lock_guard guard(fRequestMutex);
            batch.swap(fRequests);
        }
        if (batch.empty())
            return;
        for (auto& request : batch) {
            request->work();
            std::lock_guard guard(fRequestMutex);
            request->done = true;
        }
        fRequestDone.notify_all();
    }
}

// --- Windows ----------------------------------------------------------------------------

DisplayServer::Window* DisplayServer::Find(int32 window) const
{
    auto it = fWindows.find(window);
    return it == fWindows.end() ? nullptr : it->second.get();
}

DisplayServer::Window* DisplayServer::FindBySDLID(uint32 id) const
{
    for (const auto& [key, window] : fWindows) {
        if (window->sdlID == id)
            return window.get();
    }
    return nullptr;
}

int32 DisplayServer::CreateWindow(const WindowLayout& layout)
{
    int32 result = 0;
    Call([&] {
        if (!fHasVideo)
            return;
        const Kind kind = KindOf(layout.look, layout.feel, layout.flags);
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if ((layout.flags & B_NOT_RESIZABLE) == 0 &&
            (layout.flags & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE)) !=
                (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE))
            flags |= SDL_WINDOW_RESIZABLE;
        if (layout.look == B_NO_BORDER_WINDOW_LOOK || layout.look == B_BORDERED_WINDOW_LOOK)
            flags |= SDL_WINDOW_BORDERLESS;
        // A pop-up menu is override-redirect on X: no window manager decorates or focuses it.
        if (kind == Kind::kPopup)
            flags |= SDL_WINDOW_POPUP_MENU;
        // SDL reads the window type for the window manager from this hint as it creates.
        SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE,
                    kind == Kind::kDialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "");
        SDL_Window* sdl =
            SDL_CreateWindow(layout.title.c_str(), fMapping.Edge(Whole(layout.frame.left)),
                             fMapping.Edge(Whole(layout.frame.top)), DeviceWidth(layout.frame),
                             DeviceHeight(layout.frame), flags);
        SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "");
        if (sdl == nullptr)
            return;
        // The first surface may make SDL recreate the native window; have that happen
        // now, while it is hidden, rather than after it was shown to the desktop.
        SDL_GetWindowSurface(sdl);
        if (fXdnd)
            fXdnd->Adopt(sdl);
        ::SetWindowRole(sdl, layout.role);
        auto window = std::make_unique<Window>();
        window->id = fNextWindow++;
        window->sdl = sdl;
        window->sdlID = SDL_GetWindowID(sdl);
        window->looperToken = layout.looperToken;
        window->handlerToken = layout.handlerToken;
        window->look = layout.look;
        window->feel = layout.feel;
        window->flags = layout.flags;
        window->kind = kind;
        window->frame = layout.frame;
        result = window->id;
        fWindows[result] = std::move(window);
    });
    return result;
}

void DisplayServer::DestroyWindow(int32 id)
{
    Call([&] {
        auto it = fWindows.find(id);
        if (it == fWindows.end())
            return;
        if (it->second->shown)
            Hidden(*it->second);
        for (auto& [key, other] : fWindows) {
            if (other->owner == id)
                other->owner = 0;
        }
        if (fXdnd)
            fXdnd->Forget(it->second->sdl);
        SDL_DestroyWindow(it->second->sdl);
        fWindows.erase(it);
    });
}

void DisplayServer::ShowWindow(int32 id, bool show)
{
    Call([&] {
        Window* window = Find(id);
        if (window == nullptr || window->shown == show)
            return;
        if (show)
            Shown(*window);
        else
            Hidden(*window);
    });
}

void DisplayServer::SetWindowTitle(int32 id, const char* title)
{
    std::string copy = title != nullptr ? title : "";
    Call([&] {
        if (Window* window = Find(id))
            SDL_SetWindowTitle(window->sdl, copy.c_str());
    });
}

void DisplayServer::SetWindowRole(int32 id, const char* role)
{
    std::string copy = role != nullptr ? role : "";
    Call([&] {
        if (Window* window = Find(id))
            ::SetWindowRole(window->sdl, copy);
    });
}

void DisplayServer::SetWindowFrame(int32 id, BRect frame)
{
    Call([&] {
        Window* window = Find(id);
        if (window == nullptr)
            return;
        BRect old = window->frame;
        window->frame = frame;
        if (old.LeftTop() != frame.LeftTop())
            SDL_SetWindowPosition(window->sdl, fMapping.Edge(Whole(frame.left)),
                                  fMapping.Edge(Whole(frame.top)));
        if (PixelWidth(old) != PixelWidth(frame) || PixelHeight(old) != PixelHeight(frame))
            SDL_SetWindowSize(window->sdl, DeviceWidth(frame), DeviceHeight(frame));
        if (window->shown)
            KeepOnScreen(*window);
    });
}

void DisplayServer::KeepOnScreen(Window& window)
{
    const BRect area = ScreenFrame();
    const BRect& frame = window.frame;
    const BPoint placed(std::max(area.left, std::min(frame.left, area.right - frame.Width())),
                        std::max(area.top, std::min(frame.top, area.bottom - frame.Height())));
    if (placed == frame.LeftTop())
        return;
    window.frame.OffsetTo(placed);
    SDL_SetWindowPosition(window.sdl, fMapping.Edge(Whole(placed.x)),
                          fMapping.Edge(Whole(placed.y)));
    // The window hears of it as of a move the window manager made.
    BMessage message = InputTranslation::WindowMoved(placed);
    Post(window, message);
}

void DisplayServer::SetWindowFeel(int32 id, uint32 look, uint32 feel, uint32 flags)
{
    Call([&] {
        Window* window = Find(id);
        if (window == nullptr)
            return;
        window->look = look;
        window->feel = feel;
        window->flags = flags;
        // A native window is a pop-up or not from its creation on.
        const Kind kind = KindOf(look, feel, flags);
        if (window->kind == Kind::kPopup || kind == Kind::kPopup)
            return;
        window->kind = kind;
        bool borderless = look == B_NO_BORDER_WINDOW_LOOK || look == B_BORDERED_WINDOW_LOOK;
        SDL_SetWindowBordered(window->sdl, borderless ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowResizable(window->sdl, (flags & B_NOT_RESIZABLE) ? SDL_FALSE : SDL_TRUE);
    });
}

void DisplayServer::ActivateWindow(int32 id)
{
    Call([&] {
        Window* window = Find(id);
        if (window == nullptr || !window->shown || !window->TakesFocus())
            return;
        Window* target = FocusTarget(*window);
        if (target == nullptr)
            return;
        GiveFocus(*target, true);
        SetActive(target);
    });
}

int32 DisplayServer::ActiveWindow()
{
    int32 result = 0;
    Call([&] { result = fActive; });
    return result;
}

bool DisplayServer::WindowTakesInput(int32 id)
{
    bool result = false;
    Call([&] {
        const Window* window = Find(id);
        result = window != nullptr && TakesInput(*window);
    });
    return result;
}

void DisplayServer::GetMouse(int32 id, BPoint* where, uint32* buttons)
{
    Call([&] {
        Window* window = Find(id);
        if (where != nullptr)
            *where = window != nullptr ? window->pointer : BPoint();
        if (buttons != nullptr)
            *buttons = window != nullptr ? window->buttons : 0;
    });
}

uint32 DisplayServer::Modifiers()
{
    uint32 result = 0;
    Call([&] { result = fModifiers; });
    return result;
}

BRect DisplayServer::ScreenFrame()
{
    BRect frame(0, 0, 1023, 767);
    if (!HasVideo())
        return frame;
    Call([&] {
        SDL_Rect bounds;
        if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
            const BPoint leftTop = ToLogical(bounds.x, bounds.y);
            const BPoint rightBottom = ToLogical(bounds.x + bounds.w, bounds.y + bounds.h);
            frame = BRect(leftTop.x, leftTop.y, rightBottom.x - 1, rightBottom.y - 1);
        }
    });
    return frame;
}

// --- Presenting -------------------------------------------------------------------------

void DisplayServer::Present(int32 id, const PixelRows& buffer, const std::vector<BRect>& rects)
{
    Call([&] {
        if (Window* window = Find(id))
            PresentLocked(*window, buffer, rects);
    });
}

// The buffer's rectangles go to the window's frame first, so that the screen can be
// given them again whenever the desktop exposes them, whatever the window is doing.
void DisplayServer::PresentLocked(Window& window, const PixelRows& buffer,
                                  const std::vector<BRect>& rects)
{
    SurfacePtr& frame = window.frameCopy;
    if (!frame || frame->w != buffer.width || frame->h != buffer.height) {
        frame.reset(SDL_CreateRGBSurfaceWithFormat(0, buffer.width, buffer.height, 32,
                                                   SDL_PIXELFORMAT_XRGB8888));
        if (!frame)
            return;
        SDL_SetSurfaceBlendMode(frame.get(), SDL_BLENDMODE_NONE);
    }
    SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8*>(buffer.bits), buffer.width, buffer.height, 32, buffer.bytesPerRow,
        SDL_PIXELFORMAT_XRGB8888));
    if (!source)
        return;
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    std::vector<SDL_Rect> areas;
    for (const BRect& rect : rects) {
        // Logical pixels to the device pixels that hold them.
        int left = std::max(0, fMapping.Edge(Whole(rect.left)));
        int top = std::max(0, fMapping.Edge(Whole(rect.top)));
        int right = std::min(buffer.width - 1, fMapping.Edge(Whole(rect.right) + 1) - 1);
        int bottom = std::min(buffer.height - 1, fMapping.Edge(Whole(rect.bottom) + 1) - 1);
        if (left > right || top > bottom)
            continue;
        SDL_Rect area{left, top, right - left + 1, bottom - top + 1};
        SDL_Rect destination = area;
        SDL_BlitSurface(source.get(), &area, frame.get(), &destination);
        areas.push_back(area);
    }
    if (areas.empty())
        return;
    ShowFrame(window, areas);
    window.presents++;
}

void DisplayServer::ShowFrame(Window& window, const std::vector<SDL_Rect>& areas)
{
    SDL_Surface* target = SDL_GetWindowSurface(window.sdl);
    if (target == nullptr || !window.frameCopy)
        return;
    std::vector<SDL_Rect> shown;
    for (SDL_Rect area : areas) {
        SDL_Rect bounds{0, 0, std::min(target->w, window.frameCopy->w),
                        std::min(target->h, window.frameCopy->h)};
        SDL_Rect part;
        if (!SDL_IntersectRect(&area, &bounds, &part))
            continue;
        SDL_Rect destination = part;
        SDL_BlitSurface(window.frameCopy.get(), &part, target, &destination);
        shown.push_back(part);
    }
    if (!shown.empty())
        SDL_UpdateWindowSurfaceRects(window.sdl, shown.data(), int(shown.size()));
}

// --- Input ------------------------------------------------------------------------------

void DisplayServer::Post(Window& window, BMessage& message)
{
    BLooper::PostToToken(window.looperToken, window.handlerToken, message, nullptr);
}

void DisplayServer::HandleEvent(const SDL_Event& event)
{
    if (event.type == fUserEvent) {
        if (event.user.code == kFence)
            FenceReached(uint64(reinterpret_cast<uintptr_t>(event.user.data1)));
        return;
    }
    if (event.type == SDL_SYSWMEVENT) {
        if (fXdnd)
            fXdnd->HandleEvent(event);
        return;
    }
    const Uint32* sdlID = InputTranslation::WindowIDField(event);
    if (sdlID == nullptr)
        return;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
        fModifiers = KeyTable::ModifiersFromSDL(event.key.keysym.mod);
    Window* window = FindBySDLID(*sdlID);
    if (window == nullptr) {
        if ((event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) && event.drop.file)
            SDL_free(event.drop.file);
        return;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event, *window);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseButton(event, *window);
        break;
    case SDL_MOUSEMOTION:
        HandleMouseMotion(event, *window);
        break;
    case SDL_MOUSEWHEEL:
        HandleWheel(event, *window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event, *window);
        break;
    case SDL_TEXTINPUT:
        HandleText(event, *window);
        break;
    default:
        HandleDrop(event, *window);
        break;
    }
}

void DisplayServer::HandleWindowEvent(const SDL_Event& event, Window& window)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // Closing is the desktop's request, not input: it reaches a window that a modal
        // window keeps from input too, which decides what to do with it.
        if ((window.flags & B_NOT_CLOSABLE) == 0) {
            BMessage message = InputTranslation::QuitRequested();
            Post(window, message);
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // From the last frame, not the window's thread, which may be busy.
        if (window.frameCopy)
            ShowFrame(window, {SDL_Rect{0, 0, window.frameCopy->w, window.frameCopy->h}});
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        FocusChanged(window, event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        BPoint where = ToLogical(event.window.data1, event.window.data2);
        if (where == window.frame.LeftTop())
            break; // the move we asked for
        window.frame.OffsetTo(where);
        BMessage message = InputTranslation::WindowMoved(where);
        Post(window, message);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        if (event.window.data1 == DeviceWidth(window.frame) &&
            event.window.data2 == DeviceHeight(window.frame))
            break; // the size we asked for
        const int width = std::max(1, fMapping.ToLogical(event.window.data1));
        const int height = std::max(1, fMapping.ToLogical(event.window.data2));
        window.frame.right = window.frame.left + float(width - 1);
        window.frame.bottom = window.frame.top + float(height - 1);
        BMessage message = InputTranslation::WindowResized(width, height);
        Post(window, message);
        break;
    }
    case SDL_WINDOWEVENT_LEAVE: {
        if (!TakesInput(window))
            break;
        BMessage message = InputTranslation::MouseExited(window.pointer, window.frame.LeftTop(),
                                                         window.buttons, fModifiers);
        Post(window, message);
        break;
    }
    default:
        break;
    }
}

void DisplayServer::HandleMouseButton(const SDL_Event& event, Window& received)
{
    if (event.button.which == SDL_TOUCH_MOUSEID)
        return;
    BPoint where = ToLogical(event.button.x, event.button.y);
    const uint32 button = KeyTable::ButtonFromSDL(event.button.button);
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    Window* target = RoutePointer(received, &where,
                                  down ? PointerEvent::kPress : PointerEvent::kRelease, button);
    if (target == nullptr)
        return;
    Window& window = *target;
    if (!down && (window.swallowed & button) != 0) {
        window.swallowed &= ~button;
        return;
    }
    window.pointer = where;
    if (down)
        Pressed(window);
    if (!TakesInput(window))
        return;
    if (down)
        window.buttons |= button;
    else
        window.buttons &= ~button;
    BMessage message = InputTranslation::MouseButton(event.button, where, window.frame.LeftTop(),
                                                     window.buttons, fModifiers);
    Post(window, message);
}

void DisplayServer::HandleMouseMotion(const SDL_Event& event, Window& received)
{
    if (event.motion.which == SDL_TOUCH_MOUSEID)
        return;
    BPoint where = ToLogical(event.motion.x, event.motion.y);
    Window& window = *RoutePointer(received, &where, PointerEvent::kMove, 0);
    window.pointer = where;
    if (!TakesInput(window))
        return;
    // Keep what the button events said; a motion event whose state disagrees was made
    // by a source that missed them.
    uint32 buttons = KeyTable::ButtonsFromSDL(event.motion.state);
    if (buttons != window.buttons && buttons != 0)
        window.buttons = buttons;
    BMessage message =
        InputTranslation::MouseMoved(where, window.frame.LeftTop(), window.buttons, fModifiers);
    Post(window, message);
}

void DisplayServer::HandleWheel(const SDL_Event& event, Window& window)
{
    if (!TakesInput(window))
        return;
    BMessage message = InputTranslation::Wheel(event.wheel, window.pointer, fModifiers);
    Post(window, message);
}

void DisplayServer::HandleKey(const SDL_Event& event, Window& received)
{
    Window* target = KeyTarget(received);
    BMessage message;
    if (target != nullptr && InputTranslation::Key(event.key, &message))
        Post(*target, message);
}

void DisplayServer::HandleText(const SDL_Event& event, Window& received)
{
    Window* target = KeyTarget(received);
    if (target == nullptr)
        return;
    for (BMessage& message : InputTranslation::Text(event.text.text, fModifiers))
        Post(*target, message);
}

void DisplayServer::HandleDrop(const SDL_Event& event, Window& window)
{
    switch (event.type) {
    case SDL_DROPBEGIN:
        window.dropping = true;
        window.drops.clear();
        return;
    case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
            window.drops.emplace_back(event.drop.file);
            SDL_free(event.drop.file);
        }
        window.dropping = true;
        return;
    case SDL_DROPTEXT:
        if (event.drop.file != nullptr)
            SDL_free(event.drop.file);
        return;
    default:
        break;
    }
    // SDL_DROPCOMPLETE: one message with every file, as the platform sends a drag.
    std::vector<std::string> paths;
    paths.swap(window.drops);
    window.dropping = false;
    if (paths.empty() || !TakesInput(window))
        return;
    BPoint where = window.pointer;
    if (window.hasDropPoint) {
        where = window.dropPoint;
        window.hasDropPoint = false;
    } else if (!fWaitsBySelf) {
        // Drags do not move SDL's pointer; ask where the pointer is now.
        int x = 0, y = 0, left = 0, top = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(window.sdl, &left, &top);
        where = ToLogical(x - left, y - top);
    }
    DeliverDrop(window, paths, where, 0);
}

bool DisplayServer::DeliverDrop(Window& window, const std::vector<std::string>& paths, BPoint where,
                                int32 token)
{
    if (paths.empty() || !TakesInput(window))
        return false;
    window.pointer = where;
    BMessage message;
    if (!InputTranslation::Drop(paths, where, window.frame.LeftTop(), token, &message))
        return false;
    return BLooper::PostToToken(window.looperToken, window.handlerToken, message, nullptr) == B_OK;
}

void DisplayServer::DropTaken(int32 token, bool taken)
{
    Call([&] {
        if (fXdnd)
            fXdnd->Finish(token, taken);
    });
}

// --- Waiting for the queue --------------------------------------------------------------

void DisplayServer::FenceReached(uint64 fence)
{
    std::lock_guard guard(fFenceMutex);
    fFencesDone = std::max(fFencesDone, fence);
    fFenceDone.notify_all();
}

void DisplayServer::WaitUntilEventsProcessed()
{
    if (IsServerThread())
        return;
    WaitUntilStarted();
    uint64 fence;
    {
        // Numbered and queued under one lock, so that fences reach the server in the
        // order of their numbers even when several threads ask at once: a fence done
        // then means every lower one is done too.
        std::lock_guard guard(fFenceMutex);
        fence = ++fFencesAsked;
        SDL_Event event;
        SDL_zero(event);
        event.type = fUserEvent.load();
        event.user.code = kFence;
        event.user.data1 = reinterpret_cast<void*>(uintptr_t(fence));
        if (SDL_PushEvent(&event) != 1) {
            fFencesAsked--;
            return;
        }
    }
    Wake();
    std::unique_lock lock(fFenceMutex);
    fFenceDone.wait(lock, [&] { return fFencesDone >= fence; });
}
