// Fixture of the add-in host tests: a fresh Orvantis home (registry), COM, an application
// object on a memory profile (version 16), and small add-ins made by ProgID through the
// platform's COM. A test add-in writes every call it receives into a shared log and answers
// as its script says.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>

#include "com/comruntime.h"
#include "com/connpoint.h"
#include "com/picture.h"
#include "com/processclass.h"
#include "host/addinhost.h"
#include "host/ribbondoc.h"
#include "platform/outlook/event_sink.h"
#include "registry/winreg.h"
#include "support/scoped_home.h"

namespace hosttest {
using namespace oltest;

// What one test add-in does.
struct AddinScript {
    std::wstring name;                      // prefix of its log lines
    std::vector<std::wstring>* log = nullptr;
    std::wstring ribbon;                    // its ribbon document (empty: none)
    HRESULT onConnection = S_OK;
    bool publishObject = false;             // puts COMAddIn.Object
    std::map<std::wstring, bool> enabled;   // getEnabled answers by control id (default true)
    std::map<std::wstring, bool> visible;   // getVisible answers (default true)
    bool pressed = false;                   // getPressed answer
    IRibbonUI* ui = nullptr;                // kept from onLoad (held)
    COMAddIn* record = nullptr;             // kept from OnConnection (held)
    IDispatch* app = nullptr;               // kept from OnConnection (held)
    ~AddinScript() {
        if (ui) ui->Release();
        if (record) record->Release();
        if (app) app->Release();
    }
};

// A picture object for loadImage.
class TestPicture final : public orv::com::RefObject<IPictureDisp, IDispatch> {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};

inline std::wstring ControlId(const VARIANT& v) {
    IRibbonControl* c = nullptr;
    if (v.vt != VT_DISPATCH || !v.pdispVal ||
        FAILED(v.pdispVal->QueryInterface(IID_IRibbonControl, reinterpret_cast<void**>(&c))))
        return L"<no control>";
    BSTR id = nullptr;
    c->get_Id(&id);
    std::wstring out = id ? id : L"";
    SysFreeString(id);
    c->Release();
    return out;
}

class TestAddin final : public orv::com::RefObject<_IDTExtensibility2, IDispatch>, public IRibbonExtensibility {
public:
    explicit TestAddin(AddinScript* script) : m_script(script) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return RefObject::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return RefObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return RefObject::Release(); }
    STDMETHODIMP OnConnection(IDispatch* app, ext_ConnectMode mode, IDispatch* inst, SAFEARRAY**) override {
        Log(L"OnConnection " + std::to_wstring(mode) + (app ? L" app" : L" none"));
        if (FAILED(m_script->onConnection)) return m_script->onConnection;
        if (app) app->AddRef();
        if (m_script->app) m_script->app->Release();
        m_script->app = app;
        COMAddIn* record = nullptr;
        if (inst && SUCCEEDED(inst->QueryInterface(IID_COMAddIn, reinterpret_cast<void**>(&record)))) {
            if (m_script->publishObject) record->put_Object(static_cast<_IDTExtensibility2*>(this));
            if (m_script->record) m_script->record->Release();
            m_script->record = record;
        }
        return S_OK;
    }
    STDMETHODIMP OnDisconnection(ext_DisconnectMode mode, SAFEARRAY**) override {
        Log(L"OnDisconnection " + std::to_wstring(mode));
        return S_OK;
    }
    STDMETHODIMP OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
    STDMETHODIMP OnStartupComplete(SAFEARRAY**) override {
        Log(L"OnStartupComplete");
        return S_OK;
    }
    STDMETHODIMP OnBeginShutdown(SAFEARRAY**) override {
        Log(L"OnBeginShutdown");
        return S_OK;
    }
    STDMETHODIMP GetCustomUI(BSTR ribbonId, BSTR* xml) override {
        Log(std::wstring(L"GetCustomUI ") + (ribbonId ? ribbonId : L""));
        *xml = SysAllocString(m_script->ribbon.c_str());
        return S_OK;
    }

    // The callbacks the ribbon documents of these tests name.
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        static const wchar_t* const known[] = {L"Loaded", L"Image", L"Enabled", L"Visible", L"Pressed",
                                               L"Clicked", L"Checked", L"Fails", L"Throws", L"Quits"};
        for (DISPID i = 0; i < DISPID(std::size(known)); ++i)
            if (wcscmp(names[0], known[i]) == 0) {
                ids[0] = i + 1;
                return S_OK;
            }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
        auto arg = [&](UINT i) -> const VARIANT& { return dp->rgvarg[dp->cArgs - 1 - i]; };
        switch (id) {
            case 1: {
                Log(L"onLoad");
                IRibbonUI* ui = nullptr;
                if (dp->cArgs == 1 && arg(0).vt == VT_DISPATCH &&
                    SUCCEEDED(arg(0).pdispVal->QueryInterface(IID_IRibbonUI, reinterpret_cast<void**>(&ui)))) {
                    if (m_script->ui) m_script->ui->Release();
                    m_script->ui = ui;
                }
                return S_OK;
            }
            case 2:
                Log(std::wstring(L"loadImage ") + (arg(0).vt == VT_BSTR ? arg(0).bstrVal : L"?"));
                result->vt = VT_DISPATCH;
                result->pdispVal = new TestPicture();
                return S_OK;
            case 3:
            case 4:
            case 5: {
                std::wstring control = ControlId(arg(0));
                const wchar_t* what = id == 3 ? L"getEnabled " : id == 4 ? L"getVisible " : L"getPressed ";
                Log(what + control);
                auto& answers = id == 3 ? m_script->enabled : m_script->visible;
                bool answer = id == 5 ? m_script->pressed : !answers.count(control) || answers[control];
                result->vt = VT_BOOL;
                result->boolVal = answer ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            }
            case 6: Log(L"onAction " + ControlId(arg(0))); return S_OK;
            case 7:
                Log(L"onAction " + ControlId(arg(0)) + (arg(1).boolVal != VARIANT_FALSE ? L" checked" : L" unchecked"));
                return S_OK;
            case 8: Log(L"fails"); return E_FAIL;
            case 9: Log(L"throws"); throw std::runtime_error("callback failure");
            case 10: {
                // Quits Outlook from inside the click, and answers a failure afterwards.
                Log(L"quits");
                DISPID quit = DISPID_UNKNOWN;
                LPOLESTR name = const_cast<LPOLESTR>(L"Quit");
                m_script->app->GetIDsOfNames(IID_NULL, &name, 1, 0, &quit);
                DISPPARAMS none{nullptr, nullptr, 0, 0};
                m_script->app->Invoke(quit, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
                return E_FAIL;
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_IRibbonExtensibility && !m_script->ribbon.empty()) return static_cast<IRibbonExtensibility*>(this);
        return RefObject::FindInterface(riid);
    }

private:
    void Log(const std::wstring& text) { m_script->log->push_back(m_script->name + L": " + text); }
    AddinScript* m_script;
};

class TestAddinFactory final : public orv::com::RefObject<IClassFactory> {
public:
    explicit TestAddinFactory(AddinScript* script) : m_script(script) {}
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* a = new TestAddin(m_script);
        HRESULT hr = static_cast<_IDTExtensibility2*>(a)->QueryInterface(riid, ppv);
        static_cast<_IDTExtensibility2*>(a)->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    AddinScript* m_script;
};

class HostTest : public OutlookTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        OutlookTest::SetUp();
        ASSERT_EQ(S_OK, orv::outlook::test::SetVersion(app.get(), L"16.0.0.0"));
    }
    void TearDown() override {
        host.reset();
        for (DWORD& cookie : m_cookies) orv::com::RevokeProcessClass(&cookie);
        scripts.clear();
        OutlookTest::TearDown();
        CoUninitialize();
    }
    // Registers a test add-in class by ProgID, and its add-in key (machine or user) with a
    // load behavior.
    AddinScript& Register(const std::wstring& progId, DWORD loadBehavior, HKEY root = HKEY_LOCAL_MACHINE) {
        auto script = std::make_unique<AddinScript>();
        script->name = progId;
        script->log = &log;
        GUID clsid{0x5E1F0000u + static_cast<std::uint32_t>(m_cookies.size()), 0x39, 0x39, {1, 2, 3, 4, 5, 6, 7, 8}};
        auto* factory = new TestAddinFactory(script.get());
        DWORD cookie = 0;
        EXPECT_EQ(S_OK, orv::com::RegisterProcessClass(clsid, progId.c_str(), factory, &cookie));
        factory->Release();
        m_cookies.push_back(cookie);
        HKEY key = nullptr;
        std::wstring path = std::wstring(orv::host::kAddinsKey) + L"\\" + progId;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadBehavior), sizeof(DWORD));
        RegCloseKey(key);
        scripts.push_back(std::move(script));
        return *scripts.back();
    }
    orv::host::AddinHost& Host() {
        if (!host) host = std::make_unique<orv::host::AddinHost>(app.get());
        return *host;
    }

    orvtest::ScopedHome home{"hosthome"};
    std::vector<std::wstring> log;
    std::vector<std::unique_ptr<AddinScript>> scripts;
    std::unique_ptr<orv::host::AddinHost> host;

private:
    std::vector<DWORD> m_cookies;
};

}  // namespace hosttest
