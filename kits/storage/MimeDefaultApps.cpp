/*
 * Edits an association list line by line, so that lines it has no reason to touch keep their text
 * and order. SetDefaultApplication reads the whole list, splits it, has RemoveTypeLines drop the
 * type's old lines and report an insertion point, then puts the new line there and joins
 * everything for SaveFile. DesktopFileForSignature stands apart: it works on the signature's text
 * alone.
 */
#include "kits/storage/MimeDefaultApps.h"

#include <cstddef>
#include <vector>

#include "kits/storage/FileSaver.h"
#include "kits/storage/MimeNames.h"
#include "kits/support/Errors.h"

namespace
{

// The list is a small text file; anything larger is not one to edit.
constexpr size_t kMaxListSize = 1 << 20;
constexpr const char* kGroup = "[Default Applications]";

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    // A carriage return is stripped at the end, so a header from a file with CRLF breaks still
    // equals kGroup.
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    // A final line break yields no extra empty line: "a\n\nb\n" gives "a", "" and "b".
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Takes the type's lines out of the group; returns where a new line of the group goes
// (after its last line that is not blank), or lines.size() when there is no group.
size_t RemoveTypeLines(std::vector<std::string>* lines, const std::string& type, bool* changed,
                       bool* haveGroup)
{
    bool inGroup = false;
    size_t groupEnd = lines->size();
    for (size_t i = 0; i < lines->size();) {
        std::string line = Trim((*lines)[i]);
        if (!line.empty() && line[0] == '[') {
            inGroup = line == kGroup;
            if (inGroup) {
                *haveGroup = true;
                // The header counts as the group's last line until an entry follows, so an empty
                // group gets its new line right below it. If the header occurs twice, the later
                // group is used.
                groupEnd = i + 1;
            }
            i++;
            continue;
        }
        if (inGroup) {
            size_t equals = line.find('=');
            if (equals != std::string::npos && Trim(line.substr(0, equals)) == type) {
                lines->erase(lines->begin() + ptrdiff_t(i));
                *changed = true;
                // The next line has moved to index i, so i stays; groupEnd is at most i and needs
                // no adjusting.
                continue;
            }
            if (!line.empty())
                groupEnd = i + 1;
        }
        i++;
    }
    return groupEnd;
}

} // namespace

std::string DesktopFileForSignature(const std::string& signature)
{
    size_t cut = signature.find_last_of("./");
    std::string name = cut == std::string::npos ? signature : signature.substr(cut + 1);
    if (name.empty())
        return name;
    for (char c : name) {
        if (!IsMimeAlnum(c) && c != '_' && c != '-')
            return std::string();
    }
    return name + ".desktop";
}

status_t SetDefaultApplication(const std::string& path, const std::string& type,
                               const std::string& desktop, bool* unreadable)
{
    if (unreadable != nullptr)
        *unreadable = false;
    // Without a place for the list, there is nothing in it to remove.
    if (path.empty())
        return desktop.empty() ? B_OK : B_ENTRY_NOT_FOUND;
    std::string text;
    status_t status = ReadFileWithin(path, kMaxListSize, &text);
    if (status == B_ENTRY_NOT_FOUND && desktop.empty())
        return B_OK;
    if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
        if (unreadable != nullptr)
            *unreadable = true;
        return status;
    }
    std::vector<std::string> lines = SplitLines(text);
    bool changed = false;
    bool haveGroup = false;
    size_t groupEnd = RemoveTypeLines(&lines, type, &changed, &haveGroup);
    if (!desktop.empty()) {
        if (!haveGroup) {
            // A blank line sets the new group off from text before it; an empty list starts with
            // the header.
            if (!lines.empty() && !Trim(lines.back()).empty())
                lines.push_back(std::string());
            lines.push_back(kGroup);
            groupEnd = lines.size();
        }
        lines.insert(lines.begin() + ptrdiff_t(groupEnd), type + "=" + desktop + ";");
        changed = true;
    }
    if (!changed)
        return B_OK;
    std::string out;
    // The lines were trimmed only in copies, so indentation and carriage returns survive; a last
    // line without a line break gains one.
    for (const std::string& line : lines)
        out += line + "\n";
    return SaveFile(path, out);
}
