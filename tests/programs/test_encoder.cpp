// The encoder of the encode-run tests. In the folder named by TVK_ENCODER_DIR it
// appends its process id to "launches", writes "<pid>.argv" (argv[0] first, each
// argument ended by a NUL) and "<pid>.fds" (its open descriptors, one per line), and
// marks "overlap" when another of its kind was still running as it started.
//
// With TVK_ENCODER_HOLD set it then waits until the test releases it by opening and
// closing the FIFO "<pid>.gate"; otherwise it ends at once. It exits with
// TVK_ENCODER_STATUS (default 0). With TVK_ENCODER_METER set it first draws a progress
// meter at that percent.
//
// The file it is given (its last argument) may hold lines that tell it what to do, in
// order, as the real encoder might: "meter 45,3" writes a progress meter with that
// percent to standard error, "error <text>" writes "ERROR: <text>", "spew <bytes>" writes
// that many bytes of lines, "output <bytes>" writes that many bytes to the Ogg file the
// encoder would write, "hold" waits at the gate there, "exit <status>" ends with that
// status and "signal <number>" ends by that signal.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string OpenDescriptors()
{
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return "?\n";
    const int own = dirfd(folder);
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == own)
            continue;
        list += entry->d_name;
        list += '\n';
    }
    closedir(folder);
    return list;
}

// Written aside and renamed, so a reader never sees half of it.
bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const std::string partial = path + ".part";
    FILE* file = fopen(partial.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written && rename(partial.c_str(), path.c_str()) == 0;
}

void WaitAtGate(const std::string& gate)
{
    const int fifo = open(gate.c_str(), O_RDONLY | O_CLOEXEC);
    char byte;
    while (fifo >= 0 && read(fifo, &byte, 1) > 0) {
    }
    if (fifo >= 0)
        close(fifo);
}

void WriteError(const std::string& text)
{
    [[maybe_unused]] ssize_t written = write(2, text.data(), text.size());
}

// The name the real encoder gives its output: the input up to its last ".", then ".ogg".
std::string OutputName(const std::string& input)
{
    const size_t dot = input.rfind('.');
    return (dot == std::string::npos ? input : input.substr(0, dot)) + ".ogg";
}

} // namespace

int main(int argc, char** argv)
{
    const char* folderVariable = getenv("TVK_ENCODER_DIR");
    if (folderVariable == nullptr)
        return 2;
    const std::string folder = folderVariable;
    const std::string descriptors = OpenDescriptors();

    // Held for the whole life of the process: a second encoder finding it taken ran
    // while this one did.
    const int running = open((folder + "/running").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (running < 0)
        return 2;
    if (flock(running, LOCK_EX | LOCK_NB) != 0)
        WriteWhole(folder + "/overlap", "overlap\n");

    const std::string id = std::to_string(getpid());
    const bool hold = getenv("TVK_ENCODER_HOLD") != nullptr;
    const std::string gate = folder + "/" + id + ".gate";
    if (hold && mkfifo(gate.c_str(), 0600) != 0)
        return 2;
    std::string arguments;
    for (int i = 0; i < argc; i++)
        arguments.append(argv[i], std::string(argv[i]).size() + 1);
    if (!WriteWhole(folder + "/" + id + ".fds", descriptors) ||
        !WriteWhole(folder + "/" + id + ".argv", arguments))
        return 2;
    // The launch is announced last, once its records are complete.
    const int launches =
        open((folder + "/launches").c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
    const std::string line = id + "\n";
    if (launches < 0 || write(launches, line.data(), line.size()) != ssize_t(line.size()))
        return 2;
    close(launches);

    const char* statusVariable = getenv("TVK_ENCODER_STATUS");
    int status = statusVariable != nullptr ? atoi(statusVariable) : 0;
    bool held = false;
    if (const char* meter = getenv("TVK_ENCODER_METER"))
        WriteError(std::string("\r\t[ ") + meter + "%] [ 0m02s remaining] | ");
    std::ifstream script(argc > 1 ? argv[argc - 1] : "");
    for (std::string line; std::getline(script, line);) {
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "meter") {
            WriteError("\r\t[ " + value + "%] [ 0m02s remaining] | ");
        } else if (word == "error") {
            WriteError("ERROR: " + value + "\n");
        } else if (word == "spew") {
            const std::string chunk = std::string(99, 's') + "\n";
            for (long left = atol(value.c_str()); left > 0; left -= long(chunk.size()))
                WriteError(chunk.substr(0, size_t(std::min<long>(left, long(chunk.size())))));
        } else if (word == "output") {
            const std::string bytes(size_t(atol(value.c_str())), 'o');
            std::ofstream(OutputName(argv[argc - 1]), std::ios::binary) << bytes;
        } else if (word == "hold" && hold) {
            WaitAtGate(gate);
            held = true;
        } else if (word == "exit") {
            status = atoi(value.c_str());
        } else if (word == "signal") {
            signal(atoi(value.c_str()), SIG_DFL);
            raise(atoi(value.c_str()));
        }
    }
    if (hold && !held)
        WaitAtGate(gate);
    return status;
}
