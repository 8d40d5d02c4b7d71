// Connection points of another process's objects (com/connpoint.h): IConnectionPointContainer
// and IConnectionPoint on proxies, as a face and a stub each (com/typedproxy.h). Registered when
// the library loads, so every process has them.
//
// - FindConnectionPoint, GetConnectionInterface, GetConnectionPointContainer, Advise and
//   Unadvise are carried; the enumerations answer E_NOTIMPL on a proxy.
// - Advise passes the sink as a reference: the point calls it back in the advising process.
// - An advise made from another process is undone (Unadvise of its cookie, on the point's
//   thread) when that process's connection ends, so a point never keeps calling a sink whose
//   process has gone; an Unadvise through the stub forgets that.
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "com/connpoint.h"
#include "com/refobject.h"
#include "com/remote.h"
#include "com/typedproxy.h"
#include "com/variant.h"

namespace orv::com {
namespace {

// The members as they travel (DISPIDs of the stubs).
enum PointMember : DISPID {
    kFindConnectionPoint = 1,  // (interface id as text) -> the point (VT_UNKNOWN)
    kConnectionInterface = 2,  // () -> interface id as text
    kPointContainer = 3,       // () -> the container (VT_UNKNOWN)
    kAdvise = 4,               // (sink, VT_UNKNOWN) -> cookie (VT_I4)
    kUnadvise = 5,             // (cookie)
};

VARIANT UnknownArg(IUnknown* unk) {
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = unk;
    return v;
}

// The interface an object result gives (the result's reference is released).
template <class I>
HRESULT TakeInterface(VARIANT& result, REFIID iid, I** out) {
    *out = nullptr;
    HRESULT hr = E_NOINTERFACE;
    if ((result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH) && result.punkVal)
        hr = result.punkVal->QueryInterface(iid, reinterpret_cast<void**>(out));
    VariantClear(&result);
    return hr;
}

// ---- faces (the advising side) ----------------------------------------------------------------

template <class I>
class PlainFace : public I {
public:
    explicit PlainFace(IDispatch* proxy) : m_proxy(proxy) {}
    virtual ~PlainFace() = default;
    PlainFace(const PlainFace&) = delete;
    PlainFace& operator=(const PlainFace&) = delete;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_proxy->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_proxy->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_proxy->Release(); }

protected:
    HRESULT Call(DISPID id, std::vector<VARIANT> args, VARIANT* result) {
        if (result) VariantInit(result);
        return face::Call(m_proxy, orv::IidOf<I>(), id, DISPATCH_METHOD, std::move(args), result);
    }

private:
    IDispatch* m_proxy;  // not held: the face is one of the proxy's interfaces
};

class PointContainerFace final : public PlainFace<IConnectionPointContainer> {
public:
    using PlainFace::PlainFace;
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        VARIANT iid;
        iid.vt = VT_BSTR;
        iid.bstrVal = SysAllocString(orv::GuidToText(riid).c_str());
        if (!iid.bstrVal) return E_OUTOFMEMORY;
        VARIANT point;
        const HRESULT hr = Call(kFindConnectionPoint, {iid}, &point);
        VariantClear(&iid);
        if (FAILED(hr)) {
            VariantClear(&point);
            return hr;
        }
        return TakeInterface(point, IID_IConnectionPoint, ppCP);
    }
};

class PointFace final : public PlainFace<IConnectionPoint> {
public:
    using PlainFace::PlainFace;
    STDMETHODIMP GetConnectionInterface(IID* pIID) override {
        if (!pIID) return E_POINTER;
        VARIANT text;
        HRESULT hr = Call(kConnectionInterface, {}, &text);
        if (SUCCEEDED(hr)) hr = text.vt == VT_BSTR ? IIDFromString(text.bstrVal, pIID) : DISP_E_TYPEMISMATCH;
        VariantClear(&text);
        return hr;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
        if (!ppCPC) return E_POINTER;
        *ppCPC = nullptr;
        VARIANT container;
        const HRESULT hr = Call(kPointContainer, {}, &container);
        if (FAILED(hr)) {
            VariantClear(&container);
            return hr;
        }
        return TakeInterface(container, IID_IConnectionPointContainer, ppCPC);
    }
    STDMETHODIMP Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
        if (!pdwCookie) return E_POINTER;
        *pdwCookie = 0;
        if (!pUnkSink) return E_POINTER;
        VARIANT cookie;
        HRESULT hr = Call(kAdvise, {UnknownArg(pUnkSink)}, &cookie);
        if (SUCCEEDED(hr) && FAILED(VariantChangeType(&cookie, &cookie, 0, VT_UI4))) hr = DISP_E_TYPEMISMATCH;
        if (SUCCEEDED(hr)) *pdwCookie = cookie.ulVal;
        VariantClear(&cookie);
        return hr;
    }
    STDMETHODIMP Unadvise(DWORD dwCookie) override {
        VARIANT cookie;
        cookie.vt = VT_UI4;
        cookie.ulVal = dwCookie;
        return Call(kUnadvise, {cookie}, nullptr);
    }
    STDMETHODIMP EnumConnections(IEnumConnections** ppEnum) override {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }
};

// ---- stubs (the point's side) -----------------------------------------------------------------

// The advises other processes made, by point and cookie: the key of the action that undoes
// each when its process goes. Touched on the points' threads.
class RemoteAdvises {
public:
    static RemoteAdvises& Get() {
        static auto* advises = new RemoteAdvises;  // kept to the end, as the runtime's own state
        return *advises;
    }
    // Notes an advise made by the calling process.
    void Made(IConnectionPoint* point, DWORD cookie) {
        // The action holds the point until it runs or is forgotten.
        point->AddRef();
        std::shared_ptr<IConnectionPoint> held(point, [](IConnectionPoint* p) { p->Release(); });
        const uint64_t key = remote::WhenCallerGone([held, cookie] {
            Get().Drop(held.get(), cookie);
            held->Unadvise(cookie);
        });
        if (!key) return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_keys[{point, cookie}] = key;
    }
    // The advise was undone through the stub: nothing is left to undo.
    void Undone(IConnectionPoint* point, DWORD cookie) {
        uint64_t key = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_keys.find({point, cookie});
            if (it == m_keys.end()) return;
            key = it->second;
            m_keys.erase(it);
        }
        remote::ForgetWhenCallerGone(key);
    }

private:
    void Drop(IConnectionPoint* point, DWORD cookie) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_keys.erase({point, cookie});
    }
    std::mutex m_lock;
    std::map<std::pair<IConnectionPoint*, DWORD>, uint64_t> m_keys;
};

VARIANT* ArgAt(DISPPARAMS* dp, UINT fromFirst) { return &dp->rgvarg[dp->cArgs - 1 - fromFirst]; }

// A stub holds the interface it calls.
template <class I>
class StubBase : public NoTypeInfo<RefObject<IDispatch>> {
public:
    explicit StubBase(I* target) : m_target(target) { m_target->AddRef(); }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

protected:
    ~StubBase() override { m_target->Release(); }
    // The argument count a member takes, and a result for a member that gives one.
    static HRESULT Expect(DISPPARAMS* dp, UINT count, VARIANT* result, bool wantsResult) {
        if (!dp || dp->cArgs != count || dp->cNamedArgs != 0) return DISP_E_BADPARAMCOUNT;
        if (wantsResult && !result) return E_INVALIDARG;
        return S_OK;
    }
    static HRESULT PutObject(VARIANT* result, IUnknown* object) {
        VariantInit(result);
        result->vt = VT_UNKNOWN;
        result->punkVal = object;  // takes the reference
        return S_OK;
    }
    I* m_target;
};

class PointContainerStub final : public StubBase<IConnectionPointContainer> {
public:
    using StubBase::StubBase;
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id != kFindConnectionPoint) return DISP_E_MEMBERNOTFOUND;
        HRESULT hr = Expect(dp, 1, result, true);
        if (FAILED(hr)) return hr;
        const VARIANT* text = ArgAt(dp, 0);
        IID iid{};
        if (text->vt != VT_BSTR || FAILED(IIDFromString(text->bstrVal, &iid))) return DISP_E_TYPEMISMATCH;
        IConnectionPoint* point = nullptr;
        hr = m_target->FindConnectionPoint(iid, &point);
        if (FAILED(hr)) return hr;
        return PutObject(result, point);
    }
};

class PointStub final : public StubBase<IConnectionPoint> {
public:
    using StubBase::StubBase;
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override {
        switch (id) {
            case kConnectionInterface: {
                HRESULT hr = Expect(dp, 0, result, true);
                IID iid{};
                if (SUCCEEDED(hr)) hr = m_target->GetConnectionInterface(&iid);
                if (FAILED(hr)) return hr;
                VariantInit(result);
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocString(orv::GuidToText(iid).c_str());
                return result->bstrVal ? S_OK : E_OUTOFMEMORY;
            }
            case kPointContainer: {
                HRESULT hr = Expect(dp, 0, result, true);
                IConnectionPointContainer* container = nullptr;
                if (SUCCEEDED(hr)) hr = m_target->GetConnectionPointContainer(&container);
                if (FAILED(hr)) return hr;
                return PutObject(result, container);
            }
            case kAdvise: {
                HRESULT hr = Expect(dp, 1, result, true);
                if (FAILED(hr)) return hr;
                const VARIANT* sink = ArgAt(dp, 0);
                if ((sink->vt != VT_UNKNOWN && sink->vt != VT_DISPATCH) || !sink->punkVal) return E_POINTER;
                DWORD cookie = 0;
                hr = m_target->Advise(sink->punkVal, &cookie);
                if (FAILED(hr)) return hr;
                RemoteAdvises::Get().Made(m_target, cookie);
                VariantInit(result);
                result->vt = VT_I4;
                result->lVal = static_cast<LONG>(cookie);
                return S_OK;
            }
            case kUnadvise: {
                HRESULT hr = Expect(dp, 1, result, false);
                if (FAILED(hr)) return hr;
                VARIANT cookie;
                VariantInit(&cookie);
                if (FAILED(VariantChangeType(&cookie, ArgAt(dp, 0), 0, VT_UI4))) return DISP_E_TYPEMISMATCH;
                hr = m_target->Unadvise(cookie.ulVal);
                if (SUCCEEDED(hr)) RemoteAdvises::Get().Undone(m_target, cookie.ulVal);
                return hr;
            }
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }
};

[[maybe_unused]] const bool g_pointFacesRegistered = [] {
    RegisterTypedProxy<PointContainerFace>(IID_IConnectionPointContainer);
    RegisterTypedProxy<PointFace>(IID_IConnectionPoint);
    RegisterInterfaceStub(IID_IConnectionPointContainer, [](IUnknown* asked) -> IDispatch* {
        return new PointContainerStub(static_cast<IConnectionPointContainer*>(asked));
    });
    RegisterInterfaceStub(IID_IConnectionPoint, [](IUnknown* asked) -> IDispatch* {
        return new PointStub(static_cast<IConnectionPoint*>(asked));
    });
    return true;
}();

}  // namespace
}  // namespace orv::com
