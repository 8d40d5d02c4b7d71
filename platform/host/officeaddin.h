// The interfaces between Outlook and its COM add-ins: the add-in's connection interface
// (_IDTExtensibility2), the host's record of one add-in (COMAddIn), and the ribbon
// (IRibbonExtensibility that the add-in implements, IRibbonUI and IRibbonControl that the
// host hands to its callbacks).
//
// Every interface derives from IDispatch, so one pointer takes early-bound calls (through
// the members below, in their slot order) and late-bound ones (Invoke). Interface ids are
// the documented values. Ownership follows COM: objects returned through out-parameters
// come AddRef'ed and BSTRs belong to the caller; [in] arguments are borrowed.
//
// The host connects an add-in in this order: OnConnection (ext_cm_Startup at the host's
// start, ext_cm_AfterStartup when connected later), GetCustomUI for each ribbon it shows,
// OnStartupComplete (at start only). At the end: OnBeginShutdown (host quitting only), then
// OnDisconnection (ext_dm_HostShutdown or ext_dm_UserClosed). The custom arguments are
// unused and may be null.
#pragma once

#include "com/automation.h"
#include "com/safearray.h"

// How an add-in came to be connected (OnConnection's ConnectMode).
enum ext_ConnectMode {
    ext_cm_AfterStartup = 0,  // connected while the host runs
    ext_cm_Startup = 1,       // connected as the host starts
    ext_cm_External = 2,
    ext_cm_CommandLine = 3,
    ext_cm_Solution = 4,
    ext_cm_UISetup = 5,
};

// Why an add-in is disconnected (OnDisconnection's RemoveMode).
enum ext_DisconnectMode {
    ext_dm_HostShutdown = 0,  // the host quits
    ext_dm_UserClosed = 1,    // disconnected while the host runs
};

// The add-in's connection interface, called by the host. Slot order as declared.
struct _IDTExtensibility2 : IDispatch {
    STDMETHOD(OnConnection)(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch* AddInInst,
                            SAFEARRAY** custom) PURE;
    STDMETHOD(OnDisconnection)(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) PURE;
    STDMETHOD(OnAddInsUpdate)(SAFEARRAY** custom) PURE;
    STDMETHOD(OnStartupComplete)(SAFEARRAY** custom) PURE;
    STDMETHOD(OnBeginShutdown)(SAFEARRAY** custom) PURE;

protected:
    ~_IDTExtensibility2() = default;
};
ORV_DECLARE_IID(_IDTExtensibility2, "B65AD801-ABAF-11D0-BB8B-00A0C90F2744");
typedef _IDTExtensibility2 IDTExtensibility2;

// The add-in designer's interfaces: an add-in object may answer them; they add nothing to
// IDispatch.
struct IAddinDesigner : IDispatch {
protected:
    ~IAddinDesigner() = default;
};
ORV_DECLARE_IID(IAddinDesigner, "AC0714F3-3D04-11D1-AE7D-00A0C90F26F4");
struct IAddinInstance : IDispatch {
protected:
    ~IAddinInstance() = default;
};
ORV_DECLARE_IID(IAddinInstance, "AC0714F4-3D04-11D1-AE7D-00A0C90F26F4");

// The host's record of one connected add-in, passed to OnConnection as AddInInst.
// Object is what the add-in publishes for other programs (null until put).
struct COMAddIn : IDispatch {
    STDMETHOD(get_Application)(IDispatch** app) PURE;
    STDMETHOD(get_Creator)(LONG* creator) PURE;
    STDMETHOD(get_Description)(BSTR* text) PURE;
    STDMETHOD(put_Description)(BSTR text) PURE;
    STDMETHOD(get_ProgId)(BSTR* progId) PURE;
    STDMETHOD(get_Guid)(BSTR* clsid) PURE;
    STDMETHOD(get_Connect)(VARIANT_BOOL* connected) PURE;
    STDMETHOD(put_Connect)(VARIANT_BOOL connected) PURE;
    STDMETHOD(get_Object)(IDispatch** object) PURE;
    STDMETHOD(put_Object)(IDispatch* object) PURE;
    STDMETHOD(get_Parent)(IDispatch** parent) PURE;

protected:
    ~COMAddIn() = default;
};
ORV_DECLARE_IID(COMAddIn, "000C033A-0000-0000-C000-000000000046");

// Implemented by the add-in: the ribbon document (customUI XML) for a ribbon id such as
// "Microsoft.Outlook.Explorer"; an empty or null text adds nothing to that ribbon.
struct IRibbonExtensibility : IDispatch {
    STDMETHOD(GetCustomUI)(BSTR RibbonID, BSTR* RibbonXml) PURE;

protected:
    ~IRibbonExtensibility() = default;
};
ORV_DECLARE_IID(IRibbonExtensibility, "000C0396-0000-0000-C000-000000000046");

// Handed to the add-in's onLoad callback: marks its controls for asking their state again
// (getEnabled, getPressed, getVisible...) the next time the ribbon is shown.
struct IRibbonUI : IDispatch {
    STDMETHOD(Invalidate)() PURE;
    STDMETHOD(InvalidateControl)(BSTR ControlID) PURE;

protected:
    ~IRibbonUI() = default;
};
ORV_DECLARE_IID(IRibbonUI, "000C03A7-0000-0000-C000-000000000046");

// Handed to every control callback: the control's id from the ribbon document, the window
// it is shown in (the explorer) and its tag attribute.
struct IRibbonControl : IDispatch {
    STDMETHOD(get_Id)(BSTR* id) PURE;
    STDMETHOD(get_Context)(IDispatch** window) PURE;
    STDMETHOD(get_Tag)(BSTR* tag) PURE;

protected:
    ~IRibbonControl() = default;
};
ORV_DECLARE_IID(IRibbonControl, "000C0395-0000-0000-C000-000000000046");
