// Scheduled and start-up runs.
//
// - ApplySchedule reads the schedule (LoadSyncSettings: shared mailboxes, relinking, then
//   IDBInterface::GetSyncSettings) and arms timer 1 (interval: 1 to 1440 minutes, else
//   nothing), timer 2 (start-up run, 3000 ms, only at start) or timer 3 (outside scheduler
//   requests, 1000 ms). Timers are armed here only through ArmTimer, which keeps each one's
//   period (ArmedTimerPeriod).
// - A scheduled run goes through the scheduled folders one synchronised folder per tick of
//   timer 100; type 4 folders, folders of other tasks, folders that cannot be opened and, while
//   Outlook is offline, folders that record offline changes are passed over in the same tick.
//   E_ABORT from the run engine ends the run on the next tick.
// - Requests of the outside scheduler ("TaskRun"/"TaskName" of Settings\AdminOptions) are
//   serialised across processes by "OVSyncMutex". The window thread never waits for it: it
//   tries to own it without waiting and takes and resets "TaskRun" only while it owns it;
//   otherwise the request stays for a later tick. So each request runs once, in one process.
//   A mutex whose owner ended is taken over and the run log says so. The mutex is released
//   when the run ends ("AutoRunExit" 1).
// - Errors of the run-log lines, GetDBFlags and the folders' names inside a timer are caught
//   there: the busy mark is cleared and the error text goes to the run log.
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/strhelpers.h"
#include "framework/core/utilities.h"
#include "hookwell/busymark.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/olcalls.h"
#include "hookwell/reports.h"
#include "hookwell/tetherlink.h"
#include "hookwell/textreaders.h"
#include "sync/syncapi.h"
#include "win/timer.h"

namespace hookwell {

namespace {

constexpr UINT_PTR kIntervalTimer = 1;
constexpr UINT_PTR kStartupTimer = 2;
constexpr UINT_PTR kTaskTimer = 3;
constexpr UINT kStartupTimerMs = 3000;
constexpr UINT kTaskTimerMs = 1000;
constexpr int kLogHousekeeping = 1001;
constexpr long kExchangeCachedDisconnected = 400;

HANDLE SyncMutex() {
    CHookwellApp* app = GetHookwellApp();
    return app ? app->GetSyncMutex() : nullptr;
}

}  // namespace

BOOL ReadOutlookOffline(IDispatch* nameSpace, int level) {
    if (level == 0 || !nameSpace) return FALSE;
    VARIANT offline;
    if (SUCCEEDED(GetDispProperty(nameSpace, L"Offline", &offline)) && offline.vt == VT_BOOL &&
        offline.boolVal == VARIANT_TRUE)
        return TRUE;
    VariantClear(&offline);
    return level >= 2 && ol::NamespaceExchangeConnectionMode(nameSpace) == kExchangeCachedDisconnected;
}

UINT CEventManager::ArmedTimerPeriod(UINT_PTR id) const {
    auto it = m_armedTimers.find(id);
    return it == m_armedTimers.end() ? 0 : it->second;
}

void CEventManager::ArmTimer(UINT_PTR id, UINT periodMs) {
    const UINT_PTR armed = ::SetTimer(GetSafeHwnd(), id, periodMs, nullptr);
    if (armed) m_armedTimers[armed] = periodMs;
    if (id == kIntervalTimer) m_intervalTimerId = armed;
}

void CEventManager::DisarmTimer(UINT_PTR id) {
    if (GetSafeHwnd()) ::KillTimer(GetSafeHwnd(), id);
    m_armedTimers.erase(id);
    if (id == m_intervalTimerId) m_intervalTimerId = 0;
}

void CEventManager::ApplySchedule(BOOL atStartup) {
    LoadSyncSettings();
    DisarmTimer(kTaskTimer);
    if (m_intervalTimerId) DisarmTimer(m_intervalTimerId);
    if (atStartup) {
        if (!m_scheduleEnabled) return;
        if (m_scheduleKind == 0) {
            ArmTimer(kStartupTimer, kStartupTimerMs);
            return;
        }
    }
    if (!m_scheduleEnabled) return;
    if (m_scheduleKind == 2) {
        ArmTimer(kTaskTimer, kTaskTimerMs);
    } else if (m_scheduleKind == 1 && IntervalPeriodMs(m_intervalMinutes) && GetSafeHwnd()) {
        if (EnsureWindow()) ArmTimer(kIntervalTimer, IntervalPeriodMs(m_intervalMinutes));
    }
}

void CEventManager::LoadSyncSettings() {
    IDBInterface* dbi = nullptr;
    if (!GetDBInterface(&dbi)) return;
    ol::Held held(dbi);
    OpenSharedMailboxes();
    RelinkFolders();
    VARIANT enabled, kind, types, minutes, folders;
    for (VARIANT* v : {&enabled, &kind, &types, &minutes, &folders}) VariantInit(v);
    // The object fills values of the types it finds and refuses untyped ones.
    enabled.vt = VT_BOOL;
    enabled.boolVal = VARIANT_FALSE;
    kind.vt = VT_I4;
    kind.lVal = 0;
    minutes.vt = VT_I4;
    minutes.lVal = 0;
    const HRESULT hr = dbi->GetSyncSettings(&enabled, &kind, &types, &minutes, &folders);
    if (FAILED(hr)) {
        // (Not when a stop came in meanwhile and cut the call off.)
        CString text;
        if (!m_owner || !m_owner->IsClosingFlag()) ReportComError(text, ComErrorOf(hr), nullptr, L"%s (GetSyncSettings)");
    } else {
        m_scheduledFolders.RemoveAll();
        m_syncTypes.RemoveAll();
        if (folders.vt == (VT_ARRAY | VT_BSTR)) VariantToStringArray(&folders, m_scheduledFolders);
        if (types.vt == (VT_ARRAY | VT_BSTR)) VariantToStringArray(&types, m_syncTypes);
        FilterScheduledFolders(m_scheduledFolders, &m_syncTypes);
        m_scheduleEnabled = enabled.vt == VT_BOOL && enabled.boolVal == VARIANT_TRUE;
        m_scheduleKind = kind.vt == VT_I4 ? kind.lVal : 0;
        m_intervalMinutes = minutes.vt == VT_I4 ? minutes.lVal : 0;
    }
    for (VARIANT* v : {&enabled, &kind, &types, &minutes, &folders}) VariantClear(v);
}

void CEventManager::FilterScheduledFolders(CStringArray& folders, CStringArray* types) {
    if (!m_owner) return;
    IDispatch* session = nullptr;
    ol::Held nameSpace(m_owner->GetSession(&session));
    if (!nameSpace.p) return;
    for (INT_PTR i = folders.GetSize() - 1; i >= 0 && IsReady(); --i) {
        BOOL keep = FALSE;
        ol::TryOutlook([&] {
            if (IsFolderLinkDisabled(folders[i])) return;
            CStringArray scratch;
            MAPIFolder* folder = GetFolderFromID(folders[i], nameSpace.p, &scratch, nullptr);
            ol::Held held(folder);
            keep = folder && IsFolderLinked(folder);
        });
        if (keep) continue;
        folders.RemoveAt(i);
        if (types && i < types->GetSize()) types->RemoveAt(i);
    }
}

void CEventManager::StartScheduledRun(LPCWSTR taskName) {
    CBusyMark busy(m_busy);
    if (!busy.Entered()) return;
    if (m_runPosition < 0) {
        m_runPosition = 0;
        m_runTaskName = taskName ? taskName : L"";
    }
}

void CEventManager::ReleaseTaskLock() {
    if (!m_taskLockHeld) return;
    m_taskLockHeld = FALSE;
    ::ReleaseMutex(SyncMutex());
}

void CEventManager::LogScheduleLine(LPCWSTR text, BOOL close, BOOL keepOpen) { LogMessage(text, close, keepOpen); }

void CEventManager::TakeTaskRequest() {
    CWinApp* app = AfxGetApp();
    if (!app || m_taskLockHeld) return;
    if (app->GetProfileInt(GetAdminOptionsSection(), L"TaskRun", 0) == 0) return;
    HANDLE mutex = SyncMutex();
    if (!mutex) return;
    const DWORD wait = ::WaitForSingleObject(mutex, 0);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return;  // another process runs a request
    // Owned: the request is taken now, unless another process took it meanwhile.
    if (app->GetProfileInt(GetAdminOptionsSection(), L"TaskRun", 0) == 0) {
        ::ReleaseMutex(mutex);
        return;
    }
    const CString taskName = app->GetProfileString(GetAdminOptionsSection(), L"TaskName", L"");
    app->WriteProfileInt(GetAdminOptionsSection(), L"TaskRun", 0);
    m_taskLockHeld = TRUE;
    if (wait == WAIT_ABANDONED)
        LogScheduleLine(L"OVSyncMutex was left by a process that ended; taken over", FALSE, TRUE);
    LogScheduleLine(L"Starting on Windows scheduler signal", FALSE, TRUE);
    StartScheduledRun(taskName);
}

BOOL CEventManager::OnScheduleTimer(UINT_PTR id) {
    CString error;
    BOOL handled = FALSE;
    const BOOL ok = ol::TryOutlook(
        [&] {
            if (id != 0 && id == m_intervalTimerId) {
                handled = TRUE;
                LogScheduleLine(L"Starting on Internal scheduler signal", FALSE, TRUE);
                StartScheduledRun(nullptr);
            } else if (id == kStartupTimer) {
                handled = TRUE;
                if (m_busy) return;
                DisarmTimer(kStartupTimer);
                LogScheduleLine(L"Starting on Outlook startup signal", FALSE, TRUE);
                StartScheduledRun(nullptr);
            } else if (id == kTaskTimer) {
                handled = TRUE;
                if (!m_busy) TakeTaskRequest();
            } else if (id == kQueueTimer) {
                CHookwellApp* app = GetHookwellApp();
                if (!m_busy && !(app && app->IsDisabled())) {
                    IDBInterface* dbi = nullptr;
                    if (GetDBInterface(&dbi)) {
                        ol::Held held(dbi);
                        RaiseIfFailed(dbi->LogMessage(nullptr, kLogHousekeeping));
                    }
                }
                if (m_runPosition >= 0) {
                    handled = TRUE;
                    ScheduledRunStep();
                } else if (m_owner) {
                    ol::TryOutlook([&] { m_owner->CheckOptionsChanged(); });
                }
            }
        },
        &error);
    if (!ok) {
        // Nothing of a timer's work leaves the handler: the busy mark is cleared and the
        // error goes to the run log.
        m_busy = 0;
        QueueLogMessage(error);
    }
    return handled;
}

void CEventManager::ScheduledRunStep() {
    CBusyMark busy(m_busy);
    if (!busy.Entered()) return;
    if (!m_owner || m_runPosition < 0) return;
    const CString suffix = m_runTaskName.IsEmpty() ? CString() : L":" + m_runTaskName;
    const INT_PTR count = m_scheduledFolders.GetSize();
    if (m_runPosition >= count) {
        m_runPosition = -1;
        m_runTaskName.Empty();
        if (m_taskLockHeld) {
            if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(GetAdminOptionsSection(), L"AutoRunExit", 1);
            ReleaseTaskLock();
        }
        LogScheduleLine(L"End-scheduled synchronization" + suffix, TRUE, FALSE);
        return;
    }
    if (m_runPosition == 0) LogScheduleLine(L"Start-scheduled synchronization" + suffix, FALSE, TRUE);
    IDispatch* session = nullptr;
    ol::Held nameSpace(m_owner->GetSession(&session));
    if (!nameSpace.p) {
        m_runPosition = static_cast<int>(count);
        LogScheduleLine(L"Start-scheduled synchronization" + suffix, FALSE, TRUE);
        return;
    }
    m_runOffline = ReadOutlookOffline(nameSpace.p, GetOutlookVersion());
    SetOutlookOffline(m_runOffline);
    INT_PTR i = m_runPosition;
    HRESULT result = S_OK;
    BOOL synced = FALSE;
    while (i < count) {
        if (result == E_ABORT) {
            i = count;
            break;
        }
        if (synced || !IsReady()) break;
        const CString entryId = m_scheduledFolders[i];
        const int type = i < m_syncTypes.GetSize() ? LeadingNumber(m_syncTypes[i]) : 0;
        if (type == kSyncNothing) {
            ++i;
            continue;
        }
        if (m_scheduleKind == 2) {
            CWinApp* app = AfxGetApp();
            const CString task = app ? app->GetProfileString(GetFolderSection(entryId), L"TaskName", L"") : CString();
            if (task != m_runTaskName) {
                ++i;
                continue;
            }
        }
        CStringArray scratch;
        MAPIFolder* found = nullptr;
        CString error;
        if (!ol::TryOutlook([&] { found = GetFolderFromID(entryId, nameSpace.p, &scratch, nullptr); }, &error)) {
            if (!scratch.IsEmpty()) error = scratch[0];
            LogScheduleLine(L"Scheduled synchronization: Can't open folder. " + error, FALSE, FALSE);
            ++i;
            continue;
        }
        ol::Held folder(found);
        if (!folder.p) {
            ++i;
            continue;
        }
        // An error that leaves the step from here on passes this folder over next time.
        m_runPosition = static_cast<int>(i + 1);
        if (m_runOffline) {
            IDBInterface* dbi = nullptr;
            if (!GetDBInterface(&dbi)) {
                m_runPosition = static_cast<int>(i);
                return;
            }
            ol::Held held(dbi);
            VARIANT_BOOL del = VARIANT_FALSE, autoSave = VARIANT_FALSE, autoLoad = VARIANT_FALSE,
                         offline = VARIANT_FALSE;
            BSTR id = SysAllocString(entryId);
            const HRESULT hr = dbi->GetDBFlags(&del, &autoSave, &autoLoad, &offline, &id);
            SysFreeString(id);
            RaiseIfFailed(hr);
            if (offline == VARIANT_TRUE) {
                LogScheduleLine(L"Scheduled synchronization (Outlook offline mode)" + suffix + L" ignoring folder:" +
                                    ol::FolderName(folder.p),
                                FALSE, FALSE);
                ++i;
                continue;
            }
        }
        LogScheduleLine(L"Scheduled synchronization" + suffix + L" Folder:" + ol::FolderName(folder.p), FALSE, FALSE);
        MAPIFolder* typed = ol::AsMapiFolder(folder.p);
        result = SyncFolder(type, FALSE, typed, nullptr, nullptr, FALSE, nullptr);
        synced = TRUE;
        ++i;
    }
    if (result == E_ABORT) i = count;
    m_runPosition = static_cast<int>(i);
}

void CEventManager::StopSchedule() {
    if (m_intervalTimerId) DisarmTimer(m_intervalTimerId);
    m_intervalTimerId = 0;
    // (Change tracking closes its folder sinks here.)
}

}  // namespace hookwell
