#include "com/typedproxy.h"

#include "com/errorinfo.h"
#include "com/remote.h"

namespace orv::com {

namespace {
struct FaceKind {
    FaceMaker make = nullptr;
    FaceDestroyer destroy = nullptr;
};
using Faces = remote::Registry<FaceKind>;
bool Find(REFIID iid, FaceKind& out) { return Faces::Get().Find(orv::GuidToText(iid), out); }
}  // namespace

void RegisterTypedProxy(REFIID iid, FaceMaker make, FaceDestroyer destroy) {
    Faces::Get().Put(orv::GuidToText(iid), {make, destroy});
}

void RegisterInterfaceStub(REFIID iid, StubMaker make) { remote::Registry<StubMaker>::Get().Put(orv::GuidToText(iid), make); }

namespace face {

HRESULT Call(IDispatch* proxy, REFIID iid, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = (flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), isPut ? &put : nullptr,
                  static_cast<UINT>(reversed.size()), isPut ? 1u : 0u};
    EXCEPINFO ei{};
    UINT argErr = 0;
    HRESULT hr = proxy->Invoke(id, iid, 0, flags, &dp, result, &ei, &argErr);
    if (hr != DISP_E_EXCEPTION) {
        ClearExcepInfo(&ei);
        return hr;
    }
    // The member failed: its own HRESULT and texts, as a typed call of the object gives them.
    if (ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);
    hr = ei.scode ? ei.scode : E_FAIL;
    orv::SetErrorText(hr, std::wstring(orv::BstrView(ei.bstrSource)).c_str(),
                      std::wstring(orv::BstrView(ei.bstrDescription)).c_str());
    ClearExcepInfo(&ei);
    return hr;
}

HRESULT IdOf(IDispatch* proxy, const wchar_t* name, DISPID& id) {
    LPOLESTR n = const_cast<LPOLESTR>(name);
    id = DISPID_UNKNOWN;
    return proxy->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
}

}  // namespace face

namespace remote {

IUnknown* MakeTypedFace(REFIID iid, IDispatch* proxy, FaceDestroyer& destroy) {
    FaceKind kind{};
    if (!Find(iid, kind) || !kind.make || !kind.destroy) return nullptr;
    destroy = kind.destroy;
    return kind.make(proxy);
}

bool HasTypedFace(REFIID iid) {
    FaceKind kind{};
    return Find(iid, kind);
}

IDispatch* MakeInterfaceStub(REFIID iid, IUnknown* asked) {
    StubMaker make = nullptr;
    if (!remote::Registry<StubMaker>::Get().Find(orv::GuidToText(iid), make) || !make) return nullptr;
    return make(asked);
}

}  // namespace remote
}  // namespace orv::com
