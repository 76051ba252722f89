// The help files, the readme and the program's page, lie beside the running executable
// (the one app_info.ref names), or where a package puts them: in share/tarvik/ beside
// the executable's folder. They are found there whatever the current folder is.
#pragma once

#include <string>

// The help file `name` ("readme", "about.html"): the file of that name beside the
// executable (its own entry, a link not followed), else the one in share/tarvik/ beside the
// executable's folder (so that /usr/bin/tarvik finds /usr/share/tarvik/readme), a link to a file
// counting as the file. When neither is there, the place beside the executable; empty when the
// application cannot tell where it runs from.
std::string HelpFilePath(const char* name);

// A file:// address for an absolute path, each byte other than letters, digits, "-._~"
// and "/" percent-encoded, so that any path survives as one valid address.
std::string FileUrl(const std::string& path);
