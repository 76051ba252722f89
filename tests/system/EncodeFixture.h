// The encode-run tests' fixture: the real program with the tests' own encoder, which
// records each launch (its arguments and open descriptors) and, when held, ends only
// when the test releases it, so every step of a run can be watched.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/MainWindow.h"
#include "encoding/ProgressWindow.h"
#include "kits/app/Application.h"
#include "kits/interface/StringView.h"
#include "kits/testing/InputInjector.h"
#include "tests/harness/Harness.h"
#include "tests/system/SystemFixture.h"

namespace encode_test
{

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
using harness::FindView;
using harness::IsEnabled;

class EncodeTest : public SystemTest
{
protected:
    void SetUp() override
    {
        SystemTest::SetUp();
        records = Path("records");
        fs::create_directories(records);
        setenv("TVK_ENCODER_DIR", records.c_str(), 1);
        unsetenv("TVK_ENCODER_HOLD");
        unsetenv("TVK_ENCODER_STATUS");
        unsetenv("TVK_ENCODER_METER");
    }
    void TearDown() override
    {
        // The program first, so that it starts no encoder while the last ones end; then
        // every encoder is let go and waited for, so that none writes into the folder
        // as it goes.
        if (app && loop.joinable() && !quit) {
            app->PostMessage(B_QUIT_REQUESTED);
            EXPECT_TRUE(WaitForQuit()) << "the application did not quit";
        }
        for (pid_t pid : Launches()) {
            if (IsEncoder(pid)) {
                Release(pid, false);
                EXPECT_TRUE(harness::WaitFor([&] { return !IsEncoder(pid); }));
            }
        }
        SystemTest::TearDown();
    }

    // Starts the program with these rows (through a list file) and the test encoder.
    void LaunchWithRows(const std::vector<std::string>& rows, bool hold)
    {
        if (hold)
            setenv("TVK_ENCODER_HOLD", "1", 1);
        std::string bytes = kHeader;
        for (const std::string& row : rows)
            bytes += "0;" + row + "\n";
        ASSERT_NO_FATAL_FAILURE(Launch({MakeFile("start.tvk", bytes)}));
        UseEncoder(TVK_TEST_ENCODER);
        ASSERT_TRUE(window->Lock());
        progress = window->GetProgressWindow();
        window->Unlock();
    }
    void UseEncoder(const std::string& location)
    {
        ASSERT_TRUE(window->Lock());
        strcpy(app->encoder_location.get(), location.c_str());
        window->Unlock();
    }

    void ClickEncode() { harness::Click(FindView(window, "EncodeButton")); }
    // When the click ends in an alert, the main window waits in it: the click is only
    // delivered, the window is not waited for.
    void ClickEncodeForAlert()
    {
        window->Lock();
        const BPoint where = harness::CenterInWindow(FindView(window, "EncodeButton"));
        window->Unlock();
        ASSERT_EQ(InputInjector::Click(window, where), B_OK);
        InputInjector::WaitUntilProcessed();
    }
    bool Encoding()
    {
        window->Lock();
        bool encoding = window->IsEncoding();
        window->Unlock();
        return encoding;
    }
    bool ProgressShown()
    {
        progress->Lock();
        bool shown = !progress->IsHidden();
        progress->Unlock();
        return shown;
    }
    bool WaitForRunEnd()
    {
        return harness::WaitFor([&] { return !Encoding() && !ProgressShown(); });
    }

    // The encoders launched so far, in order.
    std::vector<pid_t> Launches()
    {
        std::vector<pid_t> pids;
        std::istringstream lines(ReadFile(records + "/launches"));
        for (std::string line; std::getline(lines, line);)
            pids.push_back(pid_t(std::stol(line)));
        return pids;
    }
    bool WaitForLaunches(size_t count)
    {
        return harness::WaitFor([&] { return Launches().size() >= count; });
    }
    // Until the progress window's bar has passed the percent.
    bool WaitForBarPast(float percent)
    {
        return harness::WaitFor([&] {
            progress->Lock();
            const float value = progress->fileProgressBar->CurrentValue();
            progress->Unlock();
            return value > percent;
        });
    }
    // The arguments an encoder was given, its own path left out.
    Arguments ArgumentsOf(pid_t pid)
    {
        const std::string bytes = ReadFile(records + "/" + std::to_string(pid) + ".argv");
        Arguments arguments;
        for (size_t start = 0; start < bytes.size();) {
            const size_t end = bytes.find('\0', start);
            arguments.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        if (!arguments.empty())
            arguments.erase(arguments.begin());
        return arguments;
    }
    Arguments LastArguments()
    {
        const std::vector<pid_t> pids = Launches();
        return pids.empty() ? Arguments{"<no launch>"} : ArgumentsOf(pids.back());
    }

    static bool IsAlive(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    }
    static bool IsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }
    // Still running the test encoder: a process id that has ended may be someone else's.
    static bool IsEncoder(pid_t pid)
    {
        std::error_code error;
        const fs::path program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        return !error && program == fs::canonical(TVK_TEST_ENCODER);
    }
    // Lets a held encoder end once it waits at its gate; with `wait`, until it has been
    // reaped.
    void Release(pid_t pid, bool wait = true)
    {
        const std::string gate = records + "/" + std::to_string(pid) + ".gate";
        int fd = -1;
        harness::WaitFor([&] {
            fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0 || !IsEncoder(pid);
        });
        if (fd >= 0)
            close(fd);
        else if (IsEncoder(pid))
            kill(pid, SIGKILL); // never reached its gate: it must not outlive us
        if (wait) {
            EXPECT_TRUE(harness::WaitFor([&] { return IsGone(pid); }));
        }
    }

    std::string Label(BStringView* view)
    {
        progress->Lock();
        std::string text = view->Text();
        progress->Unlock();
        return text;
    }
    bool Overlapped() { return fs::exists(records + "/overlap"); }

    std::string records;
    ProgressWindow* progress = nullptr;
};

// Holds the application's loop between two messages: the roster's quit notices wait in
// its queue until the hold ends.
class AppHold
{
public:
    explicit AppHold(BApplication* application) : app(application) { held = app->Lock(); }
    ~AppHold() { End(); }
    void End()
    {
        if (held)
            app->Unlock();
        held = false;
    }
    bool held;

private:
    BApplication* app;
};

} // namespace encode_test
