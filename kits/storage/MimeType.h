// A type of the MIME database. The database is the user's freedesktop shared MIME
// database, so that desktop tools see the same types:
// - $XDG_DATA_HOME/mime/packages/<name>.xml, <name> being the type with '/' as '-': a
//   shared-mime-info package holding the short description (<comment>) and one
//   "*.<extension>" <glob> per extension, and, in elements of the namespace
//   "urn:x-tarvik:mime", the long description (<tvk:long-description>) and the preferred
//   application's signature (<tvk:preferred-app verb="open">);
// - the icons as PNG in $XDG_DATA_HOME/icons/hicolor/{16x16,32x32}/mimetypes/<name>.png;
// - the preferred application also in $XDG_CONFIG_HOME/mimeapps.list, under [Default
//   Applications], as "<type>=<app>.desktop;" where <app> is the signature's part after
//   its last '.' or '/' ("application/x-vnd.Foo" gives "Foo.desktop"); a signature whose
//   part is no desktop file name ([A-Za-z0-9_-]) is kept in the package only.
// $XDG_DATA_HOME defaults to ~/.local/share, $XDG_CONFIG_HOME to ~/.config. Files are
// saved as FileSaver saves: through links to the files they lead to, keeping each file's
// mode, owner and attributes. After each change `update-mime-database
// $XDG_DATA_HOME/mime` is run when it is on the PATH, and waited for; its failure is not
// the call's. What other
// programs put into the package file (their elements, attributes, comments, namespaces,
// other types' entries) stays as it is through every change. A package file that is
// not well-formed XML with namespaces, declares entities, or is larger than 1 MiB is
// neither read, written nor removed: calls on the type give B_BAD_DATA (another file that
// cannot be read gives the read error), and Install and Delete name it in
// UnreadableFile. So is a mimeapps.list that cannot be read; the type is installed or
// deleted without it.
//
// A type is installed when the user's package file holds the type's entry, or when a
// package file of the same name in a system folder does ($XDG_DATA_DIRS/mime/packages,
// by default below /usr/local/share and /usr/share), where the system's package manager
// installs types for every user. The system's packages are read for that alone: Install
// leaves such a type as it is (B_FILE_EXISTS), Delete cannot take it out (B_NOT_ALLOWED),
// and the getters and setters work on the user's database, where it is not installed.
// Setters on a type installed there change the database at once; on a type that is not
// they are kept in this object and entered by Install. Getters read the user's database
// for a type installed there, else what this object keeps, and give B_ENTRY_NOT_FOUND
// for what neither has.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kits/storage/StorageDefs.h"
#include "kits/support/SupportDefs.h"

class BBitmap;
class BMessage;

// What an application is preferred for; the database knows only opening.
enum app_verb {
    B_OPEN = 0,
};

class BMimeType
{
public:
    BMimeType() = default;
    explicit BMimeType(const char* type);

    // B_BAD_VALUE (kept by InitCheck) for a type that IsValid refuses.
    status_t SetTo(const char* type);
    void Unset();
    status_t InitCheck() const { return fStatus; }
    // The type as given; null before a valid type was set.
    const char* Type() const;

    // "supertype/subtype", each part starting with a letter or digit and made of letters,
    // digits and "+-._" (the characters of RFC 2045 tokens that are neither shell nor XML
    // metacharacters), without "..", shorter than B_MIME_TYPE_LENGTH.
    static bool IsValid(const char* type);
    bool IsValid() const { return fStatus == B_OK; }

    // False too for a package file that cannot be read, of which nobody can tell.
    bool IsInstalled() const;
    // Enters the type with what was set on this object, beside what a package file of
    // the type's name holds already: B_FILE_EXISTS when it is installed already (by the
    // user or by the system), B_NO_INIT
    // or B_BAD_VALUE for a bad type, the read error of a package file that cannot be
    // read (B_BAD_DATA, ...), else a write error.
    status_t Install();
    // Removes the type's entry from the user's package, the icons and the mimeapps.list
    // entry: B_ENTRY_NOT_FOUND when the type is not installed, B_NOT_ALLOWED when only the
    // system has it, the read error of a package file that cannot be read, which is left
    // with everything else as it is. The package file goes with the entry unless it holds
    // other elements too (other types' entries, say).
    status_t Delete();
    // The file that the last Install or Delete on this object could not read, and so
    // left as it was: the package file when the call failed for it, mimeapps.list when
    // the call succeeded without it; null when there was none.
    const char* UnreadableFile() const;

    // Descriptions are UTF-8 without control characters other than tab and line breaks,
    // shorter than B_MIME_TYPE_LENGTH bytes (B_BAD_VALUE otherwise); the buffers of the
    // getters hold B_MIME_TYPE_LENGTH bytes (B_BAD_DATA for a stored text that would not
    // fit). A null text removes the description.
    status_t GetShortDescription(char* description) const;
    status_t SetShortDescription(const char* description);
    status_t GetLongDescription(char* description) const;
    status_t SetLongDescription(const char* description);

    // The preferred application's signature, a valid type; null removes it. B_BAD_VALUE
    // for a verb other than B_OPEN.
    status_t GetPreferredApp(char* signature, app_verb verb = B_OPEN) const;
    status_t SetPreferredApp(const char* signature, app_verb verb = B_OPEN);

    // The "extensions" string field of the message, without the dot (a leading dot is
    // dropped on setting); each is letters, digits and "+-_." without "..", else
    // B_BAD_VALUE. A null message removes them all. The getter empties `extensions` and
    // fills the field, leaving `what` alone.
    status_t GetFileExtensions(BMessage* extensions) const;
    status_t SetFileExtensions(const BMessage* extensions);

    // `icon` is `which` pixels square, of any colour space BBitmap converts (B_BAD_VALUE
    // otherwise). The icon is kept as B_CMAP8 through the kits' colour map, index 255
    // transparent. A null icon removes it.
    status_t GetIcon(BBitmap* icon, icon_size which) const;
    status_t SetIcon(const BBitmap* icon, icon_size which);

private:
    // What was set while the type was not installed; Install enters it.
    struct Pending {
        std::optional<std::string> shortDescription;
        std::optional<std::string> longDescription;
        std::optional<std::string> preferredApp;
        std::optional<std::vector<std::string>> extensions;
        std::optional<std::vector<uint8>> miniIcon; // B_CMAP8, rows unpadded
        std::optional<std::vector<uint8>> largeIcon;
    };

    status_t GetText(int field, char* text) const;
    status_t SetText(int field, const char* text);
    std::optional<std::vector<uint8>>& PendingIcon(icon_size which);

    std::string fType;
    status_t fStatus = B_NO_INIT;
    Pending fPending;
    std::string fUnreadable;
};
