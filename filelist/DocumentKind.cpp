#include "filelist/DocumentKind.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "app/Commands.h"
#include "filelist/ListFileReader.h"
#include "kits/storage/Entry.h"
#include "kits/storage/File.h"
#include "kits/storage/NodeInfo.h"
#include "kits/storage/StorageDefs.h"

namespace
{

// As far as a NUL is looked for: text in UTF-8 or an 8-bit encoding has none.
constexpr size_t kSniffLength = 4096;
// Enough to see the header line and what follows it.
constexpr size_t kHeaderSniffLength = ListFileReader::kHeaderLine.size() + 1;

// The desktop's "*.tvk" glob, which ignores case as the desktop's globs do.
bool HasListName(std::string_view name)
{
    constexpr std::string_view kExtension = ".tvk";
    if (name.size() < kExtension.size())
        return false;
    return std::equal(
        kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

DocumentKind KindOfBytes(std::string_view bytes)
{
    if (ListFileReader::BeginsWithHeaderLine(bytes))
        return DocumentKind::kList;
    const auto has = [bytes](size_t at, std::string_view magic) {
        return bytes.substr(std::min(at, bytes.size())).starts_with(magic);
    };
    if ((has(0, "RIFF") && has(8, "WAVE")) ||
        (has(0, "FORM") && (has(8, "AIFF") || has(8, "AIFC"))) || has(0, "fLaC") || has(0, "OggS"))
        return DocumentKind::kAudio;
    if (bytes.find('\0') != std::string_view::npos)
        return DocumentKind::kBinary;
    return DocumentKind::kOther;
}

// The first `length` bytes at most decide, after the type and the name.
DocumentKind Sniff(const entry_ref& ref, size_t length)
{
    if (HasListName(ref.name))
        return DocumentKind::kList;
    BEntry entry(&ref, true);
    char name[B_FILE_NAME_LENGTH];
    if (entry.GetName(name) == B_OK && HasListName(name))
        return DocumentKind::kList;
    BFile file(&entry, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return DocumentKind::kOther;
    char type[B_MIME_TYPE_LENGTH];
    if (BNodeInfo(&file).GetType(type) == B_OK && strcmp(type, kListMimeType) == 0)
        return DocumentKind::kList;
    struct stat st;
    if (file.GetStat(&st) != B_OK || !S_ISREG(st.st_mode))
        return DocumentKind::kOther;
    std::string bytes(length, '\0');
    size_t read = 0;
    while (read < length) {
        const ssize_t got = file.ReadAt(off_t(read), bytes.data() + read, length - read);
        if (got <= 0)
            break;
        read += size_t(got);
    }
    bytes.resize(read);
    return KindOfBytes(bytes);
}

} // namespace

DocumentKind KindOfDocument(const entry_ref& ref)
{
    return Sniff(ref, kSniffLength);
}

bool IsListDocument(const entry_ref& ref)
{
    return Sniff(ref, kHeaderSniffLength) == DocumentKind::kList;
}
