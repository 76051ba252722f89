#include "kits/server/GlyphCache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <system_error>

namespace
{

// Pinned so that pictures are the same on every machine with fonts-dejavu-core.
const char* const kPatterns[4] = {"DejaVu Sans", "DejaVu Sans:bold", "DejaVu Sans Mono",
                                  "DejaVu Sans Mono:bold"};

std::string FindFont(const char* name)
{
    std::string result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr)
        return result;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status;
    FcPattern* match = FcFontMatch(nullptr, pattern, &status);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

int32 ClampFile(int32 file)
{
    return std::clamp(file, 0, 3);
}

int32 ClampSize(int32 size)
{
    return std::clamp(size, 1, 1000);
}

// Glyphs that reach furthest above and below the baseline in the text people write:
// the underscore sits on the font's descender line, the bar and brackets hang lowest,
// accented capitals stand highest.
constexpr uint32 kReachSamples[] = {'_', 'g', 'j', 'p', 'q', 'y',  '|',  '(',
                                    ')', '[', ']', '{', '}', 0xC5, 0xC7, 0xC9};

// SDL_ttf rounds the font's descender towards the baseline, yet renders descenders one
// pixel lower than it says: the line must hold what is drawn, so the samples' own
// extents widen the reported ones.
FontMetrics Measure(TTF_Font* font)
{
    FontMetrics metrics;
    metrics.ascent = float(TTF_FontAscent(font));
    metrics.descent = float(-TTF_FontDescent(font));
    for (uint32 codepoint : kReachSamples) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (TTF_GlyphIsProvided32(font, codepoint) == 0 ||
            TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0)
            continue;
        metrics.ascent = std::max(metrics.ascent, float(maxY));
        metrics.descent = std::max(metrics.descent, float(-minY));
    }
    metrics.leading =
        std::max(0.0f, float(TTF_FontLineSkip(font)) - metrics.ascent - metrics.descent);
    return metrics;
}

} // namespace

GlyphCache& GlyphCache::Default()
{
    static GlyphCache cache;
    return cache;
}

GlyphCache::GlyphCache() = default;

GlyphCache::~GlyphCache()
{
    FinishPreload();
    std::lock_guard guard(fFontMutex);
    for (auto& [key, font] : fFonts) {
        if (font != nullptr)
            TTF_CloseFont(static_cast<TTF_Font*>(font));
    }
    fFonts.clear();
    if (TTF_WasInit())
        TTF_Quit();
    // Frees fontconfig's configuration; every pattern of ours is gone by now.
    if (fFontconfigReady)
        FcFini();
}

void GlyphCache::Preload(int32 file, int32 size)
{
    std::call_once(fPreloadOnce, [&] {
        std::lock_guard preloader(fPreloaderMutex);
        try {
            fPreloader = std::thread([this, file, size] {
                std::lock_guard guard(fFontMutex);
                OpenFont(file, size);
            });
        } catch (const std::system_error&) {
            // No thread to spare: the font is opened when first wanted instead.
        }
    });
}

void GlyphCache::FinishPreload()
{
    std::lock_guard preloader(fPreloaderMutex);
    if (fPreloader.joinable())
        fPreloader.join();
}

uint64 GlyphCache::Key(int32 file, int32 size, uint32 codepoint)
{
    return (uint64(ClampFile(file)) << 48) | (uint64(ClampSize(size)) << 32) | codepoint;
}

const Glyph* GlyphCache::Lookup(uint64 key) const
{
    std::shared_lock lock(fMutex);
    auto it = fGlyphs.find(key);
    return it == fGlyphs.end() ? nullptr : it->second.get();
}

const Glyph& GlyphCache::GlyphFor(int32 file, int32 size, uint32 codepoint)
{
    uint64 key = Key(file, size, codepoint);
    if (const Glyph* glyph = Lookup(key))
        return *glyph;
    Prepare(file, size, {codepoint});
    return *Lookup(key);
}

void GlyphCache::Prepare(int32 file, int32 size, const std::vector<uint32>& codepoints)
{
    std::vector<uint32> missing;
    {
        std::shared_lock lock(fMutex);
        for (uint32 codepoint : codepoints) {
            if (fGlyphs.count(Key(file, size, codepoint)) == 0)
                missing.push_back(codepoint);
        }
    }
    if (missing.empty())
        return;
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    std::lock_guard guard(fFontMutex);
    Render(file, size, missing);
}

FontMetrics GlyphCache::Metrics(int32 file, int32 size)
{
    uint64 key = Key(file, size, 0);
    {
        std::shared_lock lock(fMutex);
        auto it = fMetrics.find(key);
        if (it != fMetrics.end())
            return it->second;
    }
    FontMetrics metrics;
    {
        std::lock_guard guard(fFontMutex);
        if (auto* font = static_cast<TTF_Font*>(OpenFont(file, size))) {
            metrics = Measure(font);
        } else {
            // No font file: plausible numbers keep layout working.
            metrics.ascent = std::ceil(float(ClampSize(size)) * 0.8f);
            metrics.descent = std::ceil(float(ClampSize(size)) * 0.2f);
        }
    }
    std::unique_lock lock(fMutex);
    fMetrics[key] = metrics;
    return metrics;
}

std::string GlyphCache::FontPath(int32 file)
{
    std::lock_guard guard(fFontMutex);
    return PathOf(file);
}

const std::string& GlyphCache::PathOf(int32 file)
{
    file = ClampFile(file);
    if (!fFontconfigTried) {
        fFontconfigTried = true;
        fFontconfigReady = FcInit();
    }
    // Each pattern is matched when its face is first wanted: a match costs a millisecond
    // or two, and most programs use only one or two of the four.
    if (fFontconfigReady && !fPathFound[file]) {
        fPathFound[file] = true;
        fPaths[file] = FindFont(kPatterns[file]);
    }
    return fPaths[file];
}

void* GlyphCache::OpenFont(int32 file, int32 size)
{
    file = ClampFile(file);
    size = ClampSize(size);
    uint64 key = Key(file, size, 0);
    auto it = fFonts.find(key);
    if (it != fFonts.end())
        return it->second;
    const std::string& path = PathOf(file);
    if (!TTF_WasInit() && TTF_Init() != 0)
        return fFonts[key] = nullptr;
    TTF_Font* font = nullptr;
    if (!path.empty())
        font = TTF_OpenFont(path.c_str(), size);
    if (font != nullptr)
        TTF_SetFontKerning(font, 0); // widths are sums of advances, as the painter draws
    return fFonts[key] = font;
}

void GlyphCache::Render(int32 file, int32 size, const std::vector<uint32>& codepoints)
{
    auto* font = static_cast<TTF_Font*>(OpenFont(file, size));
    std::vector<std::pair<uint64, std::unique_ptr<Glyph>>> made;
    for (uint32 codepoint : codepoints) {
        // Another thread may have rendered it while this one waited for the lock.
        if (Lookup(Key(file, size, codepoint)) != nullptr)
            continue;
        auto glyph = std::make_unique<Glyph>();
        if (font == nullptr) {
            glyph->advance = float(ClampSize(size)) / 2;
        } else {
            int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
            if (TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance) == 0)
                glyph->advance = float(advance);
            SDL_Surface* surface =
                TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
            if (surface != nullptr) {
                SDL_Surface* argb =
                    surface->format->format == SDL_PIXELFORMAT_ARGB8888
                        ? surface
                        : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
                if (argb != nullptr) {
                    // SDL_ttf starts the surface at the pen, or at the glyph's left edge
                    // when that lies left of the pen; its first row is the ascent line,
                    // or the glyph's top when that stands higher.
                    glyph->left = std::min(minX, 0);
                    glyph->top = -std::max(TTF_FontAscent(font), maxY);
                    glyph->width = argb->w;
                    glyph->height = argb->h;
                    glyph->coverage.resize(size_t(argb->w) * size_t(argb->h));
                    SDL_LockSurface(argb);
                    for (int y = 0; y < argb->h; y++) {
                        const auto* row = reinterpret_cast<const Uint32*>(
                            static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
                        for (int x = 0; x < argb->w; x++)
                            glyph->coverage[size_t(y) * size_t(argb->w) + size_t(x)] =
                                uint8(row[x] >> 24);
                    }
                    SDL_UnlockSurface(argb);
                    if (argb != surface)
                        SDL_FreeSurface(argb);
                }
                SDL_FreeSurface(surface);
            }
        }
        made.emplace_back(Key(file, size, codepoint), std::move(glyph));
    }
    std::unique_lock lock(fMutex);
    for (auto& [key, glyph] : made)
        fGlyphs.emplace(key, std::move(glyph));
}
