/*
 * Builds absolute, folded path names and takes them apart again. The other ways to set a path lead
 * to SetTo(path, leaf), except the one from a BEntry, which hands this object to the entry to
 * fill. That function joins the pieces, normalises the text and checks the length before it stores
 * anything. The accessors depend on what it leaves behind: a set path starts with a slash and ends
 * with one only when it is "/".
 */
#include "kits/storage/Path.h"

#include <climits>
#include <unistd.h>
#include <vector>

#include "kits/storage/Entry.h"
#include "kits/storage/StorageDefs.h"

namespace
{

// Folds "", "." and ".." components of an absolute path; ".." at the root stays there.
std::string Normalize(const std::string& absolute)
{
    // "/a/./b//../c" pushes "a" and "b", drops "b" at the "..", then pushes "c", giving "/a/c".
    std::vector<std::string> parts;
    size_t start = 0;
    // The start may equal the size after a trailing slash; that yields one last empty part, and
    // the next start lies past the end and stops the loop.
    while (start <= absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    if (parts.empty())
        return "/";
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result;
}

bool CurrentDirectory(std::string* directory)
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return false;
    *directory = buffer;
    return true;
}

} // namespace

BPath::BPath(const char* path, const char* leaf)
{
    SetTo(path, leaf);
}

BPath::BPath(const char* directory, const char* leaf, bool /*normalize*/)
{
    // Paths are always normalised, so the flag asks for nothing more.
    SetTo(directory, leaf);
}

BPath::BPath(const entry_ref* ref)
{
    SetTo(ref);
}

BPath::BPath(const BEntry* entry)
{
    SetTo(entry);
}

status_t BPath::SetTo(const char* path, const char* leaf)
{
    // This clears fPath before the arguments are read, so neither may point into this object's own
    // text.
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    if (leaf != nullptr && leaf[0] == '/')
        return fStatus = B_BAD_VALUE;

    std::string full;
    if (path[0] != '/') {
        if (!CurrentDirectory(&full))
            return fStatus = B_ENTRY_NOT_FOUND;
        full += "/";
    }
    full += path;
    // The leaf may have several components and may climb: "/a/b" with "../c" becomes "/a/c".
    if (leaf != nullptr && leaf[0] != '\0')
        full += std::string("/") + leaf;

    std::string normalized = Normalize(full);
    // The size leaves out the terminating NUL, so a path of exactly B_PATH_NAME_LENGTH characters
    // is already too long.
    if (normalized.size() >= B_PATH_NAME_LENGTH)
        return fStatus = B_NAME_TOO_LONG;
    fPath = std::move(normalized);
    return fStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref)
{
    Unset();
    if (ref == nullptr || ref->name.empty() || ref->directoryPath.empty() ||
        ref->directoryPath[0] != '/')
        return fStatus = B_BAD_VALUE;
    // A ref names a single entry of its directory, so a slash is refused here although a plain
    // leaf may hold one.
    if (ref->name.find('/') != std::string::npos)
        return fStatus = B_BAD_VALUE;
    return SetTo(ref->directoryPath.c_str(), ref->name.c_str());
}

status_t BPath::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr)
        return fStatus = B_BAD_VALUE;
    status_t status = entry->GetPath(this);
    if (status != B_OK) {
        Unset();
        fStatus = status;
    }
    return status;
}

void BPath::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path)
{
    if (fStatus != B_OK)
        return fStatus;
    if (path == nullptr || path[0] == '/')
        return B_BAD_VALUE;
    // SetTo empties fPath first, so the copy serves both as its input and as the value to restore.
    std::string current = fPath;
    status_t status = SetTo(current.c_str(), path);
    if (status != B_OK) {
        // A failed append keeps the path as it was.
        fPath = current;
        fStatus = B_OK;
    }
    return status;
}

const char* BPath::Path() const
{
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
    if (fStatus != B_OK)
        return nullptr;
    // A set path has at least the leading slash, so rfind finds one; for "/" the result points at
    // the terminating NUL.
    return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    size_t slash = fPath.rfind('/');
    // For "/a" the slash is at 0 and the cut would be empty, which SetTo refuses, so the root is
    // given by name.
    std::string directory = slash == 0 ? "/" : fPath.substr(0, slash);
    // The directory is a separate string, so `parent` may be this very object.
    return parent->SetTo(directory.c_str());
}

bool BPath::operator==(const BPath& other) const
{
    // Two unset paths are equal only if they carry the same status.
    return fStatus == other.fStatus && fPath == other.fPath;
}

bool BPath::operator==(const char* path) const
{
    if (path == nullptr)
        return fStatus != B_OK;
    // The argument is not normalised: "/a/" differs from a path that was set from "/a/" and is
    // held as "/a".
    return fStatus == B_OK && fPath == path;
}
