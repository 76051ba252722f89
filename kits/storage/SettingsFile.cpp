#include "kits/storage/SettingsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

#include "kits/storage/FileDescriptor.h"
#include "kits/storage/FileSaver.h"
#include "kits/support/Errors.h"

namespace
{

constexpr const char* kVersion = "1";
// Far more than any program's settings; a file larger than this is no file of ours.
constexpr size_t kMostBytes = size_t(1) << 20;
constexpr char kHex[] = "0123456789ABCDEF";

bool IsControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes there are
// none (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
size_t Utf8Length(std::string_view text, size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string Escaped(std::string_view value)
{
    std::string text;
    text.reserve(value.size());
    for (size_t at = 0; at < value.size();) {
        const unsigned char byte = static_cast<unsigned char>(value[at]);
        const size_t length = IsControl(byte) || byte == '\\' ? 0 : Utf8Length(value, at);
        if (length > 0) {
            text.append(value, at, length);
            at += length;
            continue;
        }
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte == '\n') {
            text += "\\n";
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        }
        at++;
    }
    return text;
}

// The value a line's text after "=" stands for; false for a text no save writes.
bool Unescaped(std::string_view text, std::string* value)
{
    value->clear();
    for (size_t at = 0; at < text.size(); at++) {
        const char c = text[at];
        if (IsControl(static_cast<unsigned char>(c)))
            return false;
        if (c != '\\') {
            *value += c;
            continue;
        }
        if (++at == text.size())
            return false;
        if (text[at] == '\\') {
            *value += '\\';
        } else if (text[at] == 'n') {
            *value += '\n';
        } else if (text[at] == 'x' && text.size() - at > 2 && HexDigit(text[at + 1]) >= 0 &&
                   HexDigit(text[at + 2]) >= 0) {
            *value += char(HexDigit(text[at + 1]) * 16 + HexDigit(text[at + 2]));
            at += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Makes the folders leading to and including `folder` that are missing, each private to
// the user.
status_t MakeFolders(const std::string& folder)
{
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0) {
            const int error = errno;
            struct stat st;
            if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return StatusFromErrno(error == EEXIST ? ENOTDIR : error);
        }
        if (end == std::string::npos)
            return B_OK;
    }
}

// Waits for the lock. False when it cannot be had; true without it where the file
// system has no locks, since a save without the lock still replaces the file whole.
bool Lock(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX) == 0)
            return true;
        if (errno == EINTR)
            continue;
        return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
    }
}

} // namespace

SettingsFile::SettingsFile(std::string path, std::string format)
    : fPath(std::move(path)), fFormat(std::move(format))
{
}

bool SettingsFile::IsName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

std::string SettingsFile::Header() const
{
    return fFormat + " " + kVersion;
}

std::string SettingsFile::Compose(const Values& values) const
{
    std::string text = Header() + "\n";
    for (const auto& [name, value] : values) {
        if (IsName(name))
            text += name + "=" + Escaped(value) + "\n";
    }
    return text;
}

SettingsFile::Values SettingsFile::Parse(std::string_view text) const
{
    Values values;
    bool first = true;
    // Only a line with its line break is whole: what follows the last one was cut off.
    for (size_t end; (end = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(end + 1)) {
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1); // written on another system
        if (std::exchange(first, false)) {
            if (line == Header())
                continue;
            if (line.starts_with(fFormat + " "))
                return Values(); // another version: its lines may mean other things
        }
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        std::string value;
        if (equals == std::string_view::npos || !IsName(line.substr(0, equals)) ||
            !Unescaped(line.substr(equals + 1), &value))
            continue;
        values[std::string(line.substr(0, equals))] = std::move(value);
    }
    return values;
}

SettingsFile::Values SettingsFile::Read() const
{
    std::string text;
    if (ReadFileWithin(fPath, kMostBytes, &text) != B_OK)
        return Values();
    return Parse(text);
}

status_t SettingsFile::Update(const std::function<void(Values*)>& change)
{
    const size_t slash = fPath.rfind('/');
    if (fPath.empty() || fPath[0] != '/' || slash + 1 == fPath.size())
        return B_BAD_VALUE;
    status_t status = slash == 0 ? B_OK : MakeFolders(fPath.substr(0, slash));
    if (status != B_OK)
        return status;

    const std::string lockPath = fPath + ".lock";
    FileDescriptor lock(
        open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!lock.IsValid())
        return StatusFromErrno(errno);
    if (!Lock(lock.Get()))
        return StatusFromErrno(errno);

    // What another copy saved since this one read the file is kept.
    std::string text;
    status = ReadFileWithin(fPath, kMostBytes, &text);
    if (status != B_OK && status != B_ENTRY_NOT_FOUND && status != B_BAD_DATA)
        return status;
    Values values = status == B_OK ? Parse(text) : Values();
    change(&values);
    // The lock goes with its descriptor, once the new file is in place.
    return SaveFile(fPath, Compose(values));
}
