#include "filelist/ListFileReader.h"

#include <cstring>

namespace
{

// One read yields at most 1025 characters and the terminating NUL.
constexpr int kReadLength = 1026;

} // namespace

std::vector<std::string> ListFileReader::ReadRows(FILE* file)
{
    std::vector<std::string> paths;
    ReadRows(file, [&paths](std::string_view row) { paths.emplace_back(row); });
    return paths;
}

bool ListFileReader::BeginsWithHeaderLine(std::string_view bytes)
{
    if (!bytes.starts_with(kHeaderLine))
        return false;
    return bytes.size() == kHeaderLine.size() || bytes[kHeaderLine.size()] == '\n' ||
           bytes[kHeaderLine.size()] == '\r';
}

bool ListFileReader::ReadRows(FILE* file, const std::function<void(std::string_view)>& row)
{
    char buffer[1028];
    bool firstPiece = true;
    bool header = false;
    while (fgets(buffer, kReadLength, file) != nullptr) {
        if (firstPiece) {
            // The header line is far shorter than a piece, so the first piece holds it.
            header = BeginsWithHeaderLine(std::string_view(buffer, strlen(buffer)));
            firstPiece = false;
        }
        const char first = buffer[0];
        if (first == '\0' || first == '\r' || first == '\n' || first == '#')
            continue;
        size_t length = strlen(buffer);
        const char* separator = static_cast<const char*>(memchr(buffer, ';', length));
        const size_t index = separator != nullptr ? size_t(separator - buffer) : length;
        if (index + 1 >= length)
            continue;
        const bool endsInLineFeed = buffer[length - 1] == '\n';
        if (endsInLineFeed || buffer[length - 1] == '\r')
            buffer[--length] = '\0';
        // Lists edited on other systems end their lines in CR LF; the CR is no part of
        // the path either.
        if (endsInLineFeed && length > index + 1 && buffer[length - 1] == '\r')
            buffer[--length] = '\0';
        row(std::string_view(buffer + index + 1, length - index - 1));
    }
    return header;
}
