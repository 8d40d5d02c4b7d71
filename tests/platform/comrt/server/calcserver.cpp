// The test COM server: one creatable class with a dual interface, an event source and rich
// error information, registered as data and served through the four module entry points.
#include <cstdio>
#include <string>

#include "com/comcp.h"
#include "com/comdisp.h"
#include "com/errorreport.h"
#include "com/comtoolkit.h"
#include "module/comexports.h"
#include "server/testserver.h"

BEGIN_DISP_TABLE(ICalculator)
    DISP_METHOD(1, L"Subtract", &ICalculator::Subtract)
    DISP_PROPGET(2, L"Total", &ICalculator::get_Total)
    DISP_PROPPUT(2, L"Total", &ICalculator::put_Total)
    DISP_METHOD(3, L"Divide", &ICalculator::Divide)
    DISP_METHOD(4, L"Describe", &ICalculator::Describe)
    DISP_METHOD_VT(5, L"IsPositive", &ICalculator::IsPositive, VT_BOOL)
    DISP_METHOD(6, L"Notify", &ICalculator::Notify)
    DISP_METHOD(7, L"FailQuietly", &ICalculator::FailQuietly)
    DISP_PROPGET(8, L"CreatedSinceLoad", &ICalculator::get_CreatedSinceLoad)
END_DISP_TABLE()

namespace {

const orv::com::RegistryEntry kCalculatorRegistry[] = {
    {0, TESTCALC_PROGID, L"Calculator Class"},
    {1, L"CLSID", L"{9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C01}"},
    {0, TESTCALC_VI_PROGID, L"Calculator Class"},
    {1, L"CLSID", L"{9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C01}"},
    {1, L"CurVer", TESTCALC_PROGID},
    {0, L"CLSID", nullptr, orv::com::RegNoRemove},
    {1, L"{9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C01}", L"Calculator Class", orv::com::RegForceRemove},
    {2, L"ProgID", TESTCALC_PROGID},
    {2, L"VersionIndependentProgID", TESTCALC_VI_PROGID},
    {2, L"Programmable", nullptr, orv::com::RegForceRemove},
    {2, L"InprocServer32", L"%MODULE%"},
    {2, L"TypeLib", L"{9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C02}"},
};

LONG g_createdSinceLoad = 0;  // starts again at 0 each time the module is loaded

class CCalculator : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CCalculator, &CLSID_TestCalculator>,
                    public ISupportErrorInfoImpl<&IID_ICalculator>,
                    public IDispatchImpl<ICalculator, &IID_ICalculator, &LIBID_TestCalcLib, 1, 0>,
                    public IConnectionPointContainerImpl<CCalculator>,
                    public IConnectionPointImpl<CCalculator, &DIID__ICalculatorEvents> {
public:
    DECLARE_REGISTRY_DATA(kCalculatorRegistry)
    BEGIN_COM_MAP(CCalculator)
        COM_INTERFACE_ENTRY(ICalculator)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()
    BEGIN_CONNECTION_POINT_MAP(CCalculator)
        CONNECTION_POINT_ENTRY(DIID__ICalculatorEvents)
    END_CONNECTION_POINT_MAP()

    HRESULT FinalConstruct() {
        ++g_createdSinceLoad;
        return S_OK;
    }

    STDMETHOD(Subtract)(LONG a, LONG b, LONG* result) override {
        if (!result) return E_POINTER;
        *result = a - b;
        return S_OK;
    }
    STDMETHOD(get_Total)(LONG* total) override {
        if (!total) return E_POINTER;
        *total = m_total;
        return S_OK;
    }
    STDMETHOD(put_Total)(LONG total) override {
        m_total = total;
        return S_OK;
    }
    STDMETHOD(Divide)(LONG a, LONG b, LONG* result) override {
        if (!result) return E_POINTER;
        if (b == 0) return Error(L"Division by zero", IID_ICalculator, E_INVALIDARG);
        *result = a / b;
        return S_OK;
    }
    STDMETHOD(Describe)(BSTR label, double value, BSTR* text) override {
        if (!text) return E_POINTER;
        wchar_t buf[64];
        std::swprintf(buf, 64, L"=%g", value);
        std::wstring s = std::wstring(label ? label : L"") + buf;
        *text = SysAllocStringLen(s.data(), UINT(s.size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHOD(IsPositive)(LONG value, VARIANT_BOOL* positive) override {
        if (!positive) return E_POINTER;
        *positive = value > 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHOD(Notify)(LONG value) override {
        // OnValue(value, text): arguments last parameter first.
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_BSTR;
        args[0].bstrVal = SysAllocString(L"value");
        args[1].vt = VT_I4;
        args[1].lVal = value;
        HRESULT hr = orv::com::FireDispatchEvent(
            static_cast<IConnectionPointImpl<CCalculator, &DIID__ICalculatorEvents>*>(this), 1, args, 2);
        VariantClear(&args[0]);
        return hr;
    }
    STDMETHOD(FailQuietly)() override { return Error(L"", GUID_NULL, E_FAIL); }
    STDMETHOD(get_CreatedSinceLoad)(LONG* count) override {
        if (!count) return E_POINTER;
        *count = g_createdSinceLoad;
        return S_OK;
    }

private:
    LONG m_total = 0;
};

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_TestCalculator, CCalculator)
END_OBJECT_MAP()

struct ModuleStart {
    ModuleStart() { _Module.Init(ObjectMap, nullptr, &LIBID_TestCalcLib); }
} g_moduleStart;

}  // namespace

ORV_COM_MODULE_EXPORTS(_Module)
