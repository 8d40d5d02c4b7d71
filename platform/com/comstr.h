// String wrappers over BSTR: _bstr_t (shared, reference-counted) and CComBSTR (one owner).
//
// _bstr_t
// - Copies share one BSTR (reference counted); the narrow form (UTF-8, the code page of
//   this platform) is made on demand and cached until the next request.
// - A default _bstr_t holds no BSTR: length() 0, the wide/narrow conversions give NULL,
//   operator! true. It compares equal to "" (NULL equals empty).
// - _bstr_t(BSTR, fCopy): fCopy true copies the BSTR, false takes it over.
// - copy(true) gives a new BSTR the caller frees; copy(false) the BSTR itself (still owned).
//   Detach() gives the BSTR away (a copy when it is shared). Attach() takes one over.
//   GetBSTR() gives a reference to the held BSTR; GetAddress() frees the held text and gives
//   the address of an empty slot for an out parameter (shared copies see the change, as
//   they share the value).
// - Comparison is by content, character code order, embedded NULs counted.
// - Allocation failures raise _com_error(E_OUTOFMEMORY).
//
// CComBSTR
// - One owner of m_str (a BSTR, NULL when empty). &obj gives &m_str for out parameters.
// - Append* keep embedded NULs; Length() is SysStringLen; Copy() gives a new BSTR;
//   Attach/Detach move ownership; comparison by content with NULL == "".
// - Allocation failures raise _com_error(E_OUTOFMEMORY).
#pragma once

#include <atomic>
#include <memory>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>

#include "base/textconv.h"
#include "com/bstr.h"
#include "com/comerror.h"

class _variant_t;

class ORV_PLATFORM_API _bstr_t {
public:
    _bstr_t() noexcept : m_Data(nullptr) {}
    _bstr_t(const _bstr_t& s) noexcept : m_Data(s.m_Data) { if (m_Data) m_Data->AddRef(); }
    _bstr_t(_bstr_t&& s) noexcept : m_Data(s.m_Data) { s.m_Data = nullptr; }
    _bstr_t(const char* s);
    _bstr_t(const wchar_t* s);
    _bstr_t(const _variant_t& var);
    _bstr_t(BSTR bstr, bool fCopy);
    ~_bstr_t() { Free(); }

    _bstr_t& operator=(const _bstr_t& s) noexcept;
    _bstr_t& operator=(_bstr_t&& s) noexcept;
    _bstr_t& operator=(const char* s) { return *this = _bstr_t(s); }
    _bstr_t& operator=(const wchar_t* s) { return *this = _bstr_t(s); }
    _bstr_t& operator=(const _variant_t& var);

    _bstr_t& operator+=(const _bstr_t& s);
    _bstr_t operator+(const _bstr_t& s) const { _bstr_t r(*this); r += s; return r; }
    friend _bstr_t operator+(const char* a, const _bstr_t& b) { return _bstr_t(a) + b; }
    friend _bstr_t operator+(const wchar_t* a, const _bstr_t& b) { return _bstr_t(a) + b; }

    operator const wchar_t*() const noexcept { return m_Data ? m_Data->wstr : nullptr; }
    operator wchar_t*() const noexcept { return m_Data ? m_Data->wstr : nullptr; }
    operator const char*() const;
    operator char*() const;
    bool operator!() const noexcept { return !m_Data || !m_Data->wstr; }

    // <0, 0, >0 by content
    int compare(const _bstr_t& s) const noexcept;
    friend bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept { return a.compare(b) == 0; }
    friend bool operator==(const _bstr_t& a, const wchar_t* b) { return a.compare(_bstr_t(b)) == 0; }
    friend bool operator==(const _bstr_t& a, const char* b) { return a.compare(_bstr_t(b)) == 0; }
    friend bool operator<(const _bstr_t& a, const _bstr_t& b) noexcept { return a.compare(b) < 0; }
    friend bool operator>(const _bstr_t& a, const _bstr_t& b) noexcept { return a.compare(b) > 0; }
    friend bool operator<=(const _bstr_t& a, const _bstr_t& b) noexcept { return a.compare(b) <= 0; }
    friend bool operator>=(const _bstr_t& a, const _bstr_t& b) noexcept { return a.compare(b) >= 0; }

    BSTR copy(bool fCopy = true) const;
    unsigned int length() const noexcept { return m_Data ? SysStringLen(m_Data->wstr) : 0; }
    void Assign(BSTR s);
    BSTR& GetBSTR();
    BSTR* GetAddress();
    void Attach(BSTR s);
    BSTR Detach();
    std::wstring_view view() const noexcept { return m_Data ? orv::BstrView(m_Data->wstr) : std::wstring_view(); }

private:
    struct Data_t {
        explicit Data_t(BSTR b) : wstr(b) {}
        ~Data_t() { SysFreeString(wstr); }
        void AddRef() { ++refs; }
        void Release() { if (--refs == 0) delete this; }
        BSTR wstr;
        std::string narrow;
        std::atomic<unsigned long> refs{1};
    };
    void Free() noexcept {
        if (m_Data) m_Data->Release();
        m_Data = nullptr;
    }
    Data_t* m_Data;
};

class CComBSTR {
public:
    BSTR m_str;

    CComBSTR() noexcept : m_str(nullptr) {}
    explicit CComBSTR(int nSize) : m_str(nullptr) { if (nSize >= 0) Set(SysAllocStringLen(nullptr, static_cast<UINT>(nSize)), true); }
    CComBSTR(int nSize, LPCOLESTR sz) : m_str(nullptr) {
        if (nSize >= 0) Set(SysAllocStringLen(sz, static_cast<UINT>(nSize)), true);
    }
    CComBSTR(LPCOLESTR pSrc) : m_str(nullptr) { if (pSrc) Set(SysAllocString(pSrc), true); }
    CComBSTR(LPCSTR pSrc) : m_str(nullptr) {
        if (pSrc) Set(orv::BstrFromView(orv::Utf8ToWide(pSrc)), true);
    }
    CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {}
    CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src) {
        if (std::addressof(src) != this) { BSTR n = src.Copy(); SysFreeString(m_str); m_str = n; }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& src) noexcept {
        if (std::addressof(src) != this) { SysFreeString(m_str); m_str = src.m_str; src.m_str = nullptr; }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR pSrc) {
        if (pSrc != m_str) { BSTR n = pSrc ? SysAllocString(pSrc) : nullptr; if (pSrc && !n) _com_issue_error(E_OUTOFMEMORY); SysFreeString(m_str); m_str = n; }
        return *this;
    }
    CComBSTR& operator=(LPCSTR pSrc) { return *this = CComBSTR(pSrc); }

    operator BSTR() const noexcept { return m_str; }
    BSTR* operator&() noexcept { return &m_str; }
    bool operator!() const noexcept { return m_str == nullptr; }

    unsigned int Length() const noexcept { return SysStringLen(m_str); }
    unsigned int ByteLength() const noexcept { return SysStringByteLen(m_str); }
    BSTR Copy() const {
        if (!m_str) return nullptr;
        BSTR b = SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), SysStringByteLen(m_str));
        if (!b) _com_issue_error(E_OUTOFMEMORY);
        return b;
    }
    HRESULT CopyTo(BSTR* pbstr) const {
        if (!pbstr) return E_POINTER;
        *pbstr = nullptr;
        if (!m_str) return S_OK;
        *pbstr = SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), SysStringByteLen(m_str));
        return *pbstr ? S_OK : E_OUTOFMEMORY;
    }
    void Attach(BSTR src) noexcept { if (m_str != src) { SysFreeString(m_str); m_str = src; } }
    BSTR Detach() noexcept { BSTR s = m_str; m_str = nullptr; return s; }
    void Empty() noexcept { SysFreeString(m_str); m_str = nullptr; }

    HRESULT Append(LPCOLESTR lpsz, int nLen) {
        if (!lpsz || nLen <= 0) return S_OK;
        UINT old = Length();
        BSTR n = SysAllocStringLen(nullptr, old + static_cast<UINT>(nLen));
        if (!n) return E_OUTOFMEMORY;
        if (old) std::wmemcpy(n, m_str, old);
        std::wmemcpy(n + old, lpsz, static_cast<std::size_t>(nLen));
        SysFreeString(m_str);
        m_str = n;
        return S_OK;
    }
    HRESULT Append(const CComBSTR& s) { return Append(s.m_str, static_cast<int>(s.Length())); }
    HRESULT Append(LPCOLESTR lpsz) { return lpsz ? Append(lpsz, static_cast<int>(std::wcslen(lpsz))) : S_OK; }
    HRESULT Append(LPCSTR lpsz) {
        if (!lpsz) return S_OK;
        std::wstring w = orv::Utf8ToWide(lpsz);
        return Append(w.data(), static_cast<int>(w.size()));
    }
    HRESULT Append(wchar_t ch) { return Append(&ch, 1); }
    HRESULT Append(char ch) { wchar_t w = static_cast<unsigned char>(ch); return Append(&w, 1); }
    HRESULT AppendBSTR(BSTR p) { return Append(p, static_cast<int>(SysStringLen(p))); }
    CComBSTR& operator+=(const CComBSTR& s) { Check(Append(s)); return *this; }
    CComBSTR& operator+=(LPCOLESTR s) { Check(Append(s)); return *this; }

    HRESULT ToLower() {
        for (UINT i = 0, n = Length(); i < n; ++i) m_str[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(m_str[i])));
        return S_OK;
    }
    HRESULT ToUpper() {
        for (UINT i = 0, n = Length(); i < n; ++i) m_str[i] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(m_str[i])));
        return S_OK;
    }

    friend bool operator==(const CComBSTR& a, const CComBSTR& b) noexcept { return VarBstrCmp(a.m_str, b.m_str, 0, 0) == VARCMP_EQ; }
    friend bool operator==(const CComBSTR& a, LPCOLESTR b) noexcept {
        std::wstring_view bv = b ? std::wstring_view(b) : std::wstring_view();
        return orv::BstrView(a.m_str) == bv;
    }
    friend bool operator<(const CComBSTR& a, const CComBSTR& b) noexcept { return VarBstrCmp(a.m_str, b.m_str, 0, 0) == VARCMP_LT; }
    friend bool operator>(const CComBSTR& a, const CComBSTR& b) noexcept { return VarBstrCmp(a.m_str, b.m_str, 0, 0) == VARCMP_GT; }

private:
    void Set(BSTR b, bool mustHave) {
        if (mustHave && !b) _com_issue_error(E_OUTOFMEMORY);
        m_str = b;
    }
    static void Check(HRESULT hr) { if (FAILED(hr)) _com_issue_error(hr); }
};
