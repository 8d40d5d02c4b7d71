// Typed proxies: the early-bound face of a dual interface on a proxy of another process's
// object (comruntime.h, "Calls between processes").
//
// A proxy answers QueryInterface for a dual interface with a face registered for its interface
// id: an object with the interface's own vtable whose members each make the late-bound call of
// the same member on the remote object (DISPID from the interface's DISP table when it has one,
// else from the remote object's GetIDsOfNames, asked once per face and name). A face is one
// of the proxy's interfaces: its IUnknown and IDispatch members are the proxy's (identity
// holds, and it lives as long as the proxy). A member that fails remotely gives the member's
// HRESULT with the callee's error information on the thread (a DISP_E_EXCEPTION answer is
// turned back into its scode and texts). Interfaces without a face still get the proxy's
// IDispatch (late-bound calls only).
//
//   class RibbonUIFace final : public orv::com::TypedFace<IRibbonUI> {
//   public:
//       using TypedFace::TypedFace;
//       STDMETHODIMP Invalidate() override { return Method(L"Invalidate"); }
//       STDMETHODIMP InvalidateControl(BSTR id) override { return Method(L"InvalidateControl", Text(id)); }
//   };
//   orv::com::RegisterTypedProxy<RibbonUIFace>(IID_IRibbonUI);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/automation.h"
#include "com/comdisp.h"
#include "com/variant.h"

namespace orv::com {

using FaceMaker = IUnknown* (*)(IDispatch* proxy);
using FaceDestroyer = void (*)(IUnknown* face);
ORV_PLATFORM_API void RegisterTypedProxy(REFIID iid, FaceMaker make, FaceDestroyer destroy);

// An interface that is no dual interface crosses through a pair: a face registered as above,
// whose members make late-bound calls naming the interface, and in the serving process a stub
// registered here: for the object's pointer of that interface (borrowed) a new IDispatch (one
// reference, the caller's) whose Invoke calls the interface's members. The stub is made for
// each call and holds the interface while it lives.
using StubMaker = IDispatch* (*)(IUnknown* asked);
ORV_PLATFORM_API void RegisterInterfaceStub(REFIID iid, StubMaker make);

namespace face {
// One late-bound call of a face: the member of the interface iid (whose DISPIDs may overlap
// another dual interface's of the same object), arguments in call order (borrowed), the result
// when asked.
ORV_PLATFORM_API HRESULT Call(IDispatch* proxy, REFIID iid, DISPID id, WORD flags, std::vector<VARIANT> args,
                              VARIANT* result);
// The DISPID of a name on the remote object (GetIDsOfNames).
ORV_PLATFORM_API HRESULT IdOf(IDispatch* proxy, const wchar_t* name, DISPID& id);
}  // namespace face

template <class I>
class TypedFace : public I {
public:
    explicit TypedFace(IDispatch* proxy) : m_proxy(proxy) {}
    virtual ~TypedFace() = default;
    TypedFace(const TypedFace&) = delete;
    TypedFace& operator=(const TypedFace&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_proxy->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_proxy->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_proxy->Release(); }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return m_proxy->GetTypeInfoCount(n); }
    STDMETHODIMP GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return m_proxy->GetTypeInfo(i, l, t); }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID l, DISPID* ids) override {
        return m_proxy->GetIDsOfNames(riid, names, n, l, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r, EXCEPINFO* e,
                        UINT* a) override {
        return m_proxy->Invoke(id, riid, l, f, p, r, e, a);
    }

protected:
    // Arguments as they travel (borrowed values: the face's caller keeps them).
    static VARIANT Text(BSTR b) {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = b;
        return v;
    }
    static VARIANT Long(LONG x) {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = x;
        return v;
    }
    static VARIANT Bool(VARIANT_BOOL b) {
        VARIANT v;
        v.vt = VT_BOOL;
        v.boolVal = b;
        return v;
    }
    static VARIANT Object(IDispatch* d) {
        VARIANT v;
        v.vt = VT_DISPATCH;
        v.pdispVal = d;
        return v;
    }
    static VARIANT Ref(VARIANT_BOOL* b) {
        VARIANT v;
        v.vt = VT_BOOL | VT_BYREF;
        v.pboolVal = b;
        return v;
    }

    // A method without result.
    template <class... A>
    HRESULT Method(const wchar_t* name, A... args) {
        DISPID id = 0;
        HRESULT hr = Id(name, id);
        return FAILED(hr) ? hr : face::Call(m_proxy, __uuidof(I), id, DISPATCH_METHOD, {args...}, nullptr);
    }
    // A method or property get whose result is converted to vt and handed to `take`.
    template <class Take, class... A>
    HRESULT Result(const wchar_t* name, WORD flags, VARTYPE vt, Take take, A... args) {
        DISPID id = 0;
        HRESULT hr = Id(name, id);
        if (FAILED(hr)) return hr;
        VARIANT r;
        VariantInit(&r);
        hr = face::Call(m_proxy, __uuidof(I), id, flags, {args...}, &r);
        if (SUCCEEDED(hr) && r.vt != vt && FAILED(VariantChangeType(&r, &r, 0, vt))) hr = DISP_E_TYPEMISMATCH;
        if (SUCCEEDED(hr)) take(r);  // takes what it keeps (r.vt set to VT_EMPTY)
        VariantClear(&r);
        return hr;
    }
    HRESULT GetText(const wchar_t* name, BSTR* out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Result(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, VT_BSTR, [&](VARIANT& r) {
            *out = r.bstrVal;
            r.vt = VT_EMPTY;
        });
    }
    HRESULT GetObject(const wchar_t* name, IDispatch** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Result(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, VT_DISPATCH, [&](VARIANT& r) {
            *out = r.pdispVal;
            r.vt = VT_EMPTY;
        });
    }
    template <class... A>
    HRESULT GetBool(const wchar_t* name, VARIANT_BOOL* out, A... args) {
        if (!out) return E_POINTER;
        return Result(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, VT_BOOL, [&](VARIANT& r) { *out = r.boolVal; },
                      args...);
    }

private:
    HRESULT Id(const wchar_t* name, DISPID& id) {
        for (auto& e : DispTable<I>::Get())
            if (wcscmp(e.name, name) == 0) {
                id = e.id;
                return S_OK;
            }
        auto it = m_ids.find(name);
        if (it != m_ids.end()) {
            id = it->second;
            return S_OK;
        }
        HRESULT hr = face::IdOf(m_proxy, name, id);
        if (SUCCEEDED(hr)) m_ids[name] = id;
        return hr;
    }

    IDispatch* m_proxy;  // not held: the face is one of the proxy's interfaces
    std::map<std::wstring, DISPID> m_ids;
};

template <class Face>
void RegisterTypedProxy(REFIID iid) {
    RegisterTypedProxy(
        iid, [](IDispatch* proxy) -> IUnknown* { return new Face(proxy); },
        [](IUnknown* face) { delete static_cast<Face*>(face); });
}

}  // namespace orv::com
