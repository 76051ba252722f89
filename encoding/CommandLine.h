// Splits the encoder's command line into its arguments. Only the blank separates, and
// every blank outside double quotes ends an argument, so two blanks give an empty one
// between them. A double quote switches the quoting and is dropped; there is no escape.
// An empty line gives no argument at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> SplitCommandLine(std::string_view commandLine);
