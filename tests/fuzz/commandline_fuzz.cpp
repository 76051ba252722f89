// Fuzz target of the command-line splitter: any line splits without a crash, and the
// pieces account for every character: quotes are dropped, blanks outside quotes separate.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "encoding/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = SplitCommandLine(line);
    size_t quotes = 0;
    size_t separators = 0;
    bool quoting = false;
    for (char c : line) {
        if (c == '"') {
            quotes++;
            quoting = !quoting;
        } else if (c == ' ' && !quoting) {
            separators++;
        }
    }
    const size_t expectedCount = line.empty() ? 0 : separators + 1;
    if (arguments.size() != expectedCount)
        abort();
    size_t characters = 0;
    for (const std::string& argument : arguments) {
        if (argument.find('"') != std::string::npos)
            abort();
        characters += argument.size();
    }
    if (characters != line.size() - quotes - separators)
        abort();
    return 0;
}
