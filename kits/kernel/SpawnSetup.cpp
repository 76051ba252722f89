/*
 * Prepares the two objects that posix_spawn reads, folding each failed step into fValid, which
 * callers check through IsValid() first. The child runs file actions in the order they were added,
 * so their order here matters.
 */
#include "kits/kernel/SpawnSetup.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

SpawnSetup::SpawnSetup(const Options& options)
{
    fActionsOk = posix_spawn_file_actions_init(&fActions) == 0;
    fAttributesOk = posix_spawnattr_init(&fAttributes) == 0;
    fValid = fActionsOk && fAttributesOk;
    if (!fValid)
        return;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // Group 0 means the child's own pid becomes its group id.
    if (options.ownGroup) {
        fValid = posix_spawnattr_setpgroup(&fAttributes, 0) == 0;
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    fValid = fValid && posix_spawnattr_setsigmask(&fAttributes, &none) == 0 &&
             posix_spawnattr_setsigdefault(&fAttributes, &all) == 0 &&
             posix_spawnattr_setflags(&fAttributes, flags) == 0;
    // Added before the dup2 below, so options.errors, when given, replaces /dev/null as standard
    // error.
    if (options.quietStreams) {
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            fValid =
                fValid && posix_spawn_file_actions_addopen(&fActions, fd, "/dev/null",
                                                           fd == 0 ? O_RDONLY : O_WRONLY, 0) == 0;
    }
    // Before the closing, which would take the pipe's end with it.
    if (options.errors >= 0)
        fValid = fValid &&
                 posix_spawn_file_actions_adddup2(&fActions, options.errors, STDERR_FILENO) == 0;
    fValid = fValid && posix_spawn_file_actions_addclosefrom_np(&fActions, 3) == 0;
}

SpawnSetup::~SpawnSetup()
{
    // Each object is destroyed only if its own init succeeded, even when fValid is false.
    if (fActionsOk)
        posix_spawn_file_actions_destroy(&fActions);
    if (fAttributesOk)
        posix_spawnattr_destroy(&fAttributes);
}
