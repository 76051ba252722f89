// The help files lie beside the running executable, the one app_info.ref names: the
// readme and the program's page. They are found there whatever the current folder is.
#pragma once

#include <string>

// The absolute path of the folder holding the executable (the executable's own entry,
// a link not followed); empty when the application cannot tell where it runs from.
std::string ExecutableFolder();

// A file:// address for an absolute path, each byte other than letters, digits, "-._~"
// and "/" percent-encoded, so that any path survives as one valid address.
std::string FileUrl(const std::string& path);
