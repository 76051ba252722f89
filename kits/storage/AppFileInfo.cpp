/*
 * Answers questions about an application from the resources of its executable. SetTo opens them in
 * fResources, and the getters then fetch their entry through Resource, which gives B_NO_INIT while
 * that set is not usable. The pointer they get back belongs to the resources, so nothing here
 * frees it. A getter checks the size or form of the bytes before it writes to the caller's output,
 * which therefore stays as it was on failure. GetIcon builds on GetIconData and leaves the drawing
 * to the bitmap.
 */
#include "kits/storage/AppFileInfo.h"

#include <cstring>

#include "kits/app/Message.h"
#include "kits/interface/Bitmap.h"
#include "kits/storage/File.h"
#include "kits/support/TypeConstants.h"

namespace
{

constexpr const char* kSignatureName = "BEOS:APP_SIG";
constexpr const char* kFlagsName = "BEOS:APP_FLAGS";
constexpr const char* kFileTypesName = "BEOS:FILE_TYPES";
constexpr const char* kVersionName = "BEOS:APP_VERSION";
constexpr const char* kLargeIconName = "BEOS:L:STD_ICON";
constexpr const char* kMiniIconName = "BEOS:M:STD_ICON";

// Five 4-byte integers and the texts of 64 and 256 bytes: 20 + 64 + 256 = 340, the size the header
// asserts for version_info.
constexpr size_t kVersionRecordSize = 340;

// Puts the value together byte by byte, so neither the host's byte order nor the alignment of `p`
// matters: 01 02 00 00 gives 513. The caller must have made sure that four bytes are there.
uint32 Get32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

} // namespace

BAppFileInfo::BAppFileInfo(BFile* file)
{
    SetTo(file);
}

BAppFileInfo::~BAppFileInfo() = default;

status_t BAppFileInfo::SetTo(BFile* file)
{
    BNodeInfo::SetTo(file);
    return fResources.SetTo(file);
}

status_t BAppFileInfo::InitCheck() const
{
    return fResources.InitCheck();
}

status_t BAppFileInfo::Resource(type_code type, const char* name, const uint8** data,
                                size_t* size) const
{
    if (fResources.InitCheck() != B_OK)
        return B_NO_INIT;
    const void* bytes = fResources.LoadResource(type, name, size);
    if (bytes == nullptr)
        return B_ENTRY_NOT_FOUND;
    *data = static_cast<const uint8*>(bytes);
    return B_OK;
}

status_t BAppFileInfo::GetSignature(char* signature) const
{
    if (signature == nullptr)
        return B_BAD_VALUE;
    const uint8* data;
    size_t size;
    status_t status = Resource(B_MIME_STRING_TYPE, kSignatureName, &data, &size);
    if (status != B_OK)
        return status;
    // The text with its NUL, which must come within the buffer the caller has.
    const void* end = memchr(data, '\0', size);
    if (end == nullptr)
        return B_BAD_DATA;
    // The length leaves out the NUL, so it may be at most B_MIME_TYPE_LENGTH - 1. Bytes after the
    // first NUL are ignored: "ab", NUL, "c" has length 2 and three bytes are copied.
    size_t length = size_t(static_cast<const uint8*>(end) - data);
    if (length >= B_MIME_TYPE_LENGTH)
        return B_BAD_DATA;
    memcpy(signature, data, length + 1);
    return B_OK;
}

status_t BAppFileInfo::GetAppFlags(uint32* flags) const
{
    if (flags == nullptr)
        return B_BAD_VALUE;
    const uint8* data;
    size_t size;
    status_t status = Resource(B_APP_FLAGS_TYPE, kFlagsName, &data, &size);
    if (status != B_OK)
        return status;
    // Get32 reads four bytes unchecked, so this test has to come first.
    if (size != sizeof(uint32))
        return B_BAD_DATA;
    *flags = Get32(data);
    return B_OK;
}

status_t BAppFileInfo::GetSupportedTypes(BMessage* types) const
{
    if (types == nullptr)
        return B_BAD_VALUE;
    const uint8* data;
    size_t size;
    status_t status = Resource(B_MESSAGE_TYPE, kFileTypesName, &data, &size);
    if (status != B_OK)
        return status;
    // Unflattened into a local message, so that a broken one does not leave the caller's half
    // filled.
    BMessage message;
    if (message.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) != B_OK)
        return B_BAD_DATA;
    *types = message;
    return B_OK;
}

status_t BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const
{
    if (info == nullptr || (kind != B_APP_VERSION_KIND && kind != B_SYSTEM_VERSION_KIND))
        return B_BAD_VALUE;
    const uint8* data;
    size_t size;
    status_t status = Resource(B_APP_VERSION_TYPE, kVersionName, &data, &size);
    if (status != B_OK)
        return status;
    // The application's record comes first and the system's follows at byte 340. A resource of 340
    // bytes thus answers for the application but gives B_BAD_DATA for the system, which needs 680.
    size_t start = kind == B_APP_VERSION_KIND ? 0 : kVersionRecordSize;
    if (size < start + kVersionRecordSize)
        return B_BAD_DATA;
    const uint8* record = data + start;
    version_info result;
    result.major = Get32(record);
    result.middle = Get32(record + 4);
    result.minor = Get32(record + 8);
    result.variety = Get32(record + 12);
    result.internal = Get32(record + 16);
    // The texts start at bytes 20 and 84 of the record, and the second ends at 340, just within
    // the size checked above.
    memcpy(result.short_info, record + 20, sizeof(result.short_info));
    memcpy(result.long_info, record + 20 + sizeof(result.short_info), sizeof(result.long_info));
    // Texts are NUL-terminated within their fields; anything else is not a version record.
    if (memchr(result.short_info, '\0', sizeof(result.short_info)) == nullptr ||
        memchr(result.long_info, '\0', sizeof(result.long_info)) == nullptr)
        return B_BAD_DATA;
    *info = result;
    return B_OK;
}

status_t BAppFileInfo::GetIconData(icon_size which, std::vector<uint8>* pixels) const
{
    if (pixels == nullptr)
        return B_BAD_VALUE;
    type_code type;
    const char* name;
    // Sizes other than these two are turned away here, before `which` is used as an edge length
    // below.
    switch (which) {
    case B_LARGE_ICON:
        type = B_LARGE_ICON_TYPE;
        name = kLargeIconName;
        break;
    case B_MINI_ICON:
        type = B_MINI_ICON_TYPE;
        name = kMiniIconName;
        break;
    default:
        return B_BAD_VALUE;
    }
    const uint8* data;
    size_t size;
    status_t status = Resource(type, name, &data, &size);
    if (status != B_OK)
        return status;
    // The value of `which` is also the icon's edge in pixels, at one byte a pixel, so the data
    // must be exactly its square.
    if (size != size_t(which) * size_t(which))
        return B_BAD_DATA;
    pixels->assign(data, data + size);
    return B_OK;
}

status_t BAppFileInfo::GetIcon(BBitmap* icon, icon_size which) const
{
    if (icon == nullptr || icon->InitCheck() != B_OK || icon->Width() != int32(which) ||
        icon->Height() != int32(which))
        return B_BAD_VALUE;
    std::vector<uint8> pixels;
    status_t status = GetIconData(which, &pixels);
    if (status != B_OK)
        return status;
    // GetIconData has checked the count, so the pixels cover the whole square bitmap.
    return icon->SetBits(pixels.data(), int32(pixels.size()), 0, B_CMAP8);
}
