// CConnect: the add-in object Outlook loads (class Connect, ProgIDs "OrvantisSync.Connect.1" and
// "OrvantisSync.Connect"). When Outlook has connected it, it finds the current user's name and
// SMTP address, creates the relay object of Pivotrelay.EXE as a local server and starts it; on
// Outlook's end (the Quit event, OnBeginShutdown, OnDisconnection, or with Outlook 2000 and
// 2002 a one-second poll of IsClosing) it stops and releases the relay. It serves the ribbon:
// the document and the button images from a connection object made in Outlook's process only
// for them, every other callback passed on to the relay.
//
// Its IDispatch is ITetherlink's dispatch side (the member table of hookwell/interfaces.h), so
// that the host finds the callback names of the ribbon document; ITetherlink itself is not
// answered by its id.
//
// Timers: the start delay (Outlook 2013 and later), the one retry after a failed start and the
// closing poll are thread timers of Outlook's thread. Shutting down kills a pending start or
// retry timer of this object, so that no start runs on an object that was shut down.
#pragma once

#include <string>

#include "addin/appevents.h"
#include "addin/interfaces.h"
#include "com/comdisp.h"
#include "com/comtoolkit.h"
#include "com/comerror.h"
#include "host/officeaddin.h"

namespace addin {

// The Outlook year of a version text ("16.0.0.0" gives 2016).
int GetOutlookYear(const wchar_t* version);

// The start delay in milliseconds from "OutlookStartDelay" of the user's AdminOptions: with
// newValue 0 or less the stored value, 200 written when it is missing or 0; a value above 0 is
// written and answered. Without the key 200 (nothing written; the key is never created).
DWORD AccessStartDelay(DWORD newValue);

// The add-in's error box for a failed COM call (caption "Orvantis Add-in").
void ShowComError(const _com_error& error, const wchar_t* method);

// The key under HKEY_CURRENT_USER that holds "OutlookStartDelay".
inline constexpr const wchar_t* kAdminOptionsKey = L"Software\\Velmora\\Orvantis\\Settings\\AdminOptions\\";
inline constexpr const wchar_t* kAddinCaption = L"Orvantis Add-in";
// Outlook's add-in keys (under HKEY_LOCAL_MACHINE for every user).
inline constexpr const wchar_t* kOutlookAddinsKey = L"Software\\Microsoft\\Office\\Outlook\\Addins";

using TetherlinkDispatch = IDispatchImpl<ITetherlink, &IID_ITetherlink, &LIBID_HOOKWELLLib, 1, 0>;

class CConnect : public CComObjectRootEx<CComSingleThreadModel>,
                 public CComCoClass<CConnect, &CLSID_Connect>,
                 public TetherlinkDispatch,
                 public IDispatchImpl<_IDTExtensibility2, &IID__IDTExtensibility2>,
                 public IDispatchImpl<IRibbonExtensibility, &IID_IRibbonExtensibility>,
                 public CHandlerAppEvents {
public:
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CConnect)
        COM_INTERFACE_ENTRY2(IDispatch, ITetherlink)
        COM_INTERFACE_ENTRY(_IDTExtensibility2)
        COM_INTERFACE_ENTRY(IRibbonExtensibility)
    END_COM_MAP()

    void FinalRelease();

    // _IDTExtensibility2
    STDMETHOD(OnConnection)(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch* AddInInst,
                            SAFEARRAY** custom) override;
    STDMETHOD(OnDisconnection)(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) override;
    STDMETHOD(OnAddInsUpdate)(SAFEARRAY** custom) override;
    STDMETHOD(OnStartupComplete)(SAFEARRAY** custom) override;
    STDMETHOD(OnBeginShutdown)(SAFEARRAY** custom) override;

    // IRibbonExtensibility
    STDMETHOD(GetCustomUI)(BSTR RibbonID, BSTR* RibbonXml) override;

    // ITetherlink
    STDMETHOD(OnBarClick)(int nButton) override;
    STDMETHOD(OnConnectOutside)(IDispatch* pApp, int nMode, BSTR outlookUser, BSTR smtpMail) override;
    STDMETHOD(OnDisconnectOutside)() override;
    STDMETHOD(RibbonClicked)(IDispatch* ribbonControl) override;
    STDMETHOD(RibbonCheckBoxClicked)(IDispatch* ribbonControl, VARIANT_BOOL isChecked) override;
    STDMETHOD(LoadRImage)(BSTR bstrImageID, IPictureDisp** ppImage) override;
    STDMETHOD(UpdateRibbonCheckBox)(IDispatch* ribbonControl, VARIANT_BOOL* isChecked) override;
    STDMETHOD(RibbonInit)(IDispatch* ribbonControl) override;
    STDMETHOD(IsMarketingVisible)(IDispatch* ribbonControl, VARIANT_BOOL* isVisible) override;
    STDMETHOD(IsRibbonButtonEnabled)(IDispatch* ribbonControl, VARIANT_BOOL* isEnabled) override;
    STDMETHOD(SyncFolder)(IDispatch* pFolder, int nDirection) override;
    STDMETHOD(IsBusy)(VARIANT_BOOL* IsBusy) override;
    STDMETHOD(IsClosing)(VARIANT_BOOL* IsClosing) override;
    STDMETHOD(OnConnectNoAddIn)(IDispatch* pApp) override;
    STDMETHOD(CancelAllOperations)(VARIANT_BOOL* isCanceled) override;

    // IDispatch: ITetherlink's member table, and LoadRImage, which the table cannot carry (its
    // result is an interface of its own), by hand.
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) override;

    // CHandlerAppEvents
    void OnQuit() override;

    // Starts the relay (the start timers call it again); the name is also the method of its
    // error box.
    HRESULT InitOVMan(int connectMode);

    // State the tests look at.
    bool HasRelay() const { return m_relay != nullptr; }
    // The relay is being created further out on this thread: its activation waits for the relay
    // program and serves the thread's messages meanwhile, the start timer's among them.
    bool CreatingRelay() const { return m_creatingRelay; }
    int OutlookYear() const { return m_outlookYear; }
    static bool StartPending();
    static bool ClosingPollRuns();

private:
    void Shutdown();
    HRESULT CreateRelay();
    ITetherlink* GetTetherlink();
    // The relay's ITetherlink for IsBusy, IsClosing, CancelAllOperations and OnBarClick: S_OK
    // with the interface, S_FALSE when the relay has none (nothing to do), or a failure (boxed
    // with the member's name).
    HRESULT RelayLink(const wchar_t* method, ITetherlink** link);
    void LookUpUser(CComBSTR& user, CComBSTR& smtp);

    IDispatch* m_application = nullptr;
    IDispatch* m_pendingRibbon = nullptr;
    int m_ribbonRetries = 0;
    int m_outlookYear = 0;
    IUnknown* m_eventSource = nullptr;
    COMAddIn* m_comAddIn = nullptr;
    DWORD m_adviseCookie = 0;
    CApplicationEvents* m_sink = nullptr;
    ICOVRelaydesk* m_relay = nullptr;
    bool m_creatingRelay = false;
    ITetherlink* m_tetherlink = nullptr;
};

}  // namespace addin
