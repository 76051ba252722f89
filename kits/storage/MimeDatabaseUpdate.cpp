#include "storage/MimeDatabaseUpdate.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "storage/FindExecutable.h"

extern char** environ;

namespace
{

// Owns a set of spawn file actions.
class SpawnActions
{
public:
    SpawnActions() { fValid = posix_spawn_file_actions_init(&fActions) == 0; }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions()
    {
        if (fValid)
            posix_spawn_file_actions_destroy(&fActions);
    }

    bool IsValid() const { return fValid; }
    posix_spawn_file_actions_t* Get() { return &fActions; }

private:
    posix_spawn_file_actions_t fActions;
    bool fValid = false;
};

} // namespace

void UpdateMimeDatabase(const std::string& folder)
{
    std::string tool = find_executable("update-mime-database");
    if (tool.empty() || folder.empty())
        return;
    SpawnActions actions;
    if (!actions.IsValid())
        return;
    for (int fd : {0, 1, 2}) {
        if (posix_spawn_file_actions_addopen(actions.Get(), fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0) != 0)
            return;
    }
    std::string name = "update-mime-database";
    std::string argument = folder;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, tool.c_str(), actions.Get(), nullptr, argv, environ) != 0)
        return;
    int result = 0;
    while (waitpid(child, &result, 0) < 0 && errno == EINTR) {
    }
}
