// The program with the real oggenc, on an X display: what a person sees when a file of the
// list cannot be encoded or would replace an Ogg file already there, and the progress bar
// that follows oggenc's own report of how far it has got.
//
// Alert texts cannot be read over X; the system tests read them. Here the windows are
// found by their titles, buttons by the pixels of a window's picture (xwd, from x11-apps),
// and the outcome is in the files on disk.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "kits/interface/Bitmap.h"
#include "kits/interface/BitmapPNG.h"
#include "tests/e2e/ProgramOnDisplay.h"

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace e2e;

constexpr char kProgressTitle[] = "Encoding progress";

// An X window's pixels as 0xRRGGBB, from xwd's dump of it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// xwd's dump: a header of 25 big-endian 32-bit fields (and the window's name) up to
// header_size, ncolors colour entries of 12 bytes, then the rows of a ZPixmap, each
// pixel in byte_order. Only true-colour visuals, as Xvfb's 24-bit screen has.
bool ReadXwd(const std::string& bytes, Picture* picture, std::string* error)
{
    enum Field {
        kHeaderSize = 0,
        kVersion = 1,
        kFormat = 2,
        kWidth = 4,
        kHeight = 5,
        kByteOrder = 7,
        kBitsPerPixel = 11,
        kBytesPerLine = 12,
        kVisualClass = 13,
        kRedMask = 14,
        kGreenMask = 15,
        kBlueMask = 16,
        kColours = 19,
        kFields = 25
    };
    auto byteAt = [&bytes](size_t at) { return uint32_t(uint8_t(bytes[at])); };
    if (bytes.size() < kFields * 4) {
        *error = "a dump of " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    uint32_t header[kFields];
    for (size_t i = 0; i < kFields; i++)
        header[i] = byteAt(4 * i) << 24 | byteAt(4 * i + 1) << 16 | byteAt(4 * i + 2) << 8 |
                    byteAt(4 * i + 3);
    constexpr uint32_t kZPixmap = 2;
    constexpr uint32_t kTrueColor = 4;
    constexpr uint32_t kDirectColor = 5;
    const uint32_t bitsPerPixel = header[kBitsPerPixel];
    if (header[kVersion] != 7 || header[kFormat] != kZPixmap ||
        (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        (header[kVisualClass] != kTrueColor && header[kVisualClass] != kDirectColor)) {
        *error = "not a 24- or 32-bit true-colour dump";
        return false;
    }
    const size_t width = header[kWidth];
    const size_t height = header[kHeight];
    const size_t perLine = header[kBytesPerLine];
    const size_t start = size_t(header[kHeaderSize]) + size_t(header[kColours]) * 12;
    const size_t perPixel = bitsPerPixel / 8;
    if (perLine < width * perPixel || bytes.size() < start + perLine * height) {
        *error = "a dump shorter than its rows";
        return false;
    }
    const bool leastFirst = header[kByteOrder] == 0;
    // Each channel scaled to 8 bits from wherever its mask puts it.
    auto channel = [](uint32_t value, uint32_t mask) {
        if (mask == 0)
            return uint32_t(0);
        const uint32_t bits = uint32_t(std::popcount(mask));
        const uint32_t raw = (value & mask) >> std::countr_zero(mask);
        return bits >= 8 ? raw >> (bits - 8) : raw << (8 - bits);
    };
    picture->width = int(width);
    picture->height = int(height);
    picture->pixels.assign(width * height, 0);
    for (size_t y = 0; y < height; y++) {
        for (size_t x = 0; x < width; x++) {
            const size_t at = start + y * perLine + x * perPixel;
            uint32_t value = 0;
            for (size_t i = 0; i < perPixel; i++) {
                const size_t shift = leastFirst ? 8 * i : 8 * (perPixel - 1 - i);
                value |= byteAt(at + i) << shift;
            }
            picture->pixels[y * width + x] = channel(value, header[kRedMask]) << 16 |
                                             channel(value, header[kGreenMask]) << 8 |
                                             channel(value, header[kBlueMask]);
        }
    }
    return true;
}

// What the window shows now; false when it cannot be dumped, as once it is hidden.
bool Snapshot(const std::string& window, Picture* picture, std::string* error)
{
    std::string dump;
    return RunToEnd({"xwd", "-silent", "-id", window}, &dump, 10s, error) &&
           ReadXwd(dump, picture, error);
}

bool WritePicture(const Picture& picture, const fs::path& path)
{
    BBitmap bitmap(BRect(0, 0, float(picture.width - 1), float(picture.height - 1)), B_RGB32);
    if (!bitmap.IsValid())
        return false;
    auto* bits = static_cast<uint8_t*>(bitmap.Bits());
    for (int y = 0; y < picture.height; y++) {
        uint8_t* row = bits + size_t(y) * size_t(bitmap.BytesPerRow());
        for (int x = 0; x < picture.width; x++) {
            const uint32_t pixel = picture.At(x, y);
            row[4 * x] = uint8_t(pixel);
            row[4 * x + 1] = uint8_t(pixel >> 8);
            row[4 * x + 2] = uint8_t(pixel >> 16);
            row[4 * x + 3] = 255;
        }
    }
    fs::create_directories(path.parent_path());
    return WritePNG(bitmap, path.c_str()) == B_OK;
}

// An alert's buttons, left to right, as [first, last] columns, and the row of their
// bottom edges. Each button's frame runs unbroken along its bottom, in a darker colour
// than the panel around the buttons; the darker band behind the icon reaches the
// alert's left side and is no button.
struct ButtonRow {
    std::vector<std::pair<int, int>> spans;
    int bottom = -1;
};

ButtonRow FindButtons(const Picture& alert)
{
    ButtonRow row;
    if (alert.width < 40 || alert.height < 20)
        return row;
    const uint32_t panel = alert.At(alert.width - 2, alert.height - 2);
    // The last button ends 10 pixels from the right side and is at least 75 wide.
    const int x = alert.width - 15;
    int y = alert.height - 1;
    while (y > 0 && alert.At(x, y) == panel)
        y--;
    if (y == 0)
        return row;
    row.bottom = y;
    int first = -1;
    for (int column = 0; column <= alert.width; column++) {
        const bool on = column < alert.width && alert.At(column, y) != panel;
        if (on && first < 0)
            first = column;
        if (!on && first >= 0) {
            if (first > 0)
                row.spans.emplace_back(first, column - 1);
            first = -1;
        }
    }
    return row;
}

// The blue the bar is filled with.
constexpr uint32_t kBarBlue = 50 << 16 | 150 << 8 | 255;

// How far the bar is filled: the columns with some of its blue, and the first of them.
struct Fill {
    int columns = 0;
    int left = -1;
};

Fill BlueFill(const Picture& picture)
{
    Fill fill;
    for (int x = 0; x < picture.width; x++) {
        for (int y = 0; y < picture.height; y++) {
            if (picture.At(x, y) == kBarBlue) {
                if (fill.left < 0)
                    fill.left = x;
                fill.columns++;
                break;
            }
        }
    }
    return fill;
}

fs::path ScreenshotFolder()
{
    // The program lies at the top of the build folder.
    return fs::path(TVK_APP_BINARY).parent_path() / "screenshots";
}

class EncodeOutcomesE2E : public ProgramOnDisplay
{
protected:
    // Starts the program with these rows as its launch document and waits for its main
    // window; *line is the height of its text.
    void StartWithRows(const std::vector<fs::path>& rows, std::string* mainWindow, int* line)
    {
        std::string list = kHeader;
        for (const fs::path& row : rows)
            list += "0;" + row.string() + "\n";
        const fs::path listFile = fFolder / "rows.tvk";
        std::ofstream(listFile, std::ios::binary) << list;
        ASSERT_NO_FATAL_FAILURE(Start({listFile.string()}));
        *mainWindow = WaitForWindow(kMainTitle);
        ASSERT_FALSE(mainWindow->empty()) << "the main window did not show";
        ASSERT_NO_FATAL_FAILURE(MeasureLine(*mainWindow, line));
    }

    void PressEncode(const std::string& mainWindow, int line)
    {
        Click(mainWindow, kEncodeX, kButtonTop + ButtonHeight(line) / 2);
    }

    // "Exit" ends the program, with status 0.
    void Exit(const std::string& mainWindow, int line)
    {
        Click(mainWindow, kExitX, kButtonTop + ButtonHeight(line) / 2);
        int status = -1;
        ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "the program is still running";
        EXPECT_EQ(status, 0);
    }

    static void ExpectOggFile(const fs::path& ogg)
    {
        ASSERT_TRUE(fs::exists(ogg)) << "no " << ogg;
        std::string info, error;
        EXPECT_TRUE(RunToEnd({"ogginfo", ogg.string()}, &info, 30s, &error)) << error << info;
    }
};

TEST_F(EncodeOutcomesE2E, AFileOggencRejectsIsToldAndAnOggFileKeptWhenTheUserSkipsThose)
{
    const fs::path music = fFolder / "music";
    fs::create_directories(music);
    WriteTone(music / "first.wav", 2, 440);
    WriteTone(music / "second.wav", 2, 550);
    WriteTone(music / "kept.wav", 2, 660);
    std::ofstream(music / "notes.txt") << "Buy strings.\nTune the bass.\n";
    const std::string keptBytes = "an Ogg file the user wants to keep\n";
    std::ofstream(music / "kept.ogg", std::ios::binary) << keptBytes;
    std::string mainWindow;
    int line = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithRows(
        {music / "first.wav", music / "notes.txt", music / "kept.wav", music / "second.wav"},
        &mainWindow, &line));
    PressEncode(mainWindow, line);

    // "kept.ogg" is there: the program asks before anything runs. Its buttons are found
    // in its picture once it has been drawn: "Cancel", "Skip those", "Replace".
    const std::string question = WaitForWindowByRole("ReplaceOggFiles");
    ASSERT_FALSE(question.empty()) << "the replace question did not show";
    EXPECT_TRUE(ShownWindow(kProgressTitle).empty()) << "the run began before the answer";
    ButtonRow buttons;
    std::string error;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Picture picture;
            buttons = Snapshot(question, &picture, &error) ? FindButtons(picture) : ButtonRow();
            return buttons.spans.size() == 3;
        },
        20s))
        << "the question shows " << buttons.spans.size() << " buttons " << error;
    ASSERT_EQ(buttons.spans.size(), 3u);
    for (const auto& [first, last] : buttons.spans)
        EXPECT_GE(last - first + 1, 75) << "a button narrower than any button";
    const auto [skipFirst, skipLast] = buttons.spans[1];
    Click(question, (skipFirst + skipLast) / 2, buttons.bottom - 5);
    ASSERT_TRUE(WaitForNoWindowByRole("ReplaceOggFiles")) << "the question stayed";

    // oggenc ends with status 1 on the text file ("is not a supported format"): told at
    // the end of the run, once the progress window has gone.
    const std::string errors = WaitForWindowByRole("EncodeErrors", 150s);
    ASSERT_FALSE(errors.empty()) << "no alert told of the file that failed";
    EXPECT_TRUE(WaitForNoWindow(kProgressTitle, 5s)) << "the progress window stayed";
    Keys(errors, {"Return"});
    ASSERT_TRUE(WaitForNoWindowByRole("EncodeErrors")) << "Enter did not close the alert";

    ExpectOggFile(music / "first.ogg");
    ExpectOggFile(music / "second.ogg");
    EXPECT_FALSE(fs::exists(music / "notes.ogg"));
    // Compared whole, not shown: an Ogg file in its place would fill the log.
    EXPECT_TRUE(ReadFile(music / "kept.ogg") == keptBytes) << "Skip those replaced kept.ogg";

    int status = -1;
    ASSERT_FALSE(fProgram->WaitForExit(&status, 0ms)) << "the program ended with " << status;
    ASSERT_FALSE(ShownWindow(kMainTitle).empty());
    Exit(mainWindow, line);
}

TEST_F(EncodeOutcomesE2E, TheProgressBarFillsAsOggencReportsHowFarItHasGot)
{
    const fs::path music = fFolder / "music";
    fs::create_directories(music);
    WriteTone(music / "long.wav", 60, 440);
    std::string mainWindow;
    int line = 0;
    ASSERT_NO_FATAL_FAILURE(StartWithRows({music / "long.wav"}, &mainWindow, &line));
    PressEncode(mainWindow, line);
    const std::string progress = WaitForWindow(kProgressTitle);
    ASSERT_FALSE(progress.empty()) << "the progress window did not show";

    // The window's picture, again and again until it goes: the first with a part of the
    // bar filled, the first after it with more, and the one nearest half way.
    struct Shot {
        Picture picture;
        Fill fill;
        double part = -1; // of the bar, roughly: it stands as far from either side
    };
    Shot firstPart, later, halfWay;
    int shots = 0;
    const auto giveUp = std::chrono::steady_clock::now() + 150s;
    while (std::chrono::steady_clock::now() < giveUp) {
        Shot shot;
        std::string error;
        if (!Snapshot(progress, &shot.picture, &error))
            break; // hidden: the run is over
        shots++;
        shot.fill = BlueFill(shot.picture);
        if (shot.fill.columns == 0)
            continue;
        shot.part = double(shot.fill.columns) / double(shot.picture.width - 2 * shot.fill.left);
        if (halfWay.part < 0 || std::abs(shot.part - 0.5) < std::abs(halfWay.part - 0.5))
            halfWay = shot;
        if (firstPart.part < 0)
            firstPart = shot;
        else if (later.part < 0 && shot.fill.columns > firstPart.fill.columns)
            later = shot;
    }
    ASSERT_GT(firstPart.fill.columns, 0) << "no blue in the bar in " << shots << " pictures";
    EXPECT_GT(later.fill.columns, firstPart.fill.columns)
        << "the bar filled " << firstPart.fill.columns << " columns and grew no further in "
        << shots << " pictures";
    const fs::path saved = ScreenshotFolder() / "progress_half_way.png";
    EXPECT_TRUE(WritePicture(halfWay.picture, saved)) << saved;
    std::printf("the bar %.0f%% filled: %s (%d pictures)\n", 100 * halfWay.part, saved.c_str(),
                shots);

    ASSERT_TRUE(WaitForNoWindow(kProgressTitle, 150s)) << "the progress window stayed";
    ExpectOggFile(music / "long.ogg");
    Exit(mainWindow, line);
}

} // namespace
