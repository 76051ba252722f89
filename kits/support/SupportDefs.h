// Fixed-width integer names and the status type every kit call returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kits/support/Errors.h"

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using bigtime_t = int64_t;
using type_code = uint32_t;

// A four-character code, first character in the most significant byte.
constexpr uint32 FourCC(const char (&code)[5])
{
    return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16) |
           (uint32(uint8(code[2])) << 8) | uint32(uint8(code[3]));
}
