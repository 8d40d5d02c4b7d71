// The recording stand-in of the relay program: a local server of the relay's class that writes
// every call it gets as one line to "<home>/relay-standin.log" and answers as
// "<home>/relay-standin.cfg" says (read at each call):
//   fail <member>     the member fails with E_FAIL and the error text "stand-in refused <member>"
//   die <member>      the program ends at once inside the member
//   closing           IsClosing answers VARIANT_TRUE
//   no ITetherlink    a query for ITetherlink fails with E_NOINTERFACE
//   slow start        the program waits a second before it offers its class
// Each object it makes is recorded as "created".
// Its one object answers ICOVRelaydesk, ITetherlink and IDispatch with the same IDispatch: only
// late-bound calls reach it from another process. The program ends when its last object is gone.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Pivotrelay/interfaces.h"
#include "base/textconv.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "com/remote.h"
#include "com/staticfactory.h"
#include "win/message.h"
#include "win/timer.h"

namespace {

std::string HomeFile(const char* name) {
    const char* home = std::getenv("ORVANTIS_HOME");
    return std::string(home ? home : ".") + "/" + name;
}

bool Configured(const std::string& line) {
    std::ifstream cfg(HomeFile("relay-standin.cfg"));
    for (std::string l; std::getline(cfg, l);)
        if (l == line) return true;
    return false;
}

void Record(const std::wstring& line) {
    std::ofstream log(HomeFile("relay-standin.log"), std::ios::app);
    log << orv::WideToUtf8(line) << "\n";
}

const VARIANT& Arg(DISPPARAMS* dp, UINT fromFirst) { return dp->rgvarg[dp->cArgs - 1 - fromFirst]; }

std::wstring TextOf(const VARIANT& v) {
    if (v.vt == VT_BSTR) return v.bstrVal ? v.bstrVal : L"";
    if (v.vt == VT_BOOL) return v.boolVal ? L"true" : L"false";
    if (v.vt == VT_I4) return std::to_wstring(v.lVal);
    return L"?";
}

// The Id of a ribbon control passed as an argument.
std::wstring ControlIdOf(const VARIANT& v) {
    if (v.vt != VT_DISPATCH || !v.pdispVal) return L"<none>";
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(L"Id");
    if (FAILED(v.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0, &id))) return L"<no id>";
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT r;
    VariantInit(&r);
    v.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
    std::wstring text = TextOf(r);
    VariantClear(&r);
    return text;
}

class StandInRelay final : public orv::com::RefObject<IDispatch> {
public:
    StandInRelay() { CoAddRefServerProcess(); }
    ~StandInRelay() override {
        if (CoReleaseServerProcess() == 0) PostQuitMessage(0);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ei,
                        UINT*) override {
        std::wstring member, line;
        switch (id) {
            case 1:
                if (dp->cArgs == 7) {
                    member = L"Start";
                    line = member;
                    for (UINT i = 0; i < 7; ++i) line += L"|" + TextOf(Arg(dp, i));
                } else {
                    member = L"OnBarClick";
                    line = member + L" " + TextOf(Arg(dp, 0));
                }
                break;
            case DISPID_RD_STOP: member = line = L"Stop"; break;
            case DISPID_RD_CONFIG: member = line = L"Config"; break;
            case DISPID_RD_RIBBONCLICKED: member = L"RibbonClicked"; line = member + L" " + ControlIdOf(Arg(dp, 0)); break;
            case DISPID_RD_RIBBONCHECKBOXCLICKED:
                member = L"RibbonCheckBoxClicked";
                line = member + L" " + ControlIdOf(Arg(dp, 0)) + L" " + TextOf(Arg(dp, 1));
                break;
            case DISPID_RD_RIBBONINIT: member = line = L"RibbonInit"; break;
            case DISPID_RD_SYNCFOLDER: member = L"SyncFolder"; line = member + L" " + TextOf(Arg(dp, 1)); break;
            case DISPID_RD_UPDATERIBBONCHECKBOX: member = line = L"UpdateRibbonCheckBox"; break;
            case DISPID_TL_ISBUSY: member = line = L"IsBusy"; break;
            case DISPID_TL_ISCLOSING: member = line = L"IsClosing"; break;
            case DISPID_TL_CANCELALLOPERATIONS: member = line = L"CancelAllOperations"; break;
            default: return DISP_E_MEMBERNOTFOUND;
        }
        Record(line);
        const std::string name = orv::WideToUtf8(member);
        if (Configured("die " + name)) _exit(3);
        if (Configured("fail " + name)) {
            const std::wstring text = L"stand-in refused " + member;
            orv::SetErrorText(E_FAIL, PIVOTRELAY_PROGID, text.c_str());
            if (!ei) return E_FAIL;
            *ei = EXCEPINFO{};
            ei->scode = E_FAIL;
            ei->bstrSource = SysAllocString(PIVOTRELAY_PROGID);
            ei->bstrDescription = SysAllocString(text.c_str());
            return DISP_E_EXCEPTION;
        }
        if (result && (id == DISPID_TL_ISBUSY || id == DISPID_TL_ISCLOSING || id == DISPID_TL_CANCELALLOPERATIONS ||
                       id == DISPID_RD_UPDATERIBBONCHECKBOX)) {
            result->vt = VT_BOOL;
            result->boolVal = id == DISPID_TL_ISCLOSING && Configured("closing") ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        if (riid == IID_ITetherlink && Configured("no ITetherlink")) return nullptr;
        if (riid == IID_ICOVRelaydesk || riid == IID_ITetherlink) return static_cast<IDispatch*>(this);
        return RefObject::FindInterface(riid);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) != "-Embedding") return 1;
    CoInitialize(nullptr);
    orv::com::remote::SetDeadPeerGrace(300);  // the objects of a test that has ended go soon
    static orv::com::StaticClassFactory factory([](REFIID riid, void** ppv) -> HRESULT {
        auto* relay = new StandInRelay();
        Record(L"created");
        const HRESULT hr = relay->QueryInterface(riid, ppv);
        relay->Release();
        return hr;
    });
    if (Configured("slow start")) sleep(1);
    DWORD cookie = 0;
    if (CoRegisterClassObject(CLSID_CCOVRelaydesk, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie) != S_OK)
        return 2;
    // Never outlives a minute, even when a failed test leaves it holding objects.
    SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(9); });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    CoRevokeClassObject(cookie);
    CoUninitialize();
    return 0;
}
