// When this program was built, as the about box shows it.
#pragma once

#include <string>

// The build's date and time, as in "Dec 3 2026 10:42:34": month abbreviation, day
// without padding, year, then hours:minutes:seconds. Fixed when the program is built.
std::string BuildStamp();

// The compiler's __DATE__ ("Dec  3 2026", a one-digit day padded with a blank) and
// __TIME__ ("10:42:34") in that form.
std::string FormatBuildStamp(const char* date, const char* time);
