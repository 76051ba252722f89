// The display server's fonts: the pinned files found through fontconfig, real metrics,
// and a glyph cache that many threads fill and read at once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "kits/interface/Font.h"
#include "kits/server/DisplayServer.h"
#include "kits/server/GlyphCache.h"

// Checks the glyph cache, directly and through BFont, and then the display server's thread and its
// fences. The cases work on the process-wide GlyphCache::Default() and DisplayServer::Default(),
// so what one case renders can still be cached for the next when they share a process. A font file
// goes by an index, which a BFont gives as FileIndex(), and a glyph is looked up by file index,
// pixel size and code point. The cases that render from several threads collect results per thread
// and compare them after the joins.
TEST(ServerFonts, ThePinnedDejaVuFilesAreFound)
{
    GlyphCache& cache = GlyphCache::Default();
    struct {
        const BFont* font;
        const char* file;
    } const cases[] = {{be_plain_font, "/DejaVuSans.ttf"},
                       {be_bold_font, "/DejaVuSans-Bold.ttf"},
                       {be_fixed_font, "/DejaVuSansMono.ttf"}};
    for (const auto& c : cases) {
        std::string path = cache.FontPath(c.font->FileIndex());
        // This must be fatal: with a shorter path the unsigned subtraction below would wrap round
        // and substr would throw. Only the end of the path is compared, since the directory
        // differs between machines.
        ASSERT_GE(path.size(), strlen(c.file));
        EXPECT_EQ(path.substr(path.size() - strlen(c.file)), c.file);
    }
    EXPECT_EQ(be_plain_font->Size(), 12);
}

TEST(ServerFonts, MetricsComeFromTheFontAndGrowWithTheSize)
{
    BFont small(be_plain_font);
    BFont large(be_plain_font);
    large.SetSize(24);
    font_height smallHeight, largeHeight;
    small.GetHeight(&smallHeight);
    large.GetHeight(&largeHeight);
    EXPECT_GT(smallHeight.ascent, smallHeight.descent);
    EXPECT_GT(smallHeight.descent, 0);
    // 24 is twice the plain font's 12, so the ascent should about double; 1.7 leaves room for
    // rounding.
    EXPECT_GT(largeHeight.ascent, 1.7f * smallHeight.ascent);

    EXPECT_LT(small.StringWidth("iiii"), small.StringWidth("WWWW"));
    EXPECT_GT(be_bold_font->StringWidth("Encode!"), be_plain_font->StringWidth("Encode!"));
    EXPECT_EQ(be_fixed_font->StringWidth("iiii"), be_fixed_font->StringWidth("WWWW"));
    EXPECT_FLOAT_EQ(small.StringWidth("Exit"), small.StringWidth("Ex") + small.StringWidth("it"));
    EXPECT_EQ(small.StringWidth(""), 0);
    EXPECT_EQ(small.StringWidth(nullptr), 0);
    // A broken byte measures as the replacement character, never past the buffer.
    EXPECT_GT(small.StringWidth("a\xc3"), small.StringWidth("a"));
    // The second argument limits how many bytes are measured, so "bc" must not count.
    EXPECT_EQ(small.StringWidth("abc", 1), small.StringWidth("a"));
}

TEST(ServerFonts, EveryGlyphStandsWithinTheFontsAscentAndDescent)
{
    // Descenders, the underscore, brackets, accented capitals and ordinary letters: a
    // line as high as ascent and descent must hold them all, or views cut them off.
    const std::vector<uint32> codepoints = {'_',  'g',  'j',  'p',  'q',    'y',   ',', ';',
                                            '|',  '(',  '}',  'Q',  'J',    '@',   '$', 0xC5,
                                            0xC9, 0xC7, 0xE7, 0xDF, 0x0104, 0x0119};
    GlyphCache& cache = GlyphCache::Default();
    for (int32 file = 0; file < 4; file++) {
        for (int32 size : {9, 10, 11, 12, 13, 14, 16, 18, 24}) {
            const FontMetrics metrics = cache.Metrics(file, size);
            // Rounded up to whole rows, as a line's height would be: an ascent of 11.2 allows 12
            // rows above the baseline.
            const int32 ascent = int32(std::ceil(metrics.ascent));
            const int32 descent = int32(std::ceil(metrics.descent));
            for (uint32 codepoint : codepoints) {
                const Glyph& glyph = cache.GlyphFor(file, size, codepoint);
                int32 highest = INT32_MAX, lowest = INT32_MIN;
                for (int32 row = 0; row < glyph.height; row++) {
                    for (int32 column = 0; column < glyph.width; column++) {
                        // Coverage is stored row by row, width entries to a row. Empty rows in the
                        // glyph's box are skipped, so only visible ink is held to the limits.
                        if (glyph.coverage[size_t(row * glyph.width + column)] != 0) {
                            highest = std::min(highest, glyph.top + row);
                            lowest = std::max(lowest, glyph.top + row);
                        }
                    }
                }
                if (highest == INT32_MAX)
                    continue; // no ink
                // Rows count downwards from the baseline, row -1 being the one just above it. An
                // ascent of 12 thus allows rows from -12 on.
                EXPECT_GE(highest, -ascent)
                    << "file " << file << " size " << size << " U+" << std::hex << codepoint;
                // Row 0 is already below the baseline, so a descent of 3 allows rows 0, 1 and 2,
                // hence less-than.
                EXPECT_LT(lowest, descent)
                    << "file " << file << " size " << size << " U+" << std::hex << codepoint;
            }
        }
    }
}

TEST(ServerFonts, ManyThreadsMeasureTheSameTextAlike)
{
    const std::string text = "Tarvik \xc3\xa9t\xc3\xa9 \xe2\x82\xac 0123456789";
    float expected = be_plain_font->StringWidth(text.c_str());
    std::vector<std::thread> threads;
    // One slot per thread, made before the threads start, so they count without a lock.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&, t] {
            BFont font(be_plain_font);
            font.SetSize(float(10 + t)); // new glyphs for most threads
            for (int i = 0; i < 50; i++) {
                // The width is not needed; the call makes the cache take in glyphs of other sizes
                // while the shared plain font is being measured.
                font.StringWidth(text.c_str());
                if (be_plain_font->StringWidth(text.c_str()) != expected)
                    mismatches[size_t(t)]++;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
}

TEST(ServerFonts, ThreadsAskingForANewGlyphAtOnceGetTheSameOne)
{
    // A size no other test uses, so every glyph is rendered here, by whichever thread
    // gets the font first; the others must be handed that glyph, not one of their own.
    constexpr int32 kSize = 31;
    const std::vector<uint32> codepoints = {'W', 'g', 0xE9, 0x20AC};
    std::atomic<bool> go = false;
    // Each thread appends to its own inner vector, and the outer one keeps its size while they
    // run.
    std::vector<std::vector<const Glyph*>> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); t++) {
        threads.emplace_back([&, t] {
            // Holds the threads back until they have been started, so that their first requests
            // collide.
            while (!go.load())
                std::this_thread::yield();
            GlyphCache& cache = GlyphCache::Default();
            // Even threads ask for the whole list first and odd ones go straight to GlyphFor, so
            // both ways of rendering compete for the same glyphs.
            if (t % 2 == 0)
                cache.Prepare(0, kSize, codepoints);
            for (uint32 codepoint : codepoints)
                seen[t].push_back(&cache.GlyphFor(0, kSize, codepoint));
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    // The vectors hold addresses, so equality means the very same Glyph objects, not just equal
    // pictures.
    for (size_t t = 1; t < seen.size(); t++)
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    for (const Glyph* glyph : seen[0]) {
        EXPECT_GT(glyph->advance, 0);
        EXPECT_EQ(glyph->coverage.size(), size_t(glyph->width) * size_t(glyph->height));
    }
}

TEST(ServerFonts, CallsRunOnTheServerThreadAndEventsDrain)
{
    DisplayServer& server = DisplayServer::Default();
    bool onServer = false;
    // Call has to finish the function before it returns: the flag is a local taken by reference
    // and is read on the next line.
    server.Call([&] { onServer = server.IsServerThread(); });
    EXPECT_TRUE(onServer);
    EXPECT_FALSE(server.IsServerThread());
    server.WaitUntilEventsProcessed(); // returns: nothing was pending
    EXPECT_TRUE(server.HasVideo());
}

TEST(ServerFonts, FencesAskedByManyThreadsAtOnceAllReturn)
{
    DisplayServer& server = DisplayServer::Default();
    std::vector<std::future<void>> askers;
    for (int t = 0; t < 32; t++) {
        // The async policy gives each asker a thread of its own; a deferred task would never
        // report ready to wait_until.
        askers.push_back(std::async(std::launch::async, [&server] {
            for (int i = 0; i < 500; i++)
                server.WaitUntilEventsProcessed();
        }));
    }
    // A fence lost to another thread's would leave its asker waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The 20 seconds are one deadline for the 32 askers together, not a fresh allowance for each.
    for (std::future<void>& asker : askers)
        ASSERT_EQ(asker.wait_until(deadline), std::future_status::ready);
}
