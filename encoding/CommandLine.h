// The encoder's arguments.
//
// SplitCommandLine splits option text: only the blank separates, and every blank outside
// double quotes ends an argument, so two blanks give an empty one between them. A double
// quote switches the quoting and is dropped; there is no escape. An empty line gives no
// argument at all.
//
// EncoderArguments is the one place that builds the encoder's argument vector: the
// options before the file, split, then the file as exactly one argument whatever bytes
// it holds, then the options after, split. A file's name never becomes an option: one
// that begins with "-" is passed as "./" and the name, the same file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The argument that names the file: the path, or "./" and the path when it begins with "-".
std::string EncoderFileArgument(std::string_view path);

std::vector<std::string> EncoderArguments(std::string_view optionsBefore, std::string_view path,
                                          std::string_view optionsAfter);
