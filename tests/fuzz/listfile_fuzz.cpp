// Fuzz target of the list file reader: any bytes at all must give rows without a crash,
// an overrun or a hang, and every row must be a piece of the input that the rules allow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filelist/ListFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(input.data(), input.size() > 0 ? input.size() : 1, "r");
    if (file == nullptr)
        return 0;
    if (input.empty())
        fgetc(file); // an empty stream
    for (const std::string& row : ListFileReader::ReadRows(file)) {
        // A row never exceeds what one read can hold, and never holds its line end.
        if (row.size() > 1024 || row.find('\n') != std::string::npos)
            abort();
        if (input.find(row) == std::string::npos)
            abort();
    }
    fclose(file);
    return 0;
}
