// VARIANT wrappers: _variant_t (raises _com_error) and CComVariant (returns HRESULTs).
//
// Both ARE VARIANTs (derived, no extra members), so a pointer to one is a VARIANT*.
// They own their content and clear it on destruction and before every assignment.
//
// Constructors and assignments, by C++ type:
//   short VT_I2 (or VT_BOOL when asked), unsigned short VT_UI2, int VT_I4 (or VT_ERROR /
//   VT_INT when asked), unsigned int VT_UI4 (or VT_UINT), long VT_I4 (Windows long is
//   32 bits; a value beyond 32 bits is kept as VT_I8), unsigned long VT_UI4 (VT_UI8 beyond
//   32 bits), long long VT_I8, unsigned long long VT_UI8, char VT_I1, unsigned char VT_UI1,
//   float VT_R4, double VT_R8 (or VT_DATE when asked), bool VT_BOOL (VARIANT_TRUE -1),
//   CY VT_CY, DECIMAL VT_DECIMAL, wide/narrow text, _bstr_t and CComBSTR VT_BSTR (length
//   kept, embedded NULs included; a NULL pointer gives a NULL BSTR), IDispatch* VT_DISPATCH
//   and IUnknown* VT_UNKNOWN (AddRef), const SAFEARRAY* VT_ARRAY|type (a copy), VARIANT (a
//   deep copy, VariantCopy).
// Failures: _variant_t raises _com_error (out of memory, failed conversions, a vtSrc that
//   does not fit the C++ type gives E_INVALIDARG); CComVariant, like its model, turns an
//   allocation failure into VT_ERROR holding E_OUTOFMEMORY and reports the others by result.
// Extraction (_variant_t only): operator T() converts a copy with VariantChangeType to the
//   type above and raises _com_error when that fails (e.g. DISP_E_TYPEMISMATCH).
// Equality: same type and same value (orv::VariantEquals).
#pragma once

#include <utility>

#include "com/automation.h"
#include "com/comerror.h"
#include "com/comstr.h"
#include "com/safearray.h"

namespace orv {

// The shared body of both wrappers; kThrows selects how failures are reported.
template <bool kThrows>
class VariantCore : public VARIANT {
public:
    VariantCore() noexcept { VariantInit(this); }
    VariantCore(const VARIANT& src) { VariantInit(this); Check(VariantCopy(this, &src)); }
    VariantCore(const VARIANT* src) { VariantInit(this); if (src) Check(VariantCopy(this, src)); }
    VariantCore(const VariantCore& src) { VariantInit(this); Check(VariantCopy(this, &src)); }
    VariantCore(VariantCore&& src) noexcept {
        *static_cast<VARIANT*>(this) = src;
        VariantInit(&src);
    }
    VariantCore(short v, VARTYPE vtSrc = VT_I2) {
        VariantInit(this);
        if (vtSrc == VT_BOOL) { vt = VT_BOOL; boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
        else if (vtSrc == VT_I2) { vt = VT_I2; iVal = v; }
        else BadArg();
    }
    VariantCore(unsigned short v) noexcept { VariantInit(this); vt = VT_UI2; uiVal = v; }
    VariantCore(int v, VARTYPE vtSrc = VT_I4) {
        VariantInit(this);
        if (vtSrc == VT_I4 || vtSrc == VT_ERROR || vtSrc == VT_INT) { vt = vtSrc; lVal = v; }
        else BadArg();
    }
    VariantCore(unsigned int v, VARTYPE vtSrc = VT_UI4) {
        VariantInit(this);
        if (vtSrc == VT_UI4 || vtSrc == VT_UINT) { vt = vtSrc; ulVal = v; }
        else BadArg();
    }
    VariantCore(long v, VARTYPE vtSrc = VT_I4) {
        VariantInit(this);
        if (vtSrc != VT_I4 && vtSrc != VT_ERROR) { BadArg(); return; }
        if (v >= INT32_MIN && v <= INT32_MAX) { vt = vtSrc; lVal = static_cast<LONG>(v); }
        else { vt = VT_I8; llVal = v; }
    }
    VariantCore(unsigned long v) noexcept {
        VariantInit(this);
        if (v <= UINT32_MAX) { vt = VT_UI4; ulVal = static_cast<ULONG>(v); }
        else { vt = VT_UI8; ullVal = v; }
    }
    VariantCore(long long v) noexcept { VariantInit(this); vt = VT_I8; llVal = v; }
    VariantCore(unsigned long long v) noexcept { VariantInit(this); vt = VT_UI8; ullVal = v; }
    VariantCore(char v) noexcept { VariantInit(this); vt = VT_I1; cVal = v; }
    VariantCore(unsigned char v) noexcept { VariantInit(this); vt = VT_UI1; bVal = v; }
    VariantCore(float v) noexcept { VariantInit(this); vt = VT_R4; fltVal = v; }
    VariantCore(double v, VARTYPE vtSrc = VT_R8) {
        VariantInit(this);
        if (vtSrc == VT_R8 || vtSrc == VT_DATE) { vt = vtSrc; dblVal = v; }
        else BadArg();
    }
    VariantCore(bool v) noexcept { VariantInit(this); vt = VT_BOOL; boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
    VariantCore(const CY& v) noexcept { VariantInit(this); vt = VT_CY; cyVal = v; }
    VariantCore(const DECIMAL& v) noexcept { VariantInit(this); decVal = v; vt = VT_DECIMAL; }
    VariantCore(const wchar_t* s) { VariantInit(this); SetText(s ? std::wstring_view(s) : std::wstring_view(), s != nullptr); }
    VariantCore(const char* s) {
        VariantInit(this);
        if (s) { std::wstring w = Utf8ToWide(s); SetText(w, true); } else SetText({}, false);
    }
    VariantCore(const _bstr_t& s) { VariantInit(this); SetText(s.view(), !!static_cast<const wchar_t*>(s)); }
    VariantCore(const CComBSTR& s) { VariantInit(this); SetText(BstrView(s.m_str), s.m_str != nullptr); }
    VariantCore(IDispatch* p, bool fAddRef = true) noexcept {
        VariantInit(this);
        vt = VT_DISPATCH;
        pdispVal = p;
        if (p && fAddRef) p->AddRef();
    }
    VariantCore(IUnknown* p, bool fAddRef = true) noexcept {
        VariantInit(this);
        vt = VT_UNKNOWN;
        punkVal = p;
        if (p && fAddRef) p->AddRef();
    }
    VariantCore(const SAFEARRAY* psa) {
        VariantInit(this);
        SetArray(psa);
    }
    ~VariantCore() { Release(); }

    VariantCore& operator=(const VariantCore& src) { if (this != &src) Check(VariantCopy(this, &src)); return *this; }
    VariantCore& operator=(VariantCore&& src) noexcept {
        if (this != &src) {
            Release();
            *static_cast<VARIANT*>(this) = src;
            VariantInit(&src);
        }
        return *this;
    }
    VariantCore& operator=(const VARIANT& src) { if (this != &src) Check(VariantCopy(this, &src)); return *this; }
    VariantCore& operator=(const VARIANT* src) {
        if (!src) { Release(); return *this; }
        if (this != src) Check(VariantCopy(this, src));
        return *this;
    }
    template <typename T, typename = decltype(VariantCore(std::declval<T>()))>
    VariantCore& operator=(const T& value) {
        VariantCore tmp(value);
        return *this = std::move(tmp);
    }

    friend bool operator==(const VariantCore& a, const VARIANT& b) noexcept { return VariantEquals(a, b); }
    friend bool operator==(const VariantCore& a, const VARIANT* b) noexcept { return b && VariantEquals(a, *b); }

protected:
    void Release() noexcept {
        if (FAILED(VariantClear(this))) VariantInit(this);
    }
    void Check(HRESULT hr) {
        if (SUCCEEDED(hr)) return;
        if constexpr (kThrows) {
            _com_issue_error(hr);
        } else {
            Release();
            vt = VT_ERROR;
            scode = hr;
        }
    }
    void BadArg() { Check(E_INVALIDARG); }
    void SetText(std::wstring_view s, bool present) {
        Release();
        vt = VT_BSTR;
        bstrVal = nullptr;
        if (!present) return;
        bstrVal = BstrFromView(s);
        if (!bstrVal) {
            vt = VT_EMPTY;
            Check(E_OUTOFMEMORY);
        }
    }
    void SetArray(const SAFEARRAY* psa) {
        Release();
        VARTYPE type = VT_EMPTY;
        SAFEARRAY* src = const_cast<SAFEARRAY*>(psa);
        if (!src || FAILED(SafeArrayGetVartype(src, &type))) { Check(E_INVALIDARG); return; }
        SAFEARRAY* copy = nullptr;
        HRESULT hr = SafeArrayCopy(src, &copy);
        if (FAILED(hr)) { Check(hr); return; }
        vt = static_cast<VARTYPE>(VT_ARRAY | type);
        parray = copy;
    }
};

}  // namespace orv

class _variant_t : public orv::VariantCore<true> {
    using Core = orv::VariantCore<true>;

public:
    using Core::Core;
    using Core::operator=;
    _variant_t() noexcept = default;
    _variant_t(const _variant_t& src) : Core(static_cast<const Core&>(src)) {}
    _variant_t(_variant_t&& src) noexcept : Core(static_cast<Core&&>(src)) {}
    // fCopy false takes the VARIANT's content over and leaves it VT_EMPTY.
    _variant_t(VARIANT& src, bool fCopy) {
        if (fCopy) { Check(VariantCopy(this, &src)); }
        else { *static_cast<VARIANT*>(this) = src; VariantInit(&src); }
    }
    _variant_t& operator=(const _variant_t& src) { Core::operator=(src); return *this; }
    _variant_t& operator=(_variant_t&& src) noexcept { Core::operator=(std::move(src)); return *this; }

    // Converts in place (or from pSrc into this); raises _com_error on failure.
    void ChangeType(VARTYPE vartype, const _variant_t* pSrc = nullptr) {
        const VARIANT* from = pSrc ? static_cast<const VARIANT*>(pSrc) : this;
        if (from->vt == vartype && from == this) return;
        Check(VariantChangeType(this, from, 0, vartype));
    }
    void Clear() { Check(VariantClear(this)); }
    void Attach(VARIANT& varSrc) {
        Clear();
        *static_cast<VARIANT*>(this) = varSrc;
        VariantInit(&varSrc);
    }
    VARIANT Detach() noexcept {
        VARIANT v = *this;
        VariantInit(this);
        return v;
    }
    VARIANT& GetVARIANT() noexcept { return *this; }
    VARIANT* GetAddress() { Clear(); return this; }
    void SetString(const char* s) { *this = _variant_t(s); }

    operator short() const { return As(VT_I2).iVal; }
    operator unsigned short() const { return As(VT_UI2).uiVal; }
    operator int() const { return As(VT_I4).lVal; }
    operator unsigned int() const { return As(VT_UI4).ulVal; }
    operator long() const { return As(VT_I4).lVal; }
    operator unsigned long() const { return As(VT_UI4).ulVal; }
    operator long long() const { return As(VT_I8).llVal; }
    operator unsigned long long() const { return As(VT_UI8).ullVal; }
    operator char() const { return As(VT_I1).cVal; }
    operator unsigned char() const { return As(VT_UI1).bVal; }
    operator float() const { return As(VT_R4).fltVal; }
    operator double() const { return As(VT_R8).dblVal; }
    operator bool() const { return As(VT_BOOL).boolVal != VARIANT_FALSE; }
    operator CY() const { return As(VT_CY).cyVal; }
    operator DECIMAL() const { _variant_t v = As(VT_DECIMAL); DECIMAL d = v.decVal; d.wReserved = 0; return d; }
    operator _bstr_t() const {
        if (vt == VT_BSTR) return _bstr_t(bstrVal, true);
        _variant_t v = As(VT_BSTR);
        return _bstr_t(v.Detach().bstrVal, false);
    }
    operator IDispatch*() const {
        _variant_t v = As(VT_DISPATCH);
        return v.Detach().pdispVal;  // the caller owns the reference
    }
    operator IUnknown*() const {
        _variant_t v = As(VT_UNKNOWN);
        return v.Detach().punkVal;
    }

private:
    _variant_t As(VARTYPE type) const {
        _variant_t r;
        if (HRESULT hr = VariantChangeType(&r, this, 0, type); FAILED(hr)) _com_issue_error(hr);
        return r;
    }
};

class CComVariant : public orv::VariantCore<false> {
    using Core = orv::VariantCore<false>;

public:
    using Core::Core;
    using Core::operator=;
    CComVariant() noexcept = default;
    CComVariant(const CComVariant& src) : Core(static_cast<const Core&>(src)) {}
    CComVariant(CComVariant&& src) noexcept : Core(static_cast<Core&&>(src)) {}
    CComVariant& operator=(const CComVariant& src) { Core::operator=(src); return *this; }
    CComVariant& operator=(CComVariant&& src) noexcept { Core::operator=(std::move(src)); return *this; }

    HRESULT Clear() { return VariantClear(this); }
    HRESULT Copy(const VARIANT* pSrc) { return pSrc ? VariantCopy(this, pSrc) : E_POINTER; }
    HRESULT CopyTo(BSTR* pstrDest) const {
        if (!pstrDest) return E_POINTER;
        *pstrDest = nullptr;
        CComVariant tmp;
        HRESULT hr = VariantChangeType(&tmp, this, 0, VT_BSTR);
        if (SUCCEEDED(hr)) { *pstrDest = tmp.bstrVal; tmp.vt = VT_EMPTY; }
        return hr;
    }
    HRESULT Attach(VARIANT* pSrc) {
        if (!pSrc) return E_INVALIDARG;
        if (HRESULT hr = Clear(); FAILED(hr)) return hr;
        *static_cast<VARIANT*>(this) = *pSrc;
        pSrc->vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT Detach(VARIANT* pDest) {
        if (!pDest) return E_POINTER;
        if (HRESULT hr = VariantClear(pDest); FAILED(hr)) return hr;
        *pDest = *this;
        VariantInit(this);
        return S_OK;
    }
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr) {
        return VariantChangeType(this, pSrc ? pSrc : this, 0, vtNew);
    }
};

inline _bstr_t::_bstr_t(const _variant_t& var) : m_Data(nullptr) { *this = var.operator _bstr_t(); }
inline _bstr_t& _bstr_t::operator=(const _variant_t& var) { return *this = var.operator _bstr_t(); }
