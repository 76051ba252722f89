// Twenty thousand files dropped on the file list from another program, against the same
// files chosen in the "Add files" panel, through the real application and its main
// window on an X display (run it under xvfb-run).
//
// The drop is the tests' XDND drag source, started with the pointer over the list and
// timed from its start to its end: it ends when the program says the files were taken,
// which it says once the list holds their rows. The panel's part is what follows its
// "Add": the B_REFS_RECEIVED it sends with the chosen files' refs, timed from its posting
// until the list holds the rows. Each drop is checked for every row in order.
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "bench/BenchSupport.h"
#include "filelist/FilesList.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/StringItem.h"
#include "kits/storage/Entry.h"
#include "tests/harness/TFAppTestAccess.h"

extern char** environ;

namespace
{

using bench::Clock;
using bench::Median;
using bench::Milliseconds;
using bench::WriteAll;
namespace fs = std::filesystem;

constexpr int kDefaultFiles = 20'000;
constexpr int kDefaultRuns = 5;

// A file URI with every byte but the unreserved ones escaped, as file managers write it.
std::string FileUri(const std::string& path)
{
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            char escape[4];
            snprintf(escape, sizeof(escape), "%%%02X", c);
            uri += escape;
        }
    }
    return uri;
}

// Runs the drag source to its end; true when the program took the drop.
bool Drop(const std::string& uris)
{
    const std::string source = TVK_XDND_SOURCE;
    std::vector<char*> argv = {const_cast<char*>(source.c_str()), const_cast<char*>("--uris-from"),
                               const_cast<char*>(uris.c_str()), nullptr};
    // What it heard is in its exit status; its report would only clutter the bench's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawn(&pid, source.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RowsAre(MainWindow* window, FilesList* list, const std::vector<std::string>& paths)
{
    window->Lock();
    bool same = list->CountItems() == int32(paths.size());
    for (int32 i = 0; same && i < list->CountItems(); i++)
        same = paths[size_t(i)] == static_cast<BStringItem*>(list->ItemAt(i))->Text();
    window->Unlock();
    return same;
}

int32 CountRows(MainWindow* window, FilesList* list)
{
    window->Lock();
    const int32 count = list->CountItems();
    window->Unlock();
    return count;
}

void Clear(MainWindow* window, FilesList* list)
{
    window->Lock();
    list->Clear();
    window->Unlock();
    window->WaitForIdle();
}

} // namespace

int main(int argc, char** argv)
{
    // Fewer files and runs for profiling: drop_bench [files [runs]].
    const int kFiles = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultFiles;
    const int kRuns = argc > 2 ? std::max(1, atoi(argv[2])) : kDefaultRuns;
    if (getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "drop_bench needs an X display: run it under xvfb-run\n");
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    char folderTemplate[] = "/tmp/tvk-drop-bench-XXXXXX";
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

    // The files, listed in an order no folder listing gives.
    const fs::path music = folder / "music";
    fs::create_directories(music);
    std::vector<std::string> paths;
    std::string uris;
    for (int i = 0; i < kFiles; i++) {
        char name[96];
        snprintf(name, sizeof(name), "Artist %03d - Track %05d of a long album.flac",
                 (kFiles - i) % 997, kFiles - i);
        const std::string path = (music / name).string();
        if (!WriteAll(path, "fLaC")) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        paths.push_back(path);
        uris += FileUri(path) + "\n";
    }
    const std::string urisFile = (folder / "uris").string();
    WriteAll(urisFile, uris);
    // What the panel holds for the same files.
    std::vector<entry_ref> refs(paths.size());
    for (size_t i = 0; i < paths.size(); i++)
        BEntry(paths[i].c_str()).GetRef(&refs[i]);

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
        if (window == nullptr && !app->WaitForIdle())
            std::this_thread::yield();
    }
    auto quit = [&](int status) {
        app->PostMessage(B_QUIT_REQUESTED);
        loop.join();
        app.reset();
        return status;
    };
    if (window == nullptr) {
        std::fprintf(stderr, "the main window did not appear\n");
        return quit(1);
    }
    window->Lock();
    FilesList* list = window->GetFilesList();
    const BRect frame = window->Frame();
    window->Unlock();

    // The pointer over the list, where a drag ends.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return quit(1);
    }
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, int(frame.left) + 150,
                 int(frame.top) + 100);
    XSync(display, False);
    XCloseDisplay(display);

    // The window is shown by now but may not be on the screen yet: the first drop waits
    // for it.
    bool taken = false;
    while (!taken && Clock::now() < giveUp) {
        Clear(window, list);
        taken = Drop(urisFile);
    }
    if (!taken || !RowsAre(window, list, paths)) {
        std::fprintf(stderr, "the first drop did not arrive whole\n");
        return quit(1);
    }

    std::vector<double> drops, panels;
    bool sound = true;
    for (int run = 0; run < kRuns && sound; run++) {
        Clear(window, list);
        const Clock::time_point dropStart = Clock::now();
        taken = Drop(urisFile);
        const double dropTime = Milliseconds(Clock::now() - dropStart);
        // Not a timing check: numbers of a drop that did not arrive mean nothing.
        if (!taken || !RowsAre(window, list, paths)) {
            std::fprintf(stderr, "run %d: the drop did not arrive whole\n", run);
            sound = false;
            break;
        }

        Clear(window, list);
        BMessage chosen(B_REFS_RECEIVED);
        for (const entry_ref& ref : refs)
            chosen.AddRef("refs", &ref);
        const Clock::time_point panelStart = Clock::now();
        app->PostMessage(&chosen);
        while (CountRows(window, list) < kFiles && app->WaitForIdle())
            ;
        const double panelTime = Milliseconds(Clock::now() - panelStart);
        if (!RowsAre(window, list, paths)) {
            std::fprintf(stderr, "run %d: the chosen files did not arrive whole\n", run);
            sound = false;
            break;
        }
        drops.push_back(dropTime);
        panels.push_back(panelTime);
    }

    if (sound) {
        const double d = Median(drops), p = Median(panels);
        std::printf("%d files, %zu bytes of text/uri-list (median of %d runs)\n", kFiles,
                    uris.size(), kRuns);
        std::printf("drop_%d_files: %.1f ms, %.2fx the \"Add files\" panel's %.1f ms\n", kFiles, d,
                    d / p, p);
    }
    Clear(window, list);
    return quit(sound ? 0 : 1);
}
