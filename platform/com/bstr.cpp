#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>

namespace {

constexpr std::size_t kPrefix = sizeof(DWORD);

// Allocates a BSTR block for byteLen bytes of text, zero-filled after the text.
BSTR AllocBytes(std::size_t byteLen) {
    if (byteLen > std::numeric_limits<DWORD>::max() - 2 * sizeof(OLECHAR)) return nullptr;
    // room for the text rounded up to whole characters, plus one NUL character
    std::size_t chars = (byteLen + sizeof(OLECHAR) - 1) / sizeof(OLECHAR) + 1;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + chars * sizeof(OLECHAR)));
    if (!block) return nullptr;
    DWORD len = static_cast<DWORD>(byteLen);
    std::memcpy(block, &len, kPrefix);
    std::memset(block + kPrefix, 0, chars * sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + kPrefix);
}

unsigned char* BlockOf(BSTR b) { return reinterpret_cast<unsigned char*>(b) - kPrefix; }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (static_cast<std::size_t>(ui) > (std::numeric_limits<DWORD>::max() - 8) / sizeof(OLECHAR)) return nullptr;
    BSTR b = AllocBytes(static_cast<std::size_t>(ui) * sizeof(OLECHAR));
    if (b && strIn && ui) std::memmove(b, strIn, static_cast<std::size_t>(ui) * sizeof(OLECHAR));
    return b;
}

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    std::size_t n = std::wcslen(psz);
    if (n > std::numeric_limits<UINT>::max()) return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(n));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    BSTR b = AllocBytes(len);
    if (b && psz && len) std::memmove(b, psz, len);
    return b;
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
    if (!pbstr) return FALSE;
    // psz may point into the old string: copy before freeing.
    BSTR n = SysAllocStringLen(psz, len);
    if (!n) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = n;
    return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return FALSE;
    if (!psz) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    std::size_t n = std::wcslen(psz);
    if (n > std::numeric_limits<UINT>::max()) return FALSE;
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(n));
}

void SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(BlockOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    DWORD len;
    std::memcpy(&len, BlockOf(bstr), kPrefix);
    return len;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

HRESULT VarBstrCmp(BSTR bstrLeft, BSTR bstrRight, LCID, ULONG dwFlags) {
    std::wstring_view a = orv::BstrView(bstrLeft), b = orv::BstrView(bstrRight);
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t x = a[i], y = b[i];
        if (dwFlags & NORM_IGNORECASE) {
            x = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(x)));
            y = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(y)));
        }
        if (x != y) return x < y ? VARCMP_LT : VARCMP_GT;
    }
    if (a.size() == b.size()) return VARCMP_EQ;
    return a.size() < b.size() ? VARCMP_LT : VARCMP_GT;
}

HRESULT VarBstrCat(BSTR bstrLeft, BSTR bstrRight, LPBSTR pbstrResult) {
    if (!pbstrResult) return E_INVALIDARG;
    *pbstrResult = nullptr;
    UINT la = SysStringLen(bstrLeft), lb = SysStringLen(bstrRight);
    if (static_cast<std::size_t>(la) + lb > std::numeric_limits<UINT>::max()) return E_OUTOFMEMORY;
    BSTR r = SysAllocStringLen(nullptr, la + lb);
    if (!r) return E_OUTOFMEMORY;
    if (la) std::memcpy(r, bstrLeft, la * sizeof(OLECHAR));
    if (lb) std::memcpy(r + la, bstrRight, lb * sizeof(OLECHAR));
    *pbstrResult = r;
    return S_OK;
}
