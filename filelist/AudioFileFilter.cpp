#include "filelist/AudioFileFilter.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "app/Commands.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Node.h"
#include "kits/storage/StorageDefs.h"

namespace
{

// The types the shared MIME database gives these files, with their aliases.
constexpr std::string_view kTypes[] = {
    "audio/x-wav",  "audio/wav",     "audio/vnd.wave", "audio/wave",   "audio/x-aiff", "audio/aiff",
    "audio/x-aifc", "audio/x-aiffc", "audio/flac",     "audio/x-flac", kListMimeType,
};
constexpr std::string_view kExtensions[] = {
    ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".raw", ".pcm", ".tvk",
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

bool HasAudioExtension(const std::string& name)
{
    const std::string lower = Lower(name);
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](std::string_view extension) { return lower.ends_with(extension); });
}

} // namespace

bool AudioFileFilter::Filter(const entry_ref* ref, BNode* node, struct stat* st,
                             const char* mimeType)
{
    // A link to a folder is a folder here too: the node was opened through the link.
    struct stat target;
    if (S_ISDIR(st->st_mode) ||
        (node != nullptr && node->GetStat(&target) == B_OK && S_ISDIR(target.st_mode)))
        return true;
    // "application/octet-stream" says no more than having no type at all.
    const std::string type = Lower(mimeType != nullptr ? mimeType : "");
    if (!type.empty() && type != "application/octet-stream")
        return std::any_of(std::begin(kTypes), std::end(kTypes),
                           [&](std::string_view known) { return type == Lower(known); });
    if (HasAudioExtension(ref->name))
        return true;
    // A link is also known by the name of what it leads to.
    char name[B_FILE_NAME_LENGTH];
    BEntry resolved(ref, true);
    return S_ISLNK(st->st_mode) && resolved.GetName(name) == B_OK && HasAudioExtension(name);
}
