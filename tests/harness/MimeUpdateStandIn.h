// A stand-in `update-mime-database`, first on PATH while it lives: a small script that,
// for each run, records its folder and its open descriptors, says it has begun, and then
// waits for the test to let it end. The test holds the gate, a FIFO: each byte written to
// it lets one run end (bytes written early wait for their runs). A run never let go ends
// by itself after 15 seconds.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace harness
{

class MimeUpdateStandIn
{
public:
    // Lives in `folder`, which it makes.
    explicit MimeUpdateStandIn(const std::filesystem::path& folder) : fFolder(folder)
    {
        std::filesystem::create_directories(fFolder / "bin");
        fLog = (fFolder / "runs").string();
        const std::string gate = (fFolder / "gate").string();
        if (mkfifo(gate.c_str(), 0600) == 0)
            fGate = open(gate.c_str(), O_RDWR | O_CLOEXEC);
        const std::string script = (fFolder / "bin/update-mime-database").string();
        std::ofstream(script) << "#!/bin/sh\n"
                                 "PATH=/usr/bin:/bin\n"
                                 "ls -l /proc/self/fd > '"
                              << fFolder.string() << "'/fds.$$\n"
                              << "echo \"start $$ $1\" >> '" << fLog << "'\n"
                              << "timeout 15 dd if='" << gate
                              << "' of=/dev/null bs=1 count=1 2>/dev/null\n"
                              << "echo \"end $$\" >> '" << fLog << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        if (const char* path = getenv("PATH"))
            fOldPath = path;
        setenv("PATH",
               ((fFolder / "bin").string() + ":" + fOldPath.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    // Lets every run go, and puts PATH back.
    ~MimeUpdateStandIn()
    {
        Release(64);
        if (fGate >= 0)
            close(fGate);
        if (fOldPath)
            setenv("PATH", fOldPath->c_str(), 1);
        else
            unsetenv("PATH");
    }
    MimeUpdateStandIn(const MimeUpdateStandIn&) = delete;
    MimeUpdateStandIn& operator=(const MimeUpdateStandIn&) = delete;

    bool IsValid() const { return fGate >= 0; }

    // Lets the next `runs` runs end.
    void Release(int runs = 1)
    {
        const std::string bytes(size_t(runs), 'x');
        while (fGate >= 0 && write(fGate, bytes.data(), bytes.size()) < 0 && errno == EINTR) {
        }
    }

    // The log, a word per event: "start" or "end", in order.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& line : Lines())
            events.push_back(line.substr(0, line.find(' ')));
        return events;
    }
    int Started() const { return Count("start"); }
    int Ended() const { return Count("end"); }
    bool IsRunning() const { return Started() > Ended(); }

    // The folder run `index` (from 0) was given.
    std::string Folder(int index) const
    {
        const std::vector<std::string> words = StartWords(index);
        return words.size() > 2 ? words[2] : std::string();
    }

    // The descriptors run `index` had open, "number target" a line, in ls's order,
    // without the one ls read them through; its standard output, the record itself, is
    // "record".
    std::string Descriptors(int index) const
    {
        const std::vector<std::string> words = StartWords(index);
        if (words.size() < 2)
            return "<no run>";
        const std::filesystem::path record = fFolder / ("fds." + words[1]);
        std::ifstream file(record);
        std::string line, list;
        while (std::getline(file, line)) {
            const size_t arrow = line.find(" -> ");
            if (arrow == std::string::npos)
                continue;
            const std::string target = line.substr(arrow + 4);
            if (target.rfind("/proc/", 0) == 0 && target.size() > 3 &&
                target.compare(target.size() - 3, 3, "/fd") == 0)
                continue;
            const size_t number = line.rfind(' ', arrow - 1) + 1;
            list += line.substr(number, arrow - number) + " " +
                    (target == record.string() ? "record" : target) + "\n";
        }
        return list;
    }

private:
    std::vector<std::string> Lines() const
    {
        std::ifstream file(fLog);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line))
            lines.push_back(line);
        return lines;
    }
    int Count(const char* event) const
    {
        int count = 0;
        for (const std::string& word : Events())
            count += word == event;
        return count;
    }
    std::vector<std::string> StartWords(int index) const
    {
        int seen = 0;
        for (const std::string& line : Lines()) {
            if (line.rfind("start ", 0) != 0 || seen++ != index)
                continue;
            std::istringstream words(line);
            std::vector<std::string> result;
            for (std::string word; words >> word;)
                result.push_back(word);
            return result;
        }
        return {};
    }

    std::filesystem::path fFolder;
    std::string fLog;
    int fGate = -1;
    std::optional<std::string> fOldPath;
};

} // namespace harness
