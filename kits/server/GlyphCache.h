// Glyphs and font metrics for the kits' four font files (sans, sans bold, mono, mono
// bold, found through fontconfig) at whole pixel sizes. A glyph is rendered once, through
// SDL_ttf by the first thread that needs it, under the cache's font lock; afterwards any
// thread reads it under a shared lock. Glyphs are never evicted, so references stay valid.
// Fonts need no display: the cache works before, and without, the display server.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kits/support/SupportDefs.h"

struct Glyph {
    int32 left = 0;   // from the pen to the coverage's first column
    int32 top = 0;    // from the baseline to the coverage's first row (negative: above)
    int32 width = 0;  // coverage columns
    int32 height = 0; // coverage rows
    float advance = 0;
    std::vector<uint8> coverage; // width * height alpha values, row by row
};

struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float leading = 0;
};

class GlyphCache
{
public:
    static GlyphCache& Default();

    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // Finds and opens a font on a thread of its own and returns at once, so that the
    // font is ready when the first window measures text; later calls do nothing.
    void Preload(int32 file, int32 size);
    // Waits for the preload's thread, if one runs, and joins it.
    void FinishPreload();
    // The glyph of a code point; a font without it gives its missing-glyph box.
    const Glyph& GlyphFor(int32 file, int32 size, uint32 codepoint);
    // Renders every glyph of the code points that is not cached yet, under one lock.
    void Prepare(int32 file, int32 size, const std::vector<uint32>& codepoints);
    FontMetrics Metrics(int32 file, int32 size);
    // The path of a font file, as fontconfig found it; empty when none.
    std::string FontPath(int32 file);

private:
    GlyphCache();
    ~GlyphCache();

    static uint64 Key(int32 file, int32 size, uint32 codepoint);
    const Glyph* Lookup(uint64 key) const;
    // With fFontMutex held.
    void Render(int32 file, int32 size, const std::vector<uint32>& codepoints);
    void* OpenFont(int32 file, int32 size);
    const std::string& PathOf(int32 file);

    mutable std::shared_mutex fMutex; // the glyphs and metrics below
    std::unordered_map<uint64, std::unique_ptr<Glyph>> fGlyphs;
    std::unordered_map<uint64, FontMetrics> fMetrics;

    // SDL_ttf, FreeType and fontconfig are used by one thread at a time.
    std::mutex fFontMutex;
    bool fFontconfigTried = false;
    bool fFontconfigReady = false;
    bool fPathFound[4] = {};
    std::string fPaths[4];
    std::unordered_map<uint64, void*> fFonts; // TTF_Font*

    std::once_flag fPreloadOnce;
    std::mutex fPreloaderMutex; // fPreloader, which the application's thread joins
    std::thread fPreloader;
};
