#include "addin/connect.h"

#include <cstdio>
#include <cwchar>
#include <vector>

#include "Pivotrelay/faces.h"
#include "addin/modulestate.h"
#include "com/comruntime.h"
#include "framework/core/comcreate.h"
#include "registry/winreg.h"
#include "ui/msgbox.h"
#include "win/timer.h"

namespace addin {

namespace {

constexpr DWORD kDefaultStartDelay = 200;
constexpr DWORD kRetryDelay = 4000;
constexpr DWORD kClosingPollPeriod = 1000;
constexpr DWORD kRelayWatchPeriod = 1000;
// Polls a restarted relay answers before its restarts no longer count as in a row.
constexpr int kRelayProvedAnswers = 60;
constexpr int kRibbonRetryLimit = 15;

// The relay's program has ended (killed, crashed): its calls answer so at once.
bool RelayProgramEnded(HRESULT hr) { return hr == RPC_S_SERVER_UNAVAILABLE || hr == RPC_E_DISCONNECTED; }

// Counts a command under way in the relay for as long as it lives.
class CommandUnderWay {
public:
    explicit CommandUnderWay(int& count) : m_count(count) { ++m_count; }
    ~CommandUnderWay() { --m_count; }
    CommandUnderWay(const CommandUnderWay&) = delete;
    CommandUnderWay& operator=(const CommandUnderWay&) = delete;

private:
    int& m_count;
};

// One reference, released with the holder.
template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    explicit Held(T* object) : p(object) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    operator T*() const { return p; }
    void Attach(T* object) {
        if (p) p->Release();
        p = object;
    }
};

void AddinBox(const wchar_t* text) { MessageBoxW(nullptr, text, kAddinCaption, MB_OK | MB_ICONERROR); }

// Late-bound member of an Outlook object by name; the result (when asked) is the caller's.
HRESULT OutlookMember(IDispatch* object, const wchar_t* name, VARIANT* result, VARIANT* arg = nullptr) {
    if (!object) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names = const_cast<LPOLESTR>(name);
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS params{arg, nullptr, arg ? 1u : 0u, 0};
    VariantInit(result);
    return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result, nullptr, nullptr);
}

HRESULT OutlookObject(IDispatch* object, const wchar_t* name, Held<IDispatch>& out, VARIANT* arg = nullptr) {
    VARIANT v;
    HRESULT hr = OutlookMember(object, name, &v, arg);
    if (SUCCEEDED(hr) && (v.vt != VT_DISPATCH || !v.pdispVal)) hr = DISP_E_TYPEMISMATCH;
    if (SUCCEEDED(hr)) {
        out.Attach(v.pdispVal);
        v.vt = VT_EMPTY;
    }
    VariantClear(&v);
    return hr;
}

HRESULT OutlookText(IDispatch* object, const wchar_t* name, CComBSTR& out) {
    VARIANT v;
    HRESULT hr = OutlookMember(object, name, &v);
    if (SUCCEEDED(hr) && v.vt != VT_BSTR) hr = VariantChangeType(&v, &v, 0, VT_BSTR);
    if (SUCCEEDED(hr)) {
        out.Empty();
        out.Attach(v.bstrVal);
        v.vt = VT_EMPTY;
    }
    VariantClear(&v);
    return hr;
}

bool SameText(const CComBSTR& a, const CComBSTR& b) {
    return a.Length() == b.Length() && std::wmemcmp(a.m_str ? a.m_str : L"", b.m_str ? b.m_str : L"", a.Length()) == 0;
}

// The COM error of a failed call, with the error information the callee left on the thread.
_com_error ComErrorOf(HRESULT hr) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
    return _com_error(hr, info);
}

// A failure result of a passed-on member: boxed with the member's name, answered S_OK.
HRESULT BoxFailure(HRESULT hr, const wchar_t* method) {
    if (FAILED(hr)) ShowComError(ComErrorOf(hr), method);
    return S_OK;
}

void CALLBACK StartTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    ModuleState& state = State();
    if (state.startTimer != id) return;
    CConnect* connect = state.startObject;
    state.startTimer = 0;
    state.startObject = nullptr;
    if (!connect) return;
    if (connect->CreatingRelay()) {  // the start waits until the relay exists, then runs
        state.startObject = connect;
        state.startTimer = SetTimer(nullptr, 0, AccessStartDelay(0), StartTimerProc);
        return;
    }
    // The start crosses into the relay and waits there; the host may let the add-in go meanwhile.
    IDispatch* hold = static_cast<ITetherlink*>(connect);
    hold->AddRef();
    connect->InitOVMan(state.startMode);
    hold->Release();
}

void CALLBACK ClosingPollProc(HWND, UINT, UINT_PTR id, DWORD) {
    ModuleState& state = State();
    CConnect* connect = state.pollObject;
    if (state.pollTimer != id || !connect) return;
    IDispatch* hold = static_cast<ITetherlink*>(connect);
    hold->AddRef();
    VARIANT_BOOL closing = VARIANT_FALSE;
    if (SUCCEEDED(connect->IsClosing(&closing)) && closing == VARIANT_TRUE && state.pollObject == connect) {
        KillTimer(nullptr, state.pollTimer);
        state.pollTimer = 0;
        state.pollObject = nullptr;
        connect->OnQuit();
    }
    hold->Release();
}

void CALLBACK RelayWatchProc(HWND, UINT, UINT_PTR id, DWORD) {
    ModuleState& state = State();
    CConnect* connect = state.watchObject;
    if (state.watchTimer != id || !connect) return;
    IDispatch* hold = static_cast<ITetherlink*>(connect);
    hold->AddRef();
    connect->CheckRelay();
    hold->Release();
}

}  // namespace

int GetOutlookYear(const wchar_t* version) {
    if (!version || std::wcslen(version) <= 2 || version[0] != L'1') return 2000;
    switch (version[1]) {
        case L'0': return 2002;
        case L'1': return 2003;
        case L'2': return 2007;
        case L'4': return 2010;
        case L'5': return 2013;
        default: return 2016;
    }
}

DWORD AccessStartDelay(DWORD newValue) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAdminOptionsKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS &&
        RegOpenKeyExW(HKEY_CURRENT_USER, kAdminOptionsKey, 0, KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, &key) !=
            ERROR_SUCCESS)
        return kDefaultStartDelay;
    DWORD value = newValue;
    bool write = static_cast<LONG>(newValue) > 0;
    if (!write) {
        DWORD type = 0, size = sizeof(value);
        value = 0;
        if (RegQueryValueExW(key, L"OutlookStartDelay", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof(value) || value == 0) {
            value = kDefaultStartDelay;
            write = true;
        }
    }
    if (write)
        RegSetValueExW(key, L"OutlookStartDelay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return value;
}

void ShowComError(const _com_error& error, const wchar_t* method) {
    const wchar_t* message = error.ErrorMessage();
    std::wstring text = message ? message : L"";
    const _bstr_t description = error.Description();
    std::wstring prefixed;
    if (description.length() > 0 && text != static_cast<const wchar_t*>(description))
        prefixed = std::wstring(L": ") + static_cast<const wchar_t*>(description);
    std::vector<wchar_t> box(text.size() + prefixed.size() + std::wcslen(method ? method : L"") + 64);
    std::swprintf(box.data(), box.size(), L"Error [%ls%ls] (Method: %ls) HRES: %d", text.c_str(), prefixed.c_str(),
                     method ? method : L"", static_cast<int>(error.Error()));
    MessageBoxW(nullptr, box.data(), kAddinCaption, MB_OK | MB_ICONERROR);
}

bool CConnect::StartPending() { return State().startTimer != 0; }
bool CConnect::ClosingPollRuns() { return State().pollTimer != 0; }
bool CConnect::RelayWatchRuns() { return State().watchTimer != 0; }

void CConnect::FinalRelease() { Shutdown(); }

// ---- connection ---------------------------------------------------------------------------------

STDMETHODIMP CConnect::OnConnection(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch* AddInInst,
                                    SAFEARRAY**) {
    m_shutDown = false;
    if (m_application) m_application->Release();
    m_application = Application;
    if (m_application) m_application->AddRef();
    if (m_comAddIn) {
        m_comAddIn->Release();
        m_comAddIn = nullptr;
    }
    if (AddInInst) {
        const HRESULT hr = AddInInst->QueryInterface(IID_COMAddIn, reinterpret_cast<void**>(&m_comAddIn));
        if (FAILED(hr) && hr != E_NOINTERFACE) {
            ShowComError(ComErrorOf(hr), L"OnConnection");
            return hr;
        }
    }
    Held<IDispatch> application;
    if (!m_application ||
        FAILED(m_application->QueryInterface(IID__Application, reinterpret_cast<void**>(&application.p))))
        return InitOVMan(ConnectMode);
    CComBSTR version;
    OutlookText(application, L"Version", version);
    m_outlookYear = GetOutlookYear(version);
    if (m_outlookYear < 2013) return InitOVMan(ConnectMode);

    ModuleState& state = State();
    state.startObject = this;
    state.startMode = ConnectMode;
    state.startTimer = SetTimer(nullptr, state.startTimer, AccessStartDelay(0), StartTimerProc);
    return S_OK;
}

STDMETHODIMP CConnect::OnDisconnection(ext_DisconnectMode, SAFEARRAY**) {
    Shutdown();
    return S_OK;
}

STDMETHODIMP CConnect::OnAddInsUpdate(SAFEARRAY**) { return S_OK; }

STDMETHODIMP CConnect::OnBeginShutdown(SAFEARRAY**) {
    Shutdown();
    return S_OK;
}

void CConnect::OnQuit() {
    m_adviseCookie = 0;  // the sink has dropped its handler already
    Shutdown();
}

void CConnect::LookUpUser(CComBSTR& user, CComBSTR& smtp) {
    Held<IDispatch> session, current, accounts;
    if (FAILED(OutlookObject(m_application, L"Session", session)) ||
        FAILED(OutlookObject(session, L"CurrentUser", current)) || FAILED(OutlookText(current, L"Name", user)) ||
        FAILED(OutlookObject(session, L"Accounts", accounts)))
        return;
    VARIANT count;
    if (FAILED(OutlookMember(accounts, L"Count", &count)) || FAILED(VariantChangeType(&count, &count, 0, VT_I4))) {
        VariantClear(&count);
        return;
    }
    for (LONG i = 1; i <= count.lVal; ++i) {
        VARIANT index;
        index.vt = VT_I4;
        index.lVal = i;
        Held<IDispatch> account;
        CComBSTR userName, displayName;
        if (FAILED(OutlookObject(accounts, L"Item", account, &index)) ||
            FAILED(OutlookText(account, L"UserName", userName)) ||
            FAILED(OutlookText(account, L"DisplayName", displayName)))
            continue;
        if (!SameText(userName, user) && !SameText(displayName, user)) continue;
        if (SUCCEEDED(OutlookText(account, L"SmtpAddress", smtp))) break;
    }
}

HRESULT CConnect::CreateRelay() {
    if (m_relay) return S_OK;
    if (m_creatingRelay) return E_PENDING;  // one relay: the creation under way gives it
    pivotrelay::faces::RegisterRelayFaces();
    m_creatingRelay = true;
    ICOVRelaydesk* relay = nullptr;
    const HRESULT hr = CreateRunningObject(CLSID_CCOVRelaydesk, IID_ICOVRelaydesk, reinterpret_cast<void**>(&relay));
    m_creatingRelay = false;
    if (SUCCEEDED(hr)) m_relay = relay;
    return hr;
}

void CConnect::RelayUser(CComBSTR& user, CComBSTR& smtp) {
    if (m_outlookYear > 2002) LookUpUser(user, smtp);
    if (smtp.Length() == 0) {
        user.Empty();
        smtp.Empty();
    }
}

HRESULT CConnect::InitOVMan(int connectMode) {
    CComBSTR user, smtp;
    RelayUser(user, smtp);
    if (const HRESULT created = CreateRelay(); FAILED(created)) {
        // The activation's own words (why the program did not serve) follow the text.
        const _bstr_t cause = ComErrorOf(created).Description();
        std::wstring text = L"Error create instance Pivotrelay.EXE";
        if (cause.length() > 0) text += std::wstring(L": ") + static_cast<const wchar_t*>(cause);
        AddinBox(text.c_str());
    } else {
        HRESULT hr = m_relay->Start(nullptr, nullptr, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, user, smtp);
        if (hr != S_OK && SUCCEEDED(hr)) {
            AddinBox(L"Error Start Pivotrelay.exe");
        } else {
            if (SUCCEEDED(hr)) hr = m_comAddIn ? m_comAddIn->put_Object(static_cast<ITetherlink*>(this)) : E_POINTER;
            if (FAILED(hr)) {
                const _com_error error = ComErrorOf(hr);
                if (RelayProgramEnded(hr) && m_relay) {  // the retry needs a relay that runs
                    ICOVRelaydesk* ended = m_relay;
                    m_relay = nullptr;
                    ended->Release();
                }
                ModuleState& state = State();
                if (state.startRetried) {
                    ShowComError(error, L"InitOVMan");
                    return S_OK;
                }
                state.startRetried = true;
                state.startObject = this;
                const DWORD delay = AccessStartDelay(0);
                if (delay < 4000) AccessStartDelay(delay + 200);
                state.startTimer = SetTimer(nullptr, state.startTimer, kRetryDelay, StartTimerProc);
                return S_OK;
            }
            WatchRelay();
        }
    }
    if (connectMode == ext_cm_Startup) return S_OK;
    return OnStartupComplete(nullptr);
}

STDMETHODIMP CConnect::OnStartupComplete(SAFEARRAY**) {
    HRESULT hr = CreateRelay();
    if (FAILED(hr)) return hr;
    if (!m_eventSource && m_application) {
        hr = m_application->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_eventSource));
        if (FAILED(hr)) {
            ShowComError(ComErrorOf(hr), L"OnStartupComplete");
            return hr;
        }
        m_sink = new CApplicationEvents(this);
        hr = AtlAdvise(m_eventSource, m_sink, DIID_ApplicationEvents, &m_adviseCookie);
        if (hr != S_OK) return hr;
    }
    Held<IDispatch> application;
    if (m_application && SUCCEEDED(m_application->QueryInterface(IID__Application, reinterpret_cast<void**>(&application.p)))) {
        CComBSTR version;
        OutlookText(application, L"Version", version);
        if (GetOutlookYear(version) < 2003) {
            ModuleState& state = State();
            state.pollObject = this;
            state.pollTimer = SetTimer(nullptr, state.pollTimer, kClosingPollPeriod, ClosingPollProc);
        }
    }
    return S_OK;
}

void CConnect::Shutdown() {
    m_shutDown = true;
    if (m_pendingRibbon) {
        m_pendingRibbon->Release();
        m_pendingRibbon = nullptr;
    }
    if (m_ribbon) {
        m_ribbon->Release();
        m_ribbon = nullptr;
    }
    if (m_tetherlink) {
        m_tetherlink->Release();
        m_tetherlink = nullptr;
    }
    if (m_comAddIn) {
        m_comAddIn->Release();
        m_comAddIn = nullptr;
    }
    if (m_sink) {
        m_sink->Forget();
        m_sink->Release();
        m_sink = nullptr;
    }
    if (m_eventSource) {
        IUnknown* source = m_eventSource;
        m_eventSource = nullptr;
        if (m_adviseCookie != 0) AtlUnadvise(source, DIID_ApplicationEvents, m_adviseCookie);
        m_adviseCookie = 0;
        source->Release();
    }
    ModuleState& state = State();
    if (state.pollObject == this) {
        KillTimer(nullptr, state.pollTimer);
        state.pollTimer = 0;
        state.pollObject = nullptr;
    }
    StopRelayWatch();
    // A start or retry still pending for this object never runs on it.
    if (state.startObject == this) {
        KillTimer(nullptr, state.startTimer);
        state.startTimer = 0;
        state.startObject = nullptr;
    }
    if (m_relay) {
        ICOVRelaydesk* relay = m_relay;  // taken first: Stop may let other calls in meanwhile
        m_relay = nullptr;
        relay->Stop();
        relay->Release();
    }
    if (m_application) {
        m_application->Release();
        m_application = nullptr;
    }
}

// ---- relay watch ----------------------------------------------------------------------------------

ICOVRelaydesk* CConnect::HoldRelay() const {
    if (m_relay) m_relay->AddRef();
    return m_relay;
}

void CConnect::WatchRelay() {
    ModuleState& state = State();
    state.watchObject = this;
    state.watchTimer = SetTimer(nullptr, state.watchTimer, kRelayWatchPeriod, RelayWatchProc);
}

void CConnect::StopRelayWatch() {
    ModuleState& state = State();
    if (state.watchObject != this) return;
    KillTimer(nullptr, state.watchTimer);
    state.watchTimer = 0;
    state.watchObject = nullptr;
}

void CConnect::CheckRelay() {
    // One question at a time: it waits in the relay's process and lets the next tick in.
    if (m_checkingRelay || m_restartingRelay || m_creatingRelay) return;
    const Held<ICOVRelaydesk> relay(HoldRelay());
    if (!relay) return;
    m_checkingRelay = true;
    IUnknown* answer = nullptr;
    const HRESULT hr = relay->QueryInterface(IID_ICOVRelaydesk, reinterpret_cast<void**>(&answer));
    m_checkingRelay = false;
    if (answer) answer->Release();
    if (RelayAnswered(relay, hr, RelayCall::Question)) return;
    if (SUCCEEDED(hr) && relay == m_relay && m_relayRestarts > 0 && ++m_relayAnswers >= kRelayProvedAnswers)
        m_relayRestarts = 0;
}

bool CConnect::RelayAnswered(ICOVRelaydesk* relay, HRESULT hr, RelayCall call) {
    if (!RelayProgramEnded(hr)) {
        if (call == RelayCall::Command && SUCCEEDED(hr) && relay == m_relay) m_relayRestarts = 0;
        return false;
    }
    // Let go and told already by a call that found the end first (or shut down).
    if (relay != m_relay || m_restartingRelay) return true;
    m_relay = nullptr;
    relay->Release();  // the field's reference: the caller holds its own
    HRESULT started = E_ABORT;
    m_restartingRelay = true;
    while (m_relayRestarts < kRelayRestartLimit && !m_shutDown) {
        ++m_relayRestarts;
        started = RestartRelay();
        if (SUCCEEDED(started)) break;
    }
    m_restartingRelay = false;
    if (m_shutDown) return true;
    if (FAILED(started)) {
        StopRelayWatch();
        MessageBoxW(nullptr, kRelayGivenUpText, kAddinCaption, MB_OK | MB_ICONERROR);
        return true;
    }
    m_relayAnswers = 0;
    // A command that waited in the ended relay is lost too, also when a question found the end.
    std::wstring text = kRelayRestartedText;
    if (call != RelayCall::Question || m_commandsUnderWay > 0) text += kRelayCommandLostText;
    MessageBoxW(nullptr, text.c_str(), kAddinCaption, MB_OK | MB_ICONWARNING);
    return true;
}

HRESULT CConnect::RestartRelay() {
    CComBSTR user, smtp;
    RelayUser(user, smtp);
    HRESULT hr = CreateRelay();
    if (FAILED(hr)) return hr;
    const Held<ICOVRelaydesk> relay(HoldRelay());
    if (m_shutDown) {  // shut down while the relay was created: never started
        m_relay = nullptr;
        relay->Release();
        return E_ABORT;
    }
    hr = relay->Start(nullptr, nullptr, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE, user, smtp);
    if (m_relay != relay) return E_ABORT;  // shut down meanwhile: the shutdown stopped it
    if (hr != S_OK) {
        m_relay = nullptr;
        relay->Stop();
        relay->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    if (m_ribbon) {
        m_ribbon->AddRef();
        const Held<IDispatch> ribbon(m_ribbon);
        RibbonInit(ribbon);
    }
    return S_OK;
}

// ---- ribbon ---------------------------------------------------------------------------------------

ITetherlink* CConnect::GetTetherlink() {
    if (!m_tetherlink) {
        if (FAILED(CreateRunningObject(CLSID_Tetherlink, IID_ITetherlink, reinterpret_cast<void**>(&m_tetherlink)))) {
            m_tetherlink = nullptr;
            ModuleState& state = State();
            if (state.showTetherlinkError) {
                state.showTetherlinkError = false;
                AddinBox(L"Error create COM object: CLSID_Tetherlink");
            }
            return nullptr;
        }
    }
    m_tetherlink->AddRef();
    return m_tetherlink;
}

STDMETHODIMP CConnect::GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) {
    Held<ITetherlink> link;
    link.Attach(GetTetherlink());
    if (!link) return E_FAIL;
    Held<IRibbonExtensibility> ribbon;
    if (FAILED(link->QueryInterface(IID_IRibbonExtensibility, reinterpret_cast<void**>(&ribbon.p))) || !ribbon)
        return E_FAIL;
    std::wstring forced = std::wstring(L"FORCE:") + (RibbonID ? RibbonID : L"");
    CComBSTR id(forced.c_str());
    const HRESULT hr = ribbon->GetCustomUI(id, RibbonXml);
    if (FAILED(hr)) {
        ShowComError(ComErrorOf(hr), L"raw_GetCustomUI");
        return E_FAIL;
    }
    return hr;
}

HRESULT CConnect::RelayLink(const wchar_t* method, ICOVRelaydesk* relay, ITetherlink** link) {
    *link = nullptr;
    if (!relay) return S_FALSE;
    const HRESULT hr = relay->QueryInterface(IID_ITetherlink, reinterpret_cast<void**>(link));
    if (hr == E_NOINTERFACE || RelayAnswered(relay, hr, RelayCall::Question)) return S_FALSE;
    if (FAILED(hr) || !*link) {
        BoxFailure(FAILED(hr) ? hr : E_NOINTERFACE, method);
        return S_FALSE;
    }
    return S_OK;
}

STDMETHODIMP CConnect::OnBarClick(int nButton) {
    const Held<ICOVRelaydesk> relay(HoldRelay());
    if (!relay) return S_OK;
    Held<ITetherlink> link;
    HRESULT hr = relay->QueryInterface(IID_ITetherlink, reinterpret_cast<void**>(&link.p));
    if (hr == E_NOINTERFACE) {
        AddinBox(L"Error get interface: ITetherlink");
        return S_OK;
    }
    if (RelayAnswered(relay, hr, RelayCall::CommandOnItsWay)) return S_OK;
    if (FAILED(hr) || !link) return BoxFailure(FAILED(hr) ? hr : E_NOINTERFACE, L"OnBarClick");
    {
        const CommandUnderWay underWay(m_commandsUnderWay);
        hr = link->OnBarClick(nButton);
    }
    return RelayAnswered(relay, hr, RelayCall::Command) ? S_OK : hr;
}

STDMETHODIMP CConnect::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
    if (count >= 1 && names && names[0] && ids && wcscasecmp(names[0], L"LoadRImage") == 0) {
        ids[0] = DISPID_TL_LOADRIMAGE;
        for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    return TetherlinkDispatch::GetIDsOfNames(riid, names, count, lcid, ids);
}

STDMETHODIMP CConnect::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excepInfo, UINT* argErr) {
    if (id != DISPID_TL_LOADRIMAGE)
        return TetherlinkDispatch::Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
    if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    VARIANT imageId;
    VariantInit(&imageId);
    if (FAILED(VariantChangeType(&imageId, &params->rgvarg[0], 0, VT_BSTR))) {
        if (argErr) *argErr = 0;
        return DISP_E_TYPEMISMATCH;
    }
    IPictureDisp* picture = nullptr;
    const HRESULT hr = LoadRImage(imageId.bstrVal, &picture);
    VariantClear(&imageId);
    if (result) {
        VariantInit(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = picture;
        picture = nullptr;
    }
    if (picture) picture->Release();
    return hr;
}

template <class Call>
HRESULT CConnect::PassCommand(const wchar_t* method, Call call) {
    const Held<ICOVRelaydesk> relay(HoldRelay());
    if (!relay) return S_OK;
    HRESULT hr = S_OK;
    {
        const CommandUnderWay underWay(m_commandsUnderWay);
        hr = call(relay.p);
    }
    return RelayAnswered(relay, hr, RelayCall::Command) ? S_OK : BoxFailure(hr, method);
}

STDMETHODIMP CConnect::OnConnectOutside(IDispatch*, int, BSTR, BSTR) { return E_NOTIMPL; }
STDMETHODIMP CConnect::OnDisconnectOutside() { return E_NOTIMPL; }
STDMETHODIMP CConnect::OnConnectNoAddIn(IDispatch*) { return E_NOTIMPL; }

STDMETHODIMP CConnect::RibbonClicked(IDispatch* ribbonControl) {
    return PassCommand(L"RibbonClicked", [&](ICOVRelaydesk* relay) { return relay->RibbonClicked(ribbonControl); });
}

STDMETHODIMP CConnect::RibbonCheckBoxClicked(IDispatch* ribbonControl, VARIANT_BOOL isChecked) {
    return PassCommand(L"RibbonCheckBoxClicked",
                       [&](ICOVRelaydesk* relay) { return relay->RibbonCheckBoxClicked(ribbonControl, isChecked); });
}

STDMETHODIMP CConnect::LoadRImage(BSTR bstrImageID, IPictureDisp** ppImage) {
    if (ppImage) *ppImage = nullptr;
    Held<ITetherlink> link;
    link.Attach(GetTetherlink());
    if (!link) return S_OK;
    const HRESULT hr = link->LoadRImage(bstrImageID, ppImage);
    return FAILED(hr) ? BoxFailure(hr, L"LoadRImage") : hr;
}

STDMETHODIMP CConnect::UpdateRibbonCheckBox(IDispatch* ribbonControl, VARIANT_BOOL* isChecked) {
    const Held<ICOVRelaydesk> relay(HoldRelay());
    if (!relay) return S_OK;
    const HRESULT hr = relay->UpdateRibbonCheckBox(ribbonControl, isChecked);
    RelayAnswered(relay, hr, RelayCall::Question);
    return hr;
}

STDMETHODIMP CConnect::RibbonInit(IDispatch* ribbonControl) {
    if (ribbonControl && ribbonControl != m_ribbon) {  // kept for a relay started again
        ribbonControl->AddRef();
        if (m_ribbon) m_ribbon->Release();
        m_ribbon = ribbonControl;
    }
    const Held<ICOVRelaydesk> relay(HoldRelay());
    if (relay) {
        const HRESULT hr = relay->RibbonInit(ribbonControl);
        if (SUCCEEDED(hr)) return hr;
        // A relay started again has been given the ribbon.
        if (RelayAnswered(relay, hr, RelayCall::Question)) return S_OK;
    }
    // Refused, or the relay is not there yet (Outlook loads the ribbon before the start delay
    // has run): kept for a retry by IsRibbonButtonEnabled, within the same limit.
    if (m_pendingRibbon) {
        m_pendingRibbon->Release();
        m_pendingRibbon = nullptr;
    } else if (m_ribbonRetries < kRibbonRetryLimit && ribbonControl) {
        ++m_ribbonRetries;
        m_pendingRibbon = ribbonControl;
        m_pendingRibbon->AddRef();
    }
    return S_OK;
}

STDMETHODIMP CConnect::IsMarketingVisible(IDispatch*, VARIANT_BOOL* isVisible) {
    if (isVisible) *isVisible = VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CConnect::IsRibbonButtonEnabled(IDispatch*, VARIANT_BOOL* isEnabled) {
    if (isEnabled) *isEnabled = 1;
    if (m_pendingRibbon) {
        IDispatch* ribbon = m_pendingRibbon;
        m_pendingRibbon = nullptr;
        RibbonInit(ribbon);
        ribbon->Release();
    }
    return S_OK;
}

STDMETHODIMP CConnect::SyncFolder(IDispatch* pFolder, int nDirection) {
    return PassCommand(L"SyncFolder", [&](ICOVRelaydesk* relay) { return relay->SyncFolder(pFolder, nDirection); });
}

STDMETHODIMP CConnect::IsBusy(VARIANT_BOOL* busy) {
    const Held<ICOVRelaydesk> relay(HoldRelay());
    Held<ITetherlink> link;
    if (RelayLink(L"IsBusy", relay, &link.p) != S_OK) return S_OK;
    const HRESULT hr = link->IsBusy(busy);
    RelayAnswered(relay, hr, RelayCall::Question);
    return hr;
}

STDMETHODIMP CConnect::IsClosing(VARIANT_BOOL* closing) {
    const Held<ICOVRelaydesk> relay(HoldRelay());
    Held<ITetherlink> link;
    if (RelayLink(L"IsClosing", relay, &link.p) != S_OK) return S_OK;
    const HRESULT hr = link->IsClosing(closing);
    RelayAnswered(relay, hr, RelayCall::Question);
    return hr;
}

STDMETHODIMP CConnect::CancelAllOperations(VARIANT_BOOL* canceled) {
    const Held<ICOVRelaydesk> relay(HoldRelay());
    Held<ITetherlink> link;
    if (RelayLink(L"CancelAllOperations", relay, &link.p) != S_OK) return S_OK;
    const HRESULT hr = link->CancelAllOperations(canceled);
    RelayAnswered(relay, hr, RelayCall::Question);
    return hr;
}

}  // namespace addin
