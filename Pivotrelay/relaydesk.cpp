#include "Pivotrelay/relaydesk.h"

#include <string>
#include <vector>

#include "Pivotrelay/serverlife.h"
#include "com/bstr.h"
#include "com/comruntime.h"
#include "com/errorinfo.h"
#include "com/formatmsg.h"
#include "com/typedproxy.h"
#include "framework/core/comcreate.h"
#include "outlook/outlook.h"
#include "ui/msgbox.h"
#include "win/window.h"

namespace pivotrelay {

namespace {

constexpr UINT kTickMessage = WM_APP + 1;
constexpr DWORD kWatchPeriodMs = 10000;
constexpr DWORD kBusyPollMs = 50;
constexpr int kConfigButton = 33002;
constexpr long kInboxFolder = 6;

VARIANT TextArg(BSTR text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}
VARIANT BoolArg(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// A late-bound call of an object-model member by name; a failure leaves the callee's error
// information on the thread.
HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = orv::com::face::IdOf(object, name, id);
    if (FAILED(hr)) return hr;
    return orv::com::face::Call(object, IID_NULL, id, flags, std::move(args), result);
}

// The text of a failed call: the description of the thread's error information, else the
// system's text of the code.
std::wstring FailureText(HRESULT hr) {
    std::wstring text;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description))) text = std::wstring(orv::BstrView(description));
        SysFreeString(description);
        info->Release();
    }
    if (text.empty()) {
        wchar_t buffer[512] = {};
        if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(hr),
                           0, buffer, 511, nullptr))
            text = buffer;
    }
    if (text.empty()) text = L"Unknown exception during Start.";
    return text;
}

}  // namespace

// The message window of a relay object: the timers' ticks arrive here.
struct RelayWindow {
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kTickMessage) return DefWindowProcW(window, message, wParam, lParam);
        auto* relay = reinterpret_cast<CCOVRelaydesk*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        auto* timer = reinterpret_cast<CTimerWrapper*>(lParam);
        if (!relay || (timer != &relay->m_busyPoll && timer != static_cast<CTimerWrapper*>(relay))) return 0;
        static_cast<ICOVRelaydesk*>(relay)->AddRef();
        timer->Deliver();
        static_cast<ICOVRelaydesk*>(relay)->Release();
        return 0;
    }
    static HWND Create(CCOVRelaydesk* relay) {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &RelayWindow::Proc;
            wc.lpszClassName = L"PivotrelayTicks";
            return RegisterClassW(&wc) != 0;
        }();
        if (!registered) return nullptr;
        HWND window = CreateWindowExW(0, L"PivotrelayTicks", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                      nullptr);
        if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(relay));
        return window;
    }
};

// A call into the connection under way on this thread: a Stop meanwhile is finished when the
// outermost one has returned.
class CCOVRelaydesk::ForwardedCall {
public:
    explicit ForwardedCall(CCOVRelaydesk* relay) : m_relay(relay), m_connection(relay->m_connection) {
        static_cast<ICOVRelaydesk*>(m_relay)->AddRef();
        if (m_connection) m_connection->AddRef();
        ++m_relay->m_callsIn;
    }
    ~ForwardedCall() {
        if (m_connection) m_connection->Release();
        if (--m_relay->m_callsIn == 0 && m_relay->m_stopPending) {
            m_relay->m_stopPending = false;
            m_relay->StopAndCut();
        }
        static_cast<ICOVRelaydesk*>(m_relay)->Release();
    }
    ITetherlink* operator->() const { return m_connection; }
    ForwardedCall(const ForwardedCall&) = delete;
    ForwardedCall& operator=(const ForwardedCall&) = delete;

private:
    CCOVRelaydesk* m_relay;
    ITetherlink* m_connection;
};

HRESULT CCOVRelaydesk::FinalConstruct() {
    m_window = RelayWindow::Create(this);
    if (!m_window) return E_OUTOFMEMORY;
    SetTickTarget(m_window, kTickMessage);
    m_busyPoll.SetTickTarget(m_window, kTickMessage);
    m_busyPoll.Bind(this, &CCOVRelaydesk::OnBusyPoll);
    ServerLock();
    return S_OK;
}

void CCOVRelaydesk::FinalRelease() {
    m_busyPoll.StopTimer();
    StopTimer();
    m_outlookProcess.Close();
    if (m_connection) m_connection->Release();
    m_connection = nullptr;
    ReleaseOutlook();
    if (m_window) DestroyWindow(m_window);
    m_window = nullptr;
    ServerUnlock();
}

void CCOVRelaydesk::ReleaseOutlook() {
    if (m_outlook) m_outlook->Release();
    m_outlook = nullptr;
}

// ---- start and stop -------------------------------------------------------------------------

STDMETHODIMP CCOVRelaydesk::Start(BSTR bstrOutlookProfile, BSTR bstrPwd, VARIANT_BOOL varbShowDlg,
                                  VARIANT_BOOL varbReuseSession, VARIANT_BOOL varbNoAddin, BSTR outlookUser,
                                  BSTR smtpMail) {
    // The step under way, named in the text of an error it raises.
    std::wstring lastCall = L"[Last call:OutlookApp.GetActiveObject]";
    IDispatch* nameSpace = nullptr;
    auto raised = [&](HRESULT hr) {
        const std::wstring text = FailureText(hr) + lastCall;
        ReleaseOutlook();
        if (nameSpace) nameSpace->Release();
        return Report(text.c_str(), hr);
    };

    m_noAddin = varbNoAddin == VARIANT_TRUE;
    ReleaseOutlook();
    IUnknown* running = nullptr;
    if (GetActiveObject(CLSID_OutlookApplication, nullptr, &running) == S_OK && running)
        running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_outlook));
    if (running) running->Release();
    if (!m_outlook) {
        lastCall = L"[Last call:OutlookApp.CreateInstance]";
        IUnknown* created = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_OutlookApplication, nullptr, CLSCTX_ALL, IID_IUnknown,
                                      reinterpret_cast<void**>(&created));
        if (SUCCEEDED(hr) && created) {
            hr = OleRun(created);
            if (SUCCEEDED(hr)) hr = created->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_outlook));
        }
        if (created) created->Release();
        if (FAILED(hr) || !m_outlook) {
            ReleaseOutlook();
            return Report(L"Error create Outlook.Application in COVRelaydesk::Start", FAILED(hr) ? hr : E_FAIL);
        }
    }

    lastCall = L"[Last call:OutlookApp.GetNamespace]";
    VARIANT result;
    VariantInit(&result);
    BSTR mapi = SysAllocString(L"MAPI");
    HRESULT hr = CallByName(m_outlook, L"GetNamespace", DISPATCH_METHOD, {TextArg(mapi)}, &result);
    SysFreeString(mapi);
    if (FAILED(hr)) return raised(hr);
    if (result.vt == VT_DISPATCH && result.pdispVal) {
        nameSpace = result.pdispVal;
        result.vt = VT_EMPTY;
    }
    VariantClear(&result);
    if (!nameSpace) {
        ReleaseOutlook();
        return Report(L"Error get MAPI namespace", E_FAIL);
    }

    if (!m_noAddin) {
        // Opens the running session's store; the folder itself is not used.
        VARIANT inbox;
        inbox.vt = VT_I4;
        inbox.lVal = kInboxFolder;
        hr = CallByName(nameSpace, L"GetDefaultFolder", DISPATCH_METHOD, {inbox}, &result);
        if (FAILED(hr)) return raised(hr);
        VariantClear(&result);
    } else {
        // Empty texts, not missing arguments; NewSession takes the reuse flag as it is.
        BSTR profile = SysAllocString(SysStringLen(bstrOutlookProfile) ? bstrOutlookProfile : L"");
        BSTR password = SysAllocString(SysStringLen(bstrPwd) ? bstrPwd : L"");
        lastCall = L"[Last call:OutlookApp.Logon]";
        hr = CallByName(nameSpace, L"Logon", DISPATCH_METHOD,
                        {TextArg(profile), TextArg(password), BoolArg(varbShowDlg != 0), BoolArg(varbReuseSession != 0)},
                        nullptr);
        SysFreeString(profile);
        SysFreeString(password);
        if (FAILED(hr)) return raised(hr);
        if (hr != S_OK) {
            ReleaseOutlook();
            nameSpace->Release();
            return Report(L"Error MAPI Logon", hr);
        }
    }

    lastCall = L"[Last call:Orvantis.CreateInstance]";
    if (m_connection) m_connection->Release();
    m_connection = nullptr;
    hr = CreateProductObject(CLSID_Tetherlink, IID_ITetherlink, HOOKWELL_TETHERLINK_PROGID,
                             reinterpret_cast<void**>(&m_connection));
    if (FAILED(hr)) {
        ReleaseOutlook();
        nameSpace->Release();
        return Report(L"Error create Tetherlink object", hr);
    }
    {
        // Its answer is not looked at: a connection that failed to attach shows its own errors.
        ForwardedCall connection(this);
        if (m_noAddin) connection->OnConnectNoAddIn(m_outlook);
        else connection->OnConnectOutside(m_outlook, 0, outlookUser, smtpMail);
    }
    nameSpace->Release();
    SetErrorInfo(0, nullptr);

    if (!m_noAddin) {
        // The connection holds Outlook itself; the relay only watches its process.
        ReleaseOutlook();
        m_outlookProcess.Close();
        if (FindProcessByName(L"OUTLOOK.EXE", &m_outlookProcess)) {
            BOOL error = FALSE;
            if (m_outlookProcess.IsRunning(&error) && !error && !TimerRunning()) StartTimer(kWatchPeriodMs, kWatchPeriodMs);
        }
    }
    return S_OK;
}

STDMETHODIMP CCOVRelaydesk::Stop() {
    // A run the connection started from a posted command (a ribbon click) serves this call from
    // inside the run, between its steps: no call of ours is under way, but the connection is busy.
    // (Served from the message loop, a busy connection has no run on the stack: its delayed start
    // is pending, and the stop at once drops it.)
    const bool runUnderWay = m_callsIn == 0 && !m_stopAfterRun && m_connection && orv::com::ServingWaitingCalls() &&
                             ConnectionBusy(true);
    if (m_callsIn > 0 || runUnderWay || m_stopAfterRun) {
        // Outlook quits while a run is under way here: the run is cancelled now and the relay
        // stopped once the run has returned.
        m_busyPoll.StopTimer();
        StopTimer();
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        if (m_connection) m_connection->CancelAllOperations(&cancelled);
        if (m_callsIn > 0) {
            m_stopPending = true;
        } else {
            // Finished by the poll once the connection is idle; the object stays until then.
            if (!m_stopAfterRun) static_cast<ICOVRelaydesk*>(this)->AddRef();
            m_stopAfterRun = true;
            m_busyPoll.StartTimer(kBusyPollMs, kBusyPollMs);
        }
        SetErrorInfo(0, nullptr);
        return S_OK;
    }
    StopNow();
    return S_OK;
}

void CCOVRelaydesk::StopNow() {
    m_busyPoll.StopTimer();
    m_outlookProcess.Close();
    StopTimer();
    if (ITetherlink* connection = m_connection) {
        m_connection = nullptr;
        connection->OnDisconnectOutside();
        connection->Release();
    }
    if (m_outlook) {
        if (m_noAddin) {
            VARIANT window;
            VariantInit(&window);
            const HRESULT hr = CallByName(m_outlook, L"ActiveWindow", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &window);
            const bool shown = SUCCEEDED(hr) && window.vt == VT_DISPATCH && window.pdispVal;
            VariantClear(&window);
            if (!shown) CallByName(m_outlook, L"Quit", DISPATCH_METHOD, {}, nullptr);
        }
        ReleaseOutlook();
    }
    SetErrorInfo(0, nullptr);
}

void CCOVRelaydesk::StopAndCut() {
    ICOVRelaydesk* self = this;
    self->AddRef();
    StopNow();
    CoDisconnectObject(self, 0);
    self->Release();
}

void CCOVRelaydesk::OnTimer() {
    BOOL error = FALSE;
    if (m_outlookProcess.IsRunning(&error) || error) return;
    if (m_callsIn > 0) {
        Stop();  // finished when the call under way returns
        return;
    }
    StopAndCut();
}

// ---- commands and ribbon --------------------------------------------------------------------

bool CCOVRelaydesk::ConnectionBusy(bool onlyTrue) {
    VARIANT_BOOL busy = VARIANT_FALSE;
    ForwardedCall connection(this);
    if (!m_connection) return false;
    connection->IsBusy(&busy);
    return onlyTrue ? busy == VARIANT_TRUE : busy != VARIANT_FALSE;
}

STDMETHODIMP CCOVRelaydesk::Config() {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->OnBarClick(kConfigButton);
}

STDMETHODIMP CCOVRelaydesk::RibbonClicked(IDispatch* ribbonControl) {
    if (!m_connection) return NotStarted();
    std::wstring id;
    bool readable = false;
    IRibbonControl* control = nullptr;
    if (ribbonControl &&
        SUCCEEDED(ribbonControl->QueryInterface(IID_IRibbonControl, reinterpret_cast<void**>(&control))) && control) {
        BSTR text = nullptr;
        if (SUCCEEDED(control->get_Id(&text))) {
            id = std::wstring(orv::BstrView(text));
            readable = true;
        }
        SysFreeString(text);
        control->Release();
    }
    const HWND owner = FindWindowW(L"rctrl_renwnd32", nullptr);
    if (readable && (id == L"ID33020" || id == L"ID33024")) {
        // help and mailing: never held back
    } else if (readable && id == L"ID33002") {
        if (ConnectionBusy(true)) {
            if (MessageBoxW(owner, kCancelQuestion, kBoxCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return S_OK;
            if (!m_connection) return S_OK;  // stopped while the question was open
            {
                ForwardedCall connection(this);
                VARIANT_BOOL cancelled = VARIANT_FALSE;
                connection->CancelAllOperations(&cancelled);
            }
            if (ConnectionBusy(true)) {
                // The configuration opens from the poll once the run has stopped.
                if (!m_busyPoll.TimerRunning()) m_busyPoll.StartTimer(kBusyPollMs, kBusyPollMs);
                return S_OK;
            }
        }
    } else if (ConnectionBusy(true)) {
        MessageBoxW(owner, kBusyInformation, kBoxCaption, MB_OK | MB_ICONINFORMATION);
        return S_OK;
    }
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->RibbonClicked(ribbonControl);
}

void CCOVRelaydesk::OnBusyPoll() {
    if (m_stopAfterRun) {
        VARIANT_BOOL busy = VARIANT_FALSE;
        if (m_connection) m_connection->IsBusy(&busy);  // not a forwarded call: that would finish a stop
        if (m_callsIn > 0 || busy != VARIANT_FALSE) return;
        m_busyPoll.StopTimer();
        m_stopAfterRun = false;
        StopAndCut();
        static_cast<ICOVRelaydesk*>(this)->Release();
        return;
    }
    if (!m_connection) {
        m_busyPoll.StopTimer();
        return;
    }
    if (ConnectionBusy(false)) {
        ForwardedCall connection(this);
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        connection->CancelAllOperations(&cancelled);
        return;
    }
    m_busyPoll.StopTimer();
    Config();
}

STDMETHODIMP CCOVRelaydesk::RibbonCheckBoxClicked(IDispatch* ribbonControl, VARIANT_BOOL isChecked) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->RibbonCheckBoxClicked(ribbonControl, isChecked);
}

STDMETHODIMP CCOVRelaydesk::LoadRImage(BSTR, IPictureDisp** ppImage) {
    (void)ppImage;  // the add-in serves its images itself
    return E_NOTIMPL;
}

STDMETHODIMP CCOVRelaydesk::UpdateRibbonCheckBox(IDispatch* ribbonControl, VARIANT_BOOL* isChecked) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->UpdateRibbonCheckBox(ribbonControl, isChecked);
}

STDMETHODIMP CCOVRelaydesk::RibbonInit(IDispatch* ribbonControl) {
    if (!m_connection) return E_NOTIMPL;
    ForwardedCall connection(this);
    return connection->RibbonInit(ribbonControl);
}

STDMETHODIMP CCOVRelaydesk::IsMarketingVisible(IDispatch*, VARIANT_BOOL* isVisible) {
    if (!isVisible) return E_POINTER;
    *isVisible = VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CCOVRelaydesk::IsRibbonButtonEnabled(IDispatch* ribbonControl, VARIANT_BOOL* isEnabled) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->IsRibbonButtonEnabled(ribbonControl, isEnabled);
}

STDMETHODIMP CCOVRelaydesk::SyncFolder(IDispatch* pFolder, int nDirection) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->SyncFolder(pFolder, nDirection);
}

STDMETHODIMP CCOVRelaydesk::OnBarClick(int nButton) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->OnBarClick(nButton);
}

STDMETHODIMP CCOVRelaydesk::OnConnectOutside(IDispatch*, int, BSTR, BSTR) { return E_NOTIMPL; }
STDMETHODIMP CCOVRelaydesk::OnDisconnectOutside() { return E_NOTIMPL; }
STDMETHODIMP CCOVRelaydesk::OnConnectNoAddIn(IDispatch*) { return E_NOTIMPL; }

STDMETHODIMP CCOVRelaydesk::IsBusy(VARIANT_BOOL* busy) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->IsBusy(busy);
}

STDMETHODIMP CCOVRelaydesk::IsClosing(VARIANT_BOOL* closing) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->IsClosing(closing);
}

STDMETHODIMP CCOVRelaydesk::CancelAllOperations(VARIANT_BOOL* isCanceled) {
    if (!m_connection) return NotStarted();
    ForwardedCall connection(this);
    return connection->CancelAllOperations(isCanceled);
}

STDMETHODIMP CCOVRelaydesk::GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) {
    if (!RibbonXml) return E_POINTER;
    *RibbonXml = nullptr;
    if (!m_connection) return Report(kNoRibbon, E_FAIL);
    IRibbonExtensibility* ribbon = nullptr;
    const HRESULT asked = m_connection->QueryInterface(IID_IRibbonExtensibility, reinterpret_cast<void**>(&ribbon));
    if (asked == E_NOINTERFACE || (SUCCEEDED(asked) && !ribbon)) return Report(kNoRibbon, E_FAIL);
    if (FAILED(asked)) return asked;
    const std::wstring forced = L"FORCE:" + std::wstring(orv::BstrView(RibbonID));
    BSTR id = SysAllocString(forced.c_str());
    HRESULT hr = E_OUTOFMEMORY;
    {
        ForwardedCall call(this);
        if (id) hr = ribbon->GetCustomUI(id, RibbonXml);
    }
    SysFreeString(id);
    ribbon->Release();
    return hr;
}

STDMETHODIMP CCOVRelaydesk::GetClassInfo(ITypeInfo** ppTI) {
    if (ppTI) *ppTI = nullptr;
    return E_NOTIMPL;
}

}  // namespace pivotrelay
