// A whole music library as a list file: opening 100,000 rows into the file list and
// saving them again, through the real application and its main window, each against
// reading and writing the same bytes with plain stdio in the same run.
//
// Open is timed against one fread pass over the file, with a fgets pass (line by line,
// as the reader goes) beside it; Save against one fwrite of the same bytes, with
// fwrite + fsync + rename beside it, which is what a save that never loses the old list
// has to do at the least. Both run with the main window locked, as its own thread calls
// them; the redraw that follows is not timed. Runs with SDL's dummy video driver unless
// told otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "bench/BenchSupport.h"
#include "filelist/FilesList.h"
#include "kits/app/AppDefs.h"
#include "tests/harness/TFAppTestAccess.h"

namespace
{

using bench::Clock;
using bench::Median;
using bench::Milliseconds;
using bench::Time;
using bench::WriteAll;
namespace fs = std::filesystem;

constexpr int kDefaultRows = 100'000;
constexpr int kDefaultRuns = 7;

// The bytes the program writes for a list of `count` rows like a music library's.
std::string ListBytes(int count)
{
    std::string bytes = bench::kListHeader;
    char row[128];
    for (int i = 0; i < count; i++) {
        const int length = snprintf(row, sizeof(row),
                                    "0;/home/user/Music/Artist %03d/Album/%02d - Title %05d.flac\n",
                                    i / 120, i % 12 + 1, i);
        bytes.append(row, size_t(length));
    }
    return bytes;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Baselines. Each returns something of what it read so the work cannot be left out.
size_t FreadAll(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    std::vector<char> buffer(1 << 16);
    size_t total = 0, count;
    while ((count = fread(buffer.data(), 1, buffer.size(), file)) > 0)
        total += count;
    fclose(file);
    return total;
}

size_t FgetsAll(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rt");
    if (file == nullptr)
        return 0;
    char line[1028];
    size_t total = 0;
    while (fgets(line, 1026, file) != nullptr)
        total += strlen(line);
    fclose(file);
    return total;
}

bool FwriteDurably(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = fflush(file) == 0 && fsync(fileno(file)) == 0 && written;
    written = fclose(file) == 0 && written;
    return written && rename(temporary.c_str(), path.c_str()) == 0;
}

int32 CountRows(MainWindow* window, FilesList* list)
{
    window->Lock();
    const int32 count = list->CountItems();
    window->Unlock();
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    // A smaller count and fewer runs for profiling: listfile_bench [rows [runs]].
    const int kRows = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultRows;
    const int kRuns = argc > 2 ? std::max(1, atoi(argv[2])) : kDefaultRuns;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    char folderTemplate[] = "/tmp/tvk-listfile-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    // Gone however the run ends.
    struct RemoveFolder {
        fs::path path;
        ~RemoveFolder() { fs::remove_all(path); }
    } removeFolder{folder};
    // The application keeps its settings on its executable and its desktop files under
    // XDG: both in the bench's own folder.
    const std::string executable = (folder / "tarvik").string();
    WriteAll(executable, "stand-in executable");
    setenv("XDG_DATA_HOME", (folder / "xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "xdg-config").c_str(), 1);
    BApplication::SetLaunchArguments({});
    BApplication::SetExecutablePath(executable);

    auto app = std::make_unique<TFApp>();
    std::thread loop([&] { app->Run(); });
    MainWindow* window = nullptr;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    while (window == nullptr && Clock::now() < giveUp) {
        if (app->Lock()) {
            window = TFAppTestAccess::MainWindowOf(*app);
            app->Unlock();
        }
        // Before its loop runs the application is not idle yet: give it the processor.
        if (window == nullptr && !app->WaitForIdle())
            std::this_thread::yield();
    }
    if (window == nullptr) {
        std::fprintf(stderr, "the main window did not appear\n");
        app->PostMessage(B_QUIT_REQUESTED);
        loop.join();
        return 1;
    }
    window->Lock();
    FilesList* list = window->GetFilesList();
    window->Unlock();

    const std::string bytes = ListBytes(kRows);
    const std::string input = (folder / "library.tvk").string();
    const std::string saved = (folder / "saved.tvk").string();
    const std::string plain = (folder / "plain.tvk").string();
    if (!WriteAll(input, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", input.c_str());
        app->PostMessage(B_QUIT_REQUESTED);
        loop.join();
        return 1;
    }

    std::vector<double> open, fread, fgets, save, fwrite, fwriteSync;
    volatile size_t sink = 0;
    bool sound = true;
    // The first round warms the page cache and the allocator and is not counted.
    for (int run = 0; run <= kRuns; run++) {
        window->Lock();
        list->Clear();
        window->Unlock();
        window->WaitForIdle();

        const double openTime = Time([&] {
            window->Lock();
            list->Open(input.c_str());
            window->Unlock();
        });
        window->WaitForIdle();
        const double freadTime = Time([&] { sink = sink + FreadAll(input); });
        const double fgetsTime = Time([&] { sink = sink + FgetsAll(input); });

        const double saveTime = Time([&] {
            window->Lock();
            list->Save(saved.c_str());
            window->Unlock();
        });
        window->WaitForIdle();
        const double fwriteTime = Time([&] { WriteAll(plain, bytes); });
        const double fwriteSyncTime = Time([&] { FwriteDurably(plain, bytes); });

        // Not a timing check: numbers of a list that did not round-trip mean nothing.
        if (CountRows(window, list) != kRows || ReadAll(saved) != bytes) {
            std::fprintf(stderr, "run %d: the list did not round-trip\n", run);
            sound = false;
            break;
        }
        if (run == 0)
            continue;
        open.push_back(openTime);
        fread.push_back(freadTime);
        fgets.push_back(fgetsTime);
        save.push_back(saveTime);
        fwrite.push_back(fwriteTime);
        fwriteSync.push_back(fwriteSyncTime);
    }

    if (sound) {
        std::printf("list file of %d rows, %zu bytes (median of %d runs)\n", kRows, bytes.size(),
                    kRuns);
        const double o = Median(open), r = Median(fread), g = Median(fgets);
        const double s = Median(save), w = Median(fwrite), d = Median(fwriteSync);
        std::printf("open_%d_rows: %.1f ms, %.1fx plain (fread %.1f ms; fgets %.1f ms, %.1fx)\n",
                    kRows, o, o / r, r, g, o / g);
        std::printf("save_%d_rows: %.1f ms, %.1fx plain (fwrite %.1f ms; fwrite+fsync+rename %.1f "
                    "ms, %.1fx)\n",
                    kRows, s, s / w, w, d, s / d);
    }

    window->Lock();
    list->Clear();
    window->Unlock();
    app->PostMessage(B_QUIT_REQUESTED);
    loop.join();
    app.reset();
    return sound ? 0 : 1;
}
