// CTetherlink: the connection object (class Tetherlink, ProgIDs "Hookwell.Tetherlink.1" and
// "Hookwell.Tetherlink", apartment-threaded), which ties the module to one running Outlook.
//
// Connecting (the flags record the way):
// - OnConnectOutside(app, mode, user, smtp): from the relay process; sets the outside flag
//   (also the application object's, so boxes belong to Outlook's window), keeps the user only
//   when both texts are given, then OnConnection(app, 0); the mode is not used.
// - OnConnectNoAddIn(app): sets the no-add-in flag and connects as above; starts at once.
// - OnConnection(app, mode, addIn): initialises MAPI, frees what was held, keeps the app's
//   _Application (none: S_FALSE, nothing starts; a failed query other than "no such
//   interface" answers its error and leaves the object usable), keeps the add-in record
//   (COMAddIn; with "PublishCOMAddin" 1 in Settings its Object becomes this object; -1 is
//   written back as 0), reads the version level while
//   unknown; mode 1 waits for OnStartupComplete, any other mode runs it.
// - OnStartupComplete: with the no-add-in flag the start runs at once; otherwise a thread
//   timer of 50 ms (outside) or 200 ms (inside Outlook) starts it; one start is pending per
//   process, and Shutdown before it fires cancels it.
// - ConnectEvents (the start): nothing while closing or without an application; the
//   auxiliary component (mode 3 outside, else 0); the event manager's window; then
//   "ExecDBChanges" is reset around the watch task and set again on every way out.
//   A failed start frees everything (FreeAll). Explorer sinks, the explorers collection's
//   events and the ribbon's invalidation hook in at the marked places.
// - Calls under way (CCallUnderWay): the start, every message of the event manager's window
//   (its timers' runs, commands, the changes sent to it) and SyncFolder call into Outlook or
//   the database interface object, which serve this thread's messages while they wait: a
//   Shutdown or FreeAll that comes in meanwhile (a stop from the relay or from Outlook) only
//   sets the closing flag, so the call's remaining steps do nothing more, and is carried out
//   once the outermost such call has returned; until then the object stays alive and keeps
//   the application, the event manager, its window and its task window.
// Stopping:
// - OnDisconnectOutside clears the outside flag and runs OnDisconnection; OnDisconnection
//   (and OnBeginShutdown) while outside only set the closing flag: nothing is released until
//   OnDisconnectOutside. Shutdown: the pending start cancelled, the event manager deleted,
//   FreeAll, MAPI uninitialised.
// - IsBusy: an event manager whose busy mark is set. IsClosing: the closing flag.
//   CancelAllOperations: CancelAll of the busy event manager's database interface object;
//   isCanceled is TRUE; a failing CancelAll answers its HRESULT and leaves the object usable.
// Errors of the steps are shown as warnings with the step's pattern ("%s (ConnectEvents)",
// "%s (FreeAll)", "%s (->GetSession)", "%s (ConnectExplorerEvents):" and the step); E_ABORT
// is never shown.
#pragma once

#include <vector>

#include "base/cstring.h"
#include "com/comcp.h"
#include "com/comdisp.h"
#include "com/comtoolkit.h"
#include "framework/data/linkinfo.h"
#include "framework/outlook/mapiinit.h"
#include "hookwell/auxlink.h"
#include "hookwell/interfaces.h"
#include "host/officeaddin.h"

namespace hookwell {

class CEventManager;
class CExplorerEvents;


inline constexpr UINT kStartDelayOutsideMs = 50;
inline constexpr UINT kStartDelayInsideMs = 200;

class CTetherlink : public CComObjectRootEx<CComSingleThreadModel>,
                    public CComCoClass<CTetherlink, &CLSID_Tetherlink>,
                    public ISupportErrorInfoImpl<&IID_ITetherlink>,
                    public IConnectionPointContainerImpl<CTetherlink>,
                    public IDispatchImpl<ITetherlink, &IID_ITetherlink, &LIBID_HOOKWELLLib, 1, 0>,
                    public IDispatchImpl<_IDTExtensibility2, &IID__IDTExtensibility2>,
                    public IDispatchImpl<IAddinDesigner, &IID_IAddinDesigner>,
                    public IDispatchImpl<IAddinInstance, &IID_IAddinInstance>,
                    public IDispatchImpl<IRibbonExtensibility, &IID_IRibbonExtensibility> {
public:
    CTetherlink();
    virtual ~CTetherlink();
    static HRESULT UpdateRegistry(BOOL bRegister);

    BEGIN_COM_MAP(CTetherlink)
        COM_INTERFACE_ENTRY(ITetherlink)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
        COM_INTERFACE_ENTRY(IConnectionPointContainer)
        COM_INTERFACE_ENTRY2(IDispatch, ITetherlink)
        COM_INTERFACE_ENTRY(_IDTExtensibility2)
        COM_INTERFACE_ENTRY(IAddinDesigner)
        COM_INTERFACE_ENTRY(IAddinInstance)
        COM_INTERFACE_ENTRY(IRibbonExtensibility)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(CTetherlink)
    END_CONNECTION_POINT_MAP()

    // ---- ITetherlink ---------------------------------------------------------------------------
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
    STDMETHOD(IsBusy)(VARIANT_BOOL* isBusy) override;
    STDMETHOD(IsClosing)(VARIANT_BOOL* isClosing) override;
    STDMETHOD(OnConnectNoAddIn)(IDispatch* pApp) override;
    STDMETHOD(CancelAllOperations)(VARIANT_BOOL* isCanceled) override;

    // ---- _IDTExtensibility2 --------------------------------------------------------------------
    STDMETHOD(OnConnection)(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch* AddInInst,
                            SAFEARRAY** custom) override;
    STDMETHOD(OnDisconnection)(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) override;
    STDMETHOD(OnAddInsUpdate)(SAFEARRAY** custom) override;
    STDMETHOD(OnStartupComplete)(SAFEARRAY** custom) override;
    STDMETHOD(OnBeginShutdown)(SAFEARRAY** custom) override;

    // ---- IRibbonExtensibility: the ribbon document comes with the ribbon's own code; until
    // then no document is given.
    STDMETHOD(GetCustomUI)(BSTR RibbonID, BSTR* RibbonXml) override;

    // ---- what the module's other parts call ----------------------------------------------------
    IDispatch* GetSession(IDispatch** nameSpace);
    IDispatch* GetApplication(IDispatch** application);
    IDispatch* GetActiveExplorer(IDispatch** explorer);
    CEventManager* GetEventManager();
    BOOL ConnectEvents();
    BOOL ConnectExplorerEvents(BOOL onlyWhenUnconnected, IDispatch* explorer);
    BOOL DisconnectExplorerEvents(BOOL detachSinks);
    BOOL AdviseExplorers(BOOL connect);
    void DisconnectAll();
    void FreeAll();
    void Shutdown();
    void InvalidateSyncButtons();
    // The ribbon (ribbon.cpp): one control drawn again; the "Show progress" check box follows
    // changes of "Options" made elsewhere.
    void InvalidateControl(LPCWSTR id);
    void CheckOptionsChanged();

    BOOL IsOutsideFlag() const { return m_outside; }
    BOOL IsNoAddInFlag() const { return m_noAddIn; }
    BOOL IsClosingFlag() const { return m_closing; }
    void SetClosingFlag(BOOL closing) { m_closing = closing; }
    BOOL HasApplication() const { return m_application != nullptr; }
    BOOL HasFolders() const { return m_folders != nullptr; }
    const COutlookUserInfo& GetOutlookUser() const { return m_user; }
    CAuxComponentLink& AuxLink() { return m_aux; }

    // The start waiting for its timer in this process (null when none).
    static CTetherlink* PendingStart();

    // A call under way on this object's thread that uses what a stop would free: it holds a
    // reference to the object, and a FreeAll or Shutdown that comes in meanwhile waits for the
    // outermost one to return (see above). Nothing while the object is being destroyed.
    class CCallUnderWay {
    public:
        explicit CCallUnderWay(CTetherlink* link);
        ~CCallUnderWay();
        CCallUnderWay(const CCallUnderWay&) = delete;
        CCallUnderWay& operator=(const CCallUnderWay&) = delete;

    private:
        CTetherlink* m_link;
        BOOL m_referenced = FALSE;
    };

    // ---- the explorer windows' sinks (explorerevents.h) ----------------------------------------
    // The registered sinks of the explorer windows (no references held), in registration order.
    std::vector<CExplorerEvents*>& ExplorerSinks() { return m_explorerSinks; }
    // The event manager when one was made (none is made here).
    CEventManager* ExistingEventManager() const { return m_eventManager; }
    // The process-wide Outlook version level (-1 until read).
    static int OutlookVersionLevel();
    DWORD ExplorersCookie() const { return m_explorersCookie; }

private:
    void ReleaseHeld();
    BOOL ConnectEventsSteps();

    CMAPIInitWithSession m_mapi;
    CAuxComponentLink m_aux;
    BOOL m_outside = FALSE;
    BOOL m_noAddIn = FALSE;
    BOOL m_closing = FALSE;
    // Calls under way (CCallUnderWay): FreeAll and Shutdown wait for the last of them, with the
    // closing flag set until then.
    enum class AfterCalls { Nothing, FreeAll, Shutdown };
    BOOL DeferStop(AfterCalls what);
    int m_callsUnderWay = 0;
    AfterCalls m_afterCalls = AfterCalls::Nothing;
    BOOL m_closingBeforeStop = FALSE;
    BOOL m_destroying = FALSE;
    COMAddIn* m_comAddIn = nullptr;
    IDispatch* m_application = nullptr;
    IDispatch* m_ribbonUI = nullptr;
    IDispatch* m_folders = nullptr;
    CEventManager* m_eventManager = nullptr;
    DWORD m_explorersCookie = 0;
    CString m_optionsCache;
    COutlookUserInfo m_user;
    std::vector<CExplorerEvents*> m_explorerSinks;
};

}  // namespace hookwell
