// Sections: paths of the database; checks of types and texts; a small XML reader and
// writer; the package file; files replaced atomically, mimeapps.list and the database
// update; BMimeType.
#include "storage/MimeType.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Message.h"
#include "interface/Bitmap.h"
#include "interface/BitmapPNG.h"
#include "interface/ColorMap.h"
#include "storage/FindExecutable.h"
#include "support/Errors.h"
#include "support/TypeConstants.h"

extern char** environ;

namespace
{

constexpr const char* kFreedesktopNamespace =
    "http://www.freedesktop.org/standards/shared-mime-info";
constexpr const char* kOurNamespace = "urn:x-tarvik:mime";
// Packages are small; anything larger is not ours.
constexpr size_t kMaxPackageSize = 1 << 20;
constexpr int kMaxXmlDepth = 32;

enum TextField { kShortDescription, kLongDescription };

// ---- Paths of the database

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/')
        return result->pw_dir;
    return std::string();
}

// The XDG variable when it holds an absolute path (others are to be ignored), else the
// default below the home folder; empty when there is no home folder either.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    std::string home = HomeFolder();
    return home.empty() ? home : home + fallback;
}

std::string DataHome()
{
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string ConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string FileName(const std::string& type)
{
    std::string name = type;
    for (char& c : name) {
        if (c == '/')
            c = '-';
    }
    return name;
}

std::string PackagePath(const std::string& type)
{
    std::string data = DataHome();
    return data.empty() ? data : data + "/mime/packages/" + FileName(type) + ".xml";
}

std::string IconPath(const std::string& type, icon_size which)
{
    std::string data = DataHome();
    if (data.empty())
        return data;
    const char* size = which == B_MINI_ICON ? "16x16" : "32x32";
    return data + "/icons/hicolor/" + size + "/mimetypes/" + FileName(type) + ".png";
}

// ---- Checks of types and texts

bool IsTypeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.' || c == '_';
}

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Well-formed UTF-8 of characters XML allows, shorter than `limit` bytes.
bool IsValidText(const char* text, size_t limit)
{
    size_t length = strnlen(text, limit);
    if (length >= limit)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            i++;
            continue;
        }
        int extra = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 0;
        if (extra == 0)
            return false;
        uint32 code = c & (0x3f >> extra);
        for (int k = 1; k <= extra; k++) {
            if (i + size_t(k) >= length || (p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        static const uint32 kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
            code == 0xfffe || code == 0xffff)
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// An extension without its dot: letters, digits and "+-_." without "..".
bool IsValidExtension(const std::string& extension)
{
    if (extension.empty() || extension.size() >= B_FILE_NAME_LENGTH ||
        extension.find("..") != std::string::npos || extension.back() == '.')
        return false;
    for (char c : extension) {
        if (!IsTypeChar(c))
            return false;
    }
    return true;
}

// The desktop file named after the signature's last part, or empty when that part is no
// desktop file name.
std::string DesktopFileFor(const std::string& signature)
{
    size_t cut = signature.find_last_of("./");
    std::string name = cut == std::string::npos ? signature : signature.substr(cut + 1);
    if (name.empty())
        return name;
    for (char c : name) {
        if (!IsAlnum(c) && c != '_' && c != '-')
            return std::string();
    }
    return name + ".desktop";
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// ---- A small XML reader and writer, enough for packages. Whitespace-only text between
// elements is dropped; what is not understood is kept as a tree and written back.

struct XmlNode {
    bool isText = false;
    std::string name; // the element's qualified name, or the text itself
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlNode> children;

    const std::string* Attribute(const std::string& key) const
    {
        for (const auto& [k, v] : attributes) {
            if (k == key)
                return &v;
        }
        return nullptr;
    }
    void SetAttribute(const std::string& key, const std::string& value)
    {
        for (auto& [k, v] : attributes) {
            if (k == key) {
                v = value;
                return;
            }
        }
        attributes.emplace_back(key, value);
    }
    std::string LocalName() const
    {
        size_t colon = name.find(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    }
    std::string Prefix() const
    {
        size_t colon = name.find(':');
        return colon == std::string::npos ? std::string() : name.substr(0, colon);
    }
    std::string Text() const
    {
        std::string text;
        for (const XmlNode& child : children) {
            if (child.isText)
                text += child.name;
        }
        return text;
    }
};

void AppendUtf8(std::string* out, uint32 code)
{
    if (code < 0x80) {
        *out += char(code);
    } else if (code < 0x800) {
        *out += char(0xc0 | (code >> 6));
        *out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        *out += char(0xe0 | (code >> 12));
        *out += char(0x80 | ((code >> 6) & 0x3f));
        *out += char(0x80 | (code & 0x3f));
    } else {
        *out += char(0xf0 | (code >> 18));
        *out += char(0x80 | ((code >> 12) & 0x3f));
        *out += char(0x80 | ((code >> 6) & 0x3f));
        *out += char(0x80 | (code & 0x3f));
    }
}

class XmlReader
{
public:
    explicit XmlReader(const std::string& text) : fText(text) {}

    bool ReadDocument(XmlNode* root)
    {
        if (fText.compare(0, 3, "\xef\xbb\xbf") == 0)
            fPos = 3;
        if (!SkipMisc() || !Peek("<"))
            return false;
        if (!ReadElement(root, 0))
            return false;
        return SkipMisc() && fPos == fText.size();
    }

private:
    bool Peek(const char* what) const { return fText.compare(fPos, strlen(what), what) == 0; }
    bool AtSpace() const
    {
        char c = fText[fPos];
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }
    void SkipSpace()
    {
        while (fPos < fText.size() && AtSpace())
            fPos++;
    }
    bool SkipPast(const char* end)
    {
        size_t found = fText.find(end, fPos);
        if (found == std::string::npos)
            return false;
        fPos = found + strlen(end);
        return true;
    }
    // Blanks, comments, processing instructions and a declaration of the document type.
    bool SkipMisc()
    {
        for (;;) {
            SkipSpace();
            if (Peek("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else if (Peek("<!--")) {
                if (!SkipPast("-->"))
                    return false;
            } else if (Peek("<!DOCTYPE")) {
                if (!SkipPast(">"))
                    return false;
            } else {
                return true;
            }
        }
    }
    bool ReadName(std::string* name)
    {
        size_t start = fPos;
        while (fPos < fText.size() && !AtSpace() && strchr("/>=<\"'&", fText[fPos]) == nullptr)
            fPos++;
        *name = fText.substr(start, fPos - start);
        return !name->empty();
    }
    // Text up to `end` with its references decoded.
    bool ReadText(char end, std::string* out)
    {
        while (fPos < fText.size() && fText[fPos] != end) {
            char c = fText[fPos];
            if (c == '<')
                return false;
            if (c != '&') {
                *out += c;
                fPos++;
                continue;
            }
            size_t semicolon = fText.find(';', fPos);
            if (semicolon == std::string::npos || semicolon - fPos > 12)
                return false;
            std::string entity = fText.substr(fPos + 1, semicolon - fPos - 1);
            fPos = semicolon + 1;
            if (entity == "lt") {
                *out += '<';
            } else if (entity == "gt") {
                *out += '>';
            } else if (entity == "amp") {
                *out += '&';
            } else if (entity == "quot") {
                *out += '"';
            } else if (entity == "apos") {
                *out += '\'';
            } else if (entity.size() > 1 && entity[0] == '#') {
                bool hex = entity[1] == 'x';
                const char* digits = entity.c_str() + (hex ? 2 : 1);
                if (*digits == '\0')
                    return false;
                char* stop = nullptr;
                unsigned long code = strtoul(digits, &stop, hex ? 16 : 10);
                if (*stop != '\0' || code == 0 || code > 0x10ffff ||
                    (code >= 0xd800 && code <= 0xdfff))
                    return false;
                AppendUtf8(out, uint32(code));
            } else {
                return false;
            }
        }
        return fPos < fText.size() || end == '\0';
    }
    bool ReadElement(XmlNode* node, int depth)
    {
        if (depth > kMaxXmlDepth || !Peek("<"))
            return false;
        fPos++;
        if (!ReadName(&node->name))
            return false;
        for (;;) {
            SkipSpace();
            if (fPos >= fText.size())
                return false;
            if (Peek("/>")) {
                fPos += 2;
                return true;
            }
            if (Peek(">")) {
                fPos++;
                break;
            }
            std::string key, value;
            if (!ReadName(&key))
                return false;
            SkipSpace();
            if (!Peek("="))
                return false;
            fPos++;
            SkipSpace();
            if (fPos >= fText.size() || (fText[fPos] != '"' && fText[fPos] != '\''))
                return false;
            char quote = fText[fPos++];
            if (!ReadText(quote, &value))
                return false;
            fPos++;
            node->attributes.emplace_back(key, value);
        }
        std::string text;
        auto flushText = [&]() {
            if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
                XmlNode child;
                child.isText = true;
                child.name = text;
                node->children.push_back(std::move(child));
            }
            text.clear();
        };
        for (;;) {
            if (fPos >= fText.size())
                return false;
            if (Peek("</")) {
                flushText();
                fPos += 2;
                std::string name;
                if (!ReadName(&name) || name != node->name)
                    return false;
                SkipSpace();
                if (!Peek(">"))
                    return false;
                fPos++;
                return true;
            }
            if (Peek("<!--")) {
                if (!SkipPast("-->"))
                    return false;
            } else if (Peek("<![CDATA[")) {
                size_t start = fPos + 9;
                if (!SkipPast("]]>"))
                    return false;
                text += fText.substr(start, fPos - 3 - start);
            } else if (Peek("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else if (Peek("<")) {
                flushText();
                XmlNode child;
                if (!ReadElement(&child, depth + 1))
                    return false;
                node->children.push_back(std::move(child));
            } else if (!ReadText('<', &text)) {
                return false;
            }
        }
    }

    const std::string& fText;
    size_t fPos = 0;
};

std::string Escape(const std::string& text, bool attribute)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\r':
            out += "&#13;"; // readers would turn a bare one into a line feed
            break;
        case '\n':
        case '\t':
            if (attribute)
                out += c == '\n' ? "&#10;" : "&#9;";
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

void WriteXml(const XmlNode& node, int indent, std::string* out)
{
    if (node.isText) {
        *out += Escape(node.name, false);
        return;
    }
    std::string pad(size_t(indent) * 2, ' ');
    *out += pad + "<" + node.name;
    for (const auto& [key, value] : node.attributes)
        *out += " " + key + "=\"" + Escape(value, true) + "\"";
    if (node.children.empty()) {
        *out += "/>\n";
        return;
    }
    bool textOnly = true;
    for (const XmlNode& child : node.children)
        textOnly = textOnly && child.isText;
    if (textOnly) {
        *out += ">" + Escape(node.Text(), false) + "</" + node.name + ">\n";
        return;
    }
    *out += ">\n";
    for (const XmlNode& child : node.children) {
        if (child.isText) {
            *out += pad + "  ";
            WriteXml(child, 0, out);
            *out += "\n";
        } else {
            WriteXml(child, indent + 1, out);
        }
    }
    *out += pad + "</" + node.name + ">\n";
}

XmlNode Element(const std::string& name, const std::string& text = std::string())
{
    XmlNode node;
    node.name = name;
    if (!text.empty()) {
        XmlNode child;
        child.isText = true;
        child.name = text;
        node.children.push_back(std::move(child));
    }
    return node;
}

// ---- The package file: our fields taken out of the document, the rest kept as it was.

struct Package {
    XmlNode document;
    size_t typeIndex = 0; // our <mime-type> among the document's children
    std::optional<std::string> shortDescription;
    std::optional<std::string> longDescription;
    std::optional<std::string> preferredApp;
    std::vector<std::string> extensions;
};

Package NewPackage(const std::string& type)
{
    Package package;
    package.document = Element("mime-info");
    package.document.children.push_back(Element("mime-type"));
    package.document.children[0].SetAttribute("type", type);
    return package;
}

// Whether the element's prefix is bound to our namespace on it, on <mime-type> or on
// the root.
bool IsOurs(const XmlNode& element, const XmlNode& type, const XmlNode& root, const char* local)
{
    if (element.LocalName() != local)
        return false;
    std::string prefix = element.Prefix();
    std::string key = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (const XmlNode* scope : {&element, &type, &root}) {
        if (const std::string* value = scope->Attribute(key))
            return *value == kOurNamespace;
    }
    return false;
}

// The extension of a plain "*.ext" glob, or empty.
std::string ExtensionOfGlob(const XmlNode& glob)
{
    const std::string* pattern = glob.Attribute("pattern");
    if (pattern == nullptr || pattern->size() < 3 || pattern->compare(0, 2, "*.") != 0)
        return std::string();
    std::string extension = pattern->substr(2);
    return IsValidExtension(extension) ? extension : std::string();
}

status_t ParsePackage(const std::string& text, const std::string& type, Package* package)
{
    Package result;
    if (!XmlReader(text).ReadDocument(&result.document) ||
        result.document.LocalName() != "mime-info")
        return B_BAD_DATA;
    XmlNode& root = result.document;
    size_t index = root.children.size();
    for (size_t i = 0; i < root.children.size(); i++) {
        const XmlNode& child = root.children[i];
        const std::string* name = child.Attribute("type");
        if (!child.isText && child.LocalName() == "mime-type" && name != nullptr &&
            EqualsIgnoringCase(*name, type)) {
            index = i;
            break;
        }
    }
    if (index == root.children.size()) {
        // A package of ours that lost its entry: the entry is empty.
        root.children.push_back(Element("mime-type"));
        root.children.back().SetAttribute("type", type);
    }
    result.typeIndex = index;
    XmlNode& entry = root.children[index];
    std::vector<XmlNode> kept;
    for (XmlNode& child : entry.children) {
        if (child.isText) {
            kept.push_back(std::move(child));
        } else if (child.name == "comment" && child.attributes.empty() &&
                   !result.shortDescription) {
            result.shortDescription = child.Text();
        } else if (IsOurs(child, entry, root, "long-description") && !result.longDescription) {
            result.longDescription = child.Text();
        } else if (IsOurs(child, entry, root, "preferred-app") && !result.preferredApp) {
            result.preferredApp = child.Text();
        } else if (child.LocalName() == "glob" && !ExtensionOfGlob(child).empty()) {
            result.extensions.push_back(ExtensionOfGlob(child));
        } else {
            kept.push_back(std::move(child));
        }
    }
    entry.children = std::move(kept);
    *package = std::move(result);
    return B_OK;
}

std::string ComposePackage(const Package& package)
{
    XmlNode document = package.document;
    document.SetAttribute("xmlns", kFreedesktopNamespace);
    document.SetAttribute("xmlns:tvk", kOurNamespace);
    XmlNode& entry = document.children[package.typeIndex];
    // A prefix bound elsewhere on the entry would take our elements away from us.
    std::erase_if(entry.attributes, [](const auto& a) { return a.first == "xmlns:tvk"; });
    std::vector<XmlNode> fields;
    if (package.shortDescription)
        fields.push_back(Element("comment", *package.shortDescription));
    if (package.longDescription)
        fields.push_back(Element("tvk:long-description", *package.longDescription));
    if (package.preferredApp) {
        fields.push_back(Element("tvk:preferred-app", *package.preferredApp));
        fields.back().SetAttribute("verb", "open");
    }
    for (const std::string& extension : package.extensions) {
        fields.push_back(Element("glob"));
        fields.back().SetAttribute("pattern", "*." + extension);
    }
    entry.children.insert(entry.children.begin(), fields.begin(), fields.end());
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    WriteXml(document, 0, &out);
    return out;
}

// ---- Files replaced atomically, mimeapps.list and the database update

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

status_t ReadWholeFile(const std::string& path, size_t limit, std::string* contents)
{
    FdCloser file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return StatusFromErrno(errno);
    contents->clear();
    char buffer[8192];
    for (;;) {
        ssize_t count = read(file.fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return StatusFromErrno(errno);
        if (count == 0)
            return B_OK;
        if (contents->size() + size_t(count) > limit)
            return B_BAD_DATA;
        contents->append(buffer, size_t(count));
    }
}

status_t MakeFolders(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return error ? StatusFromErrno(error.value()) : B_OK;
}

// A fresh file beside `path` whose name readers of the folder skip; its name is returned.
status_t MakeTemporary(const std::string& path, std::string* temporary, int* fd)
{
    status_t status = MakeFolders(path);
    if (status != B_OK)
        return status;
    std::filesystem::path target(path);
    *temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    *fd = mkostemp(temporary->data(), O_CLOEXEC);
    if (*fd < 0)
        return StatusFromErrno(errno);
    fchmod(*fd, 0644);
    return B_OK;
}

status_t Replace(const std::string& temporary, const std::string& path)
{
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        status_t status = StatusFromErrno(errno);
        unlink(temporary.c_str());
        return status;
    }
    return B_OK;
}

status_t WriteAtomically(const std::string& path, const std::string& contents)
{
    std::string temporary;
    int fd = -1;
    status_t status = MakeTemporary(path, &temporary, &fd);
    if (status != B_OK)
        return status;
    {
        FdCloser file{fd};
        for (size_t done = 0; done < contents.size();) {
            ssize_t count = write(fd, contents.data() + done, contents.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                status = StatusFromErrno(errno);
                break;
            }
            done += size_t(count);
        }
        if (status == B_OK && fsync(fd) != 0)
            status = StatusFromErrno(errno);
    }
    if (status != B_OK) {
        unlink(temporary.c_str());
        return status;
    }
    return Replace(temporary, path);
}

status_t WritePNGAtomically(const BBitmap& icon, const std::string& path)
{
    std::string temporary;
    int fd = -1;
    status_t status = MakeTemporary(path, &temporary, &fd);
    if (status != B_OK)
        return status;
    close(fd);
    status = WritePNG(icon, temporary.c_str());
    if (status != B_OK) {
        unlink(temporary.c_str());
        return status;
    }
    return Replace(temporary, path);
}

status_t RemoveFile(const std::string& path)
{
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return StatusFromErrno(errno);
    return B_OK;
}

std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Sets the type's line of [Default Applications] to `desktop`, or removes it when
// `desktop` is empty; every other line stays.
status_t SetDefaultApplication(const std::string& type, const std::string& desktop)
{
    std::string config = ConfigHome();
    if (config.empty())
        return B_ENTRY_NOT_FOUND;
    std::string path = config + "/mimeapps.list";
    std::string text;
    status_t status = ReadWholeFile(path, kMaxPackageSize, &text);
    if (status == B_ENTRY_NOT_FOUND && desktop.empty())
        return B_OK;
    if (status != B_OK && status != B_ENTRY_NOT_FOUND)
        return status;
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    bool inSection = false;
    bool changed = false;
    size_t sectionEnd = lines.size(); // where a line of the section goes
    bool haveSection = false;
    for (size_t i = 0; i < lines.size();) {
        std::string line = Trim(lines[i]);
        if (!line.empty() && line[0] == '[') {
            inSection = line == "[Default Applications]";
            if (inSection) {
                haveSection = true;
                sectionEnd = i + 1;
            }
            i++;
            continue;
        }
        if (inSection) {
            size_t equals = line.find('=');
            if (equals != std::string::npos && Trim(line.substr(0, equals)) == type) {
                lines.erase(lines.begin() + ptrdiff_t(i));
                changed = true;
                continue;
            }
            if (!line.empty())
                sectionEnd = i + 1;
        }
        i++;
    }
    if (!desktop.empty()) {
        if (!haveSection) {
            if (!lines.empty() && !Trim(lines.back()).empty())
                lines.push_back(std::string());
            lines.push_back("[Default Applications]");
            sectionEnd = lines.size();
        }
        lines.insert(lines.begin() + ptrdiff_t(sectionEnd), type + "=" + desktop + ";");
        changed = true;
    }
    if (!changed)
        return B_OK;
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return WriteAtomically(path, out);
}

// Rebuilds the caches of the user's database when the tool is there. Its outcome does
// not matter to the caller: the package is the truth.
void UpdateDatabase()
{
    std::string tool = find_executable("update-mime-database");
    std::string data = DataHome();
    if (tool.empty() || data.empty())
        return;
    std::string folder = data + "/mime";
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return;
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    std::string name = "update-mime-database";
    char* argv[] = {name.data(), folder.data(), nullptr};
    pid_t child = -1;
    int error = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return;
    int result = 0;
    while (waitpid(child, &result, 0) < 0 && errno == EINTR) {
    }
}

status_t ReadPackage(const std::string& type, Package* package)
{
    std::string path = PackagePath(type);
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    std::string text;
    status_t status = ReadWholeFile(path, kMaxPackageSize, &text);
    return status == B_OK ? ParsePackage(text, type, package) : status;
}

status_t WritePackage(const std::string& type, const Package& package)
{
    std::string path = PackagePath(type);
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    return WriteAtomically(path, ComposePackage(package));
}

// The icon as B_CMAP8 pixels, rows unpadded.
std::vector<uint8> IconPixels(const BBitmap& icon, icon_size which)
{
    BBitmap cmap(BRect(0, 0, float(which) - 1, float(which) - 1), B_CMAP8);
    cmap.ImportBits(icon.Bits(), icon.BitsLength(), icon.BytesPerRow(), 0, icon.ColorSpace());
    std::vector<uint8> pixels(size_t(which) * size_t(which));
    const auto* bits = static_cast<const uint8*>(cmap.Bits());
    for (int32 y = 0; y < int32(which); y++)
        memcpy(pixels.data() + size_t(y) * size_t(which),
               bits + size_t(y) * size_t(cmap.BytesPerRow()), size_t(which));
    return pixels;
}

BBitmap IconBitmap(const std::vector<uint8>& pixels, icon_size which)
{
    BBitmap icon(BRect(0, 0, float(which) - 1, float(which) - 1), B_CMAP8);
    icon.ImportBits(pixels.data(), int32(pixels.size()), int32(which), 0, B_CMAP8);
    return icon;
}

// Colours of a PNG back to indexes: the map's own colours exactly, others the nearest.
uint8 IndexForPixel(const uint8* bgra)
{
    if (bgra[3] < 128)
        return B_TRANSPARENT_MAGIC_CMAP8;
    rgb_color color = make_color(bgra[2], bgra[1], bgra[0]);
    const color_map* map = system_colors();
    uint8 nearest = index_for_color(color);
    if (map->color_list[nearest] == color)
        return nearest;
    for (int i = 0; i < 255; i++) {
        if (map->color_list[i] == color)
            return uint8(i);
    }
    return nearest;
}

bool IsIconSize(icon_size which)
{
    return which == B_MINI_ICON || which == B_LARGE_ICON;
}

bool FitsIcon(const BBitmap* icon, icon_size which)
{
    return icon != nullptr && icon->IsValid() && IsIconSize(which) &&
           icon->Width() == int32(which) && icon->Height() == int32(which);
}

status_t CopyOut(const std::string& text, char* buffer)
{
    if (text.size() >= B_MIME_TYPE_LENGTH)
        return B_BAD_DATA;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return B_OK;
}

} // namespace

// ---- BMimeType

BMimeType::BMimeType(const char* type)
{
    SetTo(type);
}

status_t BMimeType::SetTo(const char* type)
{
    Unset();
    if (!IsValid(type)) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    fType = type;
    fStatus = B_OK;
    return B_OK;
}

void BMimeType::Unset()
{
    fType.clear();
    fStatus = B_NO_INIT;
    fPending = Pending();
}

const char* BMimeType::Type() const
{
    return fStatus == B_OK ? fType.c_str() : nullptr;
}

bool BMimeType::IsValid(const char* type)
{
    if (type == nullptr)
        return false;
    size_t length = strnlen(type, B_MIME_TYPE_LENGTH);
    if (length >= B_MIME_TYPE_LENGTH || strstr(type, "..") != nullptr)
        return false;
    const char* slash = strchr(type, '/');
    if (slash == nullptr || slash == type || !IsAlnum(slash[1]) || !IsAlnum(type[0]))
        return false;
    for (const char* p = type; *p != '\0'; p++) {
        if (p != slash && !IsTypeChar(*p))
            return false;
    }
    return true;
}

bool BMimeType::IsInstalled() const
{
    if (fStatus != B_OK)
        return false;
    std::string path = PackagePath(fType);
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<uint8>>& BMimeType::PendingIcon(icon_size which)
{
    return which == B_MINI_ICON ? fPending.miniIcon : fPending.largeIcon;
}

status_t BMimeType::Install()
{
    if (fStatus != B_OK)
        return fStatus;
    if (IsInstalled())
        return B_FILE_EXISTS;
    Package package = NewPackage(fType);
    package.shortDescription = fPending.shortDescription;
    package.longDescription = fPending.longDescription;
    package.preferredApp = fPending.preferredApp;
    if (fPending.extensions)
        package.extensions = *fPending.extensions;

    // Icons first, so that an installed type has its icons. What an earlier install left
    // and this one does not set goes: the new type has only what was set.
    std::vector<std::string> written;
    status_t status = B_OK;
    for (icon_size which : {B_MINI_ICON, B_LARGE_ICON}) {
        const auto& pixels = PendingIcon(which);
        std::string path = IconPath(fType, which);
        if (path.empty()) {
            status = B_ENTRY_NOT_FOUND;
            break;
        }
        if (!pixels) {
            RemoveFile(path);
            continue;
        }
        status = WritePNGAtomically(IconBitmap(*pixels, which), path);
        if (status != B_OK)
            break;
        written.push_back(path);
    }
    if (status == B_OK)
        status = WritePackage(fType, package);
    if (status != B_OK) {
        for (const std::string& path : written)
            RemoveFile(path);
        return status;
    }
    // The association is a copy for desktop tools; the package holds the preferred
    // application, so a failure here does not undo the install.
    SetDefaultApplication(fType, package.preferredApp ? DesktopFileFor(*package.preferredApp)
                                                      : std::string());
    fPending = Pending();
    UpdateDatabase();
    return B_OK;
}

status_t BMimeType::Delete()
{
    if (fStatus != B_OK)
        return fStatus;
    if (!IsInstalled())
        return B_ENTRY_NOT_FOUND;
    status_t status = RemoveFile(PackagePath(fType));
    if (status != B_OK)
        return status;
    for (icon_size which : {B_MINI_ICON, B_LARGE_ICON}) {
        status_t removed = RemoveFile(IconPath(fType, which));
        if (status == B_OK)
            status = removed;
    }
    status_t unlisted = SetDefaultApplication(fType, std::string());
    if (status == B_OK)
        status = unlisted;
    fPending = Pending();
    UpdateDatabase();
    return status;
}

status_t BMimeType::GetText(int field, char* text) const
{
    if (text == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::optional<std::string> value;
    if (IsInstalled()) {
        Package package;
        status_t status = ReadPackage(fType, &package);
        if (status != B_OK)
            return status;
        value = field == kShortDescription ? package.shortDescription : package.longDescription;
    } else {
        value = field == kShortDescription ? fPending.shortDescription : fPending.longDescription;
    }
    return value ? CopyOut(*value, text) : B_ENTRY_NOT_FOUND;
}

status_t BMimeType::SetText(int field, const char* text)
{
    if (fStatus != B_OK)
        return fStatus;
    if (text != nullptr && !IsValidText(text, B_MIME_TYPE_LENGTH))
        return B_BAD_VALUE;
    std::optional<std::string> value;
    if (text != nullptr)
        value = text;
    if (!IsInstalled()) {
        (field == kShortDescription ? fPending.shortDescription : fPending.longDescription) = value;
        return B_OK;
    }
    Package package;
    status_t status = ReadPackage(fType, &package);
    if (status != B_OK)
        return status;
    (field == kShortDescription ? package.shortDescription : package.longDescription) = value;
    status = WritePackage(fType, package);
    if (status == B_OK)
        UpdateDatabase();
    return status;
}

status_t BMimeType::GetShortDescription(char* description) const
{
    return GetText(kShortDescription, description);
}

status_t BMimeType::SetShortDescription(const char* description)
{
    return SetText(kShortDescription, description);
}

status_t BMimeType::GetLongDescription(char* description) const
{
    return GetText(kLongDescription, description);
}

status_t BMimeType::SetLongDescription(const char* description)
{
    return SetText(kLongDescription, description);
}

status_t BMimeType::GetPreferredApp(char* signature, app_verb verb) const
{
    if (signature == nullptr || verb != B_OPEN)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::optional<std::string> value = fPending.preferredApp;
    if (IsInstalled()) {
        Package package;
        status_t status = ReadPackage(fType, &package);
        if (status != B_OK)
            return status;
        value = package.preferredApp;
    }
    return value ? CopyOut(*value, signature) : B_ENTRY_NOT_FOUND;
}

status_t BMimeType::SetPreferredApp(const char* signature, app_verb verb)
{
    if (verb != B_OPEN || (signature != nullptr && !IsValid(signature)))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::optional<std::string> value;
    if (signature != nullptr)
        value = signature;
    if (!IsInstalled()) {
        fPending.preferredApp = value;
        return B_OK;
    }
    Package package;
    status_t status = ReadPackage(fType, &package);
    if (status != B_OK)
        return status;
    package.preferredApp = value;
    status = WritePackage(fType, package);
    if (status == B_OK)
        status = SetDefaultApplication(fType, value ? DesktopFileFor(*value) : std::string());
    UpdateDatabase();
    return status;
}

status_t BMimeType::GetFileExtensions(BMessage* extensions) const
{
    if (extensions == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::vector<std::string> list;
    if (IsInstalled()) {
        Package package;
        status_t status = ReadPackage(fType, &package);
        if (status != B_OK)
            return status;
        list = package.extensions;
    } else if (fPending.extensions) {
        list = *fPending.extensions;
    } else {
        return B_ENTRY_NOT_FOUND;
    }
    uint32 what = extensions->what;
    extensions->MakeEmpty();
    extensions->what = what;
    for (const std::string& extension : list) {
        status_t status = extensions->AddString("extensions", extension);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

status_t BMimeType::SetFileExtensions(const BMessage* extensions)
{
    if (fStatus != B_OK)
        return fStatus;
    std::vector<std::string> list;
    if (extensions != nullptr) {
        type_code type = 0;
        int32 count = 0;
        if (extensions->GetInfo("extensions", &type, &count) == B_OK) {
            if (type != B_STRING_TYPE)
                return B_BAD_VALUE;
            for (int32 i = 0; i < count; i++) {
                std::string extension;
                if (extensions->FindString("extensions", i, &extension) != B_OK)
                    return B_BAD_VALUE;
                if (!extension.empty() && extension[0] == '.')
                    extension.erase(0, 1);
                if (!IsValidExtension(extension))
                    return B_BAD_VALUE;
                list.push_back(extension);
            }
        }
    }
    if (!IsInstalled()) {
        fPending.extensions = list;
        return B_OK;
    }
    Package package;
    status_t status = ReadPackage(fType, &package);
    if (status != B_OK)
        return status;
    package.extensions = list;
    status = WritePackage(fType, package);
    if (status == B_OK)
        UpdateDatabase();
    return status;
}

status_t BMimeType::GetIcon(BBitmap* icon, icon_size which) const
{
    if (!FitsIcon(icon, which))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::vector<uint8> pixels;
    if (IsInstalled()) {
        std::unique_ptr<BBitmap> picture;
        status_t status = ReadPNG(IconPath(fType, which).c_str(), &picture);
        if (status != B_OK)
            return status;
        if (picture->Width() != int32(which) || picture->Height() != int32(which))
            return B_BAD_DATA;
        pixels.resize(size_t(which) * size_t(which));
        const auto* bits = static_cast<const uint8*>(picture->Bits());
        for (int32 y = 0; y < int32(which); y++) {
            for (int32 x = 0; x < int32(which); x++)
                pixels[size_t(y) * size_t(which) + size_t(x)] = IndexForPixel(
                    bits + size_t(y) * size_t(picture->BytesPerRow()) + size_t(x) * 4);
        }
    } else if (const auto& pending = which == B_MINI_ICON ? fPending.miniIcon : fPending.largeIcon;
               pending) {
        pixels = *pending;
    } else {
        return B_ENTRY_NOT_FOUND;
    }
    return icon->ImportBits(pixels.data(), int32(pixels.size()), int32(which), 0, B_CMAP8);
}

status_t BMimeType::SetIcon(const BBitmap* icon, icon_size which)
{
    if (!IsIconSize(which) || (icon != nullptr && !FitsIcon(icon, which)))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::optional<std::vector<uint8>> pixels;
    if (icon != nullptr)
        pixels = IconPixels(*icon, which);
    if (!IsInstalled()) {
        PendingIcon(which) = pixels;
        return B_OK;
    }
    std::string path = IconPath(fType, which);
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    status_t status =
        pixels ? WritePNGAtomically(IconBitmap(*pixels, which), path) : RemoveFile(path);
    if (status == B_OK)
        UpdateDatabase();
    return status;
}
