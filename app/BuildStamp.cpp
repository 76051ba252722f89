// The build compiles this unit anew every time, so its __DATE__ and __TIME__ are those
// of the latest build, not of the first one.
#include "app/BuildStamp.h"

std::string BuildStamp()
{
    return FormatBuildStamp(__DATE__, __TIME__);
}

std::string FormatBuildStamp(const char* date, const char* time)
{
    // Runs of blanks become one: "Dec  3 2026" gives "Dec 3 2026".
    std::string stamp;
    for (const char* c = date; *c != '\0'; c++) {
        if (*c == ' ' && !stamp.empty() && stamp.back() == ' ')
            continue;
        stamp += *c;
    }
    return stamp + " " + time;
}
