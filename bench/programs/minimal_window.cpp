// The baseline of the memory benchmark: the least a program that draws its own pixels
// needs to show a window. One SDL window the size of the main window, with one line of
// DejaVu Sans (found through fontconfig) rendered by SDL_ttf, presented through the
// plain window surface as the display server presents, then idle until it is closed.
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <string>

namespace
{

constexpr char kTitle[] = "Minimal window";
// The main window's frame, BRect(100, 100, 540, 380).
constexpr int kLeft = 100, kTop = 100, kWidth = 441, kHeight = 281;
constexpr int kFontSize = 12;

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct FontDeleter {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// SDL, its fonts and fontconfig for as long as the program runs.
class Libraries
{
public:
    Libraries()
    {
        // Always the plain surface, whatever the environment says: the baseline is a
        // window without OpenGL.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        fVideo = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        fFonts = fVideo && TTF_Init() == 0;
        fFontconfig = fFonts && FcInit();
    }
    ~Libraries()
    {
        if (fFontconfig)
            FcFini();
        if (fFonts)
            TTF_Quit();
        if (fVideo)
            SDL_Quit();
    }
    Libraries(const Libraries&) = delete;
    Libraries& operator=(const Libraries&) = delete;

    bool Ready() const { return fFontconfig; }

private:
    bool fVideo = false;
    bool fFonts = false;
    bool fFontconfig = false;
};

std::string FontFile(const char* name)
{
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr)
        return path;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

// A panel-grey window with the line of text near its top left corner.
bool Present(SDL_Window* window, TTF_Font* font)
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr)
        return false;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 216, 216, 216));
    SurfacePtr text(TTF_RenderUTF8_Blended(font, "Tarvik OggVorbis Frontend 1.2a", {0, 0, 0, 255}));
    if (!text)
        return false;
    SDL_Rect place{10, 10, text->w, text->h};
    SDL_BlitSurface(text.get(), nullptr, target, &place);
    return SDL_UpdateWindowSurface(window) == 0;
}

} // namespace

int main()
{
    Libraries libraries;
    if (!libraries.Ready()) {
        std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
        return 1;
    }
    FontPtr font(TTF_OpenFont(FontFile("DejaVu Sans").c_str(), kFontSize));
    // Made hidden and given its surface before it is shown, as the display server does.
    WindowPtr window(SDL_CreateWindow(kTitle, kLeft, kTop, kWidth, kHeight, SDL_WINDOW_HIDDEN));
    if (!font || !window || SDL_GetWindowSurface(window.get()) == nullptr) {
        std::fprintf(stderr, "minimal_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_ShowWindow(window.get());
    if (!Present(window.get(), font.get()))
        return 1;
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            Present(window.get(), font.get());
    }
    return 0;
}
