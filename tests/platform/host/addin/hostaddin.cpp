// The test add-in module of the host program's tests: "OrvTest.HostAddin", a ribbon with two
// buttons: "Report", whose click shows a box naming the control and how many items the active
// explorer has selected, and "Busy", whose click makes the add-in busy for 300 ms (its IsBusy,
// on the object it publishes as COMAddIn.Object, true), then shows the box "Idle again".
#include <atomic>
#include <string>

#include "com/guid.h"
#include "com/refobject.h"
#include "host/officeaddin.h"
#include "com/staticfactory.h"
#include "ui/msgbox.h"
#include "win/timer.h"

ORV_DEFINE_GUID(CLSID_TestHostAddin, "5F0B7C2E-9A41-4E6D-B3C8-2D7E1F4A6B93");

namespace {

std::atomic<long> g_objects{0};
std::atomic<bool> g_busy{false};

void CALLBACK HostAddinBusyEnds(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    g_busy = false;
    MessageBoxW(nullptr, L"Idle again", L"Test add-in", MB_OK);
}

HRESULT Property(IDispatch* d, const wchar_t* name, VARIANT* r) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    if (!d || FAILED(d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) return E_FAIL;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, r, nullptr, nullptr);
}

class HostAddin final : public orv::com::RefObject<_IDTExtensibility2, IDispatch>, public IRibbonExtensibility {
public:
    HostAddin() { ++g_objects; }
    ~HostAddin() override {
        if (m_app) m_app->Release();
        --g_objects;
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return RefObject::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return RefObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return RefObject::Release(); }
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IRibbonExtensibility) return static_cast<IRibbonExtensibility*>(this);
        return RefObject::FindInterface(riid);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        const std::wstring name(names[0]);
        *ids = name == L"OnReport" ? 1 : name == L"OnBusy" ? 2 : name == L"IsBusy" ? 3 : DISPID_UNKNOWN;
        return *ids != DISPID_UNKNOWN ? S_OK : DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id == 3) {
            if (!result) return E_POINTER;
            result->vt = VT_BOOL;
            result->boolVal = g_busy ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        if (id == 2) {
            g_busy = true;
            return SetTimer(nullptr, 0, 300, HostAddinBusyEnds) ? S_OK : E_FAIL;
        }
        if (id != 1 || !dp || dp->cArgs != 1 || dp->rgvarg[0].vt != VT_DISPATCH) return DISP_E_MEMBERNOTFOUND;
        IRibbonControl* control = nullptr;
        if (FAILED(dp->rgvarg[0].pdispVal->QueryInterface(IID_IRibbonControl, reinterpret_cast<void**>(&control))))
            return E_NOINTERFACE;
        BSTR controlId = nullptr;
        control->get_Id(&controlId);
        control->Release();
        LONG selected = -1;
        VARIANT explorer, selection, count;
        VariantInit(&explorer);
        VariantInit(&selection);
        VariantInit(&count);
        if (SUCCEEDED(Property(m_app, L"ActiveExplorer", &explorer)) && explorer.vt == VT_DISPATCH &&
            SUCCEEDED(Property(explorer.pdispVal, L"Selection", &selection)) && selection.vt == VT_DISPATCH &&
            SUCCEEDED(Property(selection.pdispVal, L"Count", &count)) && count.vt == VT_I4)
            selected = count.lVal;
        VariantClear(&explorer);
        VariantClear(&selection);
        std::wstring text = L"Clicked " + std::wstring(controlId ? controlId : L"") + L" with " +
                            std::to_wstring(selected) + L" selected";
        SysFreeString(controlId);
        MessageBoxW(nullptr, text.c_str(), L"Test add-in", MB_OK);
        return S_OK;
    }
    STDMETHODIMP OnConnection(IDispatch* app, ext_ConnectMode, IDispatch* addin, SAFEARRAY**) override {
        if (m_app) m_app->Release();
        m_app = app;
        if (m_app) m_app->AddRef();
        COMAddIn* record = nullptr;
        if (addin && SUCCEEDED(addin->QueryInterface(IID_COMAddIn, reinterpret_cast<void**>(&record)))) {
            record->put_Object(static_cast<IDispatch*>(static_cast<_IDTExtensibility2*>(this)));  // its IsBusy
            record->Release();
        }
        return S_OK;
    }
    STDMETHODIMP OnDisconnection(ext_DisconnectMode, SAFEARRAY**) override {
        if (m_app) m_app->Release();
        m_app = nullptr;
        return S_OK;
    }
    STDMETHODIMP OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
    STDMETHODIMP OnStartupComplete(SAFEARRAY**) override { return S_OK; }
    STDMETHODIMP OnBeginShutdown(SAFEARRAY**) override { return S_OK; }
    STDMETHODIMP GetCustomUI(BSTR, BSTR* xml) override {
        *xml = SysAllocString(
            L"<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"><ribbon><tabs>"
            L"<tab id=\"T\" label=\"Test\"><group id=\"G\" label=\"G\">"
            L"<button id=\"Report\" label=\"Report\" onAction=\"OnReport\"/>"
            L"<button id=\"Busy\" label=\"Busy\" onAction=\"OnBusy\"/></group></tab></tabs></ribbon></customUI>");
        return S_OK;
    }

private:
    IDispatch* m_app = nullptr;
};


}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    static orv::com::StaticClassFactory factory([](REFIID riid, void** ppv) -> HRESULT {
        auto* addin = new HostAddin;
        const HRESULT hr = addin->QueryInterface(riid, ppv);
        addin->Release();
        return hr;
    });
    if (clsid != CLSID_TestHostAddin) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(riid, ppv);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() { return S_OK; }
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return S_OK; }
