// COM ids and interfaces of the relay program Pivotrelay: the class CCOVRelaydesk and its dual
// interface ICOVRelaydesk (the vtable order below is what clients bind to) with its DISPIDs and
// member table. The ribbon members carry the names, DISPIDs and arguments of ITetherlink's, so
// that a ribbon callback is forwarded unchanged. There is no type library: the member table is
// what IDispatch answers from.
#pragma once

#include "com/automation.h"
#include "com/comdisp.h"
#include "com/comtypes.h"
#include "com/picture.h"
#include "com/unknwn.h"
#include "hookwell/interfaces.h"

ORV_DEFINE_GUID(LIBID_PivotrelayLib, "D1AC81C6-287A-4239-AB99-A83EA9D8C8F6");
ORV_DEFINE_GUID(APPID_Pivotrelay, "D1AC81C6-287A-4239-AB99-A83EA9D8C8F6");
ORV_DEFINE_GUID(CLSID_CCOVRelaydesk, "87B4FD32-E32D-401A-8E5B-EB30D29E52F4");

struct ICOVRelaydesk : IDispatch {
    STDMETHOD(Start)(BSTR bstrOutlookProfile, BSTR bstrPwd, VARIANT_BOOL varbShowDlg, VARIANT_BOOL varbReuseSession,
                     VARIANT_BOOL varbNoAddin, BSTR outlookUser, BSTR smtpMail) PURE;
    STDMETHOD(Stop)() PURE;
    STDMETHOD(Config)() PURE;
    STDMETHOD(RibbonClicked)(IDispatch* ribbonControl) PURE;
    STDMETHOD(RibbonCheckBoxClicked)(IDispatch* ribbonControl, VARIANT_BOOL isChecked) PURE;
    STDMETHOD(LoadRImage)(BSTR bstrImageID, IPictureDisp** ppImage) PURE;
    STDMETHOD(UpdateRibbonCheckBox)(IDispatch* ribbonControl, VARIANT_BOOL* isChecked) PURE;
    STDMETHOD(RibbonInit)(IDispatch* ribbonControl) PURE;
    STDMETHOD(IsMarketingVisible)(IDispatch* ribbonControl, VARIANT_BOOL* isVisible) PURE;
    STDMETHOD(IsRibbonButtonEnabled)(IDispatch* ribbonControl, VARIANT_BOOL* isEnabled) PURE;
    STDMETHOD(SyncFolder)(IDispatch* pFolder, int nDirection) PURE;
};
ORV_DECLARE_IID(ICOVRelaydesk, "C1C1E2C4-8EE6-4B00-93B7-523D08FBEB2B");

// The ribbon members share ITetherlink's DISPIDs.
enum RelaydeskDispId : DISPID {
    DISPID_RD_START = 1,
    DISPID_RD_STOP = 2,
    DISPID_RD_CONFIG = 3,
    DISPID_RD_RIBBONCLICKED = DISPID_TL_RIBBONCLICKED,
    DISPID_RD_RIBBONCHECKBOXCLICKED = DISPID_TL_RIBBONCHECKBOXCLICKED,
    DISPID_RD_LOADRIMAGE = DISPID_TL_LOADRIMAGE,
    DISPID_RD_UPDATERIBBONCHECKBOX = DISPID_TL_UPDATERIBBONCHECKBOX,
    DISPID_RD_RIBBONINIT = DISPID_TL_RIBBONINIT,
    DISPID_RD_ISMARKETINGVISIBLE = DISPID_TL_ISMARKETINGVISIBLE,
    DISPID_RD_ISRIBBONBUTTONENABLED = DISPID_TL_ISRIBBONBUTTONENABLED,
    DISPID_RD_SYNCFOLDER = DISPID_TL_SYNCFOLDER,
};

// Directions of SyncFolder.
enum RelaydeskDirection : int {
    RD_LOAD_ALL = 0,
    RD_LOAD_SELECTED = 1,
    RD_SAVE_ALL = 2,
    RD_SAVE_SELECTED = 3,
    RD_LOAD_AND_STORE_ALL = 4,
    RD_STORE_AND_LOAD_ALL = 5,
};

BEGIN_DISP_TABLE(ICOVRelaydesk)
    DISP_METHOD_ARGS(DISPID_RD_START, L"Start", &ICOVRelaydesk::Start)
    DISP_METHOD_ARGS(DISPID_RD_STOP, L"Stop", &ICOVRelaydesk::Stop)
    DISP_METHOD_ARGS(DISPID_RD_CONFIG, L"Config", &ICOVRelaydesk::Config)
    DISP_METHOD_ARGS(DISPID_RD_RIBBONCLICKED, L"RibbonClicked", &ICOVRelaydesk::RibbonClicked)
    DISP_METHOD_ARGS(DISPID_RD_RIBBONCHECKBOXCLICKED, L"RibbonCheckBoxClicked", &ICOVRelaydesk::RibbonCheckBoxClicked)
    DISP_METHOD(DISPID_RD_UPDATERIBBONCHECKBOX, L"UpdateRibbonCheckBox", &ICOVRelaydesk::UpdateRibbonCheckBox)
    DISP_METHOD_ARGS(DISPID_RD_RIBBONINIT, L"RibbonInit", &ICOVRelaydesk::RibbonInit)
    DISP_METHOD(DISPID_RD_ISMARKETINGVISIBLE, L"IsMarketingVisible", &ICOVRelaydesk::IsMarketingVisible)
    DISP_METHOD(DISPID_RD_ISRIBBONBUTTONENABLED, L"IsRibbonButtonEnabled", &ICOVRelaydesk::IsRibbonButtonEnabled)
    DISP_METHOD_ARGS(DISPID_RD_SYNCFOLDER, L"SyncFolder", &ICOVRelaydesk::SyncFolder)
END_DISP_TABLE()

#define PIVOTRELAY_PROGID L"Pivotrelay.COVRelaydesk.1"
#define PIVOTRELAY_VI_PROGID L"Pivotrelay.COVRelaydesk"
