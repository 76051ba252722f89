#include "encoding/TarvikLaunch.h"

#include <string>
#include <vector>

#include "encoding/CommandLine.h"
#include "kits/app/Roster.h"

status_t TarvikLaunch(const entry_ref* ref, const char* optionsBefore, const char* path,
                      const char* optionsAfter, team_id* team)
{
    if (ref == nullptr || optionsBefore == nullptr || path == nullptr || optionsAfter == nullptr)
        return B_BAD_VALUE;
    const std::vector<std::string> arguments = EncoderArguments(optionsBefore, path, optionsAfter);
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    // The roster has copied the arguments by the time it returns. The encoder leads a
    // process group, so that ending it ends a wrapper script's encoder too, and what it
    // writes to standard error is read: its progress and the reason it failed.
    return be_roster->Launch(ref, int32(argv.size()), argv.data(), team,
                             B_LAUNCH_OWN_GROUP | B_LAUNCH_READ_ERRORS);
}
