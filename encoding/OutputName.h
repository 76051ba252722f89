// Where the encoder writes, worked out as it does itself, so that the program can ask
// before an existing Ogg file is replaced and clear away what a stopped encoder left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The encoder's output for an input argument: everything before the argument's last
// ".", wherever that stands (so "d.x/noext" gives "d.ogg"), then ".ogg"; ".ogg" is
// appended to an argument without ".".
std::string OggOutputName(std::string_view inputArgument);

// True when the options choose the output names themselves (-o, --output, -n, --names,
// also inside a group of short options or as an abbreviated long option): the program
// then cannot know them, and guesses nothing.
bool OptionsNameTheOutput(const std::vector<std::string>& options);
