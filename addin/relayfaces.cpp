// The typed faces of the relay's interfaces on proxies (com/typedproxy.h): the relay runs in
// Pivotrelay.EXE, and the add-in calls its ICOVRelaydesk, and ITetherlink on the same object,
// early-bound. Registered before each creation of the relay (a function, so that the linker
// keeps it, and again each time, so that the faces are always this module's own).
#include "addin/interfaces.h"
#include "com/typedproxy.h"

namespace addin {
namespace {

using orv::com::TypedFace;

// The ribbon members both interfaces share (same names and arguments).
template <class I>
class RibbonFace : public TypedFace<I> {
public:
    using TypedFace<I>::TypedFace;
    using B = TypedFace<I>;
    STDMETHODIMP RibbonClicked(IDispatch* control) override { return B::Method(L"RibbonClicked", B::Object(control)); }
    STDMETHODIMP RibbonCheckBoxClicked(IDispatch* control, VARIANT_BOOL checked) override {
        return B::Method(L"RibbonCheckBoxClicked", B::Object(control), B::Bool(checked));
    }
    STDMETHODIMP LoadRImage(BSTR id, IPictureDisp** image) override {
        if (!image) return E_POINTER;
        *image = nullptr;
        return B::Result(
            L"LoadRImage", DISPATCH_METHOD, VT_DISPATCH,
            [&](VARIANT& r) {
                if (r.pdispVal) r.pdispVal->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(image));
            },
            B::Text(id));
    }
    STDMETHODIMP UpdateRibbonCheckBox(IDispatch* control, VARIANT_BOOL* checked) override {
        return B::GetBool(L"UpdateRibbonCheckBox", checked, B::Object(control));
    }
    STDMETHODIMP RibbonInit(IDispatch* control) override { return B::Method(L"RibbonInit", B::Object(control)); }
    STDMETHODIMP IsMarketingVisible(IDispatch* control, VARIANT_BOOL* visible) override {
        return B::GetBool(L"IsMarketingVisible", visible, B::Object(control));
    }
    STDMETHODIMP IsRibbonButtonEnabled(IDispatch* control, VARIANT_BOOL* enabled) override {
        return B::GetBool(L"IsRibbonButtonEnabled", enabled, B::Object(control));
    }
    STDMETHODIMP SyncFolder(IDispatch* folder, int direction) override {
        return B::Method(L"SyncFolder", B::Object(folder), B::Long(direction));
    }
};

class RelaydeskFace final : public RibbonFace<ICOVRelaydesk> {
public:
    using RibbonFace::RibbonFace;
    STDMETHODIMP Start(BSTR profile, BSTR password, VARIANT_BOOL showDialog, VARIANT_BOOL reuseSession,
                       VARIANT_BOOL noAddin, BSTR user, BSTR smtp) override {
        return Method(L"Start", Text(profile), Text(password), Bool(showDialog), Bool(reuseSession), Bool(noAddin),
                      Text(user), Text(smtp));
    }
    STDMETHODIMP Stop() override { return Method(L"Stop"); }
    STDMETHODIMP Config() override { return Method(L"Config"); }
};

class TetherlinkFace final : public RibbonFace<ITetherlink> {
public:
    using RibbonFace::RibbonFace;
    STDMETHODIMP OnBarClick(int button) override { return Method(L"OnBarClick", Long(button)); }
    STDMETHODIMP OnConnectOutside(IDispatch* app, int mode, BSTR user, BSTR smtp) override {
        return Method(L"OnConnectOutside", Object(app), Long(mode), Text(user), Text(smtp));
    }
    STDMETHODIMP OnDisconnectOutside() override { return Method(L"OnDisconnectOutside"); }
    STDMETHODIMP IsBusy(VARIANT_BOOL* busy) override { return GetBool(L"IsBusy", busy); }
    STDMETHODIMP IsClosing(VARIANT_BOOL* closing) override { return GetBool(L"IsClosing", closing); }
    STDMETHODIMP OnConnectNoAddIn(IDispatch* app) override { return Method(L"OnConnectNoAddIn", Object(app)); }
    STDMETHODIMP CancelAllOperations(VARIANT_BOOL* canceled) override {
        return GetBool(L"CancelAllOperations", canceled);
    }
};

}  // namespace

void RegisterRelayFaces() {
    orv::com::RegisterTypedProxy<RelaydeskFace>(IID_ICOVRelaydesk);
    orv::com::RegisterTypedProxy<TetherlinkFace>(IID_ITetherlink);
}

}  // namespace addin
