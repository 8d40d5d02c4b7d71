// The test local server program. With "-Embedding" it registers its class object for other
// processes and serves until its last object is released. With "client <out> <go>" it is a
// client: it creates the object, writes the server's process id to <out>, and releases the
// object and ends once the file <go> exists.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "com/automation.h"
#include "com/classfactory.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/refobject.h"
#include "com/remote.h"
#include "com/safearray.h"
#include "host/officeaddin.h"
#include "localserver.h"
#include "eventsource.h"
#include "com/staticfactory.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/mapix.h"
#include "sync/thread.h"
#include "win/message.h"
#include "win/timer.h"

namespace {

using namespace localserver;

VARIANT* Arg(DISPPARAMS* dp, UINT fromFirst) { return &dp->rgvarg[dp->cArgs - 1 - fromFirst]; }

// The sinks AdviseOn made (kept until the server stops).
std::vector<CountingSink*> g_sinks;

// The thread that serves the single-threaded class and ends the server.
DWORD g_mainThread = 0;

// WaitForSignal and Signal.
std::mutex g_signalLock;
std::condition_variable g_signalled;
unsigned g_signals = 0;  // Signal calls so far
int g_waiting = 0;

// The second dual interface of a Thing, with its own dispatch part (a part of the Thing:
// its IUnknown members are the Thing's).
class SecondPart final : public ITestSecond {
public:
    explicit SecondPart(IUnknown* outer) : m_outer(outer) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_outer->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }
    STDMETHODIMP GetTypeInfoCount(UINT* c) override {
        *c = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (id != 1) return DISP_E_MEMBERNOTFOUND;
        if (dp && dp->cArgs) return DISP_E_BADPARAMCOUNT;
        if (result) {
            result->vt = VT_I4;
            return Which(&result->lVal);
        }
        return S_OK;
    }
    STDMETHODIMP Which(LONG* which) override {
        *which = 2;
        return S_OK;
    }

private:
    IUnknown* m_outer;
};

// Also an ISupportErrorInfo, which is not its IDispatch: no proxy answers it.
class Thing : public orv::com::RefObject<IDispatch>, public ISupportErrorInfo {
public:
    explicit Thing(bool child) : m_second(static_cast<IDispatch*>(this)), m_child(child) {
        if (!m_child) CoAddRefServerProcess();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return RefObject::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return RefObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return RefObject::Release(); }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
    void* FindInterface(REFIID riid) override {
        if (riid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
        if (riid == IID_ITestDual) return static_cast<IDispatch*>(this);  // its members by DISPID
        if (riid == IID_ITestSecond) return static_cast<ITestSecond*>(&m_second);
        return RefObject::FindInterface(riid);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* c) override {
        *c = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        static const std::pair<const wchar_t*, DISPID> table[] = {
            {L"Echo", kEcho}, {L"Bump", kBump}, {L"CallBack", kCallBack}, {L"Fail", kFail}, {L"Self", kSelf},
            {L"Pid", kPid}, {L"Wait", kWait}};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (auto& [name, id] : table)
                if (wcscasecmp(name, names[i]) == 0) ids[i] = id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO* ei,
                        UINT* argErr) override {
        switch (id) {
            case kEcho:
                if (dp->cArgs != 1) return DISP_E_BADPARAMCOUNT;
                return result ? VariantCopy(result, Arg(dp, 0)) : S_OK;
            case kBump:
                for (UINT i = 0; i < dp->cArgs; ++i) {
                    HRESULT hr = Bump(dp->rgvarg[i]);
                    if (FAILED(hr)) {
                        if (argErr) *argErr = i;
                        return hr;
                    }
                }
                return S_OK;
            case kCallBack: {
                if (dp->cArgs != 2 || Arg(dp, 0)->vt != VT_DISPATCH || Arg(dp, 1)->vt != VT_I4)
                    return DISP_E_TYPEMISMATCH;
                const LONG n = Arg(dp, 1)->lVal;
                LONG depth = 0;
                if (n > 0) {
                    VARIANT args[2];
                    args[1].vt = VT_DISPATCH;
                    args[1].pdispVal = this;
                    args[0].vt = VT_I4;
                    args[0].lVal = n - 1;
                    DISPPARAMS ping{args, nullptr, 2, 0};
                    VARIANT r;
                    VariantInit(&r);
                    HRESULT hr = Arg(dp, 0)->pdispVal->Invoke(kPing, IID_NULL, 0, DISPATCH_METHOD, &ping, &r,
                                                              nullptr, nullptr);
                    if (FAILED(hr)) return hr;
                    depth = r.lVal + 1;
                }
                if (result) {
                    result->vt = VT_I4;
                    result->lVal = depth;
                }
                return S_OK;
            }
            case kFail:
                orv::SetErrorText(E_FAIL, kSource, kFailText);
                if (ei) {
                    *ei = EXCEPINFO{};
                    ei->scode = E_FAIL;
                    ei->bstrSource = SysAllocString(kSource);
                    ei->bstrDescription = SysAllocString(kFailText);
                }
                return DISP_E_EXCEPTION;
            case kFailQuietly:
                return orv::SetErrorText(E_ACCESSDENIED, kSource, kFailText);
            case kSelf:
                return Object(result, this);
            case kPid:
                result->vt = VT_I4;
                result->lVal = static_cast<LONG>(getpid());
                return S_OK;
            case kWait:
                std::this_thread::sleep_for(std::chrono::milliseconds(Arg(dp, 0)->lVal));
                return VariantCopy(result, Arg(dp, 0));
            case kMakeChild:
                if (m_kid) m_kid->Release();
                m_kid = new Thing(true);
                return Object(result, m_kid);
            case kDescribe:
                if (dp->cArgs != 1 || Arg(dp, 0)->vt != VT_DISPATCH || !Arg(dp, 0)->pdispVal) return DISP_E_TYPEMISMATCH;
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocString(Describe(Arg(dp, 0)->pdispVal).c_str());
                return S_OK;
            case kSaveSubject: {
                if (dp->cArgs != 2 || Arg(dp, 0)->vt != VT_DISPATCH || !Arg(dp, 0)->pdispVal) return DISP_E_TYPEMISMATCH;
                IDispatch* item = Arg(dp, 0)->pdispVal;
                DISPID put = DISPID_PROPERTYPUT;
                DISPPARAMS value{Arg(dp, 1), &put, 1, 1};
                HRESULT hr = item->Invoke(IdOf(item, L"Subject"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &value, nullptr,
                                          nullptr, nullptr);
                DISPPARAMS none{nullptr, nullptr, 0, 0};
                if (SUCCEEDED(hr)) hr = item->Invoke(IdOf(item, L"Save"), IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                                                     nullptr, nullptr);
                return hr;
            }
            case kRibbonControlText: {
                if (dp->cArgs != 1 || Arg(dp, 0)->vt != VT_DISPATCH || !Arg(dp, 0)->pdispVal) return DISP_E_TYPEMISMATCH;
                IRibbonControl* control = nullptr;
                HRESULT hr = Arg(dp, 0)->pdispVal->QueryInterface(IID_IRibbonControl, reinterpret_cast<void**>(&control));
                if (FAILED(hr)) return hr;
                BSTR id = nullptr, tag = nullptr;
                if (SUCCEEDED(hr = control->get_Id(&id))) hr = control->get_Tag(&tag);
                control->Release();
                if (SUCCEEDED(hr)) {
                    result->vt = VT_BSTR;
                    result->bstrVal = SysAllocString(
                        (std::wstring(orv::BstrView(id)) + L"|" + std::wstring(orv::BstrView(tag))).c_str());
                }
                SysFreeString(id);
                SysFreeString(tag);
                return hr;
            }
            case kInvalidateControl: {
                if (dp->cArgs != 2 || Arg(dp, 0)->vt != VT_DISPATCH || !Arg(dp, 0)->pdispVal || Arg(dp, 1)->vt != VT_BSTR)
                    return DISP_E_TYPEMISMATCH;
                IRibbonUI* ribbon = nullptr;
                HRESULT hr = Arg(dp, 0)->pdispVal->QueryInterface(IID_IRibbonUI, reinterpret_cast<void**>(&ribbon));
                if (FAILED(hr)) return hr;
                hr = ribbon->InvalidateControl(Arg(dp, 1)->bstrVal);
                ribbon->Release();
                return hr;
            }
            case kActivePid: {
                if (dp->cArgs != 1 || Arg(dp, 0)->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
                CLSID clsid{};
                HRESULT hr = CLSIDFromString(Arg(dp, 0)->bstrVal, &clsid);
                IUnknown* running = nullptr;
                if (SUCCEEDED(hr)) hr = GetActiveObject(clsid, nullptr, &running);
                if (FAILED(hr)) return hr;
                IDispatch* d = nullptr;
                hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
                running->Release();
                if (FAILED(hr)) return hr;
                DISPPARAMS none{nullptr, nullptr, 0, 0};
                hr = d->Invoke(kPid, IID_NULL, 0, DISPATCH_METHOD, &none, result, nullptr, nullptr);
                d->Release();
                return hr;
            }
            case kSessionSubject: {
                if (dp->cArgs < 2 || Arg(dp, 0)->vt != VT_DISPATCH || !Arg(dp, 0)->pdispVal || Arg(dp, 1)->vt != VT_BSTR ||
                    (dp->cArgs == 3 && Arg(dp, 2)->vt != VT_BSTR))
                    return DISP_E_TYPEMISMATCH;
                return SessionSubject(Arg(dp, 0)->pdispVal, Arg(dp, 1)->bstrVal, dp->cArgs == 3 ? Arg(dp, 2)->bstrVal : nullptr,
                                      result);
            }
            case kAdviseOn:
            case kUnadviseFrom: {
                const UINT args = id == kAdviseOn ? 2 : 3;
                if (dp->cArgs != args || (Arg(dp, 0)->vt != VT_DISPATCH && Arg(dp, 0)->vt != VT_UNKNOWN) ||
                    !Arg(dp, 0)->punkVal || Arg(dp, 1)->vt != VT_BSTR)
                    return DISP_E_TYPEMISMATCH;
                IID events{};
                HRESULT hr = IIDFromString(Arg(dp, 1)->bstrVal, &events);
                if (FAILED(hr)) return hr;
                if (id == kUnadviseFrom) {
                    VARIANT cookie;
                    VariantInit(&cookie);
                    if (FAILED(VariantChangeType(&cookie, Arg(dp, 2), 0, VT_UI4))) return DISP_E_TYPEMISMATCH;
                    result->vt = VT_I4;
                    result->lVal = AtlUnadvise(Arg(dp, 0)->punkVal, events, cookie.ulVal);
                    return S_OK;
                }
                auto* sink = new CountingSink(events);
                DWORD cookie = 0;
                hr = AtlAdvise(Arg(dp, 0)->punkVal, static_cast<IDispatch*>(sink), events, &cookie);
                g_sinks.push_back(sink);  // kept: what it heard counts
                if (FAILED(hr)) return hr;
                result->vt = VT_I4;
                result->lVal = static_cast<LONG>(cookie);
                return S_OK;
            }
            case kEventsHeard: {
                LONG heard = 0;
                for (CountingSink* sink : g_sinks) heard += sink->heard;
                result->vt = VT_I4;
                result->lVal = heard;
                return S_OK;
            }
            case kMakeSource:
                result->vt = VT_DISPATCH;
                result->pdispVal = EventSource::Make();  // the result's reference
                return result->pdispVal ? S_OK : E_OUTOFMEMORY;
            case kWaitForSignal: {
                std::unique_lock<std::mutex> lock(g_signalLock);
                ++g_waiting;
                const unsigned seen = g_signals;
                const bool signalled =
                    g_signalled.wait_for(lock, std::chrono::seconds(20), [&] { return g_signals != seen; });
                --g_waiting;
                result->vt = VT_BOOL;
                result->boolVal = signalled ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            }
            case kSignal: {
                std::lock_guard<std::mutex> lock(g_signalLock);
                ++g_signals;
                g_signalled.notify_all();
                return S_OK;
            }
            case kWaiting: {
                std::lock_guard<std::mutex> lock(g_signalLock);
                result->vt = VT_I4;
                result->lVal = g_waiting;
                return S_OK;
            }
            case kDisconnectChild:
                return m_kid ? CoDisconnectObject(static_cast<IDispatch*>(m_kid), 0) : E_FAIL;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    static DISPID IdOf(IDispatch* d, const wchar_t* name) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR n = const_cast<LPOLESTR>(name);
        d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
        return id;
    }
    static std::wstring Property(IDispatch* d, const wchar_t* name, VARTYPE vt = VT_BSTR) {
        VARIANT r;
        VariantInit(&r);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (FAILED(d->Invoke(IdOf(d, name), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr)) ||
            FAILED(VariantChangeType(&r, &r, 0, vt))) {
            VariantClear(&r);
            return L"<failed>";
        }
        std::wstring text = vt == VT_BSTR ? std::wstring(orv::BstrView(r.bstrVal)) : std::to_wstring(r.lVal);
        VariantClear(&r);
        return text;
    }
    static HRESULT SessionSubject(IDispatch* ns, BSTR entryIdHex, BSTR newSubject, VARIANT* result) {
        VARIANT r;
        VariantInit(&r);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        HRESULT hr = ns->Invoke(IdOf(ns, L"MAPIOBJECT"), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
        if (SUCCEEDED(hr) && (r.vt != VT_UNKNOWN || !r.punkVal || orv::com::remote::IsProxy(r.punkVal))) hr = E_UNEXPECTED;
        IMAPISession* session = nullptr;
        if (SUCCEEDED(hr)) hr = r.punkVal->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(&session));
        VariantClear(&r);
        if (FAILED(hr)) return hr;
        std::wstring hex(orv::BstrView(entryIdHex));
        std::vector<BYTE> eid(hex.size() / 2);
        ULONG type = 0;
        IUnknown* opened = nullptr;
        IMessage* message = nullptr;
        hr = FBinFromHex(hex.data(), eid.data()) ? S_OK : E_INVALIDARG;
        if (SUCCEEDED(hr))
            hr = session->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()), nullptr,
                                    MAPI_BEST_ACCESS, &type, &opened);
        session->Release();
        if (SUCCEEDED(hr)) hr = opened->QueryInterface(IID_IMessage, reinterpret_cast<void**>(&message));
        if (opened) opened->Release();
        if (FAILED(hr)) return hr;
        if (newSubject) {
            SPropValue subject{};
            subject.ulPropTag = PR_SUBJECT_W;
            subject.Value.lpszW = newSubject;
            hr = message->SetProps(1, &subject, nullptr);
            if (SUCCEEDED(hr)) hr = message->SaveChanges(0);
        }
        LPSPropValue read = nullptr;
        if (SUCCEEDED(hr)) hr = HrGetOneProp(message, PR_SUBJECT_W, &read);
        message->Release();
        if (FAILED(hr)) return hr;
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(read->Value.lpszW);
        MAPIFreeBuffer(read);
        return S_OK;
    }
    static std::wstring Describe(IDispatch* d) {
        if (orv::com::remote::IsProxy(d)) return L"proxy";
        const std::wstring cls = Property(d, L"Class", VT_I4);
        if (cls == L"1") {
            VARIANT r;
            VariantInit(&r);
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            d->Invoke(IdOf(d, L"MAPIOBJECT"), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
            IUnknown* session = nullptr;
            const bool own = r.vt == VT_UNKNOWN && r.punkVal && !orv::com::remote::IsProxy(r.punkVal) &&
                             SUCCEEDED(r.punkVal->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(&session)));
            if (session) session->Release();
            VariantClear(&r);
            return std::wstring(L"namespace:") + (own ? L"own session" : L"no session");
        }
        if (cls == L"2") return L"folder:" + Property(d, L"EntryID");
        if (cls == L"16") return L"items:" + Property(d, L"Count", VT_I4);
        if (cls == L"74") return L"selection:" + Property(d, L"Count", VT_I4);
        return L"item:" + Property(d, L"EntryID");
    }
    ~Thing() override {
        if (m_kid) m_kid->Release();
        // (the last release of an object of the multithreaded apartment comes on another thread)
        if (!m_child && CoReleaseServerProcess() == 0) PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
    }
    static HRESULT Object(VARIANT* result, IDispatch* object) {
        object->AddRef();
        result->vt = VT_DISPATCH;
        result->pdispVal = object;
        return S_OK;
    }
    HRESULT Bump(VARIANT& v) {
        switch (v.vt) {
            case VT_I4 | VT_BYREF: *v.plVal += 1; return S_OK;
            case VT_R8 | VT_BYREF: *v.pdblVal *= 2; return S_OK;
            case VT_BOOL | VT_BYREF: *v.pboolVal = *v.pboolVal ? VARIANT_FALSE : VARIANT_TRUE; return S_OK;
            case VT_DECIMAL | VT_BYREF: v.pdecVal->Lo64 += 1; return S_OK;
            case VT_BSTR | VT_BYREF: {
                std::wstring text(orv::BstrView(*v.pbstrVal));
                SysFreeString(*v.pbstrVal);
                *v.pbstrVal = SysAllocString((text + L"+").c_str());
                return S_OK;
            }
            case VT_VARIANT | VT_BYREF: {  // becomes a list of two texts
                VariantClear(v.pvarVal);
                SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 2);
                LONG i = 0;
                BSTR x = SysAllocString(L"x"), y = SysAllocString(L"y");
                SafeArrayPutElement(a, &i, x);
                i = 1;
                SafeArrayPutElement(a, &i, y);
                SysFreeString(x);
                SysFreeString(y);
                v.pvarVal->vt = VT_ARRAY | VT_BSTR;
                v.pvarVal->parray = a;
                return S_OK;
            }
            case VT_ARRAY | VT_BSTR | VT_BYREF: {  // one more element, "new"
                LONG lb = 0, ub = -1;
                SafeArrayGetLBound(*v.pparray, 1, &lb);
                SafeArrayGetUBound(*v.pparray, 1, &ub);
                SAFEARRAYBOUND b{static_cast<ULONG>(ub - lb + 2), lb};
                SafeArrayRedim(*v.pparray, &b);
                BSTR n = SysAllocString(L"new");
                LONG i = ub + 1;
                SafeArrayPutElement(*v.pparray, &i, n);
                SysFreeString(n);
                return S_OK;
            }
            case VT_DISPATCH | VT_BYREF:
                if (*v.ppdispVal) (*v.ppdispVal)->Release();
                AddRef();
                *v.ppdispVal = this;
                return S_OK;
            default:
                return DISP_E_TYPEMISMATCH;
        }
    }
    SecondPart m_second;
    bool m_child;
    Thing* m_kid = nullptr;
};


int Serve() {
    orv::com::remote::SetDeadPeerGrace(300);  // a killed client's objects go soon
    static orv::com::StaticClassFactory factory([](REFIID riid, void** ppv) -> HRESULT {
        auto* thing = new Thing(false);
        const HRESULT hr = thing->QueryInterface(riid, ppv);
        thing->Release();
        return hr;
    });
    g_mainThread = GetCurrentThreadId();
    // The class of the multithreaded apartment, registered by a thread of its own that keeps
    // the apartment until the server ends.
    std::mutex freeLock;
    std::condition_variable freeChanged;
    int freeState = 0;  // 1: registered (or failed), 2: the server ends
    std::thread free([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        DWORD freeCookie = 0;
        CoRegisterClassObject(CLSID_TestRemoteFree, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &freeCookie);
        std::unique_lock<std::mutex> lock(freeLock);
        freeState = 1;
        freeChanged.notify_all();
        freeChanged.wait(lock, [&] { return freeState == 2; });
        if (freeCookie) CoRevokeClassObject(freeCookie);
        CoUninitialize();
    });
    struct EndFree {
        std::mutex& lock;
        std::condition_variable& changed;
        int& state;
        std::thread& thread;
        ~EndFree() {
            {
                std::lock_guard<std::mutex> g(lock);
                state = 2;
                changed.notify_all();
            }
            thread.join();
        }
    } endFree{freeLock, freeChanged, freeState, free};
    {
        std::unique_lock<std::mutex> lock(freeLock);
        freeChanged.wait(lock, [&] { return freeState != 0; });
    }
    DWORD cookie = 0;
    if (CoRegisterClassObject(CLSID_TestRemote, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie) != S_OK)
        return 2;
    // A test server never outlives a minute, even when a failed test leaves it holding objects.
    SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(9); });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CoRevokeClassObject(cookie);
    for (CountingSink* sink : g_sinks) sink->Release();
    g_sinks.clear();
    // A stopping server lingers a moment before it ends, as servers do: a client that found it
    // just before must not use it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return 0;
}

int Client(const char* out, const char* go) {
    IDispatch* thing = nullptr;
    if (CoCreateInstance(CLSID_TestRemote, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                         reinterpret_cast<void**>(&thing)) != S_OK)
        return 3;
    VARIANT pid;
    VariantInit(&pid);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (thing->Invoke(kPid, IID_NULL, 0, DISPATCH_METHOD, &none, &pid, nullptr, nullptr) != S_OK) return 4;
    {
        std::ofstream(std::string(out) + ".tmp") << pid.lVal;
        std::filesystem::rename(std::string(out) + ".tmp", out);
    }
    while (!std::filesystem::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    thing->Release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    orv::com::RegisterTypedProxy<TestSecondFace>(IID_ITestSecond);
    int code = 1;
    if (argc == 2 && std::strcmp(argv[1], "-Embedding") == 0) code = Serve();
    else if (argc == 4 && std::strcmp(argv[1], "client") == 0) code = Client(argv[2], argv[3]);
    CoUninitialize();
    return code;
}
