// Code-page conversions with the Win32 signatures, and the ATL-style conversion helpers.
//
// Narrow text on this platform is UTF-8: CP_ACP, CP_THREAD_ACP, CP_OEMCP, CP_MACCP and
// CP_UTF8 all mean UTF-8. Any other code page fails with ERROR_INVALID_PARAMETER.
// Wide text is wchar_t with one unit per code point (see base/textconv.h), so a character
// outside the BMP counts as one wide unit here.
//
// MultiByteToWideChar / WideCharToMultiByte follow the Win32 rules:
// - a source length of -1 means "NUL-terminated": the terminator is converted too and
//   counted in the result; an explicit length converts exactly that many units (embedded
//   NULs included) and adds no terminator;
// - an output size of 0 asks for the size needed (the output pointer is not used);
// - when the output is too small the result is 0 with ERROR_INSUFFICIENT_BUFFER (the
//   buffer may hold part of the text);
// - a null source, a zero or below -1 source length, a negative output size, a null output
//   with a non-zero size, or source and output at the same address give 0 with
//   ERROR_INVALID_PARAMETER;
// - invalid input (malformed UTF-8, lone surrogates) becomes U+FFFD, or fails with
//   ERROR_NO_UNICODE_TRANSLATION when MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS is given;
// - CP_UTF8 accepts only the invalid-characters flag (else ERROR_INVALID_FLAGS) and needs
//   lpDefaultChar and lpUsedDefaultChar null (else ERROR_INVALID_PARAMETER); the ANSI code
//   pages accept the usual flags and ignore them, and there lpDefaultChar (its first byte)
//   replaces what cannot be converted (lone surrogates) and *lpUsedDefaultChar tells whether
//   that happened.
//
// Helpers (ATL names): CW2A(wide[, codepage]) and CT2A give narrow text, CA2W(narrow[,
// codepage]) and CA2T give wide text, CW2T / CT2W pass wide text through. Each object owns
// its converted text and converts to the matching pointer type; a null source gives a null
// pointer. Keep the object alive as long as the pointer is used.
#pragma once

#include <string>
#include <type_traits>

#include "base/wintypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

ORV_PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteStr, int cbMultiByte,
                                         LPWSTR wideCharStr, int cchWideChar);
ORV_PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideCharStr, int cchWideChar,
                                         LPSTR multiByteStr, int cbMultiByte, LPCSTR defaultChar,
                                         LPBOOL usedDefaultChar);

// Code page of the calling thread's ANSI functions (always CP_UTF8 here).
inline UINT GetACP() { return CP_UTF8; }
inline UINT GetOEMCP() { return CP_UTF8; }

namespace orv {
// Whether a code page names UTF-8 on this platform.
ORV_PLATFORM_API bool IsUtf8CodePage(UINT codePage);
// Conversions of whole texts through a code page (UTF-8 for every code page accepted).
ORV_PLATFORM_API std::string WideToCodePage(const wchar_t* text, UINT codePage = CP_THREAD_ACP);
ORV_PLATFORM_API std::wstring CodePageToWide(const char* text, UINT codePage = CP_THREAD_ACP);

// Owns a text converted from `From` to `To` characters (a copy when both are the same, so
// that the writable pointer never aliases the caller's text).
template <typename To, typename From>
class ConvertedText {
public:
    explicit ConvertedText(const From* text, UINT codePage = CP_THREAD_ACP)
        : m_null(text == nullptr), m_text(text ? Convert(text, codePage) : std::basic_string<To>()) {}
    ConvertedText(const ConvertedText&) = delete;
    ConvertedText& operator=(const ConvertedText&) = delete;
    operator To*() { return m_null ? nullptr : m_text.data(); }
    operator const To*() const { return m_null ? nullptr : m_text.c_str(); }

private:
    static std::basic_string<To> Convert(const From* text, UINT codePage) {
        if constexpr (std::is_same_v<To, From>) return text;
        else if constexpr (std::is_same_v<To, char>) return WideToCodePage(text, codePage);
        else return CodePageToWide(text, codePage);
    }

    bool m_null;
    std::basic_string<To> m_text;
};
}  // namespace orv

typedef orv::ConvertedText<char, wchar_t> CW2A;
typedef orv::ConvertedText<char, wchar_t> CT2A;
typedef orv::ConvertedText<char, wchar_t> CW2CA;
typedef orv::ConvertedText<char, wchar_t> CT2CA;
typedef orv::ConvertedText<wchar_t, char> CA2W;
typedef orv::ConvertedText<wchar_t, char> CA2T;
typedef orv::ConvertedText<wchar_t, char> CA2CW;
typedef orv::ConvertedText<wchar_t, char> CA2CT;
typedef orv::ConvertedText<wchar_t, wchar_t> CW2T;
typedef orv::ConvertedText<wchar_t, wchar_t> CT2W;
typedef orv::ConvertedText<wchar_t, wchar_t> CW2CT;
typedef orv::ConvertedText<wchar_t, wchar_t> CT2CW;
