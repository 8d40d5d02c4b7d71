// Exact conversions between the text encodings the system meets.
//
// Wide text (wchar_t, UTF-32 on Linux) is the system's own text. UTF-8 is the encoding of
// narrow text ("the thread code page") and of text files; UTF-16 appears at the boundaries
// whose bytes are fixed (ODBC's SQLWCHAR, archives, key files).
//
// - Characters outside the Basic Multilingual Plane become surrogate pairs in UTF-16 and
//   four-byte sequences in UTF-8; a valid pair read from UTF-16 becomes one wide character.
// - A lone surrogate in UTF-16 is kept as that code unit in wide text, so UTF-16 -> wide ->
//   UTF-16 gives the same units back. Written to UTF-8 it becomes U+FFFD.
// - Malformed UTF-8 (bad lead byte, missing continuation, overlong form, surrogate code
//   point, value above U+10FFFF) gives one U+FFFD for each bad sequence; nothing is dropped
//   silently and the conversion never reads past the given length.
#pragma once

#include <string>
#include <string_view>

#include "base/wintypes.h"

namespace orv {

ORV_PLATFORM_API std::string WideToUtf8(std::wstring_view text);
ORV_PLATFORM_API std::wstring Utf8ToWide(std::string_view text);
ORV_PLATFORM_API std::u16string WideToUtf16(std::wstring_view text);
ORV_PLATFORM_API std::wstring Utf16ToWide(std::u16string_view text);

}  // namespace orv
