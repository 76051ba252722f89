#include "encoding/OutputName.h"

namespace
{

// The encoder's short options that take a value: in "-qb192" the "b" takes "192", so
// letters after it are no options of their own.
constexpr std::string_view kShortWithValue = "BCRbmMqsonXPcdNtlaGLY";

bool IsPrefixOf(std::string_view prefix, std::string_view word)
{
    return !prefix.empty() && word.substr(0, prefix.size()) == prefix;
}

// A long option ("--name" or "--name=value") that the encoder would take as one of the
// output-naming ones; abbreviations count, as the option parser accepts them.
bool LongNamesOutput(std::string_view argument)
{
    std::string_view name = argument.substr(2);
    name = name.substr(0, name.find('='));
    return IsPrefixOf(name, "output") || (name.size() >= 2 && IsPrefixOf(name, "names"));
}

} // namespace

std::string OggOutputName(std::string_view inputArgument)
{
    const size_t dot = inputArgument.rfind('.');
    std::string output(dot == std::string_view::npos ? inputArgument
                                                     : inputArgument.substr(0, dot));
    output += ".ogg";
    return output;
}

bool OptionsNameTheOutput(const std::vector<std::string>& options)
{
    for (size_t i = 0; i < options.size(); i++) {
        std::string_view argument = options[i];
        if (argument == "--")
            return false; // what follows are files
        if (argument.starts_with("--")) {
            if (LongNamesOutput(argument))
                return true;
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        for (size_t c = 1; c < argument.size(); c++) {
            const char letter = argument[c];
            if (letter == 'o' || letter == 'n')
                return true;
            if (kShortWithValue.find(letter) != std::string_view::npos) {
                // The value is the rest of this argument, or the next one.
                if (c + 1 == argument.size())
                    i++;
                break;
            }
        }
    }
    return false;
}
