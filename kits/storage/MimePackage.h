// A shared-mime-info package file as BMimeType edits it: the fields BMimeType keeps for
// one type are taken out of that type's <mime-type> entry, and everything else (other
// programs' elements, attributes, comments, namespaces, entries of other types) is held
// as it was read and written back in its place. Our fields are written in one form,
// where the first of them was read, or first in the entry:
//
//     <comment>short description</comment>
//     <tvk:long-description>long description</tvk:long-description>
//     <tvk:preferred-app verb="open">signature</tvk:preferred-app>
//     <glob pattern="*.ext"/>        one per extension
//
// with "tvk" bound to kOurMimeNamespace. What is read as ours in the entry (the first
// <mime-type> whose type equals the type, ignoring case):
// - the short description: the first <comment> without attributes (so not a translation);
// - the long description: the first long-description of our namespace;
// - the preferred application: the first preferred-app of our namespace whose verb is
//   "open" or not given;
// - the extensions: every <glob> whose pattern is "*.<extension>" and whose attributes
//   are in no namespace; its other attributes (a weight, say) stay with its extension.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kits/storage/XmlDocument.h"
#include "kits/support/SupportDefs.h"

constexpr const char* kFreedesktopMimeNamespace =
    "http://www.freedesktop.org/standards/shared-mime-info";
constexpr const char* kOurMimeNamespace = "urn:x-tarvik:mime";
// Packages are small; a larger file is not one to read or to write.
constexpr size_t kMaxMimePackageSize = 1 << 20;

class MimePackage
{
public:
    enum Field { kShortDescription, kLongDescription, kPreferredApp };

    // An empty object for Read to fill; its setters give B_NO_INIT.
    MimePackage() = default;
    // A new package holding no entry yet: the first setter adds the type's entry.
    explicit MimePackage(const std::string& type);

    // Reads the package at `path` into `package`: B_ENTRY_NOT_FOUND when there is no
    // regular file; B_BAD_DATA for one larger than kMaxMimePackageSize, one that is not
    // well-formed XML with namespaces, one declaring entities (none is ever expanded or
    // loaded, nor anything else from elsewhere), or one whose root is not <mime-info> of
    // kFreedesktopMimeNamespace; else the read error. `package` is left alone on failure.
    static status_t Read(const std::string& path, const std::string& type, MimePackage* package);
    // Writes the package to `path` as FileSaver saves (through links, keeping the file's
    // mode, owner and attributes), making its folders as needed; B_BAD_DATA when it
    // would be larger than kMaxMimePackageSize.
    status_t Write(const std::string& path) const;
    // The document as it would be written.
    status_t Compose(std::string* text) const;

    // Whether the package holds the type's entry.
    bool HasEntry() const { return fEntry != nullptr; }
    // Whether the package holds elements other than the type's entries.
    bool HoldsOthers() const;
    // Removes every entry of the type, with its fields.
    void RemoveEntry();

    std::optional<std::string> Get(Field field) const { return fTexts[field]; }
    std::vector<std::string> Extensions() const;
    // Setters add the type's entry when the package has none; B_NO_MEMORY when the
    // document cannot take the change.
    status_t Set(Field field, const std::optional<std::string>& text);
    status_t SetExtensions(const std::vector<std::string>& extensions);

private:
    struct Glob {
        std::string extension;
        std::vector<std::pair<std::string, std::string>> attributes; // pattern among them
    };
    MimePackage(const std::string& type, XmlDocumentPtr document);

    bool IsEntry(const xmlNode* node) const;
    void TakeOutFields();
    status_t AddEntry();
    status_t WriteFields();

    std::string fType;
    XmlDocumentPtr fDocument;
    // The type's entry in fDocument, or null; our fields in it follow fAnchor (first
    // when it is null) and are fFieldNodes, each after its indentation.
    xmlNode* fEntry = nullptr;
    xmlNode* fAnchor = nullptr;
    std::vector<xmlNode*> fFieldNodes;
    std::optional<std::string> fTexts[3];
    std::vector<Glob> fGlobs;
};
