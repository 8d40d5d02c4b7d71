// COM ids and interfaces of Hookwell: the connection object's class Tetherlink, its dual
// interface ITetherlink (the vtable order below is what clients bind to) with its DISPIDs, and
// its outgoing interface _ITetherlinkEvents (no methods). The database interface object it
// drives comes from Ledgerlane's header.
#pragma once

#include "com/automation.h"
#include "com/comdisp.h"
#include "com/comtypes.h"
#include "com/picture.h"
#include "com/unknwn.h"
#include "ledgerlane/interfaces.h"

ORV_DEFINE_GUID(LIBID_HOOKWELLLib, "F51E3A2D-6332-49B3-80BB-D42511C99B6C");
ORV_DEFINE_GUID(CLSID_Tetherlink, "EB8DB968-CDDD-422A-A720-1C7F366071E8");
ORV_DEFINE_GUID(DIID__ITetherlinkEvents, "6F31536E-60F8-43CC-83B2-CB3E72AA7B55");


struct ITetherlink : IDispatch {
    STDMETHOD(OnBarClick)(int nButton) PURE;
    STDMETHOD(OnConnectOutside)(IDispatch* pApp, int nMode, BSTR outlookUser, BSTR smtpMail) PURE;
    STDMETHOD(OnDisconnectOutside)() PURE;
    STDMETHOD(RibbonClicked)(IDispatch* ribbonControl) PURE;
    STDMETHOD(RibbonCheckBoxClicked)(IDispatch* ribbonControl, VARIANT_BOOL isChecked) PURE;
    STDMETHOD(LoadRImage)(BSTR bstrImageID, IPictureDisp** ppImage) PURE;
    STDMETHOD(UpdateRibbonCheckBox)(IDispatch* ribbonControl, VARIANT_BOOL* isChecked) PURE;
    STDMETHOD(RibbonInit)(IDispatch* ribbonControl) PURE;
    STDMETHOD(IsMarketingVisible)(IDispatch* ribbonControl, VARIANT_BOOL* isVisible) PURE;
    STDMETHOD(IsRibbonButtonEnabled)(IDispatch* ribbonControl, VARIANT_BOOL* isEnabled) PURE;
    STDMETHOD(SyncFolder)(IDispatch* pFolder, int nDirection) PURE;
    STDMETHOD(IsBusy)(VARIANT_BOOL* IsBusy) PURE;
    STDMETHOD(IsClosing)(VARIANT_BOOL* IsClosing) PURE;
    STDMETHOD(OnConnectNoAddIn)(IDispatch* pApp) PURE;
    STDMETHOD(CancelAllOperations)(VARIANT_BOOL* isCanceled) PURE;
};
ORV_DECLARE_IID(ITetherlink, "3A7A5C5A-3334-4F4C-9CD8-B104513C49DA");

enum TetherlinkDispId : DISPID {
    DISPID_TL_ONBARCLICK = 1,
    DISPID_TL_ONCONNECTOUTSIDE = 2,
    DISPID_TL_ONDISCONNECTOUTSIDE = 3,
    DISPID_TL_RIBBONCLICKED = 0x2a,
    DISPID_TL_RIBBONCHECKBOXCLICKED = 0x2b,
    DISPID_TL_LOADRIMAGE = 0x2c,
    DISPID_TL_UPDATERIBBONCHECKBOX = 0x2d,
    DISPID_TL_RIBBONINIT = 0x2e,
    DISPID_TL_ISMARKETINGVISIBLE = 0x2f,
    DISPID_TL_ISRIBBONBUTTONENABLED = 0x30,
    DISPID_TL_SYNCFOLDER = 0x36,
    DISPID_TL_ISBUSY = 0x37,
    DISPID_TL_ISCLOSING = 0x38,
    DISPID_TL_ONCONNECTNOADDIN = 0x39,
    DISPID_TL_CANCELALLOPERATIONS = 0x3a,
};

BEGIN_DISP_TABLE(ITetherlink)
    DISP_METHOD_ARGS(DISPID_TL_ONBARCLICK, L"OnBarClick", &ITetherlink::OnBarClick)
    DISP_METHOD_ARGS(DISPID_TL_ONCONNECTOUTSIDE, L"OnConnectOutside", &ITetherlink::OnConnectOutside)
    DISP_METHOD_ARGS(DISPID_TL_ONDISCONNECTOUTSIDE, L"OnDisconnectOutside", &ITetherlink::OnDisconnectOutside)
    DISP_METHOD_ARGS(DISPID_TL_RIBBONCLICKED, L"RibbonClicked", &ITetherlink::RibbonClicked)
    DISP_METHOD_ARGS(DISPID_TL_RIBBONCHECKBOXCLICKED, L"RibbonCheckBoxClicked", &ITetherlink::RibbonCheckBoxClicked)
    DISP_METHOD(DISPID_TL_UPDATERIBBONCHECKBOX, L"UpdateRibbonCheckBox", &ITetherlink::UpdateRibbonCheckBox)
    DISP_METHOD_ARGS(DISPID_TL_RIBBONINIT, L"RibbonInit", &ITetherlink::RibbonInit)
    DISP_METHOD(DISPID_TL_ISMARKETINGVISIBLE, L"IsMarketingVisible", &ITetherlink::IsMarketingVisible)
    DISP_METHOD(DISPID_TL_ISRIBBONBUTTONENABLED, L"IsRibbonButtonEnabled", &ITetherlink::IsRibbonButtonEnabled)
    DISP_METHOD_ARGS(DISPID_TL_SYNCFOLDER, L"SyncFolder", &ITetherlink::SyncFolder)
    DISP_PROPGET_VT(DISPID_TL_ISBUSY, L"IsBusy", &ITetherlink::IsBusy, VT_BOOL)
    DISP_PROPGET_VT(DISPID_TL_ISCLOSING, L"IsClosing", &ITetherlink::IsClosing, VT_BOOL)
    DISP_METHOD_ARGS(DISPID_TL_ONCONNECTNOADDIN, L"OnConnectNoAddIn", &ITetherlink::OnConnectNoAddIn)
    DISP_METHOD_VT(DISPID_TL_CANCELALLOPERATIONS, L"CancelAllOperations", &ITetherlink::CancelAllOperations, VT_BOOL)
END_DISP_TABLE()

#define HOOKWELL_TETHERLINK_PROGID L"Hookwell.Tetherlink.1"
#define HOOKWELL_TETHERLINK_VI_PROGID L"Hookwell.Tetherlink"
