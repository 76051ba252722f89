/*
 * Stores a message as an ordered list of named, typed fields whose values are raw byte arrays, and
 * converts the whole to and from one flat buffer. The typed adders reduce their argument to bytes
 * and go through AddData; the typed finders come back through FindData, which checks name, type
 * and index, and then check the size or form of the bytes themselves. Nested messages and
 * entry_refs are flattened into a single value, so Reader's bounds checks serve both of them and
 * whole messages. The reply target is kept beside the fields: copying a message copies it, but the
 * byte form leaves it out.
 */
#include "kits/app/Message.h"

#include <cstring>

#include "kits/app/Messenger.h"
#include "kits/support/Point.h"
#include "kits/support/Rect.h"

namespace
{

// Byte form of a message, all integers little endian:
//   magic "TVM1", what (u32), flags (u32), field count (u32), then per field:
//   name length (u32), name bytes, type (u32), value count (u32), then per value:
//   size (u32), bytes.
constexpr uint32 kMagic = FourCC("TVM1");
// Bit 0 of the flags word; Unflatten ignores the other bits, so flags of 3 read the same as 1.
constexpr uint32 kDroppedFlag = 1;

// Appends the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8>& out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8(value >> (8 * i)));
}

// A cursor over borrowed bytes, which must outlive it. A read that would pass the end returns
// false and moves nothing, so callers can chain reads with || and stop at the first failure. The
// rule it keeps is fOffset <= fSize.
class Reader
{
public:
    Reader(const uint8* data, size_t size) : fData(data), fSize(size) {}
    bool U32(uint32* value)
    {
        // Comparing what is left, rather than fOffset + 4 with fSize, cannot wrap around, because
        // fOffset is never past fSize. Each byte is widened to uint32 before its shift so that the
        // top one does not shift into a sign bit.
        if (fSize - fOffset < 4)
            return false;
        *value = uint32(fData[fOffset]) | uint32(fData[fOffset + 1]) << 8 |
                 uint32(fData[fOffset + 2]) << 16 | uint32(fData[fOffset + 3]) << 24;
        fOffset += 4;
        return true;
    }
    // Hands out a pointer into the buffer, not a copy. A count of 0 succeeds even at the end,
    // which is how empty values and empty strings are read.
    bool Bytes(size_t count, const uint8** bytes)
    {
        if (fSize - fOffset < count)
            return false;
        *bytes = fData + fOffset;
        fOffset += count;
        return true;
    }
    // Parsers ask this last, so that trailing bytes make the input malformed instead of being
    // ignored.
    bool AtEnd() const { return fOffset == fSize; }

private:
    const uint8* fData;
    size_t fSize;
    size_t fOffset = 0;
};

// entry_ref byte form: device (u64), directory (u64), name length, name, dir path length,
// dir path.
std::vector<uint8> FlattenRef(const entry_ref& ref)
{
    std::vector<uint8> out;
    // Widened to 64 bits first, so the layout does not depend on the width of dev_t and ino_t, and
    // shifting by 32 is valid.
    uint64 device = uint64(ref.device);
    uint64 directory = uint64(ref.directory);
    PutU32(out, uint32(device));
    PutU32(out, uint32(device >> 32));
    PutU32(out, uint32(directory));
    PutU32(out, uint32(directory >> 32));
    // Lengths go before the bytes and no terminator is written. A name of 5 bytes with a path of 4
    // gives 16 + 4 + 5 + 4 + 4 = 33 bytes in all.
    PutU32(out, uint32(ref.name.size()));
    out.insert(out.end(), ref.name.begin(), ref.name.end());
    PutU32(out, uint32(ref.directoryPath.size()));
    out.insert(out.end(), ref.directoryPath.begin(), ref.directoryPath.end());
    return out;
}

// Reads the fields in exactly the order FlattenRef writes them. The ref is assigned only after the
// whole input has parsed, so a failure leaves the caller's ref as it was.
bool UnflattenRef(const void* data, size_t size, entry_ref* ref)
{
    Reader reader(static_cast<const uint8*>(data), size);
    uint32 d0, d1, i0, i1, nameLength, pathLength;
    const uint8* name;
    const uint8* path;
    if (!reader.U32(&d0) || !reader.U32(&d1) || !reader.U32(&i0) || !reader.U32(&i1) ||
        !reader.U32(&nameLength) || !reader.Bytes(nameLength, &name) || !reader.U32(&pathLength) ||
        !reader.Bytes(pathLength, &path) || !reader.AtEnd())
        return false;
    // The low half comes first: d0 = 5 and d1 = 1 give 0x100000005.
    ref->device = dev_t(uint64(d0) | uint64(d1) << 32);
    ref->directory = ino_t(uint64(i0) | uint64(i1) << 32);
    ref->name.assign(reinterpret_cast<const char*>(name), nameLength);
    ref->directoryPath.assign(reinterpret_cast<const char*>(path), pathLength);
    return true;
}

} // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 what) : what(what) {}

// The reply messenger is owned through a unique_ptr, so a copy gets a messenger of its own and
// either message may go first.
BMessage::BMessage(const BMessage& other)
    : what(other.what), fFields(other.fFields), fDropped(other.fDropped),
      fReplyTo(other.fReplyTo ? std::make_unique<BMessenger>(*other.fReplyTo) : nullptr)
{
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this != &other) {
        what = other.what;
        fFields = other.fFields;
        fDropped = other.fDropped;
        fReplyTo = other.fReplyTo ? std::make_unique<BMessenger>(*other.fReplyTo) : nullptr;
    }
    return *this;
}

// Defined here, where BMessenger is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
BMessage::~BMessage() = default;

// A linear search by exact name. Names are unique within a message, since AddData reuses a field
// and Unflatten refuses duplicates, so the first match is the only one.
const BMessage::Field* BMessage::FindField(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Field& field : fFields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

BMessage::Field* BMessage::FindField(const char* name)
{
    // Casting const away is valid because this overload is only reached on a non-const message.
    return const_cast<Field*>(static_cast<const BMessage*>(this)->FindField(name));
}

// Each value is stored as its own copy of the bytes, so the caller's buffer may go after the call.
// Null data with size 0 is allowed and adds an empty value.
status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t size)
{
    // B_ANY_TYPE is the wildcard in FindData and CountNames, so it is refused as the type of a
    // field. These checks come before the field is made, so a refused call does not leave an empty
    // field behind.
    if (name == nullptr || *name == '\0' || size < 0 || (data == nullptr && size > 0) ||
        type == B_ANY_TYPE)
        return B_BAD_VALUE;
    Field* field = FindField(name);
    if (field == nullptr) {
        fFields.push_back(Field{name, type, {}});
        // Taken after push_back, which may move the fields to new storage and make earlier Field
        // pointers invalid.
        field = &fFields.back();
    } else if (field->type != type) {
        return B_BAD_TYPE;
    }
    const uint8* bytes = static_cast<const uint8*>(data);
    field->values.emplace_back(bytes, bytes + size);
    return B_OK;
}

status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // The terminator is stored too, so "ok" takes 3 bytes; FindString relies on it to return the
    // stored bytes as a C string.
    return AddData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1));
}

status_t BMessage::AddString(const char* name, const std::string& string)
{
    // A string field holds C strings: an embedded NUL would end it early.
    return AddString(name, string.c_str());
}

status_t BMessage::AddInt8(const char* name, int8 value)
{
    return AddData(name, B_INT8_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
    return AddData(name, B_INT64_TYPE, &value, sizeof(value));
}

status_t BMessage::AddBool(const char* name, bool value)
{
    // Stored as one byte of 0 or 1, so the form does not depend on how the compiler represents
    // bool.
    uint8 byte = value ? 1 : 0;
    return AddData(name, B_BOOL_TYPE, &byte, 1);
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return AddData(name, B_FLOAT_TYPE, &value, sizeof(value));
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::vector<uint8> bytes = FlattenRef(*ref);
    return AddData(name, B_REF_TYPE, bytes.data(), ssize_t(bytes.size()));
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    // The nested message is a snapshot: later changes to it do not show here, and its reply target
    // is not carried along.
    std::vector<uint8> bytes = message->Flatten();
    return AddData(name, B_MESSAGE_TYPE, bytes.data(), ssize_t(bytes.size()));
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
    // Stores the address itself, not what it points to. The caller must keep the target alive, and
    // the value means something only within the same process.
    return AddData(name, B_POINTER_TYPE, &pointer, sizeof(pointer));
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
    // Coordinates are packed as two floats in the order x, y; FindPoint unpacks them in the same
    // order.
    float values[2] = {point.x, point.y};
    return AddData(name, B_POINT_TYPE, values, sizeof(values));
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
    // The order left, top, right, bottom must match the one in FindRect.
    float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return AddData(name, B_RECT_TYPE, values, sizeof(values));
}

// The base of the finders. It returns a pointer into the message's own storage, not a copy, so it
// must not be used after the value is replaced or removed, or the message is emptied or destroyed.
// The outputs are written only on success.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* size) const
{
    if (data == nullptr)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || size_t(index) >= field->values.size())
        return B_BAD_INDEX;
    const std::vector<uint8>& value = field->values[size_t(index)];
    *data = value.data();
    if (size != nullptr)
        *size = ssize_t(value.size());
    return B_OK;
}

namespace
{

// Copies a fixed-size value out of a field, refusing values of the wrong size.
template <typename T>
status_t FindFixed(const BMessage& message, const char* name, type_code type, int32 index, T* value)
{
    // Checked before the lookup, so a null output gives B_BAD_VALUE even when the field is missing
    // too.
    if (value == nullptr)
        return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    status_t status = message.FindData(name, type, index, &data, &size);
    if (status != B_OK)
        return status;
    // A field's type does not prove its size, since AddData and Unflatten accept any length: an
    // int32 field holding 2 bytes ends here rather than in a read past its end.
    if (size != ssize_t(sizeof(T)))
        return B_BAD_DATA;
    // Copying bytes avoids reading the byte array through a pointer to another type. T may also be
    // an array, as for points and rects.
    memcpy(value, data, sizeof(T));
    return B_OK;
}

} // namespace

// The string returned belongs to the message, with the same lifetime as a pointer from FindData.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // Strings that came from outside may lack their terminator.
    if (size == 0 || static_cast<const char*>(data)[size - 1] != '\0')
        return B_BAD_DATA;
    *string = static_cast<const char*>(data);
    return B_OK;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, std::string* string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const char* text;
    status_t status = FindString(name, index, &text);
    // Copies the text, so the result outlives the message; on failure the caller's string keeps
    // its old content.
    if (status == B_OK)
        *string = text;
    return status;
}

status_t BMessage::FindString(const char* name, std::string* string) const
{
    return FindString(name, 0, string);
}

status_t BMessage::FindInt8(const char* name, int8* value) const
{
    return FindFixed(*this, name, B_INT8_TYPE, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return FindFixed(*this, name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindFixed(*this, name, B_INT64_TYPE, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    // Read as a byte and then compared with 0, because data from outside may hold a value such as
    // 2, which must not be copied straight into a bool.
    uint8 byte;
    status_t status = FindFixed(*this, name, B_BOOL_TYPE, index, &byte);
    if (status == B_OK)
        *value = byte != 0;
    return status;
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFixed(*this, name, B_FLOAT_TYPE, 0, value);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    status_t status = FindData(name, B_REF_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // Bytes that do not parse exactly give B_BAD_DATA and leave the ref unchanged.
    return UnflattenRef(data, size_t(size), ref) ? B_OK : B_BAD_DATA;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
    return FindRef(name, 0, ref);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    const void* data;
    ssize_t size;
    status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // When the lookup fails the target is untouched, but once the value is found Unflatten clears
    // the target first, so malformed bytes leave it empty.
    return message->Unflatten(static_cast<const char*>(data), size);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
    return FindFixed(*this, name, B_POINTER_TYPE, 0, pointer);
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
    if (point == nullptr)
        return B_BAD_VALUE;
    // FindFixed gets the whole array as its T, so the value must be exactly two floats long.
    float values[2];
    status_t status = FindFixed(*this, name, B_POINT_TYPE, 0, &values);
    if (status == B_OK)
        *point = BPoint(values[0], values[1]);
    return status;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
    if (rect == nullptr)
        return B_BAD_VALUE;
    float values[4];
    status_t status = FindFixed(*this, name, B_RECT_TYPE, 0, &values);
    if (status == B_OK)
        *rect = BRect(values[0], values[1], values[2], values[3]);
    return status;
}

const char* BMessage::GetString(const char* name, const char* fallback) const
{
    const char* value;
    // The fallback is returned for any failure, including a field of another type or a string
    // without its terminator. A found string still points into the message.
    return FindString(name, &value) == B_OK ? value : fallback;
}

int32 BMessage::GetInt32(const char* name, int32 fallback) const
{
    int32 value;
    return FindInt32(name, &value) == B_OK ? value : fallback;
}

bool BMessage::GetBool(const char* name, bool fallback) const
{
    bool value;
    return FindBool(name, &value) == B_OK ? value : fallback;
}

// Overwrites the first value only: replacing with 1 in a field holding 5, 7, 9 gives 1, 7, 9. It
// does not create a missing field or change a field's type, and the new value may differ in length
// from the old one.
status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t size)
{
    Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (size < 0 || (data == nullptr && size > 0))
        return B_BAD_VALUE;
    const uint8* bytes = static_cast<const uint8*>(data);
    field->values.at(0).assign(bytes, bytes + size);
    return B_OK;
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // Counts the terminator, as AddString does, so that FindString accepts the new value.
    return ReplaceData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1));
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    uint8 byte = value ? 1 : 0;
    return ReplaceData(name, B_BOOL_TYPE, &byte, 1);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
    return ReplaceData(name, B_POINTER_TYPE, &pointer, sizeof(pointer));
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
    float values[2] = {point.x, point.y};
    return ReplaceData(name, B_POINT_TYPE, values, sizeof(values));
}

status_t BMessage::RemoveName(const char* name)
{
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (name != nullptr && it->name == name) {
            // Erasing drops the field with all its values and keeps the order of the rest. The
            // iterator is invalid afterwards, so the loop must end here.
            fFields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::MakeEmpty()
{
    // Only the fields go; the what code, the dropped mark and the reply target stay.
    fFields.clear();
    return B_OK;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const void* data;
    // True only if a value exists at that index, so index 2 of a field with two values gives
    // false. The null size tells FindData not to report one.
    return FindData(name, type, index, &data, nullptr) == B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
    const Field* field = FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // Either output may be null when the caller wants only the other.
    if (type != nullptr)
        *type = field->type;
    if (count != nullptr)
        *count = int32(field->values.size());
    return B_OK;
}

// Counts fields, not values: one field holding three values counts once.
int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    for (const Field& field : fFields) {
        if (type == B_ANY_TYPE || field.type == type)
            count++;
    }
    return count;
}

bool BMessage::IsEmpty() const
{
    return fFields.empty();
}

// Must write in the order Unflatten reads; a change to one needs the same change in the other. An
// empty message takes 16 bytes, and one int32 value in a field named "id" adds 4 + 2 + 4 + 4 + 4 +
// 4 = 22, giving 38.
std::vector<uint8> BMessage::Flatten() const
{
    std::vector<uint8> out;
    PutU32(out, kMagic);
    PutU32(out, what);
    PutU32(out, fDropped ? kDroppedFlag : 0);
    PutU32(out, uint32(fFields.size()));
    for (const Field& field : fFields) {
        PutU32(out, uint32(field.name.size()));
        out.insert(out.end(), field.name.begin(), field.name.end());
        PutU32(out, field.type);
        PutU32(out, uint32(field.values.size()));
        for (const std::vector<uint8>& value : field.values) {
            PutU32(out, uint32(value.size()));
            out.insert(out.end(), value.begin(), value.end());
        }
    }
    return out;
}

ssize_t BMessage::FlattenedSize() const
{
    // Builds the whole byte form just to measure it, so asking for the size and then flattening
    // does the work twice. The overload returning a vector does it once.
    return ssize_t(Flatten().size());
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    std::vector<uint8> bytes = Flatten();
    // A buffer that is too small is refused before anything is written; a larger one keeps its
    // remaining bytes.
    if (size < ssize_t(bytes.size()))
        return B_BAD_VALUE;
    memcpy(buffer, bytes.data(), bytes.size());
    return B_OK;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
    // Cleared before any check, so each failing return below leaves an empty message with a what
    // of 0. The reply target is not touched.
    fFields.clear();
    fDropped = false;
    what = 0;
    if (buffer == nullptr || size < 0)
        return B_BAD_VALUE;
    Reader reader(reinterpret_cast<const uint8*>(buffer), size_t(size));
    uint32 magic, newWhat, flags, fieldCount;
    if (!reader.U32(&magic) || magic != kMagic || !reader.U32(&newWhat) || !reader.U32(&flags) ||
        !reader.U32(&fieldCount))
        return B_BAD_DATA;
    // Fields are gathered in a local list and moved into the message only once the entire buffer
    // has proved valid, so a half-read message is never visible.
    std::vector<Field> fields;
    // The counts come from the input and are not used to reserve memory. An inflated count simply
    // runs into the end of the buffer, where the next read fails.
    for (uint32 f = 0; f < fieldCount; f++) {
        Field field;
        uint32 nameLength, valueCount;
        const uint8* name;
        if (!reader.U32(&nameLength) || nameLength == 0 || !reader.Bytes(nameLength, &name) ||
            !reader.U32(&field.type) || !reader.U32(&valueCount))
            return B_BAD_DATA;
        field.name.assign(reinterpret_cast<const char*>(name), nameLength);
        // Lookups take C strings, so a name with a NUL inside could not be found by its full name.
        if (field.name.find('\0') != std::string::npos)
            return B_BAD_DATA;
        // FindField stops at the first match, so a second field of the same name would be out of
        // reach.
        for (const Field& other : fields) {
            if (other.name == field.name)
                return B_BAD_DATA;
        }
        for (uint32 v = 0; v < valueCount; v++) {
            uint32 valueSize;
            const uint8* value;
            if (!reader.U32(&valueSize) || !reader.Bytes(valueSize, &value))
                return B_BAD_DATA;
            field.values.emplace_back(value, value + valueSize);
        }
        fields.push_back(std::move(field));
    }
    if (!reader.AtEnd())
        return B_BAD_DATA;
    fFields = std::move(fields);
    what = newWhat;
    fDropped = (flags & kDroppedFlag) != 0;
    return B_OK;
}

BMessenger BMessage::ReturnAddress() const
{
    // Returns a copy, or a default BMessenger when no target was set, so callers need not handle a
    // null.
    return fReplyTo ? *fReplyTo : BMessenger();
}

void BMessage::SetReturnAddress(const BMessenger& messenger)
{
    fReplyTo = std::make_unique<BMessenger>(messenger);
}

status_t BMessage::SendReply(BMessage* reply) const
{
    // Without a reply target nothing is sent and the caller gets B_BAD_REPLY; otherwise the result
    // is the messenger's own.
    if (!fReplyTo)
        return B_BAD_REPLY;
    return fReplyTo->SendMessage(reply);
}

status_t BMessage::SendReply(uint32 what) const
{
    // The parameter hides the member of the same name, so the reply carries the code passed in,
    // not this message's own.
    BMessage reply(what);
    return SendReply(&reply);
}
