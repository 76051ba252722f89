// The reader of list files: a header, then one line per row, "0;" and the path. Lines
// whose first byte is NUL, CR, LF or "#" are skipped, and so are lines without a ";" or
// ending at their first ";"; the path is what follows the first ";", less its line end.
// A line is read in pieces of at most 1025 characters, each taken as a line of its own.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ListFileReader
{
public:
    // The rows of a stream opened for reading, up to its end or a read error.
    static std::vector<std::string> ReadRows(FILE* file);
    // The same, each row handed to `row` as it is read; the view lasts for the call and
    // is followed by a NUL, so its data is also the row as a C string.
    static void ReadRows(FILE* file, const std::function<void(std::string_view)>& row);
};
