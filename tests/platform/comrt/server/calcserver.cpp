// The test COM server: one creatable class, registered as data, served through the four
// module entry points.
#include "com/comcp.h"
#include "com/comtoolkit.h"
#include "server/testserver.h"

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

class CCalculator : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CCalculator, &CLSID_TestCalculator>,
                    public ICalculator {
public:
    DECLARE_REGISTRY_DATA(kCalculatorRegistry)
    BEGIN_COM_MAP(CCalculator)
        COM_INTERFACE_ENTRY(ICalculator)
    END_COM_MAP()

    STDMETHOD(Add)(long a, long b, long* result) override {
        if (!result) return E_POINTER;
        *result = a + b;
        return S_OK;
    }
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
