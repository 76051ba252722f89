// The name of a row of a table of cases as a test of its own, made from the row's words:
// "another user's file, in place" gives "AnotherUsersFileInPlace". For the name generator of
// INSTANTIATE_TEST_SUITE_P, whose names take letters, digits and nothing else.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace harness
{

inline std::string CaseName(std::string_view words)
{
    std::string name;
    bool wordStart = true;
    for (char c : words) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\'')
            continue; // "user's" is one word
        if (!std::isalnum(byte)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? char(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name;
}

} // namespace harness
