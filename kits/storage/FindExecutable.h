// Looks a program up the way a shell does, by its name in the folders of $PATH (or the
// usual system folders when $PATH is unset). Only absolute folders count, so the answer
// never depends on the current directory.
#pragma once

#include <string>

// The absolute path of the first executable regular file called `name` in those
// folders, or "" when there is none. A name holding "/" is not looked up: it is
// returned when it names an executable regular file itself.
std::string find_executable(const std::string& name);

// True for a regular file the caller may execute (a link counts as what it leads to).
bool is_executable_file(const std::string& path);
