// CAdviseSink around the runs of its folder, and its refresh of the key cache from the folder.
#include <cstring>
#include <set>
#include <vector>

#include "afx/winapp.h"
#include "framework/outlook/keystorage.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/advisesink.h"
#include "hookwell/sinkkeycache.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "time/clock.h"

namespace hookwell {

namespace {

LONGLONG RunClockSeconds() {
    return static_cast<LONGLONG>(orv::ClockNow().tv_sec);
}

// Every entry marked "D" goes, the others are marked.
void AgeRunSet(CMapStringToString& set) {
    CStringArray gone;
    for (auto* p = set.PGetFirstAssoc(); p != nullptr; p = set.PGetNextAssoc(p)) {
        if (p->value == L"D") gone.Add(p->key);
        else p->value = L"D";
    }
    for (INT_PTR i = 0; i < gone.GetSize(); ++i) set.RemoveKey(gone[i]);
}

void AddAll(CMapStringToString& set, const CStringArray* ids) {
    if (!ids) return;
    for (INT_PTR i = 0; i < ids->GetSize(); ++i) set.SetAt((*ids)[i], L"");
}

// Opens an item of the folder by its EntryID text (null when it is no message); `opened`, when
// given, receives what OpenEntry answered (S_OK when it was not called).
IMessage* OpenFolderMessage(IMAPIFolder* folder, const CString& entryId, ULONG flags, HRESULT* opened = nullptr) {
    if (opened) *opened = S_OK;
    if (!folder || entryId.IsEmpty()) return nullptr;
    ULONG cb = 0;
    CMAPIPtr<ENTRYID> bytes;
    if (!HexToEntryID(entryId, cb, bytes)) return nullptr;
    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    const HRESULT hr = folder->OpenEntry(cb, bytes.Get(), nullptr, flags, &type, &object);
    if (opened) *opened = hr;
    if (FAILED(hr) || !object) return nullptr;
    if (type != MAPI_MESSAGE) {
        object->Release();
        return nullptr;
    }
    return static_cast<IMessage*>(object);
}

}  // namespace

void CAdviseSink::AgeRunSets() {
    if ((m_addedByRun.GetCount() > kRunSetAgingSize || m_deletedByRun.GetCount() > kRunSetAgingSize) &&
        RunClockSeconds() - m_lastTrim > kRunSetAgingSeconds) {
        AgeRunSet(m_addedByRun);
        AgeRunSet(m_deletedByRun);
        m_lastTrim = RunClockSeconds();
    }
}

BOOL CAdviseSink::IsAddedByRun(LPCTSTR entryId) {
    CSingleLock lock(&m_lock, TRUE);
    CString mark;
    return m_addedByRun.Lookup(entryId, mark);
}

void CAdviseSink::Pause(int operation) {
    CSingleLock lock(&m_lock, TRUE);
    m_paused = TRUE;
    m_runOperation = operation;
    KeepLargerSnapshotAsBase();
}

void CAdviseSink::TrimOwnChanges() {
    CSingleLock lock(&m_lock, TRUE);
    AgeRunSets();
    m_modifiedByRun.RemoveAll();
}

void CAdviseSink::AddRunChanges(const CStringArray* modified, const CStringArray* deleted, const CStringArray* added,
                                const CMapStringToString* writeStamps) {
    CSingleLock lock(&m_lock, TRUE);
    AddAll(m_modifiedByRun, modified);
    // Every item the run saved (also the keys a store gave an item) with its last write's stamp.
    if (writeStamps)
        for (auto* p = writeStamps->PGetFirstAssoc(); p != nullptr; p = writeStamps->PGetNextAssoc(p))
            m_modifiedByRun.SetAt(p->key, p->value);
    AddAll(m_deletedByRun, deleted);
    AddAll(m_addedByRun, added);
}

void CAdviseSink::Resume() {
    CSingleLock lock(&m_lock, TRUE);
    if (m_table) UpdateKeyCache(FALSE);
    {
        CSingleLock queueLock(&m_queue.m_lock, TRUE);
        CString mark;
        CMapStringToString current;
        BOOL currentRead = FALSE;
        for (INT_PTR i = m_queue.GetSize() - 1; i >= 0; --i) {
            CSinkEventData& e = m_queue[i];
            if ((e.eventType == kSinkEventAdded && m_addedByRun.Lookup(e.entryId, mark)) ||
                (e.eventType == kSinkEventDeleted && m_deletedByRun.Lookup(e.entryId, mark))) {
                m_queue.RemoveAt(i);
                continue;
            }
            if (e.eventType == kSinkEventModified && m_modifiedByRun.Lookup(e.entryId, mark)) {
                if (!ChangedSinceRunWrite(e.entryId, mark, current, currentRead)) {
                    m_queue.RemoveAt(i);
                    continue;
                }
                // Changed again after the run's write: reported, also when it comes again.
                m_modifiedByRun.RemoveKey(e.entryId);
            }
            if (e.eventType == kSinkEventDeleted && e.key.m_strKeyValues.IsEmpty()) {
                CPrimKeyCache key;
                if (LookupKey(e.entryId, key)) e.key = key;
            }
        }
    }
    m_paused = FALSE;
    m_lastResume = RunClockSeconds();
}

// The item shows another modification time than the run's write of it gave. Without the run's
// stamp, or when the item is not in the folder's rows read at Resume, it is taken as the run's.
BOOL CAdviseSink::ChangedSinceRunWrite(const CString& entryId, const CString& runStamp, CMapStringToString& current,
                                       BOOL& currentRead) {
    if (runStamp.IsEmpty()) return FALSE;
    if (!currentRead) {
        currentRead = TRUE;
        if (m_latest) {
            for (const Row& row : *m_latest) {
                CString id;
                if (!row.hasEntryId || !row.hasModified ||
                    !EntryIDToHex(static_cast<ULONG>(row.entryId.size()), row.entryId.data(), id) || id.IsEmpty())
                    continue;
                current.SetAt(id, ModificationStampText(row.modified));
            }
        }
    }
    CString now;
    return current.Lookup(entryId, now) && now != runStamp;
}

BOOL CAdviseSink::IsWithinOwnChangeWindow() {
    CSingleLock lock(&m_lock, TRUE);
    if (m_modifiedByRun.IsEmpty()) return FALSE;
    if (RunClockSeconds() - m_lastResume < kOwnChangeWindowSeconds) return TRUE;
    AgeRunSets();
    m_modifiedByRun.RemoveAll();
    return FALSE;
}

BOOL CAdviseSink::IsOwnModification(LPCTSTR entryId, const FILETIME& modified) {
    CSingleLock lock(&m_lock, TRUE);
    if (!IsWithinOwnChangeWindow()) return FALSE;
    CString stamp;
    if (!m_modifiedByRun.Lookup(entryId, stamp)) return FALSE;
    const CString now = ModificationStampText(modified);
    if (stamp.IsEmpty()) {
        m_modifiedByRun.SetAt(entryId, now);
        return TRUE;
    }
    if (stamp == now) return TRUE;
    // Changed again after the run.
    m_modifiedByRun.RemoveKey(entryId);
    return FALSE;
}

BOOL CAdviseSink::ItemLeftFolder(const CString& entryId) {
    HRESULT opened = S_OK;
    IMessage* item = OpenFolderMessage(m_folder, entryId, MAPI_BEST_ACCESS, &opened);
    if (opened == MAPI_E_NOT_FOUND || opened == MAPI_E_OBJECT_DELETED) return TRUE;
    if (!item) return FALSE;
    LPSPropValue parent = nullptr, own = nullptr;
    BOOL left = FALSE;
    if (SUCCEEDED(HrGetOneProp(item, PR_PARENT_ENTRYID, &parent)) && parent &&
        SUCCEEDED(HrGetOneProp(m_folder, PR_ENTRYID, &own)) && own)
        left = parent->Value.bin.cb != own->Value.bin.cb ||
               std::memcmp(parent->Value.bin.lpb, own->Value.bin.lpb, own->Value.bin.cb) != 0;
    MAPIFreeBuffer(parent);
    MAPIFreeBuffer(own);
    item->Release();
    return left;
}

BOOL CAdviseSink::ReadItemKeys(const CString& entryId, CPrimKeyCache& key) {
    IMessage* item = OpenFolderMessage(m_folder, entryId, MAPI_BEST_ACCESS);
    if (!item) return FALSE;
    const BOOL found = ReadMessageKeys(item, key);
    item->Release();
    return found;
}

BOOL CAdviseSink::ReadMessageKeys(IMessage* item, CPrimKeyCache& key) {
    CString names, values;
    BOOL found = ReadPrimKeyProps(item, names, values, m_namesTag, m_valuesTag);
    if (found) {
        CString subject;
        LPSPropValue prop = nullptr;
        if (SUCCEEDED(HrGetOneProp(item, PR_SUBJECT_W, &prop)) && prop && PROP_TYPE(prop->ulPropTag) == PT_UNICODE)
            subject = prop->Value.lpszW;
        MAPIFreeBuffer(prop);
        key = CPrimKeyCache(names, values, subject);
    }
    return found;
}

BOOL CAdviseSink::ClearCopiedKeys(const CString& entryId) {
    if (m_keyFileStorage) return TRUE;
    if (entryId.IsEmpty()) return FALSE;
    IMessage* item = OpenFolderMessage(m_folder, entryId, MAPI_MODIFY);
    if (!item) return FALSE;
    CString names, values;
    BOOL cleared = FALSE;
    if (ReadPrimKeyProps(item, names, values, m_namesTag, m_valuesTag) && !names.IsEmpty() && !values.IsEmpty())
        cleared = DeletePrimKeyProps(item, m_namesTag, m_valuesTag);
    item->Release();
    // The keys the cache learnt from the item before (a scan of the folder) were another
    // item's: a later change of this item must not carry them.
    if (cleared) GetKeyCache().ForgetKey(entryId);
    return cleared;
}

BOOL CAdviseSink::UpdateKeyCache(BOOL force) {
    CSingleLock lock(&m_lock, TRUE);
    m_reReadRequested = FALSE;
    const std::unique_ptr<Rows> previous = std::move(m_latest);
    if (!m_autoSave && !m_deleteDBRecord) return TRUE;
    if (!m_table || !m_folder) return FALSE;
    const BOOL scan = m_deleteDBRecord || ((force || !m_deleteDBRecord) && !m_modifiedByRun.IsEmpty());
    if (!QueryRows() || !m_latest) return FALSE;
    if (previous) KeepLeftRowsKnown(*previous, *m_latest);
    {
        std::set<std::vector<BYTE>> read;
        for (const Row& row : *m_latest) read.insert(row.instanceKey);
        std::erase_if(m_instanceKeys, [&](const KnownKey& known) { return read.count(known.instanceKey) != 0; });
    }
    if (m_latest->empty() || !scan) return TRUE;
    CSinkKeyCache& cache = GetKeyCache();
    if (m_keyFileStorage) {
        CKeyStorage storage(m_pendingKeyRemovals.GetSize() == 0);
        CString error;
        if (!OpenFolderKeyStorage(storage, m_folderId, error) || !storage.GetCache()) return FALSE;
        CMapEntry2KeyCache* file = storage.GetCache();
        for (INT_PTR i = 0; i < m_pendingKeyRemovals.GetSize(); ++i) storage.RemoveItemKeys(m_pendingKeyRemovals[i]);
        m_pendingKeyRemovals.RemoveAll();
        {
            CSingleLock cacheLock(&KeyCacheLock(), TRUE);
            for (auto* p = file->PGetFirstAssoc(); p != nullptr; p = file->PGetNextAssoc(p))
                cache.StoreKey(p->key, p->value);
        }
        storage.Close();
        if (m_modifiedByRun.IsEmpty()) return TRUE;
    }
    INT_PTR unstamped = 0;
    for (auto* p = m_modifiedByRun.PGetFirstAssoc(); p != nullptr; p = m_modifiedByRun.PGetNextAssoc(p))
        if (p->value.IsEmpty()) ++unstamped;
    const BOOL nearlyEmpty = cache.GetKeyCount() <= 10;
    const Rows rows = *m_latest;
    for (const Row& row : rows) {
        CString entryId;
        if (row.hasEntryId) EntryIDToHex(static_cast<ULONG>(row.entryId.size()), row.entryId.data(), entryId);
        if (entryId.IsEmpty()) continue;
        const CString stamp = ModificationStampText(row.modified);
        CString held;
        if (unstamped > 0 && m_modifiedByRun.Lookup(entryId, held) && held.IsEmpty()) {
            m_modifiedByRun.SetAt(entryId, stamp);
            --unstamped;
        }
        if (m_keyFileStorage) {
            if (unstamped == 0) return TRUE;
            continue;
        }
        if (!nearlyEmpty && (cache.HoldsKey(entryId) || cache.CheckedWithoutKeysAt(entryId, stamp))) continue;
        IMessage* item = OpenFolderMessage(m_folder, entryId, MAPI_BEST_ACCESS);
        if (!item) continue;  // tried again at the next refresh
        CPrimKeyCache key;
        if (ReadMessageKeys(item, key)) cache.StoreKey(entryId, key);
        else cache.SetCheckedWithoutKeys(entryId, stamp);
        item->Release();
    }
    return TRUE;
}

void CAdviseSink::ApplyPendingKeyRemovals() {
    CSingleLock lock(&m_lock, TRUE);
    if (!m_keyFileStorage || m_pendingKeyRemovals.GetSize() == 0) return;
    CKeyStorage storage(FALSE);
    CString error;
    if (!OpenFolderKeyStorage(storage, m_folderId, error) || !storage.GetCache()) return;  // kept for the next try
    for (INT_PTR i = 0; i < m_pendingKeyRemovals.GetSize(); ++i) storage.RemoveItemKeys(m_pendingKeyRemovals[i]);
    m_pendingKeyRemovals.RemoveAll();
    storage.Close();
}

}  // namespace hookwell
