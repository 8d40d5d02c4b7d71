// CAdviseSink: watches one linked folder's contents table and turns the changes of its items
// into changes (CSinkEventData, changequeues.h) for the event manager's window, sent with
// WM_SINKEVENTDATA (lParam: the batch's array; answers 2 offline, 3 waiting for a delay, 4
// taken; anything else: not taken).
//
// - Snapshot: the table's rows (instance key, EntryID column, PR_LAST_MODIFICATION_TIME) read
//   when advised and after a re-read; a deleted row is named through it (a table notification
//   names a deleted row by its instance key only). The EntryID column is
//   PR_LONGTERM_ENTRYID_FROM_TABLE in EntryID mode 2, else PR_ENTRYID; mode 1 detects it at
//   the next read and stores it ("UseLongTermEntryId" and "Folder" of "Folders\<folder id>").
// - Kinds: 3 added, 4 deleted (only with "delete database record"; with the keys the key
//   cache knows, else without: the change queue then reads the item's own), 5 modified (with auto
//   save; a modification that left the modification time and the last-seen stamp as they
//   were gives nothing unless the read state is linked: "Unread" of the link's
//   "LinkedFields"). An empty folder with auto save also hears of new messages through the
//   store until its first table notification.
// - TABLE_CHANGED compares the old and the new snapshot both ways: a row that left gives its
//   delete, a row that came gives its add (a replaced row both), a row whose modification
//   time changed its modification; without a newer snapshot the base a pause kept is the old
//   one. So does a TABLE_ROW_DELETED whose instance key no snapshot holds (the row came and
//   went between reads, or its key changed): such a delete is never dropped unseen.
//   TABLE_RELOAD and TABLE_ERROR read the snapshot again.
// - Delivery: a batch found while the sink is paused waits in the sink's queue; otherwise the
//   queue goes in front of the batch and the whole is sent; a batch the window did not take
//   waits in the queue for the handler's flush.
// - Runs (the run engine): Pause(operation) before, then TrimOwnChanges, the run's own
//   changes put into the three run sets (AddedByRun, ModifiedByRun with an empty stamp,
//   DeletedByRun), Resume. Resume drops the queued changes the run made itself and gives a
//   queued delete without keys the keys the cache learnt meanwhile. An item the run modified
//   is stamped with the modification time of the run's last write of it when the run tells
//   it: its queued modification is dropped only while the item still shows that time; one
//   that shows another was changed again after the run's write, and its modification stays
//   queued and leaves the set (without the run's stamp the time the item shows at Resume is
//   taken). For 20 seconds after Resume a modification of an item the run modified, at its
//   stamp (else the one the sink saw first), is the run's own (IsOwnModification). The added and deleted sets age: when one holds more
//   than 100 entries and 600 seconds passed since the last aging, entries marked "D" go and
//   the others are marked.
// - Keys: UpdateKeyCache reads the snapshot and, when asked, the keys of the items the key
//   cache does not know (the item properties "HWPRIMNAMES" / "HWPRIMVALUES", or the folder's
//   key file with "PrimKeyStoreType" 1). ClearCopiedKeys removes the keys a new item carries
//   when "IgnorePrimaryKeyOnInsert" is on and key file storage is not.
// - Watch record (sinkcatchup.cpp): what the sink took of its folder, written when nothing of
//   it is on its way to the window; at advise the folder is compared with the record an earlier
//   sink kept and what changed while none watched is queued.
// Threads: notifications come on the store's thread, the rest on the module's main thread.
// One lock per sink guards its snapshots, instance keys, run sets and flags; the queue has the
// lock of its array (taken after the sink's). Nothing is sent while the sink's lock is held.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/collections.h"
#include "base/cstring.h"
#include "hookwell/changequeues.h"
#include "hookwell/watchrecord.h"
#include "mapi/mapidefs.h"
#include "sync/afxmt.h"

namespace hookwell {

inline constexpr int kEntryIdDetect = 1;
inline constexpr int kEntryIdLongTerm = 2;
inline constexpr int kEntryIdPlain = 3;
inline constexpr LONGLONG kOwnChangeWindowSeconds = 20;
inline constexpr LONGLONG kRunSetAgingSeconds = 600;
inline constexpr INT_PTR kRunSetAgingSize = 100;

// The text of a modification time: the decimal low part, then the decimal high part.
CString ModificationStampText(const FILETIME& time);

class CAdviseSink : public IMAPIAdviseSink {
public:
    CAdviseSink(HWND window, BOOL autoSave, BOOL deleteDBRecord, BOOL offlineRecording, LPCTSTR folderId,
                LPCTSTR storeId);
    virtual ~CAdviseSink();
    CAdviseSink(const CAdviseSink&) = delete;
    CAdviseSink& operator=(const CAdviseSink&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP_(ULONG) OnNotify(ULONG count, LPNOTIFICATION notifications) override;

    BOOL Advise(IMsgStore* store, IMAPITable* table, IMAPIFolder* folder, ULONG folderEntryIdSize,
                const BYTE* folderEntryId);
    BOOL Unadvise();

    // Runs (see above).
    void Pause(int operation);
    void TrimOwnChanges();
    // writeStamps (may be null): the modification stamp of the run's last write of each item it
    // saved, by EntryID; those items count as modified by the run, at that stamp.
    void AddRunChanges(const CStringArray* modified, const CStringArray* deleted, const CStringArray* added,
                       const CMapStringToString* writeStamps = nullptr);
    void Resume();
    BOOL IsWithinOwnChangeWindow();
    BOOL IsOwnModification(LPCTSTR entryId, const FILETIME& modified);
    BOOL UpdateKeyCache(BOOL force);
    void ApplyPendingKeyRemovals();
    // The run engine's own dispatch of pending notifications: while marked, a re-read is only
    // requested; EndDeferral does the requested one.
    void BeginDeferral();
    void EndDeferral();

    // The handler's flush: unless the sink is paused, its queue is taken out and sent to its
    // window (what the window does not take goes back before what came meanwhile); then the
    // watch record is kept when it changed.
    void FlushQueue();

    // The handler's view.
    void SetWindowAndFlags(HWND window, BOOL deleteDBRecord, BOOL autoSave, BOOL offlineRecording);
    void SetStopping() { m_stopping = true; }
    // On the module's thread before the owner's release: stops the notifications, applies the
    // pending key removals, unadvises and saves the EntryID mode.
    void Stop();
    void SetDeleteOnLastRelease() { m_deleteOnLastRelease = true; }
    BOOL IsPaused();
    // Auto save or delete database record: the runs of its folder pause it.
    BOOL WatchesChanges();
    void GetSwitches(BOOL& deleteDBRecord, BOOL& autoSave, BOOL& offlineRecording);
    // Its folder had no items when it was advised.
    BOOL WasEmptyAtAdvise();
    HWND GetWindow();
    const CString& GetFolderId() const { return m_folderId; }
    const CString& GetStoreId() const { return m_storeId; }
    CSinkEventDataArray& Queue() { return m_queue; }
    BOOL HasStoreAdvise();
    int GetEntryIdMode();
    INT_PTR GetSnapshotRowCount();
    BOOL IsAddedByRun(LPCTSTR entryId);

private:
    struct Row {
        std::vector<BYTE> instanceKey;
        std::vector<BYTE> entryId;
        bool hasEntryId = false;
        FILETIME modified{};
        bool hasModified = false;
    };
    using Rows = std::vector<Row>;
    struct KnownKey {
        std::vector<BYTE> instanceKey;
        CString entryId;
    };
    struct Batch;

    // Under m_lock.
    BOOL QueryRows();
    void SaveEntryIdMode();
    BOOL FindEntryIdByInstanceKey(const SPropValue& key, CString& entryId, FILETIME* oldTime,
                                  const FILETIME* newTime);
    void KeepLargerSnapshotAsBase();
    void OnObjectCreated(const OBJECT_NOTIFICATION& note, Batch& batch);
    void OnRowAdded(const TABLE_NOTIFICATION& note, Batch& batch);
    void OnRowDeleted(const TABLE_NOTIFICATION& note, Batch& batch);
    void OnRowModified(const TABLE_NOTIFICATION& note, Batch& batch);
    // Whether the item no longer lies in this folder: it cannot be found, or its parent is
    // another folder. FALSE when that cannot be told.
    BOOL ItemLeftFolder(const CString& entryId);
    void OnTableChanged(Batch& batch);
    void ConfirmRowOrReRead(const TABLE_NOTIFICATION& note, const CString& entryId, Batch& batch);
    void RememberInstanceKey(const TABLE_NOTIFICATION& note, const CString& entryId);
    // The rows of a snapshot being replaced that the new one lacks (they left between the two
    // reads, their delete notification perhaps still on its way) stay known by instance key.
    void KeepLeftRowsKnown(const Rows& old, const Rows& now);
    void ForgetInstanceKey(const std::vector<BYTE>& key);
    void AddEvent(Batch& batch, const CString& entryId, int kind, const CPrimKeyCache& key);
    BOOL ReadItemKeys(const CString& entryId, CPrimKeyCache& key);
    BOOL ReadMessageKeys(IMessage* item, CPrimKeyCache& key);
    BOOL ClearCopiedKeys(const CString& entryId);
    void AgeRunSets();
    BOOL ChangedSinceRunWrite(const CString& entryId, const CString& runStamp, CMapStringToString& current,
                              BOOL& currentRead);
    // The watch record (under m_lock): an item seen at a modification time (none: not known),
    // an item gone; CatchUp compares the folder's rows with the record the last sink of the
    // folder kept and queues the differences; SeedWatchRecord takes the folder's rows as seen.
    void SeeItem(const CString& entryId, const FILETIME* modified);
    void UnseeItem(const CString& entryId);
    void CatchUp();
    void SeedWatchRecord();
    // Not under m_lock.
    void Deliver(Batch& batch);
    void ReRead();
    // Writes the watch record when it changed, nothing is on its way to the window and the queue
    // is empty (so that the file never runs ahead of what the window has taken); unless `now`,
    // at most once a second.
    void KeepWatchRecord(BOOL now);

    LONG m_refs = 1;
    CCriticalSection m_lock;
    int m_runOperation = 0;
    CMapStringToString m_addedByRun;
    CMapStringToString m_modifiedByRun;
    CMapStringToString m_deletedByRun;
    CSinkEventDataArray m_queue;
    ULONG_PTR m_tableConnection = 0;
    ULONG_PTR m_storeConnection = 0;
    BOOL m_deleteDBRecord;
    BOOL m_autoSave;
    BOOL m_offlineRecording;
    ULONG m_namesTag = 0;
    ULONG m_valuesTag = 0;
    int m_entryIdMode = kEntryIdDetect;
    BOOL m_deferral = FALSE;
    BOOL m_reReadRequested = FALSE;
    BOOL m_keyFileStorage = FALSE;
    CStringArray m_pendingKeyRemovals;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_deleteOnLastRelease{false};
    CString m_folderId;
    CString m_storeId;
    BOOL m_ignoreCopiedKeys = TRUE;
    BOOL m_readStateLinked = FALSE;
    LONGLONG m_lastResume = 0;
    LONGLONG m_lastTrim = 0;
    BOOL m_paused = FALSE;
    HWND m_window;
    IMsgStore* m_store = nullptr;
    IMAPITable* m_table = nullptr;
    IMAPIFolder* m_folder = nullptr;
    std::unique_ptr<Rows> m_latest;
    std::unique_ptr<Rows> m_base;
    // Instance keys that no snapshot holds (one per key): those the notifications named before
    // a read held them, and those of rows a replaced snapshot held and the new one lacks. A
    // snapshot read takes over those it holds and leaves the others, so that a later delete of
    // such a row is still named.
    std::vector<KnownKey> m_instanceKeys;
    ULONG m_rowsAtAdvise = 0;
    // The watch record: kept while the sink watches changes and its folder's rows could be read.
    BOOL m_keepsRecord = FALSE;
    std::map<std::wstring, CWatchedItem> m_seen;
    ULONGLONG m_seenVersion = 0;
    ULONGLONG m_seenKeptAt = 0;
    std::atomic<ULONGLONG> m_seenKept{0};
    // Batches made or sent and not yet answered by the window.
    std::atomic<int> m_delivering{0};
    CCriticalSection m_recordWriteLock;
};

}  // namespace hookwell
