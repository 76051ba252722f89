// Sections: start and stop; calls from other threads; windows; presenting; input
// translation; injection support. The rules for focus, modality and pop-ups are in
// WindowRules.cpp.
#include "kits/server/DisplayServer.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kits/app/Looper.h"
#include "kits/app/Message.h"
#include "kits/interface/Bitmap.h"
#include "kits/server/DisplayLoss.h"
#include "kits/server/ServerProtocol.h"
#include "kits/server/ServerWindow.h"
#include "kits/server/WindowRole.h"
#include "kits/server/XdndReceiver.h"
#include "kits/support/EntryRef.h"
#include "kits/support/InputDefs.h"
#include "kits/support/WindowDefs.h"

namespace
{

enum UserCode : Sint32 { kWake = 1, kFence = 2 };

int64 Now()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32 KitModifiers(Uint16 mod)
{
    uint32 result = 0;
    if (mod & KMOD_LSHIFT)
        result |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    if (mod & KMOD_RSHIFT)
        result |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
    if (mod & KMOD_LCTRL)
        result |= B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_COMMAND_KEY | B_LEFT_CONTROL_KEY;
    if (mod & KMOD_RCTRL)
        result |= B_COMMAND_KEY | B_CONTROL_KEY | B_RIGHT_COMMAND_KEY | B_RIGHT_CONTROL_KEY;
    if (mod & KMOD_LALT)
        result |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
    if (mod & KMOD_RALT)
        result |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
    if (mod & KMOD_CAPS)
        result |= B_CAPS_LOCK;
    if (mod & KMOD_NUM)
        result |= B_NUM_LOCK;
    return result;
}

uint32 KitButtons(Uint32 sdlState)
{
    uint32 result = 0;
    if (sdlState & SDL_BUTTON_LMASK)
        result |= B_PRIMARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_RMASK)
        result |= B_SECONDARY_MOUSE_BUTTON;
    if (sdlState & SDL_BUTTON_MMASK)
        result |= B_TERTIARY_MOUSE_BUTTON;
    return result;
}

uint32 KitButton(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return B_PRIMARY_MOUSE_BUTTON;
    case SDL_BUTTON_RIGHT:
        return B_SECONDARY_MOUSE_BUTTON;
    case SDL_BUTTON_MIDDLE:
        return B_TERTIARY_MOUSE_BUTTON;
    default:
        return 0;
    }
}

// The kit's code for a key that is not a character; 0 for the others.
uint8 SpecialKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return B_ENTER;
    case SDLK_TAB:
        return B_TAB;
    case SDLK_BACKSPACE:
        return B_BACKSPACE;
    case SDLK_ESCAPE:
        return B_ESCAPE;
    case SDLK_DELETE:
        return B_DELETE;
    case SDLK_INSERT:
        return B_INSERT;
    case SDLK_LEFT:
        return B_LEFT_ARROW;
    case SDLK_RIGHT:
        return B_RIGHT_ARROW;
    case SDLK_UP:
        return B_UP_ARROW;
    case SDLK_DOWN:
        return B_DOWN_ARROW;
    case SDLK_HOME:
        return B_HOME;
    case SDLK_END:
        return B_END;
    case SDLK_PAGEUP:
        return B_PAGE_UP;
    case SDLK_PAGEDOWN:
        return B_PAGE_DOWN;
    default:
        if (key >= SDLK_F1 && key <= SDLK_F12)
            return B_FUNCTION_KEY;
        return 0;
    }
}

bool IsModifierKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_MODE:
        return true;
    default:
        return false;
    }
}

int PixelWidth(const BRect& frame)
{
    return std::max(1, int(frame.Width() + 1.5f));
}

int PixelHeight(const BRect& frame)
{
    return std::max(1, int(frame.Height() + 1.5f));
}

// Splits UTF-8 text into its characters; a broken byte stands alone.
std::vector<std::string> SplitCharacters(const char* text)
{
    std::vector<std::string> result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        int length = 1;
        if ((*p & 0xe0) == 0xc0)
            length = 2;
        else if ((*p & 0xf0) == 0xe0)
            length = 3;
        else if ((*p & 0xf8) == 0xf0)
            length = 4;
        int valid = 1;
        while (valid < length && (p[valid] & 0xc0) == 0x80)
            valid++;
        if (valid < length)
            length = 1;
        result.emplace_back(reinterpret_cast<const char*>(p), size_t(length));
        p += length;
    }
    return result;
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
        bool video = InitVideo();
        {
            std::lock_guard started(fStartMutex);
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
            return DeliverDrop(*window, paths, screen - BPoint(float(left), float(top)), token);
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
            SDL_CreateWindow(layout.title.c_str(), int(layout.frame.left), int(layout.frame.top),
                             PixelWidth(layout.frame), PixelHeight(layout.frame), flags);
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
            SDL_SetWindowPosition(window->sdl, int(frame.left), int(frame.top));
        if (PixelWidth(old) != PixelWidth(frame) || PixelHeight(old) != PixelHeight(frame))
            SDL_SetWindowSize(window->sdl, PixelWidth(frame), PixelHeight(frame));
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
    SDL_SetWindowPosition(window.sdl, int(placed.x), int(placed.y));
    // The window hears of it as of a move the window manager made.
    BMessage message(B_WINDOW_MOVED);
    message.AddInt64("when", Now());
    message.AddPoint("where", placed);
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
        if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
            frame = BRect(bounds.x, bounds.y, bounds.x + bounds.w - 1, bounds.y + bounds.h - 1);
    });
    return frame;
}

uint64 DisplayServer::PresentCount(int32 id)
{
    uint64 result = 0;
    Call([&] {
        if (Window* window = Find(id))
            result = window->presents;
    });
    return result;
}

// --- Presenting -------------------------------------------------------------------------

void DisplayServer::Present(int32 id, const BBitmap& buffer, const std::vector<BRect>& rects)
{
    if (buffer.ColorSpace() != B_RGB32 && buffer.ColorSpace() != B_RGBA32)
        return;
    Call([&] {
        if (Window* window = Find(id))
            PresentLocked(*window, buffer, rects);
    });
}

// The buffer's rectangles go to the window's frame first, so that the screen can be
// given them again whenever the desktop exposes them, whatever the window is doing.
void DisplayServer::PresentLocked(Window& window, const BBitmap& buffer,
                                  const std::vector<BRect>& rects)
{
    SurfacePtr& frame = window.frameCopy;
    if (!frame || frame->w != buffer.Width() || frame->h != buffer.Height()) {
        frame.reset(SDL_CreateRGBSurfaceWithFormat(0, buffer.Width(), buffer.Height(), 32,
                                                   SDL_PIXELFORMAT_XRGB8888));
        if (!frame)
            return;
        SDL_SetSurfaceBlendMode(frame.get(), SDL_BLENDMODE_NONE);
    }
    SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<void*>(buffer.Bits()), buffer.Width(), buffer.Height(), 32, buffer.BytesPerRow(),
        SDL_PIXELFORMAT_XRGB8888));
    if (!source)
        return;
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    std::vector<SDL_Rect> areas;
    for (const BRect& rect : rects) {
        int left = std::max(0, int(rect.left));
        int top = std::max(0, int(rect.top));
        int right = std::min(buffer.Width() - 1, int(rect.right));
        int bottom = std::min(buffer.Height() - 1, int(rect.bottom));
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

// --- Input translation ------------------------------------------------------------------

void DisplayServer::Post(Window& window, BMessage& message)
{
    BLooper::PostToToken(window.looperToken, window.handlerToken, message, nullptr);
}

void DisplayServer::HandleEvent(const SDL_Event& event)
{
    if (event.type == fUserEvent) {
        if (event.user.code == kFence) {
            std::lock_guard guard(fFenceMutex);
            fFencesDone =
                std::max(fFencesDone, uint64(reinterpret_cast<uintptr_t>(event.user.data1)));
            fFenceDone.notify_all();
        }
        return;
    }
    if (event.type == SDL_SYSWMEVENT) {
        if (fXdnd)
            fXdnd->HandleEvent(event);
        return;
    }
    uint32 sdlID = 0;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        sdlID = event.window.windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        sdlID = event.button.windowID;
        break;
    case SDL_MOUSEMOTION:
        sdlID = event.motion.windowID;
        break;
    case SDL_MOUSEWHEEL:
        sdlID = event.wheel.windowID;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        sdlID = event.key.windowID;
        fModifiers = KitModifiers(event.key.keysym.mod);
        break;
    case SDL_TEXTINPUT:
        sdlID = event.text.windowID;
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        sdlID = event.drop.windowID;
        break;
    default:
        return;
    }
    Window* window = FindBySDLID(sdlID);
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
    case SDL_MOUSEWHEEL: {
        if (!TakesInput(*window))
            break;
        float dx = event.wheel.preciseX;
        float dy = -event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dx = -dx;
            dy = -dy;
        }
        BMessage message(B_MOUSE_WHEEL_CHANGED);
        message.AddInt64("when", Now());
        message.AddFloat("be:wheel_delta_x", dx);
        message.AddFloat("be:wheel_delta_y", dy);
        message.AddPoint("where", window->pointer);
        message.AddInt32("modifiers", int32(fModifiers));
        Post(*window, message);
        break;
    }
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
            BMessage message(B_QUIT_REQUESTED);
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
        BPoint where(float(event.window.data1), float(event.window.data2));
        if (where == window.frame.LeftTop())
            break; // the move we asked for
        window.frame.OffsetTo(where);
        BMessage message(B_WINDOW_MOVED);
        message.AddInt64("when", Now());
        message.AddPoint("where", where);
        Post(window, message);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int width = event.window.data1;
        int height = event.window.data2;
        if (width == PixelWidth(window.frame) && height == PixelHeight(window.frame))
            break; // the size we asked for
        window.frame.right = window.frame.left + float(width - 1);
        window.frame.bottom = window.frame.top + float(height - 1);
        BMessage message(B_WINDOW_RESIZED);
        message.AddInt64("when", Now());
        message.AddInt32("width", width - 1);
        message.AddInt32("height", height - 1);
        Post(window, message);
        break;
    }
    case SDL_WINDOWEVENT_LEAVE: {
        if (!TakesInput(window))
            break;
        BMessage message(B_MOUSE_MOVED);
        message.AddInt64("when", Now());
        message.AddPoint("where", window.pointer);
        message.AddPoint("screen_where", window.pointer + window.frame.LeftTop());
        message.AddInt32("buttons", int32(window.buttons));
        message.AddInt32("modifiers", int32(fModifiers));
        message.AddBool("be:exited", true);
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
    BPoint where(float(event.button.x), float(event.button.y));
    const uint32 button = KitButton(event.button.button);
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
    BMessage message(down ? B_MOUSE_DOWN : B_MOUSE_UP);
    message.AddInt64("when", Now());
    message.AddPoint("where", where);
    message.AddPoint("screen_where", where + window.frame.LeftTop());
    message.AddInt32("buttons", int32(window.buttons));
    message.AddInt32("modifiers", int32(fModifiers));
    if (down)
        message.AddInt32("clicks", std::max(1, int32(event.button.clicks)));
    Post(window, message);
}

void DisplayServer::HandleMouseMotion(const SDL_Event& event, Window& received)
{
    if (event.motion.which == SDL_TOUCH_MOUSEID)
        return;
    BPoint where(float(event.motion.x), float(event.motion.y));
    Window& window = *RoutePointer(received, &where, PointerEvent::kMove, 0);
    window.pointer = where;
    if (!TakesInput(window))
        return;
    // Keep what the button events said; a motion event whose state disagrees was made
    // by a source that missed them.
    uint32 buttons = KitButtons(event.motion.state);
    if (buttons != window.buttons && buttons != 0)
        window.buttons = buttons;
    BMessage message(B_MOUSE_MOVED);
    message.AddInt64("when", Now());
    message.AddPoint("where", where);
    message.AddPoint("screen_where", where + window.frame.LeftTop());
    message.AddInt32("buttons", int32(window.buttons));
    message.AddInt32("modifiers", int32(fModifiers));
    Post(window, message);
}

void DisplayServer::HandleKey(const SDL_Event& event, Window& received)
{
    Window* target = KeyTarget(received);
    if (target == nullptr)
        return;
    Window& window = *target;
    bool down = event.type == SDL_KEYDOWN;
    SDL_Keycode key = event.key.keysym.sym;
    uint32 modifiers = KitModifiers(event.key.keysym.mod);
    if (IsModifierKey(key)) {
        BMessage message(B_MODIFIERS_CHANGED);
        message.AddInt64("when", Now());
        message.AddInt32("modifiers", int32(modifiers));
        // The state before this key: the same with this key's own bit flipped.
        message.AddInt32("be:old_modifiers", int32(modifiers));
        Post(window, message);
        return;
    }
    std::string bytes;
    int32 rawChar = 0;
    if (uint8 special = SpecialKey(key)) {
        bytes.assign(1, char(special));
        rawChar = special;
    } else if (key >= 32 && key < 127 && (modifiers & (B_COMMAND_KEY | B_OPTION_KEY))) {
        // Shortcuts: typed text comes as SDL_TEXTINPUT, except with Ctrl or Alt held.
        char c = char(key);
        rawChar = c;
        if ((modifiers & B_SHIFT_KEY) && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        bytes.assign(1, c);
    } else if (!down && key >= 32 && key < 127) {
        bytes.assign(1, char(key));
        rawChar = int32(key);
    } else {
        return;
    }
    BMessage message(down ? B_KEY_DOWN : B_KEY_UP);
    message.AddInt64("when", Now());
    message.AddString("bytes", bytes.c_str());
    message.AddInt8("byte", int8(bytes[0]));
    int32 code = int32(event.key.keysym.scancode);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        code = int32(B_F1_KEY + uint32(key - SDLK_F1));
    message.AddInt32("key", code);
    message.AddInt32("raw_char", rawChar);
    message.AddInt32("modifiers", int32(modifiers));
    if (event.key.repeat)
        message.AddInt32("be:repeat", 1);
    Post(window, message);
}

void DisplayServer::HandleText(const SDL_Event& event, Window& received)
{
    Window* target = KeyTarget(received);
    if (target == nullptr)
        return;
    Window& window = *target;
    for (const std::string& character : SplitCharacters(event.text.text)) {
        BMessage message(B_KEY_DOWN);
        message.AddInt64("when", Now());
        message.AddString("bytes", character.c_str());
        message.AddInt8("byte", int8(character[0]));
        message.AddInt32("key", 0);
        unsigned char first = static_cast<unsigned char>(character[0]);
        int32 raw = first < 128 ? first : 0;
        if (raw >= 'A' && raw <= 'Z')
            raw = raw - 'A' + 'a';
        message.AddInt32("raw_char", raw);
        message.AddInt32("modifiers", int32(fModifiers));
        Post(window, message);
    }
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
        where = BPoint(float(x - left), float(y - top));
    }
    DeliverDrop(window, paths, where, 0);
}

bool DisplayServer::DeliverDrop(Window& window, const std::vector<std::string>& paths, BPoint where,
                                int32 token)
{
    if (paths.empty() || !TakesInput(window))
        return false;
    window.pointer = where;
    BMessage message(B_SIMPLE_DATA);
    for (const std::string& path : paths) {
        // The entry itself, not what a link points to: the receiver decides.
        entry_ref ref;
        if (get_ref_for_path(path.c_str(), &ref) == B_OK)
            message.AddRef("refs", &ref);
    }
    if (!message.HasData("refs"))
        return false;
    message.AddInt64("when", Now());
    message.AddPoint("where", where);
    message.AddPoint("_drop_point_", where + window.frame.LeftTop());
    if (token > 0)
        message.AddInt32("be:drop_token", token);
    message.SetDropped(true);
    return BLooper::PostToToken(window.looperToken, window.handlerToken, message, nullptr) == B_OK;
}

void DisplayServer::DropTaken(int32 token, bool taken)
{
    Call([&] {
        if (fXdnd)
            fXdnd->Finish(token, taken);
    });
}

// --- Injection support ------------------------------------------------------------------

status_t DisplayServer::PushEvent(int32 id, SDL_Event& event)
{
    status_t status = B_OK;
    Call([&] {
        const bool keyboard =
            event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
        Window* window = Find(id == 0 && keyboard ? fActive : id);
        if (window == nullptr || !window->shown) {
            status = B_BAD_VALUE;
            return;
        }
        uint32 sdlID = window->sdlID;
        switch (event.type) {
        case SDL_WINDOWEVENT:
            event.window.windowID = sdlID;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.button.windowID = sdlID;
            break;
        case SDL_MOUSEMOTION:
            event.motion.windowID = sdlID;
            break;
        case SDL_MOUSEWHEEL:
            event.wheel.windowID = sdlID;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.key.windowID = sdlID;
            break;
        case SDL_TEXTINPUT:
            event.text.windowID = sdlID;
            break;
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPCOMPLETE:
            event.drop.windowID = sdlID;
            break;
        default:
            break;
        }
        if (SDL_PushEvent(&event) != 1)
            status = B_ERROR;
    });
    if (status == B_OK)
        Wake();
    return status;
}

status_t DisplayServer::LoseScreenPixels(int32 id)
{
    status_t status = B_OK;
    Call([&] {
        Window* window = Find(id);
        SDL_Surface* screen =
            window != nullptr && window->shown ? SDL_GetWindowSurface(window->sdl) : nullptr;
        if (screen == nullptr) {
            status = B_BAD_VALUE;
            return;
        }
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 0, 255));
        SDL_UpdateWindowSurface(window->sdl);
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_EXPOSED;
        event.window.windowID = window->sdlID;
        if (SDL_PushEvent(&event) != 1)
            status = B_ERROR;
    });
    if (status == B_OK)
        Wake();
    return status;
}

status_t DisplayServer::CopyScreen(int32 id, BBitmap* into)
{
    if (into == nullptr)
        return B_BAD_VALUE;
    status_t status = B_OK;
    Call([&] {
        Window* window = Find(id);
        SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window->sdl) : nullptr;
        if (screen == nullptr) {
            status = B_BAD_VALUE;
            return;
        }
        BBitmap copy(BRect(0, 0, float(screen->w - 1), float(screen->h - 1)), B_RGB32);
        if (SDL_ConvertPixels(screen->w, screen->h, screen->format->format, screen->pixels,
                              screen->pitch, SDL_PIXELFORMAT_XRGB8888, copy.Bits(),
                              copy.BytesPerRow()) != 0) {
            status = B_ERROR;
            return;
        }
        *into = copy;
    });
    return status;
}

status_t DisplayServer::SetNextDropPoint(int32 id, BPoint where)
{
    status_t status = B_OK;
    Call([&] {
        Window* window = Find(id);
        if (window == nullptr || !window->shown) {
            status = B_BAD_VALUE;
            return;
        }
        window->hasDropPoint = true;
        window->dropPoint = where;
    });
    return status;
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
