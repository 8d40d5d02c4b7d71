#include "com/guid.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <random>

#include "com/comtypes.h"

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

namespace orv {

std::wstring GuidToText(REFGUID g) {
    wchar_t buf[40];
    std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

namespace {
int HexVal(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}
bool ReadHex(const wchar_t* s, int n, unsigned long long& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
        int d = HexVal(s[i]);
        if (d < 0) return false;
        v = (v << 4) | unsigned(d);
    }
    return true;
}
}  // namespace

bool TextToGuid(const wchar_t* s, GUID& out) {
    if (!s || std::wcslen(s) != 38 || s[0] != L'{' || s[37] != L'}' || s[9] != L'-' || s[14] != L'-' ||
        s[19] != L'-' || s[24] != L'-')
        return false;
    unsigned long long v;
    GUID g{};
    if (!ReadHex(s + 1, 8, v)) return false;
    g.Data1 = std::uint32_t(v);
    if (!ReadHex(s + 10, 4, v)) return false;
    g.Data2 = std::uint16_t(v);
    if (!ReadHex(s + 15, 4, v)) return false;
    g.Data3 = std::uint16_t(v);
    static const int pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(s + pos[i], 2, v)) return false;
        g.Data4[i] = std::uint8_t(v);
    }
    out = g;
    return true;
}

}  // namespace orv

int StringFromGUID2(REFGUID guid, LPOLESTR lpsz, int cchMax) {
    if (!lpsz || cchMax < 39) return 0;
    std::wstring t = orv::GuidToText(guid);
    std::wmemcpy(lpsz, t.c_str(), 39);
    return 39;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* lplpsz) {
    if (!lplpsz) return E_INVALIDARG;
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*lplpsz) return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *lplpsz, 39);
    return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* lplpsz) { return StringFromCLSID(iid, lplpsz); }

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!pclsid) return E_INVALIDARG;
    if (!lpsz) {
        *pclsid = CLSID_NULL;
        return S_OK;
    }
    if (!orv::TextToGuid(lpsz, *pclsid)) {
        *pclsid = CLSID_NULL;
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (!lpiid) return E_INVALIDARG;
    if (!lpsz) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    if (!orv::TextToGuid(lpsz, *lpiid)) {
        *lpiid = IID_NULL;
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT CoCreateGuid(GUID* pguid) {
    if (!pguid) return E_INVALIDARG;
    std::random_device rd;
    std::uint32_t w[4];
    for (auto& x : w) x = rd();
    GUID g;
    std::memcpy(&g, w, sizeof g);
    g.Data3 = std::uint16_t((g.Data3 & 0x0FFF) | 0x4000);   // version 4
    g.Data4[0] = std::uint8_t((g.Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    *pguid = g;
    return S_OK;
}
