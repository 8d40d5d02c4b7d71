#include "hookwell/changequeues.h"

namespace hookwell {

bool CSinkEventData::SameEvent(const CSinkEventData& other) const {
    return entryId == other.entryId && eventType == other.eventType &&
           SameFolder(other.folderEntryId, other.folderStoreId);
}

BOOL CSinkEventDataArray::RemoveEventsOfDeletedItems(CSinkEventData& firstDelete) {
    CSingleLock lock(&m_lock, TRUE);
    BOOL found = FALSE;
    for (INT_PTR d = 0; d < GetSize(); ++d) {
        if ((*this)[d].eventType != kSinkEventDeleted) continue;
        const CSinkEventData deleted = (*this)[d];
        if (!found) {
            firstDelete = deleted;
            found = TRUE;
        }
        // The item's other changes are of no use once it is gone.
        for (INT_PTR i = GetSize() - 1; i >= 0; --i) {
            const CSinkEventData& e = (*this)[i];
            if (i == d || e.eventType == kSinkEventDeleted || e.entryId != deleted.entryId ||
                !e.SameFolder(deleted.folderEntryId, deleted.folderStoreId))
                continue;
            RemoveAt(i);
            if (i < d) --d;
        }
    }
    return found;
}

void MoveDueSinkEvents(CSinkEventDataArray& source, CSinkEventDataArray& target, const ULONGLONG* limit) {
    CSingleLock lock(&source.m_lock, TRUE);
    CSinkEventData pendingDelete;
    BOOL deletePending = source.RemoveEventsOfDeletedItems(pendingDelete);
    CString batchEntry, batchStore;
    bool haveBatch = false;
    INT_PTR i = 0;
    while (i < source.GetSize()) {
        const CSinkEventData& e = source[i];
        if (limit && e.time > *limit) break;
        if (deletePending) {
            if (!e.SameEvent(pendingDelete)) {
                ++i;
                continue;
            }
            deletePending = FALSE;
        }
        if (!haveBatch) {
            batchEntry = e.folderEntryId;
            batchStore = e.folderStoreId;
            haveBatch = true;
        } else if (!e.SameFolder(batchEntry, batchStore)) {
            ++i;
            continue;
        }
        target.Add(e);
        source.RemoveAt(i);
    }
}

void CDBChangeRecordArray::MoveFirstGroup(CDBChangeRecordArray& target) {
    CSingleLock lock(&m_lock, TRUE);
    CString entry, store;
    bool haveKey = false;
    while (GetSize() > 0) {
        const CDBChangeRecord& r = (*this)[0];
        if (!haveKey) {
            entry = r.folderEntryId;
            store = r.folderStoreId;
            haveKey = true;
        } else if (r.folderEntryId != entry || r.folderStoreId != store) {
            break;
        }
        target.Add(r);
        RemoveAt(0);
    }
}

}  // namespace hookwell
