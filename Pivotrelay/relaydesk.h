// CCOVRelaydesk: the relay object. It attaches to the running Outlook (or starts one), hosts
// the connection object Tetherlink in this process and passes every command and ribbon
// callback of the add-in on to it, holding clicks back while a run is under way.
//
// Threads: the object lives on the program's main thread (a single-threaded apartment); its
// two timers (the 10-second Outlook watch and the 50-millisecond busy poll) tick on the timer
// thread, which only posts to the object's message window, so the watch and the poll run on
// the main thread too, between COM calls (timerwrapper.h).
//
// Stop while a call into the connection is under way on this thread (Outlook quitting during a
// run: the Stop comes in while the relay's thread waits inside the run) cancels the run and
// answers S_OK at once; the connection is let go, and the object cut from its clients, once
// that call has returned. Tearing the connection down inside its own run would free the run's
// event manager under it.
//
// The watch: when the Outlook process has ended, the watch stops the relay and cuts it from its
// clients (CoDisconnectObject); the object then ends with its last reference and the program
// with its server count.
#pragma once

#include "Pivotrelay/interfaces.h"
#include "Pivotrelay/timerwrapper.h"
#include "base/cstring.h"
#include "com/classinfo.h"
#include "com/comdisp.h"
#include "com/comtoolkit.h"
#include "com/errorreport.h"
#include "framework/core/utilities.h"
#include "host/officeaddin.h"

namespace pivotrelay {

// The texts the relay answers and shows.
inline constexpr const wchar_t* kNotStarted = L"Tetherlink interface not started";
inline constexpr const wchar_t* kNoRibbon = L"Error get IRibbonExtensibility (Start not called)";
inline constexpr const wchar_t* kBoxCaption = L"Orvantis";
inline constexpr const wchar_t* kCancelQuestion = L"Another operation is in progress. Cancel the operation ?";
inline constexpr const wchar_t* kBusyInformation = L"Another operation is in progress. Please wait or cancel the operation.";

class CCOVRelaydesk : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CCOVRelaydesk, &CLSID_CCOVRelaydesk>,
                      public IDispatchImpl<ICOVRelaydesk, &IID_ICOVRelaydesk, &LIBID_PivotrelayLib, 1, 0>,
                      public IDispatchImpl<IRibbonExtensibility, &IID_IRibbonExtensibility>,
                      public IDispatchImpl<ITetherlink, &IID_ITetherlink, &LIBID_HOOKWELLLib, 1, 0>,
                      public CTimerWrapper,
                      public IProvideClassInfo,
                      public ISupportErrorInfoImpl<&IID_ICOVRelaydesk> {
public:
    DECLARE_NOT_AGGREGATABLE(CCOVRelaydesk)
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(CCOVRelaydesk)
        COM_INTERFACE_ENTRY(ICOVRelaydesk)
        COM_INTERFACE_ENTRY2(IDispatch, ICOVRelaydesk)
        COM_INTERFACE_ENTRY(IRibbonExtensibility)
        COM_INTERFACE_ENTRY(ITetherlink)
        COM_INTERFACE_ENTRY(IProvideClassInfo)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();

    // ---- ICOVRelaydesk (the ribbon members and SyncFolder serve ITetherlink too) --------------
    STDMETHOD(Start)(BSTR bstrOutlookProfile, BSTR bstrPwd, VARIANT_BOOL varbShowDlg, VARIANT_BOOL varbReuseSession,
                     VARIANT_BOOL varbNoAddin, BSTR outlookUser, BSTR smtpMail) override;
    STDMETHOD(Stop)() override;
    STDMETHOD(Config)() override;
    STDMETHOD(RibbonClicked)(IDispatch* ribbonControl) override;
    STDMETHOD(RibbonCheckBoxClicked)(IDispatch* ribbonControl, VARIANT_BOOL isChecked) override;
    STDMETHOD(LoadRImage)(BSTR bstrImageID, IPictureDisp** ppImage) override;
    STDMETHOD(UpdateRibbonCheckBox)(IDispatch* ribbonControl, VARIANT_BOOL* isChecked) override;
    STDMETHOD(RibbonInit)(IDispatch* ribbonControl) override;
    STDMETHOD(IsMarketingVisible)(IDispatch* ribbonControl, VARIANT_BOOL* isVisible) override;
    STDMETHOD(IsRibbonButtonEnabled)(IDispatch* ribbonControl, VARIANT_BOOL* isEnabled) override;
    STDMETHOD(SyncFolder)(IDispatch* pFolder, int nDirection) override;

    // ---- ITetherlink's own members ----------------------------------------------------------
    STDMETHOD(OnBarClick)(int nButton) override;
    STDMETHOD(OnConnectOutside)(IDispatch* pApp, int nMode, BSTR outlookUser, BSTR smtpMail) override;
    STDMETHOD(OnDisconnectOutside)() override;
    STDMETHOD(IsBusy)(VARIANT_BOOL* IsBusy) override;
    STDMETHOD(IsClosing)(VARIANT_BOOL* IsClosing) override;
    STDMETHOD(OnConnectNoAddIn)(IDispatch* pApp) override;
    STDMETHOD(CancelAllOperations)(VARIANT_BOOL* isCanceled) override;

    // ---- IRibbonExtensibility ---------------------------------------------------------------
    STDMETHOD(GetCustomUI)(BSTR RibbonID, BSTR* RibbonXml) override;

    // ---- IProvideClassInfo: there is no type library ------------------------------------------
    STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override;

    // What a test may look at.
    bool IsWatching() const { return TimerRunning(); }
    bool IsPolling() const { return m_busyPoll.TimerRunning(); }
    const CTimerWrapper& Watch() const { return *this; }

protected:
    // The watch (every 10 seconds, on the main thread).
    void OnTimer() override;

private:
    friend struct RelayWindow;
    class ForwardedCall;

    void OnBusyPoll();
    HRESULT Report(const wchar_t* text, HRESULT hr) { return Error(text, IID_ICOVRelaydesk, hr); }
    HRESULT NotStarted() { return Report(kNotStarted, E_NOTIMPL); }
    bool ConnectionBusy(bool onlyTrue);
    void StopNow();
    void StopAndCut();
    void ReleaseOutlook();

    TTimer<CCOVRelaydesk> m_busyPoll;
    IDispatch* m_outlook = nullptr;      // Outlook's application (no-add-in mode, or during Start)
    ITetherlink* m_connection = nullptr;
    BOOL m_noAddin = FALSE;
    CProcessInfo m_outlookProcess;
    HWND m_window = nullptr;  // where the timers' ticks arrive
    int m_callsIn = 0;        // calls into the connection under way on this thread
    bool m_stopPending = false;
    bool m_stopAfterRun = false;  // a stop came during a run: finished by the busy poll
};

}  // namespace pivotrelay
