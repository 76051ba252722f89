// UTF-8 helpers for the kits' text code: decoding never reads past the end, and a byte
// that starts no valid character stands for U+FFFD on its own.
#pragma once

#include "kits/support/SupportDefs.h"

// The length in bytes of the character at p (1 for an invalid byte); 0 at the end.
inline int32 UTF8CharLength(const char* p, int32 available)
{
    if (available <= 0)
        return 0;
    uint8 c = uint8(p[0]);
    int32 length = c < 0x80             ? 1
                   : (c & 0xe0) == 0xc0 ? 2
                   : (c & 0xf0) == 0xe0 ? 3
                   : (c & 0xf8) == 0xf0 ? 4
                                        : 1;
    if (length > available)
        return 1;
    for (int32 i = 1; i < length; i++) {
        if ((uint8(p[i]) & 0xc0) != 0x80)
            return 1;
    }
    if (length == 2 && c < 0xc2)
        return 1; // overlong
    return length;
}

// Decodes the character at p and moves p past it.
inline uint32 UTF8NextChar(const char*& p, const char* end)
{
    int32 length = UTF8CharLength(p, int32(end - p));
    if (length == 0)
        return 0;
    uint8 c = uint8(p[0]);
    uint32 code;
    if (length == 1)
        code = c < 0x80 ? c : 0xfffd;
    else if (length == 2)
        code = (uint32(c & 0x1f) << 6) | (uint8(p[1]) & 0x3f);
    else if (length == 3)
        code = (uint32(c & 0x0f) << 12) | (uint32(uint8(p[1]) & 0x3f) << 6) | (uint8(p[2]) & 0x3f);
    else
        code = (uint32(c & 0x07) << 18) | (uint32(uint8(p[1]) & 0x3f) << 12) |
               (uint32(uint8(p[2]) & 0x3f) << 6) | (uint8(p[3]) & 0x3f);
    p += length;
    return code;
}

// How many characters the first length bytes of text hold.
inline int32 UTF8CountChars(const char* text, int32 length)
{
    int32 count = 0;
    for (int32 offset = 0; offset < length; count++)
        offset += UTF8CharLength(text + offset, length - offset);
    return count;
}

// The byte offset where character `chars` starts: 0 before the first, length past the last.
inline int32 UTF8ByteOffset(const char* text, int32 length, int32 chars)
{
    int32 offset = 0;
    for (; chars > 0 && offset < length; chars--)
        offset += UTF8CharLength(text + offset, length - offset);
    return offset;
}

// True when text is whole characters with no NUL and no byte that starts no character:
// text that may be handed on as UTF-8.
inline bool UTF8IsValid(const char* text, int32 length)
{
    for (int32 offset = 0; offset < length;) {
        const int32 size = UTF8CharLength(text + offset, length - offset);
        const uint8 first = uint8(text[offset]);
        if (first == 0 || (size == 1 && first >= 0x80))
            return false;
        offset += size;
    }
    return true;
}
