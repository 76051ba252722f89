// Type codes of typed data: message fields, attributes and resources.
#pragma once

#include "kits/support/SupportDefs.h"

// Gives each kind of typed data a 32-bit code whose four bytes read as text. FourCC() computes
// them at compile time with the first character highest, so "BOOL" is 0x424F4F4C on any machine.
// The codes identify data, so changing a string changes the identity of that type.
constexpr type_code B_ANY_TYPE = FourCC("ANYT");
constexpr type_code B_BOOL_TYPE = FourCC("BOOL");
constexpr type_code B_INT8_TYPE = FourCC("BYTE");
constexpr type_code B_INT16_TYPE = FourCC("SHRT");
// The width is in the constant's name, not in the text: LONG stands for 32 bits here and LLNG for
// 64.
constexpr type_code B_INT32_TYPE = FourCC("LONG");
constexpr type_code B_INT64_TYPE = FourCC("LLNG");
constexpr type_code B_UINT32_TYPE = FourCC("ULNG");
constexpr type_code B_FLOAT_TYPE = FourCC("FLOT");
constexpr type_code B_DOUBLE_TYPE = FourCC("DBLE");
constexpr type_code B_STRING_TYPE = FourCC("CSTR");
constexpr type_code B_MIME_STRING_TYPE = FourCC("MIMS");
constexpr type_code B_MESSAGE_TYPE = FourCC("MSGG");
constexpr type_code B_REF_TYPE = FourCC("RREF");
constexpr type_code B_POINTER_TYPE = FourCC("PNTR");
constexpr type_code B_POINT_TYPE = FourCC("BPNT");
constexpr type_code B_RECT_TYPE = FourCC("RECT");
constexpr type_code B_RAW_TYPE = FourCC("RAWT");
constexpr type_code B_COLOR_8_BIT_TYPE = FourCC("COLR");
constexpr type_code B_APP_VERSION_TYPE = FourCC("APPV");
constexpr type_code B_APP_FLAGS_TYPE = FourCC("APPF");
constexpr type_code B_LARGE_ICON_TYPE = FourCC("ICON");
constexpr type_code B_MINI_ICON_TYPE = FourCC("MICN");
