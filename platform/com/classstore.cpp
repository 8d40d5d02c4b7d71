#include "com/classstore.h"

#include <vector>

#include "com/comruntime.h"
#include "registry/winreg.h"

namespace orv::com::detail {

namespace {

// The text of a REG_SZ / REG_EXPAND_SZ value (name null = the key's default value).
bool ReadText(const std::wstring& keyPath, const wchar_t* valueName, std::wstring& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, cb = 0;
    bool ok = false;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<wchar_t> buf(cb / sizeof(wchar_t) + 1, L'\0');
        DWORD size = DWORD(buf.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) ==
            ERROR_SUCCESS) {
            buf.back() = L'\0';
            out = buf.data();
            ok = true;
        }
    }
    RegCloseKey(key);
    return ok;
}

bool KeyExists(const std::wstring& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A ProgID is a key name: no path separators, not empty, of a sane length.
bool IsProgIdText(LPCOLESTR text) {
    if (!text || !*text) return false;
    std::size_t n = 0;
    for (const wchar_t* p = text; *p; ++p, ++n)
        if (*p == L'\\' || n > 255) return false;
    return true;
}

}  // namespace

ServerKind FindServer(REFCLSID clsid, std::wstring& path) {
    const std::wstring key = L"CLSID\\" + orv::GuidToText(clsid);
    if (ReadText(key + L"\\InprocServer32", nullptr, path) && !path.empty()) return ServerKind::Inproc;
    path.clear();
    if (!KeyExists(key + L"\\LocalServer32")) return ServerKind::None;
    ReadText(key + L"\\LocalServer32", nullptr, path);
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
    return ServerKind::LocalOnly;
}

}  // namespace orv::com::detail

using orv::com::detail::IsProgIdText;
using orv::com::detail::ReadText;

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpclsid) return E_INVALIDARG;
    *lpclsid = CLSID_NULL;
    if (!IsProgIdText(lpszProgID)) return CO_E_CLASSSTRING;
    std::wstring progId = lpszProgID;
    for (int hop = 0; hop < 8; ++hop) {  // CurVer chains are short; a loop ends here
        std::wstring text;
        if (ReadText(progId + L"\\CLSID", nullptr, text))
            return CLSIDFromString(text.c_str(), lpclsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
        std::wstring next;
        if (!ReadText(progId + L"\\CurVer", nullptr, next) || !IsProgIdText(next.c_str())) break;
        progId = next;
    }
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgIDEx(LPCOLESTR lpszProgID, LPCLSID lpclsid) { return CLSIDFromProgID(lpszProgID, lpclsid); }

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::wstring text;
    if (!ReadText(L"CLSID\\" + orv::GuidToText(clsid) + L"\\ProgID", nullptr, text) || text.empty())
        return REGDB_E_CLASSNOTREG;
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    *lplpszProgID = out;
    return S_OK;
}
