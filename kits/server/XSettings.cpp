#include "kits/server/XSettings.h"

#include <string_view>

namespace
{

enum SettingType : uint8 { kInteger = 0, kString = 1, kColor = 2 };

// Reads the property's fields in its byte order; once a read would run past the end
// every read after it fails too.
class FieldReader
{
public:
    FieldReader(const uint8* data, size_t length) : fData(data), fLeft(length) {}

    void SetMostSignificantFirst(bool mostSignificantFirst)
    {
        fMostSignificantFirst = mostSignificantFirst;
    }

    bool Bytes(size_t count, const uint8** bytes)
    {
        if (count > fLeft) {
            fLeft = 0;
            fFailed = true;
        }
        if (fFailed)
            return false;
        *bytes = fData;
        fData += count;
        fLeft -= count;
        return true;
    }
    bool Skip(size_t count)
    {
        const uint8* ignored = nullptr;
        return Bytes(count, &ignored);
    }
    bool Card8(uint8* value)
    {
        const uint8* bytes = nullptr;
        if (!Bytes(1, &bytes))
            return false;
        *value = bytes[0];
        return true;
    }
    bool Card16(uint16* value)
    {
        uint32 wide = 0;
        if (!Unsigned(2, &wide))
            return false;
        *value = uint16(wide);
        return true;
    }
    bool Card32(uint32* value) { return Unsigned(4, value); }

private:
    bool Unsigned(size_t size, uint32* value)
    {
        const uint8* bytes = nullptr;
        if (!Bytes(size, &bytes))
            return false;
        uint32 result = 0;
        for (size_t i = 0; i < size; i++) {
            const size_t index = fMostSignificantFirst ? i : size - 1 - i;
            result = (result << 8) | bytes[index];
        }
        *value = result;
        return true;
    }

    const uint8* fData;
    size_t fLeft;
    bool fMostSignificantFirst = false;
    bool fFailed = false;
};

// Fields are padded to a multiple of four bytes; 64 bits hold any padded 32-bit length.
uint64 Padded(uint64 length)
{
    return (length + 3) & ~uint64(3);
}

bool SkipPadded(FieldReader& reader, uint32 length)
{
    const uint64 padded = Padded(length);
    return padded <= SIZE_MAX && reader.Skip(size_t(padded));
}

} // namespace

std::optional<XSettingsValues> ParseXSettings(const uint8* data, size_t length)
{
    if (data == nullptr)
        return std::nullopt;
    FieldReader reader(data, length);
    uint8 byteOrder = 0;
    if (!reader.Card8(&byteOrder))
        return std::nullopt;
    if (byteOrder == 'B' || byteOrder == 1)
        reader.SetMostSignificantFirst(true);
    else if (byteOrder != 'l' && byteOrder != 0)
        return std::nullopt;
    uint32 serial = 0;
    uint32 count = 0;
    if (!reader.Skip(3) || !reader.Card32(&serial) || !reader.Card32(&count))
        return std::nullopt;

    // Each setting takes at least twelve bytes, so a count too large for the data ends
    // the loop at the first read past the end, however large it is.
    XSettingsValues values;
    for (uint32 i = 0; i < count; i++) {
        uint8 type = 0;
        uint16 nameLength = 0;
        const uint8* name = nullptr;
        uint32 lastChange = 0;
        if (!reader.Card8(&type) || !reader.Skip(1) || !reader.Card16(&nameLength) ||
            !reader.Bytes(nameLength, &name) || !reader.Skip(Padded(nameLength) - nameLength) ||
            !reader.Card32(&lastChange))
            return std::nullopt;
        switch (type) {
        case kInteger: {
            uint32 value = 0;
            if (!reader.Card32(&value))
                return std::nullopt;
            const std::string_view settingName(reinterpret_cast<const char*>(name), nameLength);
            if (settingName == "Gdk/WindowScalingFactor")
                values.windowScalingFactor = int32(value);
            else if (settingName == "Xft/DPI")
                values.dpi = int32(value);
            break;
        }
        case kString: {
            uint32 valueLength = 0;
            if (!reader.Card32(&valueLength) || !SkipPadded(reader, valueLength))
                return std::nullopt;
            break;
        }
        case kColor:
            if (!reader.Skip(4 * sizeof(uint16)))
                return std::nullopt;
            break;
        default:
            // Its length is unknown, so nothing after it can be found.
            return std::nullopt;
        }
    }
    return values;
}
