// What the stand-in accessibility module was told, for the tests that load it through the
// kits' starter: its entry point's host and the bridge's calls, in order, as lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct StandInLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;

    void Add(std::string line)
    {
        {
            std::lock_guard guard(mutex);
            lines.push_back(std::move(line));
        }
        changed.notify_all();
    }
    // True once a line equal to `line` has been added, within ten seconds.
    bool WaitFor(const std::string& line)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const std::string& added : lines) {
                if (added == line)
                    return true;
            }
            return false;
        });
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(mutex);
        return lines;
    }
};

// The module's log, found with dlsym in the module the starter loaded.
extern "C" {
using stand_in_log_function = StandInLog* (*)();
}
inline constexpr const char* kStandInLogSymbol = "tvk_stand_in_log";
