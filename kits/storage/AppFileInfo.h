// What an application's executable says about itself, read from its resources: its
// signature, launch flags, supported document types, versions and icons.
#pragma once

#include <vector>

#include "kits/storage/NodeInfo.h"
#include "kits/storage/Resources.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/SupportDefs.h"

class BBitmap;
class BFile;
class BMessage;

// The variety of a version.
enum {
    B_DEVELOPMENT_VERSION = 0,
    B_ALPHA_VERSION = 1,
    B_BETA_VERSION = 2,
    B_GAMMA_VERSION = 3,
    B_GOLDEN_MASTER_VERSION = 4,
    B_FINAL_VERSION = 5,
};

enum version_kind {
    B_APP_VERSION_KIND = 0,
    B_SYSTEM_VERSION_KIND = 1,
};

// The platform's version record, 340 bytes, integers little endian in a resource.
struct version_info {
    uint32 major;
    uint32 middle;
    uint32 minor;
    uint32 variety;
    uint32 internal;
    char short_info[64];
    char long_info[256];
};
static_assert(sizeof(version_info) == 340);

class BAppFileInfo : public BNodeInfo
{
public:
    BAppFileInfo() = default;
    explicit BAppFileInfo(BFile* file);
    ~BAppFileInfo() override;

    // Reads the file's resources; the file is not owned and must outlive this object.
    // InitCheck gives the resources' status.
    status_t SetTo(BFile* file);
    status_t InitCheck() const;

    // Each gives B_NO_INIT before SetTo succeeded, B_ENTRY_NOT_FOUND without the
    // resource and B_BAD_DATA for one of the wrong size or form.
    // `signature` holds at least B_MIME_TYPE_LENGTH bytes.
    status_t GetSignature(char* signature) const;
    status_t GetAppFlags(uint32* flags) const;
    status_t GetSupportedTypes(BMessage* types) const;
    status_t GetVersionInfo(version_info* info, version_kind kind) const;
    // The icon's pixels in the kits' 8-bit colour map, `which` by `which` bytes.
    status_t GetIconData(icon_size which, std::vector<uint8>* pixels) const;
    // The icon drawn into `icon`, which must be `which` pixels square (of any colour
    // space the bitmap converts to): B_BAD_VALUE otherwise.
    status_t GetIcon(BBitmap* icon, icon_size which) const;

private:
    status_t Resource(type_code type, const char* name, const uint8** data, size_t* size) const;

    BResources fResources;
};
