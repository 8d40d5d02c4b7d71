// A recording stand-in for the connection object Tetherlink, loaded by the relay (in its own
// process) from the test's home. It writes every call it receives as one line to
// "<home>/tetherlink.log" and answers as files of the home say:
//   tetherlink.busy          IsBusy answers the number it holds (-1 or 1); absent: 0
//   tetherlink.cancelstops   CancelAllOperations ends the "run" (removes tetherlink.busy)
//   tetherlink.failconnect   OnConnectOutside and OnConnectNoAddIn answer E_FAIL
//   tetherlink.answer        the answer to the relay's boxes ("yes" or "no"); each box is logged
// When it is connected it also logs which of the platform's classes that the modules create
// can be made in its process ("hosted classes ...").
// A click on the control "ID33001" is a run: it stays in the call (serving the thread's
// messages, as a run does) until "tetherlink.release" exists.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "base/textconv.h"
#include "com/comdisp.h"
#include "com/comtoolkit.h"
#include "com/staticfactory.h"
#include "hookwell/interfaces.h"
#include "host/officeaddin.h"
#include "process/process.h"
#include "ui/msgbox.h"
#include "win/message.h"

namespace {

std::filesystem::path HomeFile(const char* name) { return std::filesystem::path(orv::OrvantisHome()) / name; }

void Log(const std::wstring& line) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    std::ofstream(HomeFile("tetherlink.log"), std::ios::app) << orv::WideToUtf8(line) << "\n";
}

std::string FileText(const char* name) {
    std::ifstream in(HomeFile(name));
    std::string text;
    in >> text;
    return text;
}

std::wstring ControlId(IDispatch* control) {
    if (!control) return L"<none>";
    IRibbonControl* ribbon = nullptr;
    if (FAILED(control->QueryInterface(IID_IRibbonControl, reinterpret_cast<void**>(&ribbon))) || !ribbon)
        return L"<not a control>";
    BSTR id = nullptr;
    ribbon->get_Id(&id);
    std::wstring text(orv::BstrView(id));
    SysFreeString(id);
    ribbon->Release();
    return text;
}

std::wstring Text(BSTR b) { return std::wstring(orv::BstrView(b)); }

bool Creatable(const wchar_t* progId) {
    CLSID clsid{};
    IUnknown* object = nullptr;
    if (FAILED(CLSIDFromProgID(progId, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))))
        return false;
    object->Release();
    return true;
}

void LogHostedClasses() {
    Log(std::wstring(L"hosted classes") + (Creatable(L"VelmCrypto.Crypto") ? L" crypto" : L"") +
        (Creatable(L"OrvaNTLog.NTEventLog") ? L" eventlog" : L""));
}

class RecordingTetherlink : public CComObjectRootEx<CComSingleThreadModel>,
                            public IDispatchImpl<ITetherlink, &IID_ITetherlink>,
                            public IDispatchImpl<IRibbonExtensibility, &IID_IRibbonExtensibility> {
public:
    BEGIN_COM_MAP(RecordingTetherlink)
        COM_INTERFACE_ENTRY(ITetherlink)
        COM_INTERFACE_ENTRY2(IDispatch, ITetherlink)
        COM_INTERFACE_ENTRY(IRibbonExtensibility)
    END_COM_MAP()

    HRESULT FinalConstruct() {
        orv::MessageBoxSink::SetHandler([](const orv::MessageBoxRecord& box) {
            Log(L"box " + box.text);
            const std::string answer = FileText("tetherlink.answer");
            return answer == "yes" ? IDYES : answer == "no" ? IDNO : 0;
        });
        return S_OK;
    }

    STDMETHOD(OnBarClick)(int button) override { return Logged(L"OnBarClick " + std::to_wstring(button)); }
    STDMETHOD(OnConnectOutside)(IDispatch* app, int mode, BSTR user, BSTR smtp) override {
        Log(L"OnConnectOutside " + std::wstring(app ? L"app " : L"none ") + std::to_wstring(mode) + L" [" + Text(user) +
            L"] [" + Text(smtp) + L"]");
        LogHostedClasses();
        return std::filesystem::exists(HomeFile("tetherlink.failconnect")) ? E_FAIL : S_OK;
    }
    STDMETHOD(OnDisconnectOutside)() override { return Logged(L"OnDisconnectOutside"); }
    STDMETHOD(RibbonClicked)(IDispatch* control) override {
        const std::wstring id = ControlId(control);
        Log(L"RibbonClicked " + id);
        if (id == L"ID33001") RunUntilReleased();
        return S_OK;
    }
    STDMETHOD(RibbonCheckBoxClicked)(IDispatch* control, VARIANT_BOOL checked) override {
        return Logged(L"RibbonCheckBoxClicked " + ControlId(control) + L" " + std::to_wstring(checked));
    }
    STDMETHOD(LoadRImage)(BSTR, IPictureDisp**) override { return Logged(L"LoadRImage"); }
    STDMETHOD(UpdateRibbonCheckBox)(IDispatch* control, VARIANT_BOOL* checked) override {
        if (checked) *checked = VARIANT_TRUE;
        return Logged(L"UpdateRibbonCheckBox " + ControlId(control));
    }
    STDMETHOD(RibbonInit)(IDispatch* control) override {
        return Logged(std::wstring(L"RibbonInit ") + (control ? L"ui" : L"none"));
    }
    STDMETHOD(IsMarketingVisible)(IDispatch*, VARIANT_BOOL* visible) override {
        if (visible) *visible = VARIANT_TRUE;
        return Logged(L"IsMarketingVisible");
    }
    STDMETHOD(IsRibbonButtonEnabled)(IDispatch* control, VARIANT_BOOL* enabled) override {
        if (enabled) *enabled = VARIANT_TRUE;
        return Logged(L"IsRibbonButtonEnabled " + ControlId(control));
    }
    STDMETHOD(SyncFolder)(IDispatch* folder, int direction) override {
        return Logged(L"SyncFolder " + std::wstring(folder ? L"folder " : L"none ") + std::to_wstring(direction));
    }
    STDMETHOD(IsBusy)(VARIANT_BOOL* busy) override {
        const std::string value = FileText("tetherlink.busy");
        if (busy) *busy = static_cast<VARIANT_BOOL>(value.empty() ? 0 : std::stoi(value));
        return Logged(L"IsBusy");
    }
    STDMETHOD(IsClosing)(VARIANT_BOOL* closing) override {
        if (closing) *closing = VARIANT_FALSE;
        return Logged(L"IsClosing");
    }
    STDMETHOD(OnConnectNoAddIn)(IDispatch* app) override {
        Log(std::wstring(L"OnConnectNoAddIn ") + (app ? L"app" : L"none"));
        LogHostedClasses();
        return std::filesystem::exists(HomeFile("tetherlink.failconnect")) ? E_FAIL : S_OK;
    }
    STDMETHOD(CancelAllOperations)(VARIANT_BOOL* cancelled) override {
        if (std::filesystem::exists(HomeFile("tetherlink.cancelstops"))) std::filesystem::remove(HomeFile("tetherlink.busy"));
        if (cancelled) *cancelled = VARIANT_TRUE;
        return Logged(L"CancelAllOperations");
    }
    STDMETHOD(GetCustomUI)(BSTR id, BSTR* xml) override {
        if (xml) *xml = SysAllocString(L"<customUI/>");
        return Logged(L"GetCustomUI " + Text(id));
    }

private:
    static HRESULT Logged(const std::wstring& line) {
        Log(line);
        return S_OK;
    }
    static void RunUntilReleased() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(HomeFile("tetherlink.release")) && std::chrono::steady_clock::now() < until) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Log(L"run ended");
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    static orv::com::StaticClassFactory factory([](REFIID riid, void** ppv) -> HRESULT {
        CComObject<RecordingTetherlink>* link = nullptr;
        HRESULT hr = CComObject<RecordingTetherlink>::CreateInstance(&link);
        if (FAILED(hr)) return hr;
        link->AddRef();
        hr = link->QueryInterface(riid, ppv);
        link->Release();
        return hr;
    });
    if (clsid != CLSID_Tetherlink) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(riid, ppv);
}
// Stays loaded: the box handler it set points into it.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() { return S_OK; }
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return S_OK; }
