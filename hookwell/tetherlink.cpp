#include "hookwell/tetherlink.h"

#include "afx/winapp.h"
#include "com/comruntime.h"
#include "framework/core/errortexts.h"
#include "framework/outlook/olversion.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/explorerevents.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/reports.h"
#include "hookwell/sinkkeycache.h"
#include "outlook/outlook.h"
#include "sync/syncapi.h"
#include "win/message.h"
#include "win/timer.h"

namespace hookwell {

namespace {

// Registry script 102.
const orv::com::RegistryEntry kTetherlinkRegistry[] = {
    {0, HOOKWELL_TETHERLINK_PROGID, L"Tetherlink Class"},
    {1, L"CLSID", L"{EB8DB968-CDDD-422A-A720-1C7F366071E8}"},
    {0, HOOKWELL_TETHERLINK_VI_PROGID, L"Tetherlink Class"},
    {1, L"CLSID", L"{EB8DB968-CDDD-422A-A720-1C7F366071E8}"},
    {1, L"CurVer", HOOKWELL_TETHERLINK_PROGID},
    {0, L"CLSID", nullptr, orv::com::RegNoRemove},
    {1, L"{EB8DB968-CDDD-422A-A720-1C7F366071E8}", L"Tetherlink Class", orv::com::RegForceRemove},
    {2, L"ProgID", HOOKWELL_TETHERLINK_PROGID},
    {2, L"VersionIndependentProgID", HOOKWELL_TETHERLINK_VI_PROGID},
    {2, L"Programmable", nullptr, orv::com::RegForceRemove},
    {2, L"InprocServer32", L"%MODULE%"},
    {3, L"ThreadingModel", L"Apartment", orv::com::RegValue},
    {2, L"TypeLib", L"{F51E3A2D-6332-49B3-80BB-D42511C99B6C}"},
};

// The one start of this process that waits for its timer.
CTetherlink* g_pendingStart = nullptr;
UINT_PTR g_pendingTimer = 0;

void CALLBACK StartTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (id != g_pendingTimer) return;
    g_pendingTimer = 0;
    CTetherlink* pending = g_pendingStart;
    if (!pending) return;
    // A run started before the start (a command that came first) keeps its window and database
    // interface object: the start, which replaces them, waits until the run has ended.
    if (CEventManager* manager = pending->ExistingEventManager(); manager && manager->GetBusy() == 1) {
        g_pendingTimer = ::SetTimer(nullptr, 0, kStartDelayOutsideMs, &StartTimerProc);
        return;
    }
    g_pendingStart = nullptr;
    // (The start holds the object until it has returned.)
    pending->ConnectEvents();
}

void ClearPendingStart() {
    if (g_pendingTimer) ::KillTimer(nullptr, g_pendingTimer);
    g_pendingTimer = 0;
    g_pendingStart = nullptr;
}

template <class T>
void ReleaseInto(T*& pointer) {
    if (pointer) pointer->Release();
    pointer = nullptr;
}

// A caught error of a step shown with its pattern (a COM error E_ABORT shows nothing).
void ShowStepError(const _com_error& error, LPCWSTR pattern) {
    CString text;
    ReportComError(text, error, nullptr, pattern);
}
void ShowStepError(CException* exception, LPCWSTR pattern) {
    CString text;
    ReportException(text, exception, nullptr, pattern);
}

}  // namespace

HRESULT CTetherlink::UpdateRegistry(BOOL bRegister) {
    return orv::com::UpdateRegistryFromData(
        kTetherlinkRegistry, std::size(kTetherlinkRegistry),
        orv::com::ModulePathOf(reinterpret_cast<const void*>(&orv::com::ModuleLockCount)), bRegister);
}

CTetherlink* CTetherlink::PendingStart() { return g_pendingStart; }

int CTetherlink::OutlookVersionLevel() { return GetOutlookVersionLevel(); }

CTetherlink::CTetherlink() = default;

CTetherlink::~CTetherlink() {
    m_destroying = TRUE;
    m_outside = FALSE;
    Shutdown();
    ReleaseHeld();
}

void CTetherlink::ReleaseHeld() {
    ReleaseInto(m_folders);
    ReleaseInto(m_ribbonUI);
    ReleaseInto(m_application);
    ReleaseInto(m_comAddIn);
    m_aux.Release();
}

// ---- connecting ---------------------------------------------------------------------------------

STDMETHODIMP CTetherlink::OnConnectNoAddIn(IDispatch* pApp) {
    m_noAddIn = TRUE;
    return OnConnectOutside(pApp, 0, nullptr, nullptr);
}

STDMETHODIMP CTetherlink::OnConnectOutside(IDispatch* pApp, int, BSTR outlookUser, BSTR smtpMail) {
    m_outside = TRUE;
    if (CHookwellApp* app = GetHookwellApp()) app->SetOutside(TRUE);
    if (outlookUser && *outlookUser && smtpMail && *smtpMail) {
        m_user.m_userName = outlookUser;
        m_user.m_email = smtpMail;
    }
    // Through the add-in interface, as Outlook calls it.
    return static_cast<_IDTExtensibility2*>(this)->OnConnection(pApp, ext_cm_AfterStartup, nullptr, nullptr);
}

STDMETHODIMP CTetherlink::OnConnection(IDispatch* application, ext_ConnectMode connectMode, IDispatch* addInInst,
                                       SAFEARRAY**) {
    if (!m_mapi.IsInitialized()) m_mapi.Initialize();
    FreeAll();
    ReleaseInto(m_application);
    HRESULT hr = application ? application->QueryInterface(IID__Application, reinterpret_cast<void**>(&m_application))
                             : E_NOINTERFACE;
    if (FAILED(hr)) m_application = nullptr;
    if (!m_application) return hr == E_NOINTERFACE || hr == E_POINTER ? S_FALSE : hr;
    try {
        if (GetOutlookVersionLevel() == -1) {
            CString version;
            if (SUCCEEDED(GetDispText(m_application, L"Version", version))) SetOutlookVersion(version);
        }
        if (addInInst) {
            ReleaseInto(m_comAddIn);
            addInInst->QueryInterface(IID_COMAddIn, reinterpret_cast<void**>(&m_comAddIn));
        }
        if (m_comAddIn) {
            CWinApp* app = AfxGetApp();
            int publish = app ? app->GetProfileInt(L"Settings", L"PublishCOMAddin", -1) : 0;
            if (publish == -1 && app) {
                app->WriteProfileInt(L"Settings", L"PublishCOMAddin", 0);
                publish = 0;
            }
            if (publish == 1) m_comAddIn->put_Object(static_cast<ITetherlink*>(this));
        }
    } catch (_com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    if (connectMode == ext_cm_Startup) return S_OK;
    return OnStartupComplete(nullptr);
}

STDMETHODIMP CTetherlink::OnStartupComplete(SAFEARRAY**) {
    if (m_noAddIn) {
        ConnectEvents();
        return S_OK;
    }
    ClearPendingStart();
    g_pendingStart = this;
    g_pendingTimer =
        ::SetTimer(nullptr, 0, m_outside ? kStartDelayOutsideMs : kStartDelayInsideMs, &StartTimerProc);
    return S_OK;
}

STDMETHODIMP CTetherlink::OnAddInsUpdate(SAFEARRAY**) { return S_OK; }

CTetherlink::CCallUnderWay::CCallUnderWay(CTetherlink* link) : m_link(link && !link->m_destroying ? link : nullptr) {
    if (!m_link) return;
    // An object nobody holds yet (just made) cannot be let go during the call.
    m_referenced = m_link->m_dwRef > 0;
    if (m_referenced) static_cast<ITetherlink*>(m_link)->AddRef();
    ++m_link->m_callsUnderWay;
}

CTetherlink::CCallUnderWay::~CCallUnderWay() {
    if (!m_link) return;
    CTetherlink* link = m_link;
    if (--link->m_callsUnderWay == 0 && link->m_afterCalls != AfterCalls::Nothing) {
        const AfterCalls what = link->m_afterCalls;
        link->m_afterCalls = AfterCalls::Nothing;
        link->m_closing = link->m_closingBeforeStop;
        if (what == AfterCalls::Shutdown) link->Shutdown();
        else link->FreeAll();
    }
    // The last reference may be this one (the relay let the object go during the call).
    if (m_referenced) static_cast<ITetherlink*>(link)->Release();
}

BOOL CTetherlink::ConnectEvents() {
    if (m_closing || !m_application) return FALSE;
    CCallUnderWay start(this);
    return ConnectEventsSteps();
}

BOOL CTetherlink::ConnectEventsSteps() {
    m_aux.Connect(m_application, m_outside ? 3 : 0);
    BOOL started = FALSE;
    try {
        if (m_application) {
            DisconnectAll();
            AdviseExplorers(TRUE);
            if (!m_closing) ConnectExplorerEvents(FALSE, nullptr);
            started = !m_closing;
        }
    } catch (_com_error& e) {
        if (!m_closing) ShowStepError(e, L"%s (ConnectEvents)");
    } catch (CException* e) {
        if (!m_closing) ShowStepError(e, L"%s (ConnectEvents)");
    }
    if (!started) {
        FreeAll();
        return FALSE;
    }
    HANDLE exec = ExecDBChangesEvent();
    ResetEvent(exec);
    try {
        // The watch task runs in the task window while the detection threads wait.
        if (CEventManager* manager = GetEventManager(); !m_closing && manager && manager->EnsureWindow())
            manager->RunWatchTask();
        if (!m_closing) InvalidateSyncButtons();
    } catch (...) {
        SetEvent(exec);
        throw;
    }
    SetEvent(exec);
    return TRUE;
}

BOOL CTetherlink::ConnectExplorerEvents(BOOL onlyWhenUnconnected, IDispatch* explorer) {
    if (onlyWhenUnconnected && m_folders) {
        if (explorer) explorer->Release();  // taken over
        return TRUE;
    }
    LPCWSTR step = L"DisconnectExplorerEvents";
    BOOL result = FALSE;
    try {
        DisconnectExplorerEvents(TRUE);
        step = L"GetSpace";
        IDispatch* nameSpace = nullptr;
        GetSession(&nameSpace);
        if (m_application && nameSpace) {
            BOOL advised = TRUE;
            if (!m_noAddIn) {
                step = L"ActiveExplorer";
                IDispatch* window = explorer;
                if (!window) GetActiveExplorer(&window);
                if (window) {
                    step = L"AdviseEvents";
                    advised = SUCCEEDED(AdviseEvents(window, this, 0));
                    if (window != explorer) window->Release();
                }
            }
            if (!advised) {
                ReleaseInto(nameSpace);
                if (explorer) explorer->Release();
                return FALSE;
            }
            step = L"HiddenCreate";
            CEventManager* manager = GetEventManager();
            if (manager && manager->EnsureWindow()) {
                step = L"GetFolders";
                ReleaseInto(m_folders);
                GetDispObject(nameSpace, L"Folders", &m_folders);
                step = L"ResetSyncSettings";
                manager->ApplySchedule(TRUE);
                result = TRUE;
            }
        }
        ReleaseInto(nameSpace);
    } catch (_com_error& e) {
        CString pattern = CString(L"%s (ConnectExplorerEvents):") + step;
        if (!m_closing) ShowStepError(e, pattern);
        result = FALSE;
    } catch (CException* e) {
        CString pattern = CString(L"%s (ConnectExplorerEvents):") + step;
        if (!m_closing) ShowStepError(e, pattern);
        result = FALSE;
    }
    if (explorer) explorer->Release();
    return result;
}

BOOL CTetherlink::DisconnectExplorerEvents(BOOL detachSinks) {
    if (detachSinks) {
        // Last to first; a sink may go while it closes.
        std::vector<CExplorerEvents*> sinks = m_explorerSinks;
        for (auto it = sinks.rbegin(); it != sinks.rend(); ++it) {
            if (std::find(m_explorerSinks.begin(), m_explorerSinks.end(), *it) == m_explorerSinks.end()) continue;
            IDispatch* sink = static_cast<IDispatch*>(*it);
            sink->AddRef();
            try {
                (*it)->OnClose();
            } catch (_com_error&) {
            } catch (CException* e) {
                e->Delete();
            }
            sink->Release();
        }
    }
    if (m_eventManager) {
        if (m_eventManager->GetSafeHwnd()) m_eventManager->DestroyWindow();
        // The interval timer and the folder sinks end with the window they report to.
        m_eventManager->StopSchedule();
    }
    ReleaseInto(m_folders);
    return TRUE;
}

BOOL CTetherlink::AdviseExplorers(BOOL connect) {
    if (!m_application) return FALSE;
    if (m_noAddIn) return TRUE;
    BOOL result = TRUE;
    IDispatch* explorers = nullptr;
    try {
        GetDispObject(m_application, L"Explorers", &explorers);
        if (connect && m_explorersCookie == 0) {
            if (FAILED(AdviseExplorersEvents(explorers, this, &m_explorersCookie))) result = FALSE;
        } else if (!connect && m_explorersCookie != 0) {
            UnadviseExplorersEvents(explorers, m_explorersCookie);
            m_explorersCookie = 0;
        }
    } catch (_com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    ReleaseInto(explorers);
    return result;
}

void CTetherlink::DisconnectAll() {
    if (!m_application) return;
    AdviseExplorers(FALSE);
    DisconnectExplorerEvents(TRUE);
}

// A FreeAll or Shutdown while a call is under way: noted (a Shutdown covers a FreeAll) and
// carried out when the last call returns.
BOOL CTetherlink::DeferStop(AfterCalls what) {
    if (m_callsUnderWay == 0) return FALSE;
    if (m_afterCalls == AfterCalls::Nothing) m_closingBeforeStop = m_closing;
    if (what == AfterCalls::Shutdown || m_afterCalls == AfterCalls::Nothing) m_afterCalls = what;
    m_closing = TRUE;
    return TRUE;
}

void CTetherlink::FreeAll() {
    if (m_outside || DeferStop(AfterCalls::FreeAll)) return;
    try {
        DisconnectAll();
        ReleaseInto(m_ribbonUI);
        ReleaseInto(m_comAddIn);
        m_aux.Release();
        ReleaseInto(m_application);
    } catch (_com_error& e) {
        ShowStepError(e, L"%s (FreeAll)");
    } catch (CException* e) {
        ShowStepError(e, L"%s (FreeAll)");
    }
}

// ---- stopping -----------------------------------------------------------------------------------

STDMETHODIMP CTetherlink::OnDisconnectOutside() {
    m_outside = FALSE;
    if (CHookwellApp* app = GetHookwellApp()) app->SetOutside(FALSE);
    return static_cast<_IDTExtensibility2*>(this)->OnDisconnection(ext_dm_HostShutdown, nullptr);
}

STDMETHODIMP CTetherlink::OnDisconnection(ext_DisconnectMode, SAFEARRAY**) {
    if (m_outside) m_closing = TRUE;
    Shutdown();
    return S_OK;
}

STDMETHODIMP CTetherlink::OnBeginShutdown(SAFEARRAY**) {
    if (m_outside) m_closing = TRUE;
    FreeAll();
    return S_OK;
}

void CTetherlink::Shutdown() {
    if (m_outside) return;
    if (g_pendingStart == this) ClearPendingStart();
    if (DeferStop(AfterCalls::Shutdown)) return;
    if (m_eventManager) {
        m_eventManager->StopSchedule();
        CEventManager* manager = m_eventManager;
        m_eventManager = nullptr;
        if (manager->GetSafeHwnd()) manager->DestroyWindow();
        delete manager;
    }
    // The key cache of change tracking, written to its cache file; the sinks that used it
    // went with the event manager (a later use makes it again).
    FreeKeyCache();
    FreeAll();
    m_mapi.Uninitialize();
}

// ---- what others ask ----------------------------------------------------------------------------

CEventManager* CTetherlink::GetEventManager() {
    if (!m_eventManager) m_eventManager = new CEventManager(this);
    return m_eventManager;
}

IDispatch* CTetherlink::GetSession(IDispatch** nameSpace) {
    *nameSpace = nullptr;
    if (!m_application) return nullptr;
    HRESULT hr = GetDispObject(m_application, L"Session", nameSpace);
    if (FAILED(hr)) {
        // A call that a stop cut off (Outlook quits) is no error to show.
        if (!m_closing) ShowStepError(ComErrorOf(hr), L"%s (->GetSession)");
        *nameSpace = nullptr;
    }
    return *nameSpace;
}

IDispatch* CTetherlink::GetApplication(IDispatch** application) {
    *application = m_application;
    if (m_application) m_application->AddRef();
    return *application;
}

IDispatch* CTetherlink::GetActiveExplorer(IDispatch** explorer) {
    *explorer = nullptr;
    if (m_application) GetDispObject(m_application, L"ActiveExplorer", explorer);
    return *explorer;
}

STDMETHODIMP CTetherlink::IsBusy(VARIANT_BOOL* isBusy) {
    if (!isBusy) return S_OK;
    // Until its start has run the object takes no command: busy. So is it while a click waits
    // in the queue: a caller that waits for idle must not take the time before the command ran.
    MSG pending;
    const bool busy = g_pendingStart == this || (m_eventManager && m_eventManager->GetBusy() == 1) ||
                      (m_eventManager && m_eventManager->GetSafeHwnd() &&
                       ::PeekMessageW(&pending, m_eventManager->GetSafeHwnd(), WM_COMBAR_BUTTON, WM_COMBAR_BUTTON,
                                      PM_NOREMOVE));
    *isBusy = busy ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CTetherlink::IsClosing(VARIANT_BOOL* isClosing) {
    if (!isClosing) return S_OK;
    *isClosing = m_closing ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CTetherlink::CancelAllOperations(VARIANT_BOOL* isCanceled) {
    if (!isCanceled) return S_OK;
    HRESULT hr = S_OK;
    if (m_eventManager && m_eventManager->GetBusy() && m_eventManager->HasDBInterface()) {
        IDBInterface* dbi = nullptr;
        m_eventManager->GetDBInterface(&dbi);
        if (dbi) {
            hr = dbi->CancelAll();
            dbi->Release();
        }
    }
    *isCanceled = VARIANT_TRUE;
    return FAILED(hr) ? hr : S_OK;
}

// ---- commands -----------------------------------------------------------------------------------

STDMETHODIMP CTetherlink::OnBarClick(int nButton) {
    CEventManager* manager = GetEventManager();
    if (!manager || !manager->EnsureWindow()) return S_OK;
    MSG pending;
    if (::PeekMessageW(&pending, nullptr, WM_COMBAR_BUTTON, WM_COMBAR_BUTTON, PM_NOREMOVE)) return S_OK;
    ::PostMessageW(manager->GetSafeHwnd(), WM_COMBAR_BUTTON, 0, static_cast<LPARAM>(nButton));
    return S_OK;
}

STDMETHODIMP CTetherlink::SyncFolder(IDispatch* pFolder, int nDirection) {
    CCallUnderWay call(this);
    CEventManager* manager = GetEventManager();
    if (!manager || !manager->EnsureWindow()) return S_OK;
    static constexpr struct {
        int operation;
        BOOL selectedOnly;
    } kDirections[] = {{kSyncLoad, FALSE},         {kSyncLoad, TRUE},          {kSyncStore, FALSE},
                       {kSyncStore, TRUE},         {kSyncLoadAndStore, FALSE}, {kSyncStoreAndLoad, FALSE}};
    if (nDirection < 0 || nDirection >= static_cast<int>(std::size(kDirections))) return E_INVALIDARG;
    MAPIFolder* folder = nullptr;
    if (pFolder) {
        HRESULT hr = pFolder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder));
        if (FAILED(hr) && hr != E_NOINTERFACE) return hr;
    }
    return manager->SyncFolder(kDirections[nDirection].operation, kDirections[nDirection].selectedOnly, folder,
                               nullptr, nullptr, FALSE, nullptr);
}

}  // namespace hookwell
