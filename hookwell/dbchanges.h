// Database change detection: one worker per linked folder that polls the link's data source
// and hands what it found to the event manager's window.
//
// - CDynWhereParamEx: the placeholders of the detection and update SQL: those of the WHERE
//   filter (dynwhereparam.h), filled from the Outlook user and folder records it holds, and
//   "{_DETECT_TRAN_NR}". Copying copies the two records (the texts), not the map.
//   ReplaceDetectPlaceholders(sql, login, user name, transaction number) fills the map and
//   replaces every placeholder in the text as the WHERE filter does: every value, the
//   transaction number included, goes in with its quotes doubled (or as a quoted literal
//   outside quotes), so no value can end the literal it stands in.
// - CDBChangesThreadParams: what one worker needs of its folder link (registry section
//   "Folders\<EntryID>": "DataSource", "Login", the stored password, "DBDetectionSQL",
//   "DBDetectionUpdateSQL", "DBDetectionSeconds"). ReadLink fills it; the interval is
//   max(seconds, 1) seconds, the connection and statement time-out min(max(seconds, 1) x 10,
//   300) seconds.
// - CDBChangesThread: one worker (CWorkerThread) and the abort object of its statements
//   (aborted while its stop event is set). One cycle (DoWork): pause while the folder records
//   offline and Outlook is offline (1 s steps); take one count of the process-shared semaphore
//   "DBChangesExecLock" (200 ms tries); wait for "ExecDBChanges" (200 ms steps, the count
//   held); connect; run the detection SQL; read the rows (ReadChangeRecords); send them with
//   WM_DBCHANGESDATA; only on the answer 15 run the update SQL once per record, in order
//   (with an update SQL the records carry a flag that turns true once these marks are done or
//   given up: the window loads a record only then, reading its row as it stands after its mark);
//   disconnect, give the count back, wait the interval. Each cycle connects anew and keeps
//   nothing open after it: only the cycles that run hold a connection of the data source
//   (so "DBChangesExecLock" bounds them too), and a refreshed link counts from the next
//   cycle on. Errors go to the window with WM_DBCHANGESERROR ("DB change detection
//   Error:%s Folder:%s") and the cycle is tried again after the interval. Every wait looks at
//   the stop event at least every 200 ms and a running statement is given up through the
//   abort object, so a stop ends the worker within about 200 ms.
//   ReadChangeRecords: fewer than two columns, or a row whose value count is not the column
//   count: FALSE with "Wrong result format" (the records read are dropped). Column 1 is the
//   transaction number, the first character of lower-cased column 2 the operation ('u' when
//   empty), columns 3 to n the key (names and values joined with a tab).
// - "DBChangesExecLock": made by the first worker of the process with the count
//   "MaxDBDetectExec" (Settings\AdminOptions; a value below 1 is written back as 3) and kept
//   to the process's end; ReadMaxDBDetectExec is that reading.
// - CDBChangesHandler (a member of the event manager): the workers, keyed by the folder's
//   EntryID and StoreID (exact comparison). StartDetection starts one, or refreshes the
//   parameters of the one that already serves the folder (its interval stays); FALSE while
//   the handler has no window, when the link's password cannot be read or the thread cannot
//   start. StopDetection stops one (FALSE when none serves the folder); StopAll stops every
//   one. A stop never waits for the worker (it may be sending to the window that stops it):
//   the worker is asked to end and set aside; workers that ended are freed at the handler's
//   next call, and the destructor waits for the rest while it handles what they send.
//   SetOutlookOffline writes the offline check's answer into every worker of a folder that
//   records offline (those start paused until the first check found Outlook online).
//   Thread rule: every member may be called from any thread; the handler's lock guards the
//   list, each worker's lock its parameters and offline flag.
#pragma once

#include <memory>

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/core/workerthread.h"
#include "framework/data/dynwhereparam.h"
#include "framework/data/linkinfo.h"
#include "framework/data/ovsqlobject.h"
#include "hookwell/changequeues.h"
#include "sync/afxmt.h"
#include "win/winuser.h"

namespace hookwell {

inline constexpr wchar_t kDBChangesExecLock[] = L"DBChangesExecLock";
inline constexpr wchar_t kWrongResultFormat[] = L"Wrong result format";
inline constexpr LRESULT kDBChangesTaken = 15;

class CDynWhereParamEx : public CDynWhereParam {
public:
    CDynWhereParamEx() = default;
    CDynWhereParamEx(const CDynWhereParamEx& other) : CDynWhereParam() { CopyTexts(other); }
    CDynWhereParamEx& operator=(const CDynWhereParamEx& other) {
        if (this != &other) CopyTexts(other);
        return *this;
    }

    BOOL SetParams(LPCTSTR dbLoginUser, LPCTSTR dbUserName, const COutlookUserInfo* outlookUser,
                   const CExchangeFolderInfo* folder) override;
    void ReplaceDetectPlaceholders(CString& sql, LPCTSTR dbLoginUser, LPCTSTR dbUserName, LPCTSTR transactionNr,
                                   BOOL backslashEscapes = FALSE);
    // The same with the map as the last fill left it, only the transaction number set anew
    // (the update SQL of each record of a cycle).
    void ReplaceWithTransaction(CString& sql, LPCTSTR transactionNr, BOOL backslashEscapes = FALSE);

    COutlookUserInfo m_user;
    CExchangeFolderInfo m_folder;

private:
    void CopyTexts(const CDynWhereParamEx& other) {
        m_user = other.m_user;
        m_folder = other.m_folder;
    }
};

struct CDBChangesThreadParams {
    CString folderEntryId;
    CString storeId;
    CString dataSource;
    CString login;
    CString password;
    int timeout = 30;
    CString detectionSql;
    CString updateSql;
    int pollingSeconds = 30;
    CDynWhereParamEx placeholders;

    // The link's values; FALSE (nothing changed) when its stored password cannot be read.
    BOOL ReadLink(LPCTSTR entryId, LPCTSTR store, const CDynWhereParamEx& source);
    // The worker interval (ms) and the time-out (s) of a polling time.
    static int IntervalOf(int seconds);
    static int TimeoutOf(int seconds);
};

// Named points of a detection cycle where a test process may stop itself dead (as a kill
// would) or act between the steps: "changes-taken" after the window took a batch and before
// the update SQL marks its rows; "changes-marked" after the update SQL marked them;
// "cycle-started" and "cycle-ended" while a worker holds its count of "DBChangesExecLock" (after
// "ExecDBChanges" was seen set, and before the count is given back).
// Set before any worker starts; nullptr removes the hook.
using DetectionPointHook = void (*)(const char* point);
void SetDetectionPointHook(DetectionPointHook hook);

// "MaxDBDetectExec" (a value below 1 written back as 3).
int ReadMaxDBDetectExec();
// The process's "DBChangesExecLock" (made on first use; null when it cannot be made).
HANDLE DBChangesExecLock();

class CDBChangesThread : public CWorkerThread, public CAbortObject {
public:
    CDBChangesThread(const CDBChangesThreadParams& params, HWND window, BOOL offlineRecording);
    ~CDBChangesThread() override;

    BOOL DoWork() override;
    BOOL IsAborted() override { return IsStopRequested(); }
    // One detection cycle on the calling thread, without the pauses, the semaphore and the
    // wait for "ExecDBChanges" (measures); FALSE when a stop was seen.
    BOOL DetectOnce();

    void SetParams(const CDBChangesThreadParams& params);
    CDBChangesThreadParams GetParams();
    BOOL IsOfflineRecording() const { return m_offlineRecording; }
    void SetOutlookOffline(BOOL offline);
    BOOL IsOutlookOffline();

    // Reads the result of `sql` into records of this worker's folder; see the header.
    BOOL ReadChangeRecords(CSQLObject& sql, CDBChangeRecordArray& records, CString& error, BOOL& notStopped);
    // Sends the error text to the window; then waits the interval when asked (its answer),
    // else TRUE.
    BOOL ReportError(const CString& text, BOOL wait);

    // How many connections the worker opened (tests look).
    long ConnectCount() const { return m_connects.load(); }

private:
    BOOL RunCycle(const CDBChangesThreadParams& params);
    void SendError(const CString& text, const CDBChangesThreadParams& params);

    CDBChangesThreadParams m_params;
    const BOOL m_offlineRecording;
    CCriticalSection m_lock;
    HWND m_window;
    BOOL m_outlookOffline = FALSE;
    std::atomic<long> m_connects{0};
};

class CDBChangesHandler {
public:
    CDBChangesHandler();
    virtual ~CDBChangesHandler();

    // The event manager's window, the target of every message of detection (0: none yet).
    void SetWindow(HWND window);

    BOOL StartDetection(LPCTSTR folderEntryId, LPCTSTR storeId, const CDynWhereParamEx& placeholders,
                        BOOL offlineRecording);
    BOOL StopDetection(LPCTSTR folderEntryId, LPCTSTR storeId);
    void StopAll();

    BOOL IsDetecting(LPCTSTR folderEntryId, LPCTSTR storeId);
    INT_PTR GetDetectionCount();
    // TRUE when a worker records offline (the offline check is asked only then).
    BOOL HasOfflineRecording();
    void SetOutlookOffline(BOOL offline);
    // The worker of a folder (null when none); it stays valid until it is stopped.
    CDBChangesThread* FindThread(LPCTSTR folderEntryId, LPCTSTR storeId);
    // Workers stopped whose threads still run.
    INT_PTR GetStoppingCount();

private:
    void Retire(CDBChangesThread* thread);
    void FreeEnded();

    CCriticalSection m_lock;
    HWND m_window = nullptr;
    CArray<CDBChangesThread*, CDBChangesThread*> m_threads;
    CArray<CDBChangesThread*, CDBChangesThread*> m_stopping;
};

}  // namespace hookwell
