#include "hookwell/eventmanager.h"

#include "afx/winapp.h"
#include "com/comerror.h"
#include "com/comruntime.h"
#include "framework/core/adminoptions.h"
#include "framework/core/comcreate.h"
#include "framework/core/errortexts.h"
#include "framework/core/superapp.h"
#include "hookwell/dispcalls.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "hookwell/settings.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "win/message.h"
#include "win/timer.h"
#include "win/window.h"

namespace hookwell {

BEGIN_MESSAGE_MAP(CEventManager, CDialog)
    ON_WM_TIMER()
    ON_REGISTERED_MESSAGE(WM_SINKEVENTDATA, OnSinkEventData)
    ON_REGISTERED_MESSAGE(WM_DBCHANGESDATA, OnDBChangesData)
    ON_REGISTERED_MESSAGE(WM_DBCHANGESERROR, OnDBChangesError)
    ON_REGISTERED_MESSAGE(WM_COMBAR_BUTTON, OnComBarButton)
    ON_WM_DESTROY()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}
}  // namespace

CEventManager::CEventManager(CTetherlink* owner) : CDialog(kEventManagerTemplate, nullptr), m_owner(owner) {
    if (CHookwellApp* app = GetHookwellApp()) app->SetEventManager(this);
}

CEventManager::~CEventManager() {
    if (CHookwellApp* app = GetHookwellApp()) {
        if (app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
        if (app->GetEventManager() == this) app->SetEventManager(nullptr);
    }
    // (Change tracking stops its detection threads here.)
    StopSchedule();
    ReleaseTaskLock();
    try {
        ReleaseDBInterface();
    } catch (_com_error&) {
        // A failing BeforeExit leaves nothing to do at the end.
        if (m_dbInterface) m_dbInterface->Release();
        m_dbInterface = nullptr;
    }
    if (GetSafeHwnd()) DestroyWindow();
}

// ---- the window ---------------------------------------------------------------------------------

BOOL CEventManager::EnsureWindow() {
    if (!GetSafeHwnd() || !::IsWindow(GetSafeHwnd())) {
        if (!Create(kEventManagerTemplate, nullptr)) return FALSE;
        ::SetWindowPos(GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);
        ::SetTimer(GetSafeHwnd(), kQueueTimer, kQueueTimerMs, nullptr);
        SetOfflineCheckTimer(1000);
        m_dbChangesHandler.StopAll();
        // The database changes taken before a stop come first.
        ReplayDBChangeJournal();
        m_dbChangesHandler.SetWindow(GetSafeHwnd());
        m_sinkHandler.Close();
        IDispatch* nameSpace = nullptr;
        if (m_owner) m_owner->GetSession(&nameSpace);
        m_sinkHandler.SetWindowAndNameSpace(GetSafeHwnd(), nameSpace);
        if (nameSpace) nameSpace->Release();
    }
    HideAndDisable();
    return TRUE;
}

void CEventManager::HideAndDisable() {
    HWND window = GetSafeHwnd();
    if (::IsWindowEnabled(window)) ::EnableWindow(window, FALSE);
    if (::IsWindowVisible(window)) ::ShowWindow(window, SW_HIDE);
}

LRESULT CEventManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A stop carried out when the call ends deletes this object: nothing of it is used after.
    CTetherlink::CCallUnderWay call(m_owner);
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CEventManager::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CEventManager::OnPaint() {
    // Nothing is drawn: the window is never shown.
    HideAndDisable();
}

void CEventManager::OnDestroy() {
    // (Change tracking saves the queued changes of offline folders here.)
    m_dbChangesHandler.StopAll();
    m_dbChangesHandler.SetWindow(nullptr);
    m_sinkHandler.FlushPendingEvents();
    m_sinkHandler.Close();
    SaveQueuedChangesAtDestroy();
    try {
        ReleaseDBInterface();
    } catch (_com_error&) {
        if (m_dbInterface) m_dbInterface->Release();
        m_dbInterface = nullptr;
    }
    m_offlineTimerId = 0;
    CDialog::OnDestroy();
}

BOOL CEventManager::IsReady() {
    return GetSafeHwnd() && ::IsWindow(GetSafeHwnd()) && m_owner && !m_owner->IsClosingFlag();
}

void CEventManager::SetOfflineCheckTimer(UINT periodMs) {
    if (m_offlineTimerId) ::KillTimer(GetSafeHwnd(), m_offlineTimerId);
    m_offlinePeriod = periodMs;
    m_offlineTimerId = ::SetTimer(GetSafeHwnd(), kOfflineCheckTimer, periodMs, nullptr);
}

void CEventManager::OnTimer(UINT_PTR id) {
    if (OnScheduleTimer(id)) return;
    if (id == kQueueTimer) {
        CHookwellApp* app = GetHookwellApp();
        if (app && app->IsDisabled()) return;
        // (The change queues and the scheduled steps are worked through here.)
        RunOutlookChangeStep();
        try {
            FlushQueuedLogMessages();
        } catch (_com_error&) {
            // The texts stay queued for the next tick.
        }
        // -- database changes: one folder's group per tick
        try {
            ProcessDBChanges();
        } catch (_com_error&) {
            // The group's run reported its own error; the busy mark is clear again.
        }
        // --
    }
    if (id == kOfflineCheckTimer) {
        // The offline check: Outlook is asked once, and only when a folder's detection pauses
        // while Outlook is offline; its answer reaches every such detection. After the first
        // check the timer runs every 30 seconds.
        if (m_dbChangesHandler.HasOfflineRecording()) {
            try {
                m_dbChangesHandler.SetOutlookOffline(IsOutlookOffline(nullptr));
            } catch (_com_error&) {
                // The last answer stays.
            }
        }
        if (m_offlinePeriod == 1000) SetOfflineCheckTimer(30000);
    }
}

// ---- the database interface object -------------------------------------------------------------

IDBInterface* CEventManager::GetDBInterface(IDBInterface** out) {
    if (!m_dbInterface) {
        IDBInterface* created = nullptr;
        const HRESULT hr = CreateProductObject(CLSID_DBInterface, IID_IDBInterface, LEDGERLANE_DBINTERFACE_VI_PROGID,
                                               reinterpret_cast<void**>(&created));
        CHookwellApp* app = GetHookwellApp();
        if (hr == S_OK && created) {
            m_dbInterface = created;
            // A creation that works again ends the state a failed one left.
            if (app) app->SetDisabled(FALSE);
            if (m_owner && m_owner->IsOutsideFlag())
                RaiseIfFailed(m_dbInterface->SetRunOutside(VARIANT_TRUE,
                                                      m_owner->IsNoAddInFlag() ? VARIANT_TRUE : VARIANT_FALSE));
        } else {
            // The creation error was shown once (CreateProductObject); from now on the module
            // shows no boxes but the refusals of user commands, and the queues are kept.
            if (app) app->SetDisabled(TRUE);
        }
    }
    if (out) {
        *out = m_dbInterface;
        if (m_dbInterface) m_dbInterface->AddRef();
        return *out;
    }
    return m_dbInterface;
}

void CEventManager::ReleaseDBInterface() {
    if (!m_dbInterface) return;
    IDBInterface* dbi = m_dbInterface;
    m_dbInterface = nullptr;
    const HRESULT hr = dbi->BeforeExit();
    dbi->Release();
    RaiseIfFailed(hr);
}

// ---- the run log --------------------------------------------------------------------------------

void CEventManager::LogMessage(LPCWSTR text, BOOL close, BOOL keepOpen) {
    IDBInterface* dbi = nullptr;
    if (!GetDBInterface(&dbi)) return;
    HRESULT hr = S_OK;
    if (close)
        hr = dbi->put_KeepProgressOpen(VARIANT_FALSE);
    else if (keepOpen)
        hr = dbi->put_KeepProgressOpen(VARIANT_TRUE);
    if (SUCCEEDED(hr)) {
        BSTR message = SysAllocString(text ? text : L"");
        hr = dbi->LogMessage(&message, -1);
        SysFreeString(message);
    }
    if (SUCCEEDED(hr) && close) hr = dbi->Disconnect();
    dbi->Release();
    RaiseIfFailed(hr);
}

void CEventManager::LogMessageResource(UINT id) { LogMessage(LoadText(id), FALSE, FALSE); }

void CEventManager::QueueLogMessage(LPCWSTR text) {
    CSingleLock lock(&m_logLock, TRUE);
    m_queuedLog.Add(text ? text : L"");
}

void CEventManager::QueueLogMessageResource(UINT id) { QueueLogMessage(LoadText(id)); }

INT_PTR CEventManager::QueuedLogCount() {
    CSingleLock lock(&m_logLock, TRUE);
    return m_queuedLog.GetSize();
}

void CEventManager::FlushQueuedLogMessages() {
    if (m_busy) return;
    struct BusyMark {
        int& mark;
        explicit BusyMark(int& m) : mark(m) { mark = 1; }
        ~BusyMark() { mark = 0; }
    } busy(m_busy);
    CSingleLock lock(&m_logLock, TRUE);
    const INT_PTR count = m_queuedLog.GetSize();
    if (count == 0) return;
    if (!m_dbInterface) {
        // The texts wait for an object; a creation that failed is not tried from the timer
        // again while the module is disabled.
        CHookwellApp* app = GetHookwellApp();
        if (app && app->IsDisabled()) return;
    }
    IDBInterface* dbi = nullptr;
    if (!GetDBInterface(&dbi)) return;
    HRESULT hr = S_OK;
    INT_PTR written = 0;
    for (; written < count && SUCCEEDED(hr); ++written) {
        BSTR message = SysAllocString(m_queuedLog[written]);
        hr = dbi->LogMessage(&message, kLogStatusQueued);
        SysFreeString(message);
    }
    dbi->Release();
    m_queuedLog.RemoveAt(0, FAILED(hr) ? written - 1 : written);
    RaiseIfFailed(hr);
}

// ---- messages of change tracking ----------------------------------------------------------------

LRESULT CEventManager::OnSinkEventData(WPARAM, LPARAM lParam) {
    if (auto* sinkEvents = reinterpret_cast<CSinkEventDataArray*>(lParam)) {
        CSingleLock lock(&m_changes.m_lock, TRUE);
        CSingleLock sinkLock(&sinkEvents->m_lock, TRUE);
        for (INT_PTR i = 0; i < sinkEvents->GetSize(); ++i) m_changes.Add((*sinkEvents)[i]);
    }
    // Taken means kept: a process killed before the changes are stored finds them at its start.
    if (lParam) WriteStoreRunJournal(nullptr);
    const int delay = ReadSettingsInt(SettingsSection::AdminOptions, L"OutlookChangeDelay");
    if (delay > 0) return 3;
    return m_outlookOffline ? 2 : 4;
}

LRESULT CEventManager::OnDBChangesData(WPARAM, LPARAM lParam) {
    return QueueDBChanges(reinterpret_cast<CDBChangeRecordArray*>(lParam));
}

LRESULT CEventManager::OnDBChangesError(WPARAM wParam, LPARAM lParam) {
    auto text = reinterpret_cast<LPCWSTR>(lParam);
    if (wParam == 1) {
        try {
            LogMessage(text, FALSE, FALSE);
        } catch (_com_error&) {
            // A handler of a sent message lets no error out; the line is lost as without an
            // object.
        }
    } else {
        QueueLogMessage(text);
    }
    return 15;
}

// ---- Outlook lookups ----------------------------------------------------------------------------

void CEventManager::GetAllLinkedFolders(CStringArray& list, BOOL) {
    list.RemoveAll();
    IDBInterface* dbi = nullptr;
    if (!GetDBInterface(&dbi)) return;
    dbi->Release();
    ReadLinkedFolderIds(list);
}

IDispatch* CEventManager::GetNamespaceFolders(IDispatch* nameSpace) {
    if (!m_owner) return nullptr;
    IDispatch* own = nullptr;
    if (!nameSpace) {
        nameSpace = m_owner->GetSession(&own);
        if (!nameSpace) {
            if (auto* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowErrorById(21007);
            QueueLogMessageResource(21007);
            return nullptr;
        }
    }
    IDispatch* folders = nullptr;
    GetDispObject(nameSpace, L"Folders", &folders);
    if (own) own->Release();
    return folders;
}

IDispatch* CEventManager::GetActiveExplorer() {
    if (!m_owner) return nullptr;
    IDispatch* explorer = nullptr;
    return m_owner->GetActiveExplorer(&explorer);
}

MAPIFolder* CEventManager::GetCurrentFolder() {
    // Without an explorer there is no current folder either: said the same way.
    IDispatch* explorer = GetActiveExplorer();
    IDispatch* current = nullptr;
    if (explorer) {
        GetDispObject(explorer, L"CurrentFolder", &current);
        explorer->Release();
    }
    MAPIFolder* folder = nullptr;
    if (current) {
        current->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder));
        current->Release();
    }
    if (!folder) {
        if (auto* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowErrorById(21002);
        QueueLogMessageResource(21002);
    }
    return folder;
}

BOOL CEventManager::IsFolderLinked(MAPIFolder* folder, CString* entryId, CString* storeId) {
    IDBInterface* dbi = nullptr;
    BOOL result = FALSE;
    VARIANT linked;
    VariantInit(&linked);
    // Never raises: every failure on the way answers FALSE.
    try {
        if (GetDBInterface(&dbi) && folder) {
            if (entryId) GetDispText(folder, L"EntryID", *entryId);
            if (storeId) GetDispText(folder, L"StoreID", *storeId);
            const HRESULT hr = dbi->IsLinked(folder, &linked);
            // Only a VT_BOOL holding VARIANT_TRUE is a yes.
            result = SUCCEEDED(hr) && linked.vt == VT_BOOL && linked.boolVal == VARIANT_TRUE;
        }
    } catch (_com_error&) {
        result = FALSE;
    } catch (CException* e) {
        e->Delete();
        result = FALSE;
    }
    VariantClear(&linked);
    if (dbi) dbi->Release();
    return result;
}

void CEventManager::GetOutlookUser(CString& userName, CString& email) {
    const COutlookUserInfo& user = GetOutlookUser();
    userName = user.m_userName;
    email = user.m_email;
}

}  // namespace hookwell
