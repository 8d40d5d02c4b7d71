// Exact conversions between the text encodings the system meets.
//
// Wide text (wchar_t, one code point per unit on Linux) is the system's own text. UTF-8 is
// the encoding of narrow text ("the thread code page") and of text files; UTF-16 appears at
// the boundaries whose bytes are fixed (ODBC's SQLWCHAR, archives, key files).
//
// - Characters outside the Basic Multilingual Plane become surrogate pairs in UTF-16 and
//   four-byte sequences in UTF-8; a valid pair read from UTF-16 becomes one wide character.
// - Wide text may still hold surrogate code units (text that came from UTF-16, or literals
//   written as pairs). A high surrogate directly followed by a low one is taken as the pair
//   it is; a lone surrogate is kept as that unit in wide and UTF-16 text (so UTF-16 -> wide
//   -> UTF-16 gives the same units back) and becomes U+FFFD in UTF-8. A wide value above
//   U+10FFFF becomes U+FFFD in UTF-8 and UTF-16.
// - Malformed UTF-8 gives one U+FFFD for each maximal part of an ill-formed sequence (the
//   practice the Unicode standard recommends): a bad lead byte, a sequence cut short by a
//   byte that cannot continue it or by the end of the input, overlong forms, surrogate code
//   points and values above U+10FFFF. Nothing is dropped silently, and the conversion never
//   reads past the given length.
// - The `invalid` out-parameters, when given, are set to true if any replacement was made
//   (used for the Win32 "fail on invalid characters" flags).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/wintypes.h"

namespace orv {

ORV_PLATFORM_API std::string WideToUtf8(std::wstring_view text, bool* invalid = nullptr);
ORV_PLATFORM_API std::wstring Utf8ToWide(std::string_view text, bool* invalid = nullptr);
ORV_PLATFORM_API std::u16string WideToUtf16(std::wstring_view text);
ORV_PLATFORM_API std::wstring Utf16ToWide(std::u16string_view text);
// The same into `out` (its old content replaced, its storage reused).
ORV_PLATFORM_API void Utf16ToWide(std::u16string_view text, std::wstring& out);
ORV_PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text, bool* invalid = nullptr);
ORV_PLATFORM_API std::u16string Utf8ToUtf16(std::string_view text, bool* invalid = nullptr);

// Decodes the code point at the start of `text` (which must not be empty). Returns the
// number of bytes it takes (at least 1, at most 4, never more than text.size()) and sets
// `cp` to the code point, or to U+FFFD with `valid` false for an ill-formed part.
ORV_PLATFORM_API std::size_t DecodeUtf8(std::string_view text, char32_t& cp, bool& valid);

// Appends the UTF-8 form of one code point (U+FFFD for a surrogate or a value above U+10FFFF).
ORV_PLATFORM_API void AppendUtf8(std::string& out, char32_t cp);

}  // namespace orv
