/*
 * Runs the application's loop on a thread of the test process and lets the test thread watch it
 * from outside. SetUp prepares the folder, environment and executable path, which Launch relies on
 * when it constructs the application; Launch then starts the loop and fills in the window and list
 * pointers that Rows and SendRefs use. Those pointers belong to the running application, so the
 * list is read only under the window's lock. TearDown ends the loop before it destroys the
 * application.
 */
#include "tests/system/SystemFixture.h"

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "app/MainWindow.h"
#include "filelist/FilesList.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/interface/StringItem.h"
#include "kits/storage/Entry.h"
#include "tests/harness/Harness.h"
#include "tests/harness/TFAppTestAccess.h"

namespace fs = std::filesystem;

void SystemTest::SetUp()
{
    ASSERT_TRUE(temp.IsValid());
    executable = MakeFile("tarvik", "stand-in executable");
    // The desktop database of the test's own.
    setenv("XDG_DATA_HOME", Path("xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", Path("xdg-config").c_str(), 1);
    // The system's too, so that a list type installed on this computer stays out of it.
    setenv("XDG_DATA_DIRS", Path("xdg-system-data").c_str(), 1);
    BApplication::SetExecutablePath(executable);
}

void SystemTest::TearDown()
{
    // A test that has already waited for the end leaves the thread joined, and this whole block is
    // skipped.
    if (app && loop.joinable()) {
        if (!quit)
            app->PostMessage(B_QUIT_REQUESTED);
        if (!WaitForQuit())
            ADD_FAILURE() << "the application did not quit";
    }
    app.reset();
}

void SystemTest::Launch(const std::vector<std::string>& documents, bool makeApp)
{
    // The launch arguments are set before the application is constructed. A test that passes false
    // must have filled in the app member already, and its documents are ignored here.
    if (makeApp) {
        BApplication::SetLaunchArguments(documents);
        app = std::make_unique<TFApp>();
    }
    loop = std::thread([this] { app->Run(); });
    // The window registers with the application while it is still being built; it is
    // ready once the application, between two messages, holds it.
    ASSERT_TRUE(harness::WaitFor([&] {
        // A failed lock only means another try at the next poll.
        if (!app->Lock())
            return false;
        window = TFAppTestAccess::MainWindowOf(*app);
        app->Unlock();
        return window != nullptr;
    })) << "the main window did not appear";
    // Found by its title as a person would, once its thread lets a look in.
    ASSERT_TRUE(harness::WaitFor(
        [&] { return harness::FindWindow("Tarvik OggVorbis Frontend 1.2a") == window; }));
    ASSERT_TRUE(harness::WaitFor([&] { return harness::IsShown(window); }));
    ASSERT_TRUE(window->Lock());
    list = window->GetFilesList();
    window->Unlock();
    harness::Settle(window);
}

bool SystemTest::WaitForQuit()
{
    // No running thread counts as having quit, so a second call, or one before Launch, returns
    // true at once.
    if (!loop.joinable())
        return true;
    auto done = std::async(std::launch::async, [this] { loop.join(); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return false;
    quit = true;
    return true;
}

std::string SystemTest::MakeFile(const std::string& name, const std::string& bytes)
{
    return temp.MakeFile(name, bytes);
}

std::string SystemTest::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Copies each text while the lock is held, so the result stays usable after the list changes. A
// window that can't be locked gives an empty result, the same as an empty list.
std::vector<std::string> SystemTest::Rows()
{
    std::vector<std::string> rows;
    if (!window->Lock())
        return rows;
    for (int32 i = 0; i < list->CountItems(); i++)
        rows.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
    window->Unlock();
    return rows;
}

void SystemTest::SendRefs(const std::vector<std::string>& paths)
{
    // All paths travel in one message, as repeated entries under the same name, so the application
    // receives them as a single batch.
    BMessage refs(B_REFS_RECEIVED);
    for (const std::string& path : paths) {
        entry_ref ref;
        ASSERT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK) << path;
        refs.AddRef("refs", &ref);
    }
    ASSERT_EQ(app->PostMessage(&refs), B_OK);
    ASSERT_TRUE(app->WaitForIdle());
    harness::Settle(window);
}

// Does nothing unless the process is root. The change covers real, effective and saved ids, so it
// can't be undone and lasts for the rest of the process.
void SystemTest::BecomeOrdinaryUser()
{
    if (getuid() != 0)
        return;
    constexpr uid_t kNobody = 65534;
    // Ownership is handed over while the process is still root. A symbolic link is changed itself,
    // not what it points to.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
    // The walk above yields only what is inside the folder, so the folder needs its own call.
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    ASSERT_EQ(setresgid(kNobody, kNobody, kNobody), 0);
    ASSERT_EQ(setresuid(kNobody, kNobody, kNobody), 0);
}
