// The attributes and file actions of a posix_spawn that starts a program clean: no
// signal blocked or ignored because this process had it so, and none of this process's
// descriptors beyond the standard three. Released however the spawn ends.
#pragma once

#include <spawn.h>

class SpawnSetup
{
public:
    struct Options {
        int errors = -1;           // becomes the program's standard error unless negative
        bool ownGroup = false;     // the program leads a process group of its own
        bool quietStreams = false; // its standard streams are /dev/null
    };

    explicit SpawnSetup(const Options& options);
    ~SpawnSetup();
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool IsValid() const { return fValid; }
    const posix_spawn_file_actions_t* Actions() const { return &fActions; }
    const posix_spawnattr_t* Attributes() const { return &fAttributes; }

private:
    posix_spawn_file_actions_t fActions;
    posix_spawnattr_t fAttributes;
    bool fActionsOk = false;
    bool fAttributesOk = false;
    bool fValid = false;
};
