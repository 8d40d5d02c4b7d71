#include "base/codepage.h"

#include <cstring>
#include <cwchar>

#include "base/textconv.h"
#include "base/winerror.h"

namespace orv {

bool IsUtf8CodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP ||
           codePage == CP_UTF8;
}

std::string WideToCodePage(const wchar_t* text, UINT) { return text ? WideToUtf8(text) : std::string(); }

std::wstring CodePageToWide(const char* text, UINT) { return text ? Utf8ToWide(text) : std::wstring(); }

namespace {
// Copies `units` to the caller's buffer by the Win32 rules; returns the count or 0.
template <typename C>
int Deliver(const std::basic_string<C>& units, C* out, int outSize) {
    if (units.size() > static_cast<std::size_t>(0x7FFFFFFF)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int need = static_cast<int>(units.size());
    if (outSize == 0) return need;
    if (need > outSize) {
        std::memcpy(out, units.data(), static_cast<std::size_t>(outSize) * sizeof(C));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, units.data(), units.size() * sizeof(C));
    return need;
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
    auto pa = reinterpret_cast<std::uintptr_t>(a);
    auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}
}  // namespace

}  // namespace orv

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst) {
    if (!src || cbSrc == 0 || cbSrc < -1 || cchDst < 0 || (!dst && cchDst != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!orv::IsUtf8CodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = codePage == CP_UTF8
        ? DWORD(MB_ERR_INVALID_CHARS)
        : DWORD(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
    if ((flags & ~allowed) != 0 || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::size_t n = cbSrc == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(cbSrc);
    if (cchDst != 0 && orv::Overlap(src, n, dst, static_cast<std::size_t>(cchDst) * sizeof(wchar_t))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool invalid = false;
    std::wstring wide = orv::Utf8ToWide(std::string_view(src, n), &invalid);
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return orv::Deliver(wide, dst, cchDst);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!src || cchSrc == 0 || cchSrc < -1 || cbDst < 0 || (!dst && cbDst != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!orv::IsUtf8CodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool utf8 = codePage == CP_UTF8;
    const DWORD allowed = utf8 ? DWORD(WC_ERR_INVALID_CHARS)
                               : DWORD(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                       WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS);
    if ((flags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (utf8 && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t n = cchSrc == -1 ? std::wcslen(src) + 1 : static_cast<std::size_t>(cchSrc);
    if (cbDst != 0 && orv::Overlap(src, n * sizeof(wchar_t), dst, static_cast<std::size_t>(cbDst))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring_view text(src, n);
    bool invalid = false;
    std::string bytes;
    if (defaultChar && *defaultChar) {
        // Convert piece by piece so that each unconvertible unit becomes the default character.
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            bool lone = false;
            if (i < text.size()) {
                auto c = static_cast<char32_t>(text[i]);
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                    ++i;
                    continue;
                }
                lone = (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
                if (!lone) continue;
            }
            bytes += orv::WideToUtf8(text.substr(start, i - start));
            if (lone) {
                bytes += *defaultChar;
                invalid = true;
            }
            start = i + 1;
        }
    } else {
        bytes = orv::WideToUtf8(text, &invalid);
    }
    if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = invalid ? TRUE : FALSE;
    return orv::Deliver(bytes, dst, cbDst);
}
