/*
 * Turns option text and a file's path into the encoder's argument vector. Both option texts go
 * through the same splitter, while the path is added whole, so blanks or quotes in a file name
 * cannot break it apart.
 */
#include "encoding/CommandLine.h"

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> arguments;
    if (commandLine.empty())
        return arguments;
    // The arguments grow as needed, so no line is refused and none is cut.
    arguments.emplace_back();
    bool quoting = false;
    // The last element is the argument being built: -t "a b" gives -t and a b, and a blank at the
    // end of the line leaves an empty argument.
    for (const char c : commandLine) {
        if (c == '"')
            quoting = !quoting;
        else if (c == ' ' && !quoting)
            arguments.emplace_back();
        else
            arguments.back() += c;
    }
    return arguments;
}

std::string EncoderFileArgument(std::string_view path)
{
    std::string file(path);
    if (!file.empty() && file.front() == '-')
        file.insert(0, "./");
    return file;
}

std::vector<std::string> EncoderArguments(std::string_view optionsBefore, std::string_view path,
                                          std::string_view optionsAfter)
{
    std::vector<std::string> arguments = SplitCommandLine(optionsBefore);
    arguments.push_back(EncoderFileArgument(path));
    for (std::string& argument : SplitCommandLine(optionsAfter))
        arguments.push_back(std::move(argument));
    return arguments;
}
