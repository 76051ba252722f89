// A message: a `what` code and named fields, each field an array of values of one type.
// Values are kept in their byte forms, so Flatten and Unflatten are exact copies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kits/support/EntryRef.h"
#include "kits/support/SupportDefs.h"
#include "kits/support/TypeConstants.h"

class BHandler;
class BLooper;
class BMessenger;
class BPoint;
class BRect;

class BMessage
{
public:
    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    ~BMessage();

    uint32 what = 0;

    // Adding appends a value to the field of that name, made on first use. A field keeps
    // the type it was made with: adding a value of another type gives B_BAD_TYPE.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t size);
    status_t AddString(const char* name, const char* string);
    status_t AddString(const char* name, const std::string& string);
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddRef(const char* name, const entry_ref* ref);
    status_t AddMessage(const char* name, const BMessage* message);
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);

    // Finding gives B_NAME_NOT_FOUND for a missing field, B_BAD_TYPE for a field of
    // another type and B_BAD_INDEX past the field's last value.
    status_t FindData(const char* name, type_code type, int32 index, const void** data,
                      ssize_t* size) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, const char** string) const;
    status_t FindString(const char* name, int32 index, std::string* string) const;
    status_t FindString(const char* name, std::string* string) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
    status_t FindRef(const char* name, entry_ref* ref) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const;

    // Convenience finders that return a fallback when the field is absent.
    const char* GetString(const char* name, const char* fallback) const;
    int32 GetInt32(const char* name, int32 fallback) const;
    bool GetBool(const char* name, bool fallback) const;

    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t size);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplacePoint(const char* name, BPoint point);
    status_t RemoveName(const char* name);
    status_t MakeEmpty();

    bool HasData(const char* name, type_code type = B_ANY_TYPE, int32 index = 0) const;
    status_t GetInfo(const char* name, type_code* type, int32* count) const;
    int32 CountNames(type_code type = B_ANY_TYPE) const;
    bool IsEmpty() const;

    // The byte form: what, then each field with name, type and values, little endian.
    // Unflatten checks every length against the buffer and returns B_BAD_DATA (leaving
    // the message empty) for anything malformed or cut short.
    ssize_t FlattenedSize() const;
    status_t Flatten(char* buffer, ssize_t size) const;
    std::vector<uint8> Flatten() const;
    status_t Unflatten(const char* buffer, ssize_t size);

    // True when the message came from a drop (what the platform sets for drag and drop).
    bool WasDropped() const { return fDropped; }
    void SetDropped(bool dropped) { fDropped = dropped; }

    // Where a reply goes; empty for messages posted without a reply target.
    BMessenger ReturnAddress() const;
    status_t SendReply(BMessage* reply) const;
    status_t SendReply(uint32 what) const;
    void SetReturnAddress(const BMessenger& messenger);

private:
    struct Field {
        std::string name;
        type_code type = 0;
        std::vector<std::vector<uint8>> values;
    };
    const Field* FindField(const char* name) const;
    Field* FindField(const char* name);

    std::vector<Field> fFields;
    bool fDropped = false;
    std::unique_ptr<BMessenger> fReplyTo;
};
