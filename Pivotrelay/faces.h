// The typed faces of the relay's interfaces on proxies (com/typedproxy.h): a process that holds
// a relay object of the relay program (the add-in in Outlook, tests) calls ICOVRelaydesk and the
// relay's ITetherlink early-bound, and the relay program knows them as dual interfaces that its
// object answers apart (ITetherlink's DISPIDs 1 to 3 are others than ICOVRelaydesk's).
// RegisterRelayFaces registers this module's faces: a module calls it before it uses them (again
// each time, so that the faces registered are those of a module still loaded).
#pragma once

#include "Pivotrelay/interfaces.h"
#include "com/typedproxy.h"

namespace pivotrelay::faces {

// The members the relay's interface shares with the connection object's: the ribbon callbacks
// and SyncFolder.
template <class I>
class SharedMembersFace : public orv::com::TypedFace<I> {
    using Base = orv::com::TypedFace<I>;

public:
    using Base::Base;
    STDMETHODIMP RibbonClicked(IDispatch* control) override { return this->Method(L"RibbonClicked", Base::Object(control)); }
    STDMETHODIMP RibbonCheckBoxClicked(IDispatch* control, VARIANT_BOOL checked) override {
        return this->Method(L"RibbonCheckBoxClicked", Base::Object(control), Base::Bool(checked));
    }
    STDMETHODIMP LoadRImage(BSTR id, IPictureDisp** image) override {
        if (!image) return E_POINTER;
        *image = nullptr;
        return this->Result(
            L"LoadRImage", DISPATCH_METHOD, VT_DISPATCH,
            [&](VARIANT& r) {
                if (r.pdispVal) r.pdispVal->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(image));
            },
            Base::Text(id));
    }
    STDMETHODIMP UpdateRibbonCheckBox(IDispatch* control, VARIANT_BOOL* checked) override {
        return this->GetBool(L"UpdateRibbonCheckBox", checked, Base::Object(control));
    }
    STDMETHODIMP RibbonInit(IDispatch* control) override { return this->Method(L"RibbonInit", Base::Object(control)); }
    STDMETHODIMP IsMarketingVisible(IDispatch* control, VARIANT_BOOL* visible) override {
        return this->GetBool(L"IsMarketingVisible", visible, Base::Object(control));
    }
    STDMETHODIMP IsRibbonButtonEnabled(IDispatch* control, VARIANT_BOOL* enabled) override {
        return this->GetBool(L"IsRibbonButtonEnabled", enabled, Base::Object(control));
    }
    STDMETHODIMP SyncFolder(IDispatch* folder, int direction) override {
        return this->Method(L"SyncFolder", Base::Object(folder), Base::Long(direction));
    }
};

class RelaydeskFace final : public SharedMembersFace<ICOVRelaydesk> {
public:
    using SharedMembersFace::SharedMembersFace;
    STDMETHODIMP Start(BSTR profile, BSTR password, VARIANT_BOOL showDialog, VARIANT_BOOL reuseSession,
                       VARIANT_BOOL noAddin, BSTR user, BSTR smtp) override {
        return Method(L"Start", Text(profile), Text(password), Bool(showDialog), Bool(reuseSession), Bool(noAddin),
                      Text(user), Text(smtp));
    }
    STDMETHODIMP Stop() override { return Method(L"Stop"); }
    STDMETHODIMP Config() override { return Method(L"Config"); }
};

class TetherlinkFace final : public SharedMembersFace<ITetherlink> {
public:
    using SharedMembersFace::SharedMembersFace;
    STDMETHODIMP OnBarClick(int button) override { return Method(L"OnBarClick", Long(button)); }
    STDMETHODIMP OnConnectOutside(IDispatch* app, int mode, BSTR user, BSTR smtp) override {
        return Method(L"OnConnectOutside", Object(app), Long(mode), Text(user), Text(smtp));
    }
    STDMETHODIMP OnDisconnectOutside() override { return Method(L"OnDisconnectOutside"); }
    STDMETHODIMP IsBusy(VARIANT_BOOL* busy) override { return GetBool(L"IsBusy", busy); }
    STDMETHODIMP IsClosing(VARIANT_BOOL* closing) override { return GetBool(L"IsClosing", closing); }
    STDMETHODIMP OnConnectNoAddIn(IDispatch* app) override { return Method(L"OnConnectNoAddIn", Object(app)); }
    STDMETHODIMP CancelAllOperations(VARIANT_BOOL* cancelled) override {
        return GetBool(L"CancelAllOperations", cancelled);
    }
};

inline void RegisterRelayFaces() {
    orv::com::RegisterTypedProxy<RelaydeskFace>(IID_ICOVRelaydesk);
    orv::com::RegisterTypedProxy<TetherlinkFace>(IID_ITetherlink);
}

}  // namespace pivotrelay::faces
