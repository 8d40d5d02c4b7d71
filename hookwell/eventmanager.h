// CEventManager: the hidden window through which everything that starts a run reaches the run
// engine. It lives on the thread of the connection object, which makes it on first need and
// deletes it when it shuts down; it owns the module's one database interface object
// ("Ledgerlane.DBInterface"), the queues that change tracking fills from its threads, the run
// log operations and the window's timers.
//
// - EnsureWindow: the window (template 245, modeless, no parent, hidden, disabled) made once,
//   with timer 100 (300 ms: queued log texts; the change queues and the schedule hook in
//   there) and the offline-check timer 300 (1000 ms); a later call only hides and disables it.
// - GetDBInterface: made on first use by its class id (every context, run, asked for
//   IDBInterface; only exactly S_OK counts), told when the connection object runs outside
//   Outlook (SetRunOutside). A failure shows "Please close Outlook and reinstall Orvantis.
//   Error create COM object:Ledgerlane.DBInterface" once and disables the module's boxes;
//   the queues are kept, the boxes of user commands still show, and a later successful
//   creation ends the disabled state. ReleaseDBInterface: BeforeExit, release.
// - Registered messages (answers): WM_SINKEVENTDATA copies the sink's changes into the change
//   queue, writes the queue to the store-run journal (offlinefile.cpp) and answers 3 with an
//   "OutlookChangeDelay" above 0, else 2 while Outlook is offline, else 4; WM_DBCHANGESDATA copies the records into the database change queue (15);
//   WM_DBCHANGESERROR writes the text to the run log now (wParam 1) or queues it (15).
// - LogMessage (now; dropped without a database interface object), QueueLogMessage (any
//   thread) and FlushQueuedLogMessages (timer 100: written with status 2 once a database
//   interface object exists). COM failures of the log calls are raised as _com_error.
// - IsReady: the window exists and the connection object is there and not closing.
// - SyncFolder: the run engine (runengine.cpp); the folder's sink is paused for the run and
//   told the run's own changes after it; a sink that watches no changes is taken off the
//   folder for the run (unless it holds changes) and attached anew after it.
// - The folder sinks and detection threads of change tracking and the schedule hook in at
//   the marked places; the linked folders are watched by the watch task and WatchFolder
//   (watchfolders.cpp).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "afx/dialog.h"
#include "base/collections.h"
#include "base/cstring.h"
#include "hookwell/changequeues.h"
#include "hookwell/dbchanges.h"
#include "hookwell/eventhandler.h"
#include "framework/core/linkstore.h"
#include "framework/data/linkinfo.h"
#include "hookwell/taskinfo.h"
#include "ledgerlane/interfaces.h"
#include "outlook/olinterfaces.h"
#include "sync/afxmt.h"

namespace hookwell {

class CTetherlink;

inline constexpr UINT kEventManagerTemplate = 245;
inline constexpr UINT_PTR kQueueTimer = 100;
inline constexpr UINT_PTR kOfflineCheckTimer = 300;
inline constexpr UINT kQueueTimerMs = 300;
inline constexpr int kLogStatusQueued = 2;

// Operations of the run engine.
enum SyncOperation : int {
    kSyncLoad = 0,
    kSyncStore = 1,
    kSyncLoadAndStore = 2,
    kSyncStoreAndLoad = 3,
    kSyncNothing = 4,
    kSyncLoadDBChanges = 5,
};

class CEventManager : public CDialog, public CModalCall {
public:
    explicit CEventManager(CTetherlink* owner);
    ~CEventManager() override;

    BOOL EnsureWindow();
    BOOL IsReady();
    CTetherlink* GetOwner() const { return m_owner; }

    IDBInterface* GetDBInterface(IDBInterface** out);
    void ReleaseDBInterface();
    BOOL HasDBInterface() const { return m_dbInterface != nullptr; }

    void LogMessage(LPCWSTR text, BOOL close, BOOL keepOpen);
    void LogMessageResource(UINT id);
    void QueueLogMessage(LPCWSTR text);
    void QueueLogMessageResource(UINT id);
    void FlushQueuedLogMessages();
    INT_PTR QueuedLogCount();

    void SetOfflineCheckTimer(UINT periodMs);
    UINT GetOfflineCheckPeriod() const { return m_offlinePeriod; }
    BOOL GetOutlookOffline() const { return m_outlookOffline; }
    void SetOutlookOffline(BOOL offline) { m_outlookOffline = offline; }

    // The busy mark of guarded operations.
    int GetBusy() const { return m_busy; }
    void SetBusy(int busy) { m_busy = busy; }

    CSinkEventDataArray& ChangeQueue() { return m_changes; }
    // The folder sinks (given this window and the Outlook namespace when the window is made;
    // flushed and closed when it goes).
    CMAPIEventHandler& SinkHandler() { return m_sinkHandler; }
    CDBChangeRecordArray& DBChangeQueue() { return m_dbChanges; }
    // The database change detection of the linked folders (told this window when it is made;
    // stopped when it goes).
    CDBChangesHandler& DBChangesHandler() { return m_dbChangesHandler; }

    // The EntryIDs of the linked folders (the registry's order); empty without a database
    // interface object. (The schedule's filter of disabled and unopenable folders joins here.)
    void GetAllLinkedFolders(CStringArray& list, BOOL filter);

    // Outlook lookups (null on failure).
    MAPIFolder* GetCurrentFolder();
    // The namespace's top-level folders (the connection object's namespace when none is
    // given); without one 21007 is shown and queued for the run log.
    IDispatch* GetNamespaceFolders(IDispatch* nameSpace);
    IDispatch* GetActiveExplorer();
    BOOL IsFolderLinked(MAPIFolder* folder, CString* entryId = nullptr, CString* storeId = nullptr);
    void GetOutlookUser(CString& userName, CString& email);

    // The run engine: one run of one folder (null: Outlook's current folder, which must be
    // linked); the folder reference is taken over and released.
    HRESULT SyncFolder(int operation, BOOL selectedOnly, MAPIFolder* folder, const CStringArray* firstList,
                       const CStringArray* secondList, BOOL ignoreNotLinked, LPCWSTR keyFormat);

    // CModalCall: watching the linked folders (change tracking hooks in here).
    void Run(CDlgTaskInfo* window) override;

    BOOL OnInitDialog() override;
    // Every message of the window is a call under way of the connection object: a stop that
    // comes in while it is handled (a run waits inside a call) is carried out after it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnSinkEventData(WPARAM wParam, LPARAM lParam);
    LRESULT OnDBChangesData(WPARAM wParam, LPARAM lParam);
    LRESULT OnDBChangesError(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnPaint();

private:
    void HideAndDisable();

    CTetherlink* m_owner;
    IDBInterface* m_dbInterface = nullptr;
    UINT m_offlinePeriod = 1000;
    UINT_PTR m_offlineTimerId = 0;
    CCriticalSection m_logLock;
    CStringArray m_queuedLog;
    int m_busy = 0;
    CSinkEventDataArray m_changes;
    CMAPIEventHandler m_sinkHandler;
    CDBChangeRecordArray m_dbChanges;
    CDBChangesHandler m_dbChangesHandler;
    BOOL m_outlookOffline = FALSE;


public:
    // ---- folder lookup, shared mailboxes, relinking (folderlookup.cpp, sharedmailboxes.cpp,
    // relink.cpp) ------------------------------------------------------------------------------
    // A default folder of another user's mailbox: its store, the mailbox text through which it
    // was opened and its default-folder type.
    struct CDefaultFolderKey {
        CString storeId;
        CString mailbox;
        int folderType = 0;
    };
    // The folder of a linked EntryID (owned; null when not found, refused or failed); errors
    // caught on the way are appended to `errors` ("EntryID:<id> <text>").
    MAPIFolder* GetFolderFromID(const CString& entryId, IDispatch* nameSpace, CStringArray* errors,
                                LPCWSTR storeId);
    BOOL CollectStores(IDispatch* nameSpace, CMapStringToString& stores, CStringArray* errors);
    void ClearStoreTable() { m_storeTable.RemoveAll(); }
    const CMapStringToString& StoreTable() const { return m_storeTable; }
    // How often Outlook was asked to open a folder by its ids.
    int FolderOpenCount() const { return m_folderOpenCount; }
    BOOL OpenSharedMailboxes();
    IDispatch* RegisterSharedDefaultFolders(IDispatch** first, IDispatch* recipient, IDispatch* nameSpace,
                                            const CString& mailbox);
    MAPIFolder* GetSharedDefaultFolderByName(IDispatch* nameSpace, const CString& mailbox, int folderType);
    const std::map<std::wstring, CDefaultFolderKey>& SharedFolderTable() const { return m_sharedFolders; }
    const COutlookUserInfo& GetOutlookUser();
    int GetOutlookVersion();
    void RelinkFolders();
    IDispatch* FindFolderByPath(const CString& path, IDispatch* nameSpace, IDispatch* folders, BOOL exact,
                                CDlgTaskInfo* window, BOOL descend);
    BOOL RelinkFolder(IDispatch* folder, const CString& oldEntryId);
    CFolderFilter& FolderFilter() { return m_folderFilter; }

    // ---- the schedule (schedule.cpp) ----------------------------------------------------------
    void ApplySchedule(BOOL atStartup);
    void LoadSyncSettings();
    void FilterScheduledFolders(CStringArray& folders, CStringArray* types);
    void StartScheduledRun(LPCWSTR taskName);
    void ScheduledRunStep();
    void StopSchedule();
    // Timer 3: a request of the outside scheduler ("TaskRun"), taken only while this process
    // owns "OVSyncMutex" (tried without waiting).
    void TakeTaskRequest();
    // The timers of the schedule and their periods as armed (0: not armed).
    UINT ArmedTimerPeriod(UINT_PTR id) const;
    int RunPosition() const { return m_runPosition; }
    const CString& RunTaskName() const { return m_runTaskName; }
    BOOL HoldsTaskLock() const { return m_taskLockHeld; }
    BOOL IsScheduleEnabled() const { return m_scheduleEnabled; }
    int ScheduleKind() const { return m_scheduleKind; }
    int IntervalMinutes() const { return m_intervalMinutes; }
    const CStringArray& ScheduledFolders() const { return m_scheduledFolders; }
    void DisarmStartupTimerForTest() { DisarmTimer(2); }
    // Called by SyncFolder after the run's steps, while the folder's sink is still held or
    // taken off and before it learns the run's own changes (a test changes the folder from
    // another process there). Empty: nothing is called.
    void SetRunHeldHookForTest(std::function<void()> hook) { m_runHeldHook = std::move(hook); }

    // ---- commands (commands.cpp) -----------------------------------------------------------
    LRESULT OnComBarButton(WPARAM wParam, LPARAM lParam);
    // folderFound: whether Outlook's current folder could be had (its lookup shows why not).
    BOOL IsCommandEnabled(UINT command, BOOL* linked = nullptr, CString* folderName = nullptr,
                          BOOL* folderFound = nullptr);
    // createErrorShown: the database interface object's creation error was shown by the check.
    void ShowCommandRefusal(BOOL linked, const CString& folderName, BOOL createErrorShown = FALSE);
    HRESULT RunConfiguration();
    void RunMailing();

private:
    void ReportCreateError(const CString& leaf, const CString& parentPath);
    void ArmTimer(UINT_PTR id, UINT periodMs);
    void DisarmTimer(UINT_PTR id);
    void ReleaseTaskLock();
    // The schedule's own part of WM_TIMER; FALSE for timers it does not handle.
    BOOL OnScheduleTimer(UINT_PTR id);
    void LogScheduleLine(LPCWSTR text, BOOL close, BOOL keepOpen);

    BOOL m_scheduleEnabled = FALSE;
    int m_scheduleKind = 0;
    int m_intervalMinutes = 60;
    CStringArray m_scheduledFolders;
    CStringArray m_syncTypes;
    int m_runPosition = -1;
    CString m_runTaskName;
    BOOL m_taskLockHeld = FALSE;
    BOOL m_runOffline = FALSE;
    UINT_PTR m_intervalTimerId = 0;
    std::map<UINT_PTR, UINT> m_armedTimers;
    std::function<void()> m_runHeldHook;

    CMapStringToString m_storeTable;
    CMapStringToString m_storeCache;
    std::map<std::wstring, CDefaultFolderKey> m_sharedFolders;
    int m_folderOpenCount = 0;
    COutlookUserInfo m_user;
    CFolderFilter m_folderFilter;

public:
    // ---- the Outlook change queue and the offline change file (outlookchanges.cpp,
    // offlinefile.cpp) --------------------------------------------------------------------------
    // One step of the queue timer: the due changes of one folder stored through the run engine.
    void ProcessOutlookChanges();
    // Whether Outlook works offline (the connection object's namespace when none is given);
    // the answer is kept as the Outlook-offline flag.
    BOOL IsOutlookOffline(IDispatch* nameSpace);
    // TRUE when the batch needs nothing more (empty, or now in the offline change file); with a
    // folder, only when its link records offline.
    BOOL SaveOfflineChanges(CSinkEventDataArray& batch, IDispatch* folder);
    BOOL HasOfflineChanges();
    // FALSE only when the offline change file cannot be read.
    BOOL ReplayOfflineChanges();
    // -1 not yet known, 0 nothing recorded, 1 recorded changes wait in the file.
    int OfflineChangesState() const { return m_offlineState; }
    // "OfflineFile" of the administrator options; with `create` an unset one becomes
    // "OVOffline.ov" in the temporary directory and is written back.
    CString GetOfflineFilePath(BOOL create);
    // Batches waiting for another try: of folders that could not be opened, or whose store run
    // failed.
    INT_PTR HeldOutlookBatchCount() const { return static_cast<INT_PTR>(m_heldBatches.size()); }
    // The store-run journal beside the offline change file ("<OfflineFile>.run"; empty while
    // "OfflineFile" is unset).
    CString GetStoreRunJournalPath();
    // Called right before the run engine stores a batch (a test stops the process there).
    void SetOutlookStoreHookForTest(std::function<void()> hook) { m_outlookStoreHook = std::move(hook); }

private:
    struct CHeldOutlookBatch {
        ULONGLONG nextTry = 0;
        std::vector<CSinkEventData> events;
    };
    enum class HoldReason { FolderNotOpened, StoreRunFailed };
    BOOL TakeHeldOutlookBatch(CSinkEventDataArray& batch, BOOL takeAll);
    BOOL JoinHeldOutlookBatch(const CSinkEventDataArray& batch);
    void HoldOutlookBatch(const CSinkEventDataArray& batch, HoldReason why, const CString& error);
    void StoreOutlookBatch(CSinkEventDataArray& batch, IDispatch* nameSpace, BOOL offline, BOOL held);
    void RunOutlookChangeStep();
    void SaveQueuedChangesAtDestroy();
    void LogDroppedOutlookChange(const CSinkEventData& change, LPCWSTR reason);
    BOOL LoadOfflineChangeFile(const CString& path, CSinkEventDataArray& events);
    // Reads the journal a window before this one left, once; FALSE when it cannot be read.
    BOOL TakeEarlierStoreRunJournal();
    // Writes the journal: the earlier window's changes not yet replayed, the changes given up
    // after failed store runs, every held batch, the running batch (when given) and the queue;
    // removes it when all are empty. FALSE (logged) when it cannot be kept.
    BOOL WriteStoreRunJournal(const CSinkEventDataArray* running);
    void ClearStoreRunJournal();

    int m_offlineState = -1;
    // The leading changes of the offline change file that were queued already: its emptying
    // write after their replay failed. They are not queued again; the next write of the file
    // that works leaves them out.
    INT_PTR m_offlineQueuedCount = 0;
    std::vector<CHeldOutlookBatch> m_heldBatches;
    // Folder (EntryID "|" StoreID) -> when it first could not be opened.
    std::map<std::wstring, ULONGLONG> m_heldFailures;
    // Folder -> when its store run first failed (since its last run that worked).
    std::map<std::wstring, ULONGLONG> m_storeRunFailures;
    // The store-run journal: whether the earlier window's content was read (or set aside), that
    // content until the replay queues it, and the changes given up after failed store runs,
    // kept there for the next start.
    BOOL m_runJournalTaken = FALSE;
    std::vector<CSinkEventData> m_runJournalEarlier;
    std::vector<CSinkEventData> m_runJournalKept;
    std::function<void()> m_outlookStoreHook;

public:
    // ---- watching the linked folders (watchfolders.cpp) ---------------------------------------
    // The watch task in the task window (hidden when the connection object runs without the
    // add-in): every linked folder gets its sink and, where its link asks for it, its database
    // change detection. Nothing without a connection object.
    void RunWatchTask();
    // The watch task itself (the CModalCall operation): all sinks removed and all detection
    // stopped, the folder filter read again, then each linked folder that opens watched
    // (WatchFolder) and its detection started or stopped, "%d of %d: Caching %s" in the window.
    void WatchLinkedFolders(CDlgTaskInfo* window);
    // One folder's sink attached or updated with the switches its link gives now (GetDBFlags);
    // with autoLoad, a folder and the link's automatic load, the selected items are loaded
    // first (not while a folder that records offline finds Outlook offline). The folder is
    // taken over and released (may be null); offlineRecording (may be null) gets 1 or 0.
    // Errors are shown as warnings (never E_ABORT); nothing escapes.
    void WatchFolder(LPCWSTR entryId, LPCWSTR storeId, BOOL autoLoad, MAPIFolder* folder, int* offlineRecording);
    // Starts or refreshes the folder's detection when its link has "EnableDBChangeDetection" 1
    // (the placeholders from the Outlook user and the folder's store), else stops it. TRUE.
    BOOL UpdateDBChangeDetection(MAPIFolder* folder, LPCWSTR entryId, LPCWSTR storeId, int offlineRecording);
    // Loads the linked items among the first 50 of the active explorer's selection that were
    // not in the selection looked at last time; skipped while busy or closing.
    void AutoLoadFolder(MAPIFolder* folder);
    // The EntryIDs looked at by the last automatic load.
    const CMapStringToString& PreviousSelection() const { return m_previousSelection; }

private:
    CMapStringToString m_previousSelection;

    // ---- database changes (dbchangeload.cpp) ------------------------------------------------
public:
    // WM_DBCHANGESDATA: the records are appended to the queue and the queue is written to the
    // database change journal (dbchangejournal.h) before the answer 15; when the journal
    // cannot be written nothing is queued and the answer is 0, so the worker marks nothing
    // and finds the rows again.
    LRESULT QueueDBChanges(CDBChangeRecordArray* records);
    // One step of the queue timer: the first group of one folder (up to a record whose row its
    // detection worker has still to mark: it waits for the next steps) is loaded (operation 5 with
    // the keys of its "i"/"u" and "d" records) or, at an "r", the whole folder is loaded once;
    // other operations are skipped. The group leaves the journal after its run returned. A
    // folder that cannot be opened keeps its group for later steps for
    // kDBChangeRetrySeconds from its first failure; then the group is dropped and every
    // dropped change is logged. A run cut by a stop or a cancel (E_ABORT), or left by an error,
    // puts its group back (it stays in the journal); so does a run that failed, for
    // kDBChangeRetrySeconds from the folder's first failed load, after which its changes are
    // dropped and logged. After E_ABORT or a failure the queue waits
    // kDBChangeCancelPauseSeconds before its next step.
    void ProcessDBChanges();
    // At the window's start: the queue becomes what the journal holds; a damaged journal is
    // set aside (logged) and the queue starts empty. FALSE for a damaged journal.
    BOOL ReplayDBChangeJournal();
    CString GetDBChangeJournalFile() const { return m_dbJournalPath; }
    static constexpr ULONGLONG kDBChangeRetrySeconds = 300;
    static constexpr ULONGLONG kDBChangeCancelPauseSeconds = 10;

private:
    BOOL WriteDBChangeJournal(CString& error);
    void RequeueDBChangeGroup(CDBChangeRecordArray& group, BOOL first);
    void LogDroppedDBChanges(const CDBChangeRecordArray& group, LPCWSTR reason);

    CDBChangeRecordArray m_dbInFlight;
    CString m_dbJournalPath;
    std::map<std::wstring, ULONGLONG> m_dbFolderFailedSince;
    ULONGLONG m_dbQueueResumeAt = 0;  // SinkEventNow() time before which no group is loaded
    std::map<std::wstring, ULONGLONG> m_dbLoadFailedSince;

    DECLARE_MESSAGE_MAP()
};

// Whether Outlook works offline: NameSpace.Offline, or from level 2 on cached-disconnected
// Exchange; FALSE at level 0 or without a namespace.
BOOL ReadOutlookOffline(IDispatch* nameSpace, int level);

}  // namespace hookwell
