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
// The relay watch: once the relay has started, a one-second poll asks it for its interface. A
// relay whose program has ended (its calls answer RPC_S_SERVER_UNAVAILABLE, found by the poll or
// by a call passed on to it) is let go and a new one is created and started as at the start, with
// the ribbon object it had; the person is told once per end, in one box. After 3 restarts in a
// row (a restarted relay that answered 60 polls, or carried out a command, ends the row) the
// relay is given up with a box, and the add-in goes on without one.
//
// Timers: the start delay (Outlook 2013 and later), the one retry after a failed start, the
// closing poll and the relay watch are thread timers of Outlook's thread. Shutting down kills a
// pending start or retry timer of this object, so that no start runs on an object that was shut
// down, and the relay watch.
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

// The boxes of a relay that ended: started again (with the sentence of a command that did not
// run when a command found it), and given up.
inline constexpr const wchar_t* kRelayRestartedText =
    L"The relay program Pivotrelay.EXE had ended. It has been started again.";
inline constexpr const wchar_t* kRelayCommandLostText = L" The command did not run: please choose it again.";
inline constexpr const wchar_t* kRelayGivenUpText =
    L"The relay program Pivotrelay.EXE has ended again after 3 restarts in a row and is not started again. "
    L"Restart Outlook to synchronise again.";
inline constexpr int kRelayRestartLimit = 3;

// The key under HKEY_CURRENT_USER that holds "OutlookStartDelay".
inline constexpr const wchar_t* kAdminOptionsKey = L"Software\\Velmora\\Orvantis\\Settings\\AdminOptions\\";
inline constexpr const wchar_t* kAddinCaption = L"Orvantis Add-in";
// Outlook's add-in keys (under HKEY_LOCAL_MACHINE for every user).
inline constexpr const wchar_t* kOutlookAddinsKey = L"Software\\Microsoft\\Office\\Outlook\\Addins";

// What a call to the relay was: a question (the watch's, a state asked), a command on its way to
// the relay, or the command itself (whose success shows that the relay works).
enum class RelayCall { Question, CommandOnItsWay, Command };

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
    static bool RelayWatchRuns();

    // The relay watch's tick: asks the relay whether it is still there.
    void CheckRelay();

private:
    void Shutdown();
    HRESULT CreateRelay();
    // The user's name and SMTP address the relay is started with (both empty without a match).
    void RelayUser(CComBSTR& user, CComBSTR& smtp);
    void WatchRelay();
    void StopRelayWatch();
    // The relay answered a call with `hr`: when that says its program has ended, it is let go
    // and started again (or given up), the person is told, and true is answered; a command it
    // carried out ends the row of restarts. `relay` is the relay asked: when another has taken
    // its place meanwhile (the end was found and told by another call), nothing more is done.
    bool RelayAnswered(ICOVRelaydesk* relay, HRESULT hr, RelayCall call);
    HRESULT RestartRelay();
    // A command passed on to the relay (`call` makes it): a failure is boxed with the method
    // name, an ended relay started again; S_OK to the caller.
    template <class Call>
    HRESULT PassCommand(const wchar_t* method, Call call);
    // The relay with a reference of the caller's for one call (null without a relay): a call
    // waits in the relay's process and lets this thread's calls in meanwhile, which may let the
    // relay go.
    ICOVRelaydesk* HoldRelay() const;
    ITetherlink* GetTetherlink();
    // The relay's ITetherlink for IsBusy, IsClosing and CancelAllOperations: S_OK with the
    // interface, S_FALSE when the relay has none (nothing to do), when its program has ended
    // (it is started again), or on a failure (boxed with the member's name).
    HRESULT RelayLink(const wchar_t* method, ICOVRelaydesk* relay, ITetherlink** link);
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
    // The ribbon object the relay was given last, for a relay started again.
    IDispatch* m_ribbon = nullptr;
    int m_relayRestarts = 0;  // restarts in a row (0 once a restarted relay proved itself)
    int m_relayAnswers = 0;  // polls the relay answered since it was started again
    int m_commandsUnderWay = 0;  // commands passed on that wait for the relay's answer
    bool m_checkingRelay = false;
    bool m_restartingRelay = false;
    bool m_shutDown = false;
};

}  // namespace addin
