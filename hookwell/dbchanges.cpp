#include "hookwell/dbchanges.h"

#include <algorithm>
#include <vector>

#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/namedhandle.h"
#include "framework/core/storedpassword.h"
#include "framework/data/columnbinding.h"
#include "hookwell/modulestate.h"
#include "sync/syncapi.h"
#include "win/message.h"

namespace hookwell {

// ---- placeholders -------------------------------------------------------------------------------

namespace {
constexpr wchar_t kTransactionPlaceholder[] = L"{_DETECT_TRAN_NR}";
}

BOOL CDynWhereParamEx::SetParams(LPCTSTR dbLoginUser, LPCTSTR dbUserName, const COutlookUserInfo* outlookUser,
                                 const CExchangeFolderInfo* folder) {
    CDynWhereParam::SetParams(dbLoginUser, dbUserName, outlookUser, folder);
    CString value;
    if (!m_params.Lookup(kTransactionPlaceholder, value)) SetParam(kTransactionPlaceholder, CString());
    return TRUE;
}

void CDynWhereParamEx::ReplaceDetectPlaceholders(CString& sql, LPCTSTR dbLoginUser, LPCTSTR dbUserName,
                                                 LPCTSTR transactionNr, BOOL backslashEscapes) {
    SetParams(dbLoginUser, dbUserName, &m_user, &m_folder);
    ReplaceWithTransaction(sql, transactionNr, backslashEscapes);
}

void CDynWhereParamEx::ReplaceWithTransaction(CString& sql, LPCTSTR transactionNr, BOOL backslashEscapes) {
    SetParam(kTransactionPlaceholder, CString(transactionNr ? transactionNr : L""));
    Replace(sql, backslashEscapes);
}

// ---- parameters ---------------------------------------------------------------------------------

int CDBChangesThreadParams::IntervalOf(int seconds) { return std::max(seconds, 1) * 1000; }

int CDBChangesThreadParams::TimeoutOf(int seconds) { return std::min(std::max(seconds, 1) * 10, 300); }

BOOL CDBChangesThreadParams::ReadLink(LPCTSTR entryId, LPCTSTR store, const CDynWhereParamEx& source) {
    CWinApp* app = AfxGetApp();
    if (!app) return FALSE;
    const CString section = GetFolderSection(entryId);
    CString storedPassword;
    try {
        storedPassword = ReadFolderLinkPassword(entryId);
    } catch (_com_error&) {
        // A password that is there but does not open: no detection with an empty one.
        return FALSE;
    }
    folderEntryId = entryId;
    storeId = store;
    dataSource = app->GetProfileString(section, L"DataSource", L"");
    login = app->GetProfileString(section, L"Login", L"");
    password = storedPassword;
    detectionSql = app->GetProfileString(section, L"DBDetectionSQL", L"");
    updateSql = app->GetProfileString(section, L"DBDetectionUpdateSQL", L"");
    pollingSeconds = static_cast<int>(app->GetProfileInt(section, L"DBDetectionSeconds", 30));
    timeout = TimeoutOf(pollingSeconds);
    placeholders = source;
    return TRUE;
}

namespace {
std::atomic<DetectionPointHook> g_detectionPointHook{nullptr};
void DetectionPoint(const char* point) {
    if (DetectionPointHook hook = g_detectionPointHook.load()) hook(point);
}
}  // namespace

void SetDetectionPointHook(DetectionPointHook hook) { g_detectionPointHook.store(hook); }

// ---- the process-wide semaphore -------------------------------------------------------------------

int ReadMaxDBDetectExec() { return ReadSettingsInt(SettingsSection::AdminOptions, L"MaxDBDetectExec"); }

HANDLE DBChangesExecLock() {
    // Read once per process: a changed "MaxDBDetectExec" counts from the next process on.
    static const CNamedHandle semaphore([] {
        const LONG count = ReadMaxDBDetectExec();
        return CreateSemaphoreW(nullptr, count, count, kDBChangesExecLock);
    }());
    return semaphore.Get();
}

// ---- the worker ---------------------------------------------------------------------------------

CDBChangesThread::CDBChangesThread(const CDBChangesThreadParams& params, HWND window, BOOL offlineRecording)
    : m_params(params), m_offlineRecording(offlineRecording), m_window(window) {
    SetInterval(CDBChangesThreadParams::IntervalOf(params.pollingSeconds));
    DBChangesExecLock();
}

CDBChangesThread::~CDBChangesThread() { Stop(); }

void CDBChangesThread::SetParams(const CDBChangesThreadParams& params) {
    CSingleLock lock(&m_lock, TRUE);
    m_params = params;
}

CDBChangesThreadParams CDBChangesThread::GetParams() {
    CSingleLock lock(&m_lock, TRUE);
    return m_params;
}

void CDBChangesThread::SetOutlookOffline(BOOL offline) {
    CSingleLock lock(&m_lock, TRUE);
    m_outlookOffline = offline;
}

BOOL CDBChangesThread::IsOutlookOffline() {
    CSingleLock lock(&m_lock, TRUE);
    return m_outlookOffline;
}

void CDBChangesThread::SendError(const CString& text, const CDBChangesThreadParams& params) {
    CString message;
    message.Format(L"DB change detection Error:%s Folder:%s", text.GetString(),
                   params.placeholders.m_folder.m_folderPath.GetString());
    if (m_window) ::SendMessageW(m_window, WM_DBCHANGESERROR, 0, reinterpret_cast<LPARAM>(message.GetString()));
}

BOOL CDBChangesThread::ReportError(const CString& text, BOOL wait) {
    SendError(text, GetParams());
    return wait ? WaitInterval() : TRUE;
}

BOOL CDBChangesThread::ReadChangeRecords(CSQLObject& sql, CDBChangeRecordArray& records, CString& error,
                                         BOOL& notStopped) {
    notStopped = TRUE;
    const CDBChangesThreadParams params = GetParams();
    const int columns = sql.GetResultColumnCount();
    if (columns < 2) {
        error = kWrongResultFormat;
        return FALSE;
    }
    CStringArray names;
    for (int c = 1; c <= columns; ++c) {
        CDBColumnInfo info;
        sql.DescribeColumn(c, info);
        names.Add(info.name);
    }
    // The rows are gathered first and handed over in one piece: the array grows by steps, which
    // moves every record read so far each time.
    std::vector<CDBChangeRecord> read;
    CStringArray values;
    while (sql.FetchNext()) {
        if (IsStopRequested()) {
            notStopped = FALSE;
            break;
        }
        sql.GetRowValues(values);
        CDBChangeRecord record;
        if (!MakeDBChangeRecord(record, names, values, params.folderEntryId, params.storeId)) {
            sql.CloseStatement();
            CSingleLock lock(&records.m_lock, TRUE);
            records.RemoveAll();
            error = kWrongResultFormat;
            return FALSE;
        }
        read.push_back(std::move(record));
    }
    CSingleLock lock(&records.m_lock, TRUE);
    const INT_PTR first = records.GetSize();
    records.SetSize(first + static_cast<INT_PTR>(read.size()));
    for (size_t i = 0; i < read.size(); ++i) records[first + static_cast<INT_PTR>(i)] = std::move(read[i]);
    return TRUE;
}

namespace {

// One count of "DBChangesExecLock", given back on every way out.
class ExecCount {
public:
    ~ExecCount() {
        if (m_held) ::ReleaseSemaphore(DBChangesExecLock(), 1, nullptr);
    }
    // Tries in 200 ms steps; FALSE when the stop came first.
    BOOL Take(CWorkerThread& worker) {
        HANDLE semaphore = DBChangesExecLock();
        if (!semaphore) return !worker.IsStopRequested();  // no semaphore: nothing bounds the cycles
        for (;;) {
            if (::WaitForSingleObject(semaphore, 200) == WAIT_OBJECT_0) {
                m_held = TRUE;
                return TRUE;
            }
            if (worker.IsStopRequested()) return FALSE;
        }
    }

private:
    BOOL m_held = FALSE;
};

// The end of a batch's marks (done or given up at a stop), on every way out.
struct MarksDone {
    std::shared_ptr<std::atomic<bool>> flag;
    ~MarksDone() {
        if (flag) flag->store(true);
    }
};

BOOL WaitForExecEvent(CWorkerThread& worker) {
    HANDLE exec = ExecDBChangesEvent();
    for (;;) {
        if (exec && ::WaitForSingleObject(exec, 200) == WAIT_OBJECT_0) return TRUE;
        if (!exec && ::WaitForSingleObject(worker.GetStopEvent(), 200) == WAIT_OBJECT_0) return FALSE;
        if (worker.IsStopRequested()) return FALSE;
    }
}

}  // namespace

BOOL CDBChangesThread::DoWork() {
    if (m_offlineRecording && IsOutlookOffline())
        return ::WaitForSingleObject(GetStopEvent(), 1000) != WAIT_OBJECT_0;
    BOOL goOn = FALSE;
    {
        ExecCount count;
        if (!count.Take(*this)) return FALSE;
        if (!WaitForExecEvent(*this)) return FALSE;
        DetectionPoint("cycle-started");
        goOn = RunCycle(GetParams());
        DetectionPoint("cycle-ended");
    }
    // The count is given back before the interval, so that the workers of every process that
    // wait for it take their turns.
    return goOn && WaitInterval();
}

BOOL CDBChangesThread::DetectOnce() { return RunCycle(GetParams()); }

BOOL CDBChangesThread::RunCycle(const CDBChangesThreadParams& params) {
    CDBChangeRecordArray records;
    {
        COVSQLObject sql(FALSE);
        sql.SetBreakChecker(this);
        CString connectError;
        m_connects.fetch_add(1);
        if (!sql.ConnectDataSource(params.dataSource, params.login, params.password, nullptr, params.timeout, FALSE,
                                   &connectError, FALSE)) {
            SendError(connectError, params);
            return !IsStopRequested();
        }
        if (IsStopRequested()) return FALSE;
        sql.SetQueryTimeout(params.timeout);
        sql.SetRowsetSize(1);
        // Cancellable while it runs: the abort object ends a long statement at a stop.
        sql.SetAsyncMode(TRUE);
        CString userName;
        sql.GetDatabaseUserName(userName);
        const CString login = sql.GetLogin();
        CDynWhereParamEx placeholders(params.placeholders);
        const BOOL backslashes = sql.UsesBackslashEscapes();
        CString statement = params.detectionSql;
        placeholders.ReplaceDetectPlaceholders(statement, login, userName, nullptr, backslashes);
        if (!sql.ExecDirect(statement, TRUE)) {
            if (sql.GetStatus() == 0 || IsStopRequested()) return FALSE;
            CString text;
            sql.GetDiagnosticText(text, nullptr, TRUE);
            SendError(text, params);
            return TRUE;
        }
        if (IsStopRequested()) return FALSE;
        // The rows are fetched directly; a stop is seen between them.
        sql.SetAsyncMode(FALSE);
        CString error;
        BOOL notStopped = TRUE;
        if (!ReadChangeRecords(sql, records, error, notStopped)) {
            SendError(error, params);
            return notStopped;
        }
        if (!notStopped) return FALSE;
        sql.CloseStatement();
        if (records.GetSize() > 0 && m_window) {
            // With an update SQL the window loads the records only once their rows are marked:
            // a row read before its mark could miss a later change that the mark takes too.
            MarksDone marks;
            if (!params.updateSql.IsEmpty()) {
                marks.flag = std::make_shared<std::atomic<bool>>(false);
                CSingleLock lock(&records.m_lock, TRUE);
                for (INT_PTR i = 0; i < records.GetSize(); ++i) records[i].marked = marks.flag;
            }
            const LRESULT answer = ::SendMessageW(m_window, WM_DBCHANGESDATA, 0, reinterpret_cast<LPARAM>(&records));
            if (answer == kDBChangesTaken && !params.updateSql.IsEmpty()) {
                DetectionPoint("changes-taken");
                // One short statement per row, run directly on this thread: a stop is seen
                // between rows, and the statement time-out bounds each.
                sql.SetAsyncExecution(FALSE);
                for (INT_PTR i = 0; i < records.GetSize() && !IsStopRequested(); ++i) {
                    CString update = params.updateSql;
                    // (the other placeholders as the detection SQL had them)
                    placeholders.ReplaceWithTransaction(update, records[i].transactionNr, backslashes);
                    if (!sql.ExecDirect(update, FALSE) && sql.GetStatus() != 0) {
                        CString text;
                        sql.GetDiagnosticText(text, nullptr, TRUE);
                        SendError(text, params);
                    }
                    sql.CloseStatement();
                }
                DetectionPoint("changes-marked");
            }
        }
    }
    return !IsStopRequested();
}

// ---- the handler --------------------------------------------------------------------------------

CDBChangesHandler::CDBChangesHandler() = default;

CDBChangesHandler::~CDBChangesHandler() {
    StopAll();
    // The workers may be sending to this thread's window: their messages are handled while
    // waiting for them.
    for (;;) {
        HANDLE waitFor = nullptr;
        {
            CSingleLock lock(&m_lock, TRUE);
            FreeEnded();
            if (m_stopping.GetSize() == 0) break;
            waitFor = m_stopping[0]->GetThreadHandle();
        }
        if (!waitFor) continue;
        MSG msg;
        if (::MsgWaitForMultipleObjects(1, &waitFor, FALSE, 200, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
}

void CDBChangesHandler::SetWindow(HWND window) {
    CSingleLock lock(&m_lock, TRUE);
    m_window = window;
}

CDBChangesThread* CDBChangesHandler::FindThread(LPCTSTR folderEntryId, LPCTSTR storeId) {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_threads.GetSize(); ++i) {
        CDBChangesThreadParams params = m_threads[i]->GetParams();
        if (params.folderEntryId == folderEntryId && params.storeId == storeId) return m_threads[i];
    }
    return nullptr;
}

BOOL CDBChangesHandler::StartDetection(LPCTSTR folderEntryId, LPCTSTR storeId, const CDynWhereParamEx& placeholders,
                                       BOOL offlineRecording) {
    CSingleLock lock(&m_lock, TRUE);
    FreeEnded();
    if (!m_window) return FALSE;
    CDBChangesThreadParams params;
    if (!params.ReadLink(folderEntryId, storeId, placeholders)) return FALSE;
    if (CDBChangesThread* running = FindThread(folderEntryId, storeId)) {
        running->SetParams(params);
        return TRUE;
    }
    auto* thread = new CDBChangesThread(params, m_window, offlineRecording);
    // A folder that records offline waits for the first offline check.
    if (offlineRecording) thread->SetOutlookOffline(TRUE);
    if (!thread->Start()) {
        delete thread;
        return FALSE;
    }
    m_threads.Add(thread);
    return TRUE;
}

void CDBChangesHandler::Retire(CDBChangesThread* thread) {
    thread->RequestStop();
    m_stopping.Add(thread);
}

void CDBChangesHandler::FreeEnded() {
    for (INT_PTR i = m_stopping.GetSize() - 1; i >= 0; --i) {
        CDBChangesThread* thread = m_stopping[i];
        if (thread->IsRunning()) continue;
        m_stopping.RemoveAt(i);
        delete thread;  // its thread has ended: the join inside returns at once
    }
}

BOOL CDBChangesHandler::StopDetection(LPCTSTR folderEntryId, LPCTSTR storeId) {
    CSingleLock lock(&m_lock, TRUE);
    FreeEnded();
    for (INT_PTR i = 0; i < m_threads.GetSize(); ++i) {
        CDBChangesThreadParams params = m_threads[i]->GetParams();
        if (params.folderEntryId == folderEntryId && params.storeId == storeId) {
            CDBChangesThread* thread = m_threads[i];
            m_threads.RemoveAt(i);
            Retire(thread);
            return TRUE;
        }
    }
    return FALSE;
}

void CDBChangesHandler::StopAll() {
    CSingleLock lock(&m_lock, TRUE);
    while (m_threads.GetSize() > 0) {
        CDBChangesThread* thread = m_threads[m_threads.GetSize() - 1];
        m_threads.RemoveAt(m_threads.GetSize() - 1);
        Retire(thread);
    }
    FreeEnded();
}

BOOL CDBChangesHandler::IsDetecting(LPCTSTR folderEntryId, LPCTSTR storeId) {
    return FindThread(folderEntryId, storeId) != nullptr;
}

INT_PTR CDBChangesHandler::GetDetectionCount() {
    CSingleLock lock(&m_lock, TRUE);
    FreeEnded();
    return m_threads.GetSize();
}

INT_PTR CDBChangesHandler::GetStoppingCount() {
    CSingleLock lock(&m_lock, TRUE);
    FreeEnded();
    return m_stopping.GetSize();
}

BOOL CDBChangesHandler::HasOfflineRecording() {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_threads.GetSize(); ++i)
        if (m_threads[i]->IsOfflineRecording()) return TRUE;
    return FALSE;
}

void CDBChangesHandler::SetOutlookOffline(BOOL offline) {
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < m_threads.GetSize(); ++i)
        if (m_threads[i]->IsOfflineRecording()) m_threads[i]->SetOutlookOffline(offline);
}

}  // namespace hookwell
