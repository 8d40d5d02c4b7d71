// Helpers for the automation-type tests: a counted test object and readable descriptions
// of VARIANTs for tables of cases.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "com/automation.h"
#include "com/oledate.h"
#include "com/safearray.h"

namespace autotest {

// An object with IDispatch that counts its references and answers no calls.
class CountedDispatch final : public IDispatch {
public:
    std::atomic<ULONG> refs{1};

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }  // lives on the test's stack
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { *p = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};

inline std::wstring DescribeDate(DATE d) {
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(d, &st)) return L"DATE:?";
    wchar_t buf[64];
    std::swprintf(buf, 64, L"DATE:%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                  st.wSecond);
    return buf;
}

// "TYPE:value" for a non-reference VARIANT.
inline std::wstring Describe(const VARIANT& v) {
    wchar_t buf[128];
    switch (v.vt) {
        case VT_EMPTY: return L"EMPTY";
        case VT_NULL: return L"NULL";
        case VT_I1: std::swprintf(buf, 128, L"I1:%d", v.cVal); break;
        case VT_UI1: std::swprintf(buf, 128, L"UI1:%u", v.bVal); break;
        case VT_I2: std::swprintf(buf, 128, L"I2:%d", v.iVal); break;
        case VT_UI2: std::swprintf(buf, 128, L"UI2:%u", v.uiVal); break;
        case VT_I4: std::swprintf(buf, 128, L"I4:%d", v.lVal); break;
        case VT_UI4: std::swprintf(buf, 128, L"UI4:%u", v.ulVal); break;
        case VT_INT: std::swprintf(buf, 128, L"INT:%d", v.intVal); break;
        case VT_UINT: std::swprintf(buf, 128, L"UINT:%u", v.uintVal); break;
        case VT_I8: std::swprintf(buf, 128, L"I8:%lld", static_cast<long long>(v.llVal)); break;
        case VT_UI8: std::swprintf(buf, 128, L"UI8:%llu", static_cast<unsigned long long>(v.ullVal)); break;
        case VT_R4: std::swprintf(buf, 128, L"R4:%.9g", static_cast<double>(v.fltVal)); break;
        case VT_R8: std::swprintf(buf, 128, L"R8:%.17g", v.dblVal); break;
        case VT_CY: std::swprintf(buf, 128, L"CY:%lld", static_cast<long long>(v.cyVal.int64)); break;
        case VT_BOOL: std::swprintf(buf, 128, L"BOOL:%d", v.boolVal); break;
        case VT_ERROR: std::swprintf(buf, 128, L"ERROR:0x%08X", static_cast<unsigned>(v.scode)); break;
        case VT_DATE: return DescribeDate(v.date);
        case VT_BSTR: return L"BSTR:" + std::wstring(orv::BstrView(v.bstrVal));
        case VT_DECIMAL:
            std::swprintf(buf, 128, L"DEC:%ls%llu/10^%u", (v.decVal.sign & DECIMAL_NEG) ? L"-" : L"",
                          static_cast<unsigned long long>(v.decVal.Lo64), v.decVal.scale);
            break;
        case VT_DISPATCH: return L"DISPATCH";
        case VT_UNKNOWN: return L"UNKNOWN";
        default: std::swprintf(buf, 128, L"VT%u", v.vt); break;
    }
    return buf;
}

}  // namespace autotest
