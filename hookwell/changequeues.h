// The queues through which change tracking hands its work to the event manager's window, and
// the moves that take the next batch out of them.
//
// - CSinkEventData: one queued Outlook change: the item's EntryID, the folder's EntryID and
//   StoreID, the event type (3 added, 4 deleted, 5 modified; 0 in a new record), the item's
//   key entry and a time stamp (milliseconds since 1970 of the machine's clock,
//   platform/time/clock.h: SinkEventNow). Copied whole. Serialize writes or reads the first
//   five fields (the stamp is not kept).
// - CSinkEventDataArray: an array of them with its own lock (recursive for its holder); every
//   operation below holds it, and code that walks the elements itself takes it first.
//   AddEvent appends a record stamped now. MergeAtFront(other) puts in front, in the other's
//   order, the other's changes that this array does not hold yet (SameEvent).
//   The change file is exactly the array's serialised form: the count (WORD; 0xFFFF and a
//   DWORD; 0xFFFF, 0xFFFFFFFF and a 64-bit count), then per record the three EntryID texts,
//   the type (4 bytes) and the key entry's three texts, in the archive's text form
//   (base/archive.h); nothing before or after. An empty array is the two bytes 00 00.
//   Save writes it under a temporary name and renames it over the file, so a process killed
//   while saving leaves the old file whole. Load reads a whole file or nothing: the records
//   are taken as they are read (the count sizes nothing), stamped with the time of loading,
//   and replace the contents only when the file read to its end without fault; a missing,
//   short or damaged file (a count or text length beyond the data, bytes after the last
//   record, a type that is no change, narrow text that does not convert) gives FALSE with the
//   file's or the archive's error text and leaves the array as it was.
//   RemoveEventsOfDeletedItems(firstDelete): under the lock, copies the first queued delete
//   out and drops the changes of an item queued before its last delete in the same folder
//   (the deletes stay; a change queued after it is the item back in the folder and stays).
//   TRUE when a change of an item whose last delete is of another folder or store was met
//   (that change stays).
// - MoveDueSinkEvents(source, target, limit): one batch of one folder, in queue order, none
//   newer than the limit (when given): under the source's lock the deleted items' changes are
//   dropped first; while a delete is queued, the batch begins with it and changes queued
//   before it stay; changes of another folder (EntryID and StoreID compared exactly) stay.
// - CDBChangeRecord: one detected database change (one row of a link's detection SQL): the
//   folder's EntryID and StoreID, the transaction number (column 1), the operation ('i'
//   inserted, 'u' updated, 'd' deleted, 'r' reload the folder; any other letter is carried
//   and skipped), and the names and values of the key columns (columns 3 to n), each joined
//   with one tab. CDBChangeRecordArray: an array of them with its own lock.
//   MoveFirstGroup(target): under the lock, moves the leading run of records of one folder,
//   in order, up to the first record whose mark at the source is not done yet (MarkDone). Serialize writes or reads the array (the database change journal,
//   dbchangejournal.h). AddDBChangeRecord appends the record of one row of a detection
//   result (column names and the row's values; FALSE, nothing appended, when the row's value
//   count is not the column count or there are fewer than two columns); MakeDBChangeRecord
//   makes that record without appending it (dbchangerecords.cpp).
#pragma once

#include <atomic>
#include <memory>

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/outlook/keycache.h"
#include "sync/afxmt.h"

namespace hookwell {

inline constexpr int kSinkEventAdded = 3;
inline constexpr int kSinkEventDeleted = 4;
inline constexpr int kSinkEventModified = 5;

struct CSinkEventData {
    CString entryId;
    CString folderEntryId;
    CString folderStoreId;
    int eventType = 0;
    CPrimKeyCache key;
    ULONGLONG time = 0;

    // The same item, folder and event type.
    bool SameEvent(const CSinkEventData& other) const;
    bool SameFolder(const CString& entry, const CString& store) const {
        return folderEntryId == entry && folderStoreId == store;
    }
    void GetData(CString& item, CString& folder, CString& store, int& kind, CPrimKeyCache& keyEntry) const;
    void Serialize(CArchive& ar);
};

// The time stamp of a change made now.
ULONGLONG SinkEventNow();

class CSinkEventDataArray : public CArray<CSinkEventData, const CSinkEventData&> {
public:
    CCriticalSection m_lock;
    BOOL RemoveEventsOfDeletedItems(CSinkEventData& firstDelete);
    INT_PTR AddEvent(LPCTSTR item, LPCTSTR folder, LPCTSTR store, int kind, const CPrimKeyCache& keyEntry);
    void MergeAtFront(CSinkEventDataArray& other);
    BOOL Load(LPCTSTR path, CString& error);
    BOOL Save(LPCTSTR path, CString& error);
    void Serialize(CArchive& ar);
};

void MoveDueSinkEvents(CSinkEventDataArray& source, CSinkEventDataArray& target, const ULONGLONG* limit);

// The offline change file's path: "OfflineFile" of the administrator options; with `create` an
// unset one becomes "OVOffline.ov" in the temporary directory and is written back
// (offlinefile.cpp). The files of change tracking lie beside it.
CString OfflineChangeFilePath(BOOL create);

struct CDBChangeRecord {
    CString folderEntryId;
    CString folderStoreId;
    CString transactionNr;
    wchar_t operation = 0;
    CString keyNames;
    CString keyValues;
    // Set by the worker that found the record when its update SQL is still to mark the row at
    // the source: the flag turns true once the worker's marks are done (or given up). Not kept
    // in the journal: a record read back is loaded as it is.
    std::shared_ptr<const std::atomic<bool>> marked;

    bool SameFolder(const CString& entry, const CString& store) const {
        return folderEntryId == entry && folderStoreId == store;
    }
    // Whether the record may be loaded: its row is read only as it stands after its mark, so
    // that a later change that the mark took as well is part of what is loaded.
    bool MarkDone() const { return !marked || marked->load(); }
};

class CDBChangeRecordArray : public CArray<CDBChangeRecord, const CDBChangeRecord&> {
public:
    CCriticalSection m_lock;
    void MoveFirstGroup(CDBChangeRecordArray& target);
    void Serialize(CArchive& ar);
};

BOOL AddDBChangeRecord(CDBChangeRecordArray& records, const CStringArray& names, const CStringArray& values,
                       LPCTSTR folderEntryId, LPCTSTR storeId);
BOOL MakeDBChangeRecord(CDBChangeRecord& record, const CStringArray& names, const CStringArray& values,
                        LPCTSTR folderEntryId, LPCTSTR storeId);

}  // namespace hookwell
