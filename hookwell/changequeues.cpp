#include "hookwell/changequeues.h"

#include <vector>

#include "base/archive.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "framework/core/errortexts.h"
#include "hookwell/archivefile.h"
#include "time/clock.h"

namespace hookwell {

ULONGLONG SinkEventNow() {
    const timespec now = orv::ClockNow();
    return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec / 1000000);
}

void CSinkEventData::GetData(CString& item, CString& folder, CString& store, int& kind,
                             CPrimKeyCache& keyEntry) const {
    item = entryId;
    folder = folderEntryId;
    store = folderStoreId;
    kind = eventType;
    keyEntry = key;
}

void CSinkEventData::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << entryId << folderEntryId << folderStoreId << eventType;
    } else {
        ar >> entryId >> folderEntryId >> folderStoreId >> eventType;
        // Records of the file are changes; any other number is damage.
        if (eventType != 0 && eventType != kSinkEventAdded && eventType != kSinkEventDeleted &&
            eventType != kSinkEventModified)
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    }
    key.Serialize(ar);
}

INT_PTR CSinkEventDataArray::AddEvent(LPCTSTR item, LPCTSTR folder, LPCTSTR store, int kind,
                                      const CPrimKeyCache& keyEntry) {
    CSingleLock lock(&m_lock, TRUE);
    CSinkEventData e;
    e.entryId = item;
    e.folderEntryId = folder;
    e.folderStoreId = store;
    e.eventType = kind;
    e.key = keyEntry;
    e.time = SinkEventNow();
    return Add(e);
}

void CSinkEventDataArray::MergeAtFront(CSinkEventDataArray& other) {
    CSingleLock lock(&m_lock, TRUE);
    CSingleLock otherLock(&other.m_lock, TRUE);
    for (INT_PTR i = other.GetSize() - 1; i >= 0; --i) {
        const CSinkEventData& candidate = other[i];
        bool held = false;
        for (INT_PTR j = 0; j < GetSize() && !held; ++j) held = (*this)[j].SameEvent(candidate);
        if (!held) InsertAt(0, candidate);
    }
}

void CSinkEventDataArray::Serialize(CArchive& ar) {
    CSingleLock lock(&m_lock, TRUE);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
        for (INT_PTR i = 0; i < GetSize(); ++i) (*this)[i].Serialize(ar);
        return;
    }
    RemoveAll();
    // The count sizes nothing: a count beyond the data ends at the data's end.
    const DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
        CSinkEventData e;
        e.Serialize(ar);
        Add(e);
    }
}

BOOL CSinkEventDataArray::Load(LPCTSTR path, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    CSinkEventDataArray read;
    if (!ReadArchiveFile(path, error, [&read](CArchive& ar) { read.Serialize(ar); })) return FALSE;
    const ULONGLONG loaded = SinkEventNow();
    for (INT_PTR i = 0; i < read.GetSize(); ++i) read[i].time = loaded;
    Copy(read);
    return TRUE;
}

BOOL CSinkEventDataArray::Save(LPCTSTR path, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    return WriteArchiveFile(path, error, [this](CArchive& ar) { Serialize(ar); });
}

bool CSinkEventData::SameEvent(const CSinkEventData& other) const {
    return entryId == other.entryId && eventType == other.eventType &&
           SameFolder(other.folderEntryId, other.folderStoreId);
}

BOOL CSinkEventDataArray::RemoveEventsOfDeletedItems(CSinkEventData& firstDelete) {
    CSingleLock lock(&m_lock, TRUE);
    // Each item's last delete, by its position (plus one).
    CMapStringToPtr lastDelete;
    BOOL found = FALSE;
    for (INT_PTR d = 0; d < GetSize(); ++d) {
        if ((*this)[d].eventType != kSinkEventDeleted) continue;
        if (!found) {
            firstDelete = (*this)[d];
            found = TRUE;
        }
        lastDelete.SetAt((*this)[d].entryId, reinterpret_cast<void*>(d + 1));
    }
    if (!found) return FALSE;
    BOOL otherFolder = FALSE;
    std::vector<bool> drop(static_cast<size_t>(GetSize()), false);
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CSinkEventData& e = (*this)[i];
        void* at = nullptr;
        if (e.eventType == kSinkEventDeleted || !lastDelete.Lookup(e.entryId, at)) continue;
        const INT_PTR d = reinterpret_cast<INT_PTR>(at) - 1;
        if (!e.SameFolder((*this)[d].folderEntryId, (*this)[d].folderStoreId)) otherFolder = TRUE;
        // The item's changes before its delete are of no use once it is gone; one queued after
        // the delete is its return to the folder and stays.
        else if (i < d) drop[static_cast<size_t>(i)] = true;
    }
    for (INT_PTR i = GetSize() - 1; i >= 0; --i)
        if (drop[static_cast<size_t>(i)]) RemoveAt(i);
    return otherFolder;
}

void MoveDueSinkEvents(CSinkEventDataArray& source, CSinkEventDataArray& target, const ULONGLONG* limit) {
    CSingleLock lock(&source.m_lock, TRUE);
    CSinkEventData pendingDelete;
    source.RemoveEventsOfDeletedItems(pendingDelete);
    // While a delete is queued the batch begins with it.
    BOOL deletePending = pendingDelete.eventType == kSinkEventDeleted;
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
        if (!r.MarkDone()) break;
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
