// The queues through which change tracking hands its work to the event manager's window, and
// the moves that take the next batch out of them.
//
// - CSinkEventData: one queued Outlook change: the item's EntryID, the folder's EntryID and
//   StoreID, the event type (3 added, 4 deleted, 5 modified), the item's key entry and a time
//   stamp (milliseconds of the module clock, platform/time/clock.h). Copied whole.
// - CSinkEventDataArray: an array of them with its own lock.
//   RemoveEventsOfDeletedItems(firstDelete): under the lock, drops every queued change of an
//   item that a queued delete covers, the changes queued before that delete (the delete
//   stays); copies the first delete out and answers TRUE when there is one.
// - MoveDueSinkEvents(source, target, limit): one batch of one folder, in queue order, none
//   newer than the limit (when given): under the source's lock the deleted items' changes are
//   dropped first; while a delete is queued, the batch begins with it and changes queued
//   before it stay; changes of another folder (EntryID and StoreID compared exactly) stay.
// - CDBChangeRecord: one detected database change: the folder's EntryID and StoreID, the key
//   text, a one-character operation code and two further texts; CDBChangeRecordArray: an
//   array of them with its own lock. MoveFirstGroup(target): under the lock, moves the
//   leading run of records of one folder, in order.
#pragma once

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
};

class CSinkEventDataArray : public CArray<CSinkEventData, const CSinkEventData&> {
public:
    CCriticalSection m_lock;
    BOOL RemoveEventsOfDeletedItems(CSinkEventData& firstDelete);
};

void MoveDueSinkEvents(CSinkEventDataArray& source, CSinkEventDataArray& target, const ULONGLONG* limit);

struct CDBChangeRecord {
    CString folderEntryId;
    CString folderStoreId;
    CString key;
    wchar_t operation = 0;
    CString text1;
    CString text2;
};

class CDBChangeRecordArray : public CArray<CDBChangeRecord, const CDBChangeRecord&> {
public:
    CCriticalSection m_lock;
    void MoveFirstGroup(CDBChangeRecordArray& target);
};

}  // namespace hookwell
