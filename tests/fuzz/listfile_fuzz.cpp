// Fuzz target of the list file reader: any bytes at all must give rows without a crash,
// an overrun or a hang, and every row must be a piece of the input that the rules allow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "filelist/ListFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(input.data(), input.size() > 0 ? input.size() : 1, "r");
    if (file == nullptr)
        return 0;
    if (input.empty())
        fgetc(file); // an empty stream
    ListFileReader::ReadRows(file, [&input](std::string_view row) {
        // A row never exceeds what one read can hold, never holds its line end, is a
        // piece of the input, and is followed by a NUL for those who take it as C text.
        if (row.size() > 1024 || row.find('\n') != std::string_view::npos)
            abort();
        if (input.find(row) == std::string::npos)
            abort();
        if (row.data()[row.size()] != '\0')
            abort();
    });
    fclose(file);
    return 0;
}
