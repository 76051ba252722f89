// Writes its argument vector, argv[0] first and each argument ended by a NUL, to the
// file named by TVK_ARGV_RECORD, then exits. With TVK_ARGV_WAIT set to the parent's
// process id it stays until it is killed or that parent ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* record = getenv("TVK_ARGV_RECORD")) {
        // Written aside and renamed, so a reader never sees half of it.
        std::string partial = std::string(record) + ".part";
        FILE* file = fopen(partial.c_str(), "wb");
        if (file == nullptr)
            return 2;
        for (int i = 0; i < argc; i++)
            fwrite(argv[i], 1, std::string(argv[i]).size() + 1, file);
        if (fclose(file) != 0 || rename(partial.c_str(), record) != 0)
            return 2;
    }
    if (const char* parent = getenv("TVK_ARGV_WAIT")) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != pid_t(atol(parent)))
            return 0;
        for (;;)
            pause();
    }
    return 0;
}
