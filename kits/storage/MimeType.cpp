// BMimeType on the units of the database: MimeDatabasePaths (where things are),
// MimePackage (the package file), MimeIcons, MimeDefaultApps (mimeapps.list) and
// MimeDatabaseUpdate.
#include "kits/storage/MimeType.h"

#include <cstring>

#include "kits/app/Message.h"
#include "kits/interface/Bitmap.h"
#include "kits/storage/FileSaver.h"
#include "kits/storage/MimeDatabasePaths.h"
#include "kits/storage/MimeDatabaseUpdate.h"
#include "kits/storage/MimeDefaultApps.h"
#include "kits/storage/MimeIcons.h"
#include "kits/storage/MimeNames.h"
#include "kits/storage/MimePackage.h"
#include "kits/support/Errors.h"
#include "kits/support/TypeConstants.h"

namespace
{

enum TextField { kShortDescription, kLongDescription };

MimePackage::Field PackageField(int field)
{
    return field == kShortDescription ? MimePackage::kShortDescription
                                      : MimePackage::kLongDescription;
}

// The type's package file as it is: B_ENTRY_NOT_FOUND when there is none; a package
// without the type's entry when the file holds only other content.
status_t ReadPackageFile(const std::string& type, MimePackage* package)
{
    std::string path = MimePackagePath(type);
    // An empty path counts as no file, so the type reads as not installed and the setters keep
    // their values in the object.
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    return MimePackage::Read(path, type, package);
}

// The package of an installed type: B_ENTRY_NOT_FOUND when the type is not installed,
// else the error of a file that cannot be read. Such a file may hold the type, another
// program's or nothing of the kind: it is neither written over nor removed.
status_t ReadInstalled(const std::string& type, MimePackage* package)
{
    status_t status = ReadPackageFile(type, package);
    // Two types can share one file name, since '/' becomes '-': "a/b-c" and "a-b/c" both lead to
    // a-b-c.xml. A readable file is therefore no proof of the type; only its entry is.
    if (status == B_OK && !package->HasEntry())
        return B_ENTRY_NOT_FOUND;
    return status;
}

// A package file of the system's folders holds the type's entry: the system's package
// manager installed it there, for every user. One that cannot be read holds nothing.
bool InstalledBySystem(const std::string& type)
{
    for (const std::string& path : SystemMimePackagePaths(type)) {
        MimePackage package;
        // A failed read just moves on to the next folder, so a broken file in one does not hide an
        // entry in another.
        if (MimePackage::Read(path, type, &package) == B_OK && package.HasEntry())
            return true;
    }
    return false;
}

// Turns every failure into false, an unreadable file included. Code that must tell "not installed"
// from "cannot be read" calls ReadInstalled itself.
bool InUserDatabase(const std::string& type)
{
    MimePackage package;
    return ReadInstalled(type, &package) == B_OK;
}

status_t WritePackage(const std::string& type, const MimePackage& package)
{
    std::string path = MimePackagePath(type);
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    return package.Write(path);
}

// The association is a copy for desktop tools; the package holds the preferred
// application. `*unreadable`, when given, names a list that could not be read.
status_t ListPreferredApp(const std::string& type, const std::optional<std::string>& signature,
                          std::string* unreadable = nullptr)
{
    const std::string path = MimeAppsListPath();
    bool readFailed = false;
    status_t status = SetDefaultApplication(
        path, type, signature ? DesktopFileForSignature(*signature) : std::string(), &readFailed);
    // The flag sets a list that could not be read apart from other failures. The string is written
    // only in that case, so it must be empty beforehand: Install clears fUnreadable first and
    // Delete passes a new string.
    if (readFailed && unreadable != nullptr)
        *unreadable = path;
    return status;
}

// The buffer holds B_MIME_TYPE_LENGTH bytes, so the longest text that fits is one byte shorter;
// copying size() + 1 bytes takes the NUL along. Longer text is refused, not cut.
status_t CopyOut(const std::string& text, char* buffer)
{
    if (text.size() >= B_MIME_TYPE_LENGTH)
        return B_BAD_DATA;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return B_OK;
}

} // namespace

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

// Pending values go too: they belong to the type they were set for, and Install would otherwise
// enter them under the next one. SetTo starts here, so a refused type also loses the former one.
void BMimeType::Unset()
{
    fType.clear();
    fStatus = B_NO_INIT;
    fPending = Pending();
    fUnreadable.clear();
}

const char* BMimeType::Type() const
{
    return fStatus == B_OK ? fType.c_str() : nullptr;
}

bool BMimeType::IsValid(const char* type)
{
    if (type == nullptr)
        return false;
    // The length check comes first: a string with no NUL within the limit is refused before strstr
    // and strchr, which need a terminated string, run over it.
    size_t length = strnlen(type, B_MIME_TYPE_LENGTH);
    if (length >= B_MIME_TYPE_LENGTH || strstr(type, "..") != nullptr)
        return false;
    // This is the first slash, and the loop below exempts just that one, so "a/b/c" fails at its
    // second. "/plain" fails because the slash is the first character, "text/" because slash[1] is
    // the closing NUL.
    const char* slash = strchr(type, '/');
    if (slash == nullptr || slash == type || !IsMimeAlnum(slash[1]) || !IsMimeAlnum(type[0]))
        return false;
    for (const char* p = type; *p != '\0'; p++) {
        if (p != slash && !IsMimeTypeChar(*p))
            return false;
    }
    return true;
}

bool BMimeType::IsInstalled() const
{
    if (fStatus != B_OK)
        return false;
    return InUserDatabase(fType) || InstalledBySystem(fType);
}

const char* BMimeType::UnreadableFile() const
{
    return fUnreadable.empty() ? nullptr : fUnreadable.c_str();
}

// Any size but B_MINI_ICON gives the large icon, so SetIcon checks the size before it asks.
std::optional<std::vector<uint8>>& BMimeType::PendingIcon(icon_size which)
{
    return which == B_MINI_ICON ? fPending.miniIcon : fPending.largeIcon;
}

// Works in memory until the package has taken every value, then writes icons, package and
// application list in that order. A failure up to the package returns with fPending untouched, so
// Install can be called again on the same object.
status_t BMimeType::Install()
{
    if (fStatus != B_OK)
        return fStatus;
    fUnreadable.clear();
    // A file holding only other types' entries takes ours beside them.
    MimePackage package;
    status_t status = ReadPackageFile(fType, &package);
    if (status == B_ENTRY_NOT_FOUND) {
        package = MimePackage(fType);
    } else if (status != B_OK) {
        fUnreadable = MimePackagePath(fType);
        return status;
    } else if (package.HasEntry()) {
        return B_FILE_EXISTS;
    }
    // The user's own copy of a type the system has would hide the system's next versions.
    if (InstalledBySystem(fType))
        return B_FILE_EXISTS;
    // A missing file, the usual case here, left B_ENTRY_NOT_FOUND in status; without the reset the
    // values below would be skipped and the install would fail.
    status = B_OK;
    for (auto [field, value] :
         {std::pair{MimePackage::kShortDescription, &fPending.shortDescription},
          std::pair{MimePackage::kLongDescription, &fPending.longDescription},
          std::pair{MimePackage::kPreferredApp, &fPending.preferredApp}}) {
        if (status == B_OK)
            status = package.Set(field, *value);
    }
    if (status == B_OK)
        status = package.SetExtensions(fPending.extensions.value_or(std::vector<std::string>()));
    if (status != B_OK)
        return status;

    // Icons first, so that an installed type has its icons. What an earlier install left
    // and this one does not set goes: the new type has only what was set.
    std::vector<std::string> written;
    for (icon_size which : {B_MINI_ICON, B_LARGE_ICON}) {
        const auto& pixels = PendingIcon(which);
        std::string path = MimeIconPath(fType, which);
        if (path.empty()) {
            status = B_ENTRY_NOT_FOUND;
            break;
        }
        if (!pixels) {
            RemoveFileIfThere(path);
            continue;
        }
        status = WriteIconFile(path, *pixels, which);
        if (status != B_OK)
            break;
        // Noted only after the write succeeded, so the undo below removes the icons this call
        // wrote and no others. If the mini icon was written and the large one fails, only the mini
        // icon's path is listed.
        written.push_back(path);
    }
    if (status == B_OK)
        status = WritePackage(fType, package);
    if (status != B_OK) {
        for (const std::string& path : written)
            RemoveFileIfThere(path);
        return status;
    }
    // A failure to list the application does not undo the install.
    ListPreferredApp(fType, fPending.preferredApp, &fUnreadable);
    // From here on the getters read the database. The values are cleared only after
    // ListPreferredApp, which still needs the preferred application.
    fPending = Pending();
    UpdateMimeDatabase(MimeDatabaseFolder());
    return B_OK;
}

// The package entry goes first, since it decides whether the type is installed; icons and list
// line follow only when that worked. A failure at the package thus leaves the icons and the list
// as they were.
status_t BMimeType::Delete()
{
    if (fStatus != B_OK)
        return fStatus;
    fUnreadable.clear();
    MimePackage package;
    status_t status = ReadInstalled(fType, &package);
    if (status == B_ENTRY_NOT_FOUND)
        return InstalledBySystem(fType) ? B_NOT_ALLOWED : status;
    if (status != B_OK) {
        fUnreadable = MimePackagePath(fType);
        return status;
    }
    // Other programs' entries in the file stay; a file that holds nothing but our entry
    // goes.
    if (package.HoldsOthers()) {
        package.RemoveEntry();
        status = WritePackage(fType, package);
    } else {
        status = RemoveFileIfThere(MimePackagePath(fType));
    }
    if (status != B_OK)
        return status;
    // Both icons are tried even if the first fails, and status keeps the first error: when the
    // mini icon cannot be removed but the large one can, the call returns the mini icon's error.
    for (icon_size which : {B_MINI_ICON, B_LARGE_ICON}) {
        status_t removed = RemoveFileIfThere(MimeIconPath(fType, which));
        if (status == B_OK)
            status = removed;
    }
    // A list that cannot be read keeps its line; the type is deleted all the same.
    std::string unreadable;
    // A local string is used because fUnreadable may name the list only when the call succeeds.
    // With the list unreadable, `unlisted` is dropped and status stays B_OK; another list failure
    // becomes the result.
    status_t unlisted = ListPreferredApp(fType, std::nullopt, &unreadable);
    if (status == B_OK && !unreadable.empty())
        fUnreadable = unreadable;
    else if (status == B_OK)
        status = unlisted;
    // The object keeps its type, so Install can enter it again with what is set from now on.
    fPending = Pending();
    UpdateMimeDatabase(MimeDatabaseFolder());
    return status;
}

// Package and pending values are not mixed: an installed type without this field gives
// B_ENTRY_NOT_FOUND even if the object keeps a value for it. Other read errors are passed on, so
// an unreadable file is not taken for a missing text.
status_t BMimeType::GetText(int field, char* text) const
{
    if (text == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    MimePackage package;
    status_t status = ReadInstalled(fType, &package);
    std::optional<std::string> value;
    if (status == B_OK)
        value = package.Get(PackageField(field));
    else if (status == B_ENTRY_NOT_FOUND)
        value = field == kShortDescription ? fPending.shortDescription : fPending.longDescription;
    else
        return status;
    return value ? CopyOut(*value, text) : B_ENTRY_NOT_FOUND;
}

status_t BMimeType::SetText(int field, const char* text)
{
    if (fStatus != B_OK)
        return fStatus;
    if (text != nullptr && !IsValidMimeText(text, B_MIME_TYPE_LENGTH))
        return B_BAD_VALUE;
    std::optional<std::string> value;
    if (text != nullptr)
        value = text;
    MimePackage package;
    status_t status = ReadInstalled(fType, &package);
    // A null text leaves `value` empty, which here clears the pending description and in the
    // package removes the stored one.
    if (status == B_ENTRY_NOT_FOUND) {
        (field == kShortDescription ? fPending.shortDescription : fPending.longDescription) = value;
        return B_OK;
    }
    if (status == B_OK)
        status = package.Set(PackageField(field), value);
    if (status == B_OK)
        status = WritePackage(fType, package);
    if (status == B_OK)
        UpdateMimeDatabase(MimeDatabaseFolder());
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
    MimePackage package;
    status_t status = ReadInstalled(fType, &package);
    std::optional<std::string> value;
    if (status == B_OK)
        value = package.Get(MimePackage::kPreferredApp);
    else if (status == B_ENTRY_NOT_FOUND)
        value = fPending.preferredApp;
    else
        return status;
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
    MimePackage package;
    status_t status = ReadInstalled(fType, &package);
    if (status == B_ENTRY_NOT_FOUND) {
        fPending.preferredApp = value;
        return B_OK;
    }
    if (status == B_OK)
        status = package.Set(MimePackage::kPreferredApp, value);
    if (status == B_OK)
        status = WritePackage(fType, package);
    // The package holds the application that counts, so the list is touched only once the package
    // is saved.
    if (status != B_OK)
        return status;
    // A failure here is returned although the package already has the new value, and the update
    // still runs for that package. fUnreadable is left alone, as it speaks for Install and Delete
    // only.
    status = ListPreferredApp(fType, value);
    UpdateMimeDatabase(MimeDatabaseFolder());
    return status;
}

status_t BMimeType::GetFileExtensions(BMessage* extensions) const
{
    if (extensions == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    MimePackage package;
    status_t status = ReadInstalled(fType, &package);
    std::vector<std::string> list;
    // An installed type with no extensions gives B_OK and an empty message; B_ENTRY_NOT_FOUND is
    // for a type that is not installed and for which the object keeps no list.
    if (status == B_OK)
        list = package.Extensions();
    else if (status == B_ENTRY_NOT_FOUND && fPending.extensions)
        list = *fPending.extensions;
    else
        return status;
    // Saved and put back around MakeEmpty, so the caller's `what` survives whatever that call does
    // to it.
    uint32 what = extensions->what;
    extensions->MakeEmpty();
    extensions->what = what;
    for (const std::string& extension : list) {
        status = extensions->AddString("extensions", extension);
        if (status != B_OK)
            return status;
    }
    return B_OK;
}

status_t BMimeType::SetFileExtensions(const BMessage* extensions)
{
    if (fStatus != B_OK)
        return fStatus;
    // The whole list is checked and built before anything changes, so one bad extension leaves the
    // earlier ones in force. A null message and one without the field both end with an empty list,
    // which removes them all.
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
                // Only one dot goes: ".tar.gz" becomes "tar.gz". A lone "." becomes empty and is
                // left to IsValidMimeExtension.
                if (!extension.empty() && extension[0] == '.')
                    extension.erase(0, 1);
                if (!IsValidMimeExtension(extension))
                    return B_BAD_VALUE;
                list.push_back(extension);
            }
        }
    }
    MimePackage package;
    status_t status = ReadInstalled(fType, &package);
    if (status == B_ENTRY_NOT_FOUND) {
        // An empty list is stored as a set value, so GetFileExtensions then succeeds with an empty
        // message rather than giving B_ENTRY_NOT_FOUND.
        fPending.extensions = list;
        return B_OK;
    }
    if (status == B_OK)
        status = package.SetExtensions(list);
    if (status == B_OK)
        status = WritePackage(fType, package);
    if (status == B_OK)
        UpdateMimeDatabase(MimeDatabaseFolder());
    return status;
}

status_t BMimeType::GetIcon(BBitmap* icon, icon_size which) const
{
    if (!FitsIcon(icon, which))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::vector<uint8> pixels;
    // An installed type is answered from its file alone: when the icon cannot be read, the caller
    // gets ReadIconFile's error, not the pending pixels.
    if (InUserDatabase(fType)) {
        status_t status = ReadIconFile(MimeIconPath(fType, which), which, &pixels);
        if (status != B_OK)
            return status;
    } else if (const auto& pending = which == B_MINI_ICON ? fPending.miniIcon : fPending.largeIcon;
               pending) {
        pixels = *pending;
    } else {
        return B_ENTRY_NOT_FOUND;
    }
    return CopyIconPixels(pixels, which, icon);
}

status_t BMimeType::SetIcon(const BBitmap* icon, icon_size which)
{
    // A null icon skips FitsIcon, so `which` is checked by itself; removing an icon needs a real
    // size too.
    if (!IsIconSize(which) || (icon != nullptr && !FitsIcon(icon, which)))
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    std::optional<std::vector<uint8>> pixels;
    if (icon != nullptr)
        pixels = IconPixels(*icon, which);
    if (!InUserDatabase(fType)) {
        PendingIcon(which) = pixels;
        return B_OK;
    }
    std::string path = MimeIconPath(fType, which);
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    // Empty pixels stand for a null icon: here they remove the file, above they clear the pending
    // icon.
    status_t status = pixels ? WriteIconFile(path, *pixels, which) : RemoveFileIfThere(path);
    if (status == B_OK)
        UpdateMimeDatabase(MimeDatabaseFolder());
    return status;
}
