/*
 * Character and text checks that accept or reject a value without changing it. The character tests
 * build on each other, from IsMimeAlnum through IsMimeTypeChar to IsValidMimeExtension, while
 * IsValidMimeText decodes UTF-8 by itself.
 */
#include "kits/storage/MimeNames.h"

#include <cstring>

#include "kits/storage/StorageDefs.h"
#include "kits/support/SupportDefs.h"

bool IsMimeAlnum(char c)
{
    // Explicit ranges keep the result independent of the locale and reject bytes above 0x7f.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsMimeTypeChar(char c)
{
    return IsMimeAlnum(c) || c == '+' || c == '-' || c == '.' || c == '_';
}

bool IsValidMimeExtension(const std::string& extension)
{
    if (extension.empty() || extension.size() >= B_FILE_NAME_LENGTH ||
        extension.find("..") != std::string::npos || extension.back() == '.')
        return false;
    for (char c : extension) {
        if (!IsMimeTypeChar(c))
            return false;
    }
    return true;
}

bool IsValidMimeText(const char* text, size_t limit)
{
    // At most limit bytes are looked at; a length equal to limit means no terminator was found
    // there.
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
        // The lead byte tells how many bytes follow; a stray continuation byte such as 0x80 gives
        // 0 and is refused.
        int extra = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 0;
        if (extra == 0)
            return false;
        // The mask keeps the lead byte's payload: C3 A9 starts as 3, then becomes (3 << 6) | 0x29
        // = 0xe9.
        uint32 code = c & (0x3f >> extra);
        for (int k = 1; k <= extra; k++) {
            if (i + size_t(k) >= length || (p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        static const uint32 kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        // The minimum refuses overlong forms: C0 AF decodes to 0x2f, below the 0x80 that two bytes
        // require.
        if (code < kMinimum[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
            code == 0xfffe || code == 0xffff)
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}
