#include "hookwell/advisesink.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "afx/winapp.h"
#include "framework/outlook/keystorage.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/modulestate.h"
#include "hookwell/sinkkeycache.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "time/clock.h"
#include "win/message.h"

namespace hookwell {

namespace {

// An instance key as a hashable text of its bytes.
std::string InstanceKeyText(const std::vector<BYTE>& key) { return std::string(key.begin(), key.end()); }

constexpr ULONG kLongTermEntryIdTag = PR_LONGTERM_ENTRYID_FROM_TABLE;

LONGLONG NowSeconds() {
    return static_cast<LONGLONG>(orv::ClockNow().tv_sec);
}

CString FolderSection(const CString& folderId) {
    CString section;
    section.Format(L"Folders\\%s", folderId.GetString());
    return section;
}

bool IsEntryIdColumn(ULONG tag) {
    return tag == PR_ENTRYID || tag == kLongTermEntryIdTag;
}

// The EntryID text of a row: its first EntryID column (500 bytes or more: empty).
CString RowEntryIdText(const SRow& row) {
    for (ULONG i = 0; i < row.cValues; ++i) {
        const SPropValue& v = row.lpProps[i];
        if (!IsEntryIdColumn(v.ulPropTag)) continue;
        CString text;
        EntryIDToHex(v.Value.bin.cb, v.Value.bin.lpb, text);
        return text;
    }
    return CString();
}

// The modification time a row shows.
bool RowModificationTime(const SRow& row, FILETIME& modified) {
    for (ULONG i = 0; i < row.cValues; ++i) {
        if (row.lpProps[i].ulPropTag != PR_LAST_MODIFICATION_TIME) continue;
        modified = row.lpProps[i].Value.ft;
        return true;
    }
    return false;
}

bool SameFileTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool BytesEqual(const std::vector<BYTE>& bytes, const SBinary& bin) {
    return bytes.size() == bin.cb && (bin.cb == 0 || std::memcmp(bytes.data(), bin.lpb, bin.cb) == 0);
}

}  // namespace

CString ModificationStampText(const FILETIME& time) {
    CString text;
    text.Format(L"%lu%lu", static_cast<unsigned long>(time.dwLowDateTime),
                static_cast<unsigned long>(time.dwHighDateTime));
    return text;
}

struct CAdviseSink::Batch {
    CSinkEventDataArray events;
    BOOL reRead = FALSE;
    BOOL rowConfirmed = FALSE;
    BOOL deleteQueued = FALSE;
    // A deleted row named by an instance key no snapshot holds: the rows that left are found
    // by comparing the snapshot with the folder read again, as for TABLE_CHANGED.
    BOOL unknownDelete = FALSE;
};

CAdviseSink::CAdviseSink(HWND window, BOOL autoSave, BOOL deleteDBRecord, BOOL offlineRecording, LPCTSTR folderId,
                         LPCTSTR storeId)
    : m_deleteDBRecord(deleteDBRecord),
      m_autoSave(autoSave),
      m_offlineRecording(offlineRecording),
      m_folderId(folderId),
      m_storeId(storeId),
      m_window(window) {
    m_lastResume = m_lastTrim = NowSeconds();
    if (CWinApp* app = AfxGetApp()) {
        const CString section = FolderSection(m_folderId);
        m_ignoreCopiedKeys = app->GetProfileInt(section, L"IgnorePrimaryKeyOnInsert", 1) != 0;
        const int mode = app->GetProfileInt(section, L"UseLongTermEntryId", 0);
        if (mode >= kEntryIdDetect && mode <= kEntryIdPlain && app->GetProfileString(section, L"Folder", L"") == m_folderId)
            m_entryIdMode = mode;
        m_keyFileStorage = app->GetProfileInt(section, L"PrimKeyStoreType", 0) == 1;
        m_readStateLinked = !app->GetProfileString(section + L"\\LinkedFields", L"Unread", L"").IsEmpty();
    }
}

CAdviseSink::~CAdviseSink() {
    // The store may drop its last reference on its own thread: nothing here reaches the
    // application (Stop did that on the module's thread).
    Unadvise();
}

void CAdviseSink::Stop() {
    m_stopping = true;
    KeepWatchRecord(TRUE);
    ApplyPendingKeyRemovals();
    Unadvise();
    CSingleLock lock(&m_lock, TRUE);
    SaveEntryIdMode();
}

STDMETHODIMP CAdviseSink::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMAPIAdviseSink)) {
        *ppv = static_cast<IMAPIAdviseSink*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CAdviseSink::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) CAdviseSink::Release() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs < 1 && m_deleteOnLastRelease) delete this;
    return static_cast<ULONG>(refs < 0 ? 0 : refs);
}

// ---- watching ---------------------------------------------------------------------------------

BOOL CAdviseSink::Advise(IMsgStore* store, IMAPITable* table, IMAPIFolder* folder, ULONG folderEntryIdSize,
                         const BYTE* folderEntryId) {
    Unadvise();
    CSingleLock lock(&m_lock, TRUE);
    m_store = store;
    m_table = table;
    m_folder = folder;
    if (m_store) m_store->AddRef();
    if (m_table) m_table->AddRef();
    if (m_folder) m_folder->AddRef();
    m_paused = FALSE;
    m_rowsAtAdvise = 0;
    if (!m_table || FAILED(m_table->Advise(fnevTableModified, this, &m_tableConnection))) {
        m_tableConnection = 0;
        lock.Unlock();
        Unadvise();
        return FALSE;
    }
    UpdateKeyCache(FALSE);
    m_rowsAtAdvise = m_latest ? static_cast<ULONG>(m_latest->size()) : 0;
    if (m_rowsAtAdvise == 0 && m_autoSave) {
        if (!m_store || FAILED(m_store->Advise(folderEntryIdSize, reinterpret_cast<LPENTRYID>(const_cast<BYTE*>(folderEntryId)),
                                               fnevObjectCreated, this, &m_storeConnection))) {
            m_storeConnection = 0;
            lock.Unlock();
            Unadvise();
            return FALSE;
        }
    }
    CatchUp();
    lock.Unlock();
    KeepWatchRecord(TRUE);
    return TRUE;
}

BOOL CAdviseSink::Unadvise() {
    IMAPITable* table = nullptr;
    IMsgStore* store = nullptr;
    IMAPIFolder* folder = nullptr;
    ULONG_PTR tableConnection = 0, storeConnection = 0;
    {
        CSingleLock lock(&m_lock, TRUE);
        m_latest.reset();
        m_base.reset();
        std::swap(table, m_table);
        std::swap(store, m_store);
        std::swap(folder, m_folder);
        std::swap(tableConnection, m_tableConnection);
        std::swap(storeConnection, m_storeConnection);
    }
    // Outside the lock: an unadvise may wait for a notification that is being handled.
    if (table) {
        if (tableConnection) table->Unadvise(tableConnection);
        table->Release();
    }
    if (folder) folder->Release();
    if (store) {
        if (storeConnection) store->Unadvise(storeConnection);
        store->Release();
    }
    return TRUE;
}

void CAdviseSink::SetWindowAndFlags(HWND window, BOOL deleteDBRecord, BOOL autoSave, BOOL offlineRecording) {
    {
        CSingleLock lock(&m_lock, TRUE);
        m_window = window;
        const BOOL switched = (m_deleteDBRecord != 0) != (deleteDBRecord != 0) || (m_autoSave != 0) != (autoSave != 0);
        m_deleteDBRecord = deleteDBRecord;
        m_autoSave = autoSave;
        m_offlineRecording = offlineRecording;
        // What was not watched before is taken as it is now.
        if (!switched) return;
        if (m_table && (m_autoSave || m_deleteDBRecord) && !m_latest) UpdateKeyCache(FALSE);
        SeedWatchRecord();
    }
    KeepWatchRecord(TRUE);
}

BOOL CAdviseSink::IsPaused() {
    CSingleLock lock(&m_lock, TRUE);
    return m_paused;
}

BOOL CAdviseSink::WatchesChanges() {
    CSingleLock lock(&m_lock, TRUE);
    return m_autoSave || m_deleteDBRecord;
}

void CAdviseSink::GetSwitches(BOOL& deleteDBRecord, BOOL& autoSave, BOOL& offlineRecording) {
    CSingleLock lock(&m_lock, TRUE);
    deleteDBRecord = m_deleteDBRecord;
    autoSave = m_autoSave;
    offlineRecording = m_offlineRecording;
}

BOOL CAdviseSink::WasEmptyAtAdvise() {
    CSingleLock lock(&m_lock, TRUE);
    return m_rowsAtAdvise == 0;
}

HWND CAdviseSink::GetWindow() {
    CSingleLock lock(&m_lock, TRUE);
    return m_window;
}

BOOL CAdviseSink::HasStoreAdvise() {
    CSingleLock lock(&m_lock, TRUE);
    return m_storeConnection != 0;
}

int CAdviseSink::GetEntryIdMode() {
    CSingleLock lock(&m_lock, TRUE);
    return m_entryIdMode;
}

INT_PTR CAdviseSink::GetSnapshotRowCount() {
    CSingleLock lock(&m_lock, TRUE);
    return m_latest ? static_cast<INT_PTR>(m_latest->size()) : 0;
}

// ---- the snapshot ----------------------------------------------------------------------------

BOOL CAdviseSink::QueryRows() {
    int mode = m_entryIdMode;
    if (mode == kEntryIdDetect) {
        SizedSPropTagArray(1, probeColumns) = {1, {kLongTermEntryIdTag}};
        LPSRowSet probe = nullptr;
        const HRESULT hr = HrQueryAllRows(m_table, reinterpret_cast<LPSPropTagArray>(&probeColumns), nullptr,
                                          nullptr, 0, &probe);
        if (FAILED(hr)) {
            m_entryIdMode = mode = kEntryIdPlain;
            SaveEntryIdMode();
        } else if (probe && probe->cRows > 0) {
            m_entryIdMode = mode = RowEntryIdText(probe->aRow[0]).IsEmpty() ? kEntryIdPlain : kEntryIdLongTerm;
            SaveEntryIdMode();
        } else {
            // Nothing to look at: this read only decides by the store.
            mode = kEntryIdPlain;
            LPSPropValue mask = nullptr;
            if (m_store && SUCCEEDED(HrGetOneProp(m_store, PR_STORE_SUPPORT_MASK, &mask)) && mask &&
                (mask->Value.l & STORE_PUBLIC_FOLDERS))
                mode = kEntryIdLongTerm;
            MAPIFreeBuffer(mask);
            LPSPropValue owner = nullptr;
            if (mode != kEntryIdLongTerm && m_store &&
                SUCCEEDED(HrGetOneProp(m_store, PROP_TAG(PT_STRING8, 0x661C), &owner)) && owner &&
                owner->Value.lpszA && *owner->Value.lpszA)
                mode = kEntryIdLongTerm;
            MAPIFreeBuffer(owner);
        }
        if (probe) FreeProws(probe);
    }
    m_latest.reset();
    SizedSPropTagArray(3, columns) = {
        3, {PR_INSTANCE_KEY, mode == kEntryIdLongTerm ? kLongTermEntryIdTag : PR_ENTRYID, PR_LAST_MODIFICATION_TIME}};
    LPSRowSet rows = nullptr;
    if (FAILED(HrQueryAllRows(m_table, reinterpret_cast<LPSPropTagArray>(&columns), nullptr, nullptr, 0, &rows)) ||
        !rows)
        return FALSE;
    auto snapshot = std::make_unique<Rows>();
    snapshot->reserve(rows->cRows);
    for (ULONG r = 0; r < rows->cRows; ++r) {
        const SRow& src = rows->aRow[r];
        Row row;
        for (ULONG c = 0; c < src.cValues; ++c) {
            const SPropValue& v = src.lpProps[c];
            if (v.ulPropTag == PR_INSTANCE_KEY && row.instanceKey.empty()) {
                row.instanceKey.assign(v.Value.bin.lpb, v.Value.bin.lpb + v.Value.bin.cb);
            } else if (IsEntryIdColumn(v.ulPropTag) && !row.hasEntryId) {
                row.entryId.assign(v.Value.bin.lpb, v.Value.bin.lpb + v.Value.bin.cb);
                row.hasEntryId = true;
            } else if (v.ulPropTag == PR_LAST_MODIFICATION_TIME) {
                row.modified = v.Value.ft;
                row.hasModified = true;
            }
        }
        snapshot->push_back(std::move(row));
    }
    FreeProws(rows);
    m_latest = std::move(snapshot);
    return TRUE;
}

void CAdviseSink::SaveEntryIdMode() {
    CWinApp* app = AfxGetApp();
    if (!app || m_folderId.IsEmpty()) return;
    const CString section = FolderSection(m_folderId);
    app->WriteProfileInt(section, L"UseLongTermEntryId", m_entryIdMode);
    app->WriteProfileString(section, L"Folder", m_folderId);
}

BOOL CAdviseSink::FindEntryIdByInstanceKey(const SPropValue& key, CString& entryId, FILETIME* oldTime,
                                           const FILETIME* newTime) {
    entryId.Empty();
    if (key.ulPropTag != PR_INSTANCE_KEY) return FALSE;
    for (Rows* rows : {m_latest.get(), m_base.get()}) {
        if (!rows) continue;
        for (Row& row : *rows) {
            if (!BytesEqual(row.instanceKey, key.Value.bin)) continue;
            if (!row.hasEntryId) return FALSE;
            EntryIDToHex(static_cast<ULONG>(row.entryId.size()), row.entryId.data(), entryId);
            if (oldTime) *oldTime = row.modified;
            if (newTime) {
                row.modified = *newTime;
                row.hasModified = true;
            }
            return TRUE;
        }
    }
    if (key.Value.bin.cb != 0) {
        for (const KnownKey& known : m_instanceKeys) {
            if (!BytesEqual(known.instanceKey, key.Value.bin)) continue;
            entryId = known.entryId;
            return TRUE;
        }
    }
    return FALSE;
}

void CAdviseSink::KeepLargerSnapshotAsBase() {
    if (!m_latest || m_latest->empty()) return;
    if (!m_base || m_base->size() < m_latest->size()) {
        if (m_base) KeepLeftRowsKnown(*m_base, *m_latest);
        m_base = std::move(m_latest);
    }
}

void CAdviseSink::ForgetInstanceKey(const std::vector<BYTE>& key) {
    std::erase_if(m_instanceKeys, [&](const KnownKey& known) { return known.instanceKey == key; });
}

void CAdviseSink::KeepLeftRowsKnown(const Rows& old, const Rows& now) {
    std::unordered_set<std::string> held;
    held.reserve(now.size());
    for (const Row& row : now) held.insert(InstanceKeyText(row.instanceKey));
    for (const Row& row : old) {
        if (!row.hasEntryId || held.count(InstanceKeyText(row.instanceKey))) continue;
        CString entryId;
        if (!EntryIDToHex(static_cast<ULONG>(row.entryId.size()), row.entryId.data(), entryId) || entryId.IsEmpty())
            continue;
        const bool known = std::any_of(m_instanceKeys.begin(), m_instanceKeys.end(),
                                       [&](const KnownKey& k) { return k.instanceKey == row.instanceKey; });
        if (!known) m_instanceKeys.push_back({row.instanceKey, entryId});
    }
}

// ---- notifications ---------------------------------------------------------------------------

STDMETHODIMP_(ULONG) CAdviseSink::OnNotify(ULONG count, LPNOTIFICATION notifications) {
    if (m_stopping) return 0;
    AddRef();
    ++m_delivering;
    Batch batch;
    {
        CSingleLock lock(&m_lock, TRUE);
        try {
            for (ULONG i = 0; i < count && !m_stopping; ++i) {
                const NOTIFICATION& note = notifications[i];
                if (note.ulEventType == fnevObjectCreated) {
                    OnObjectCreated(note.info.obj, batch);
                } else if (note.ulEventType == fnevTableModified) {
                    if (m_storeConnection && m_store) {
                        // The table speaks now: the store's word on new messages is no longer needed.
                        m_store->Unadvise(m_storeConnection);
                        m_storeConnection = 0;
                    }
                    switch (note.info.tab.ulTableEvent) {
                    case TABLE_CHANGED: OnTableChanged(batch); break;
                    case TABLE_ERROR:
                    case TABLE_RELOAD: batch.reRead = TRUE; break;
                    case TABLE_ROW_ADDED: OnRowAdded(note.info.tab, batch); break;
                    case TABLE_ROW_DELETED: OnRowDeleted(note.info.tab, batch); break;
                    case TABLE_ROW_MODIFIED: OnRowModified(note.info.tab, batch); break;
                    default: break;
                    }
                }
            }
            if (batch.unknownDelete && !m_stopping) OnTableChanged(batch);
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
    Deliver(batch);
    --m_delivering;
    if (batch.reRead) ReRead();
    KeepWatchRecord(FALSE);
    Release();
    return 0;
}

void CAdviseSink::AddEvent(Batch& batch, const CString& entryId, int kind, const CPrimKeyCache& key) {
    batch.events.AddEvent(entryId, m_folderId, m_storeId, kind, key);
}

void CAdviseSink::OnObjectCreated(const OBJECT_NOTIFICATION& note, Batch& batch) {
    // Once the table has spoken the store's word comes late: the table has told of the item.
    if (note.ulObjType != MAPI_MESSAGE || !m_autoSave || !m_storeConnection) return;
    CString entryId;
    EntryIDToHex(note.cbEntryID, reinterpret_cast<const BYTE*>(note.lpEntryID), entryId);
    CString mark;
    SeeItem(entryId, nullptr);
    if (entryId.IsEmpty() || m_addedByRun.Lookup(entryId, mark)) return;
    m_deletedByRun.RemoveKey(entryId);
    CPrimKeyCache key;
    LookupKey(entryId, key);
    AddEvent(batch, entryId, kSinkEventAdded, key);
    m_addedByRun.SetAt(entryId, L"");
}

void CAdviseSink::OnRowAdded(const TABLE_NOTIFICATION& note, Batch& batch) {
    const CString entryId = RowEntryIdText(note.row);
    FILETIME modified{};
    SeeItem(entryId, RowModificationTime(note.row, modified) ? &modified : nullptr);
    CString mark;
    const BOOL addedByRun = m_addedByRun.Lookup(entryId, mark);
    if (m_autoSave) {
        RememberInstanceKey(note, entryId);
        if (addedByRun || entryId.IsEmpty()) return;
        m_deletedByRun.RemoveKey(entryId);
        if (!m_paused && m_ignoreCopiedKeys) ClearCopiedKeys(entryId);
        CPrimKeyCache key;
        LookupKey(entryId, key);
        AddEvent(batch, entryId, kSinkEventAdded, key);
        return;
    }
    if (!m_paused && !addedByRun && m_ignoreCopiedKeys && !entryId.IsEmpty()) ClearCopiedKeys(entryId);
    if (batch.reRead || m_reReadRequested) return;
    ConfirmRowOrReRead(note, entryId, batch);
}

void CAdviseSink::ConfirmRowOrReRead(const TABLE_NOTIFICATION& note, const CString& entryId, Batch& batch) {
    CString found;
    if (note.row.cValues >= 3 && note.row.lpProps[2].ulPropTag == PR_LAST_MODIFICATION_TIME &&
        FindEntryIdByInstanceKey(note.propIndex, found, nullptr, &note.row.lpProps[2].Value.ft) && found == entryId)
        batch.rowConfirmed = TRUE;
    else
        batch.reRead = TRUE;
}

void CAdviseSink::RememberInstanceKey(const TABLE_NOTIFICATION& note, const CString& entryId) {
    if (note.propIndex.ulPropTag != PR_INSTANCE_KEY) return;
    const SBinary& key = note.propIndex.Value.bin;
    std::vector<BYTE> bytes(key.lpb, key.lpb + key.cb);
    for (KnownKey& known : m_instanceKeys) {
        if (known.instanceKey != bytes) continue;
        known.entryId = entryId;
        return;
    }
    m_instanceKeys.push_back({std::move(bytes), entryId});
}

void CAdviseSink::OnRowDeleted(const TABLE_NOTIFICATION& note, Batch& batch) {
    CString entryId;
    if (!FindEntryIdByInstanceKey(note.propIndex, entryId, nullptr, nullptr)) entryId = RowEntryIdText(note.row);
    UnseeItem(entryId);
    if (!m_deleteDBRecord && !m_keyFileStorage) return;
    if (entryId.IsEmpty()) {
        batch.unknownDelete = TRUE;
        return;
    }
    if (note.propIndex.ulPropTag == PR_INSTANCE_KEY) {
        const SBinary& gone = note.propIndex.Value.bin;
        const std::vector<BYTE> bytes(gone.lpb, gone.lpb + gone.cb);
        // The row is gone from every snapshot too: a later read that lacks it reports nothing
        // again (a second delete could meet a new row that was given the same key).
        ForgetInstanceKey(bytes);
        for (Rows* rows : {m_latest.get(), m_base.get()})
            if (rows) std::erase_if(*rows, [&](const Row& row) { return row.instanceKey == bytes; });
    }
    if (!m_deleteDBRecord) {
        m_pendingKeyRemovals.Add(entryId);
        return;
    }
    GetKeyCache().RemoveLastSeen(entryId);
    CString mark;
    if (m_deletedByRun.Lookup(entryId, mark)) return;
    // Also without keys: the key cache can lack an item that has its row (one a run stored
    // while the cache could not read it, or a moment before its delete). The change queue
    // reads the deleted item's own key, and drops (and logs) the delete of one without.
    CPrimKeyCache key;
    LookupKey(entryId, key);
    AddEvent(batch, entryId, kSinkEventDeleted, key);
    batch.deleteQueued = TRUE;
}

void CAdviseSink::OnRowModified(const TABLE_NOTIFICATION& note, Batch& batch) {
    const bool hasTime = note.row.cValues >= 3 && note.row.lpProps[2].ulPropTag == PR_LAST_MODIFICATION_TIME;
    if (!m_autoSave) {
        if (batch.reRead || m_reReadRequested || !hasTime) return;
        ConfirmRowOrReRead(note, RowEntryIdText(note.row), batch);
        return;
    }
    const CString entryId = RowEntryIdText(note.row);
    RememberInstanceKey(note, entryId);
    if (entryId.IsEmpty()) return;
    FILETIME modified{};
    if (hasTime) modified = note.row.lpProps[2].Value.ft;
    SeeItem(entryId, hasTime ? &modified : nullptr);
    CSinkKeyCache& cache = GetKeyCache();
    if (!m_readStateLinked && hasTime) {
        CString found;
        FILETIME old{};
        if (FindEntryIdByInstanceKey(note.propIndex, found, &old, &modified) && found == entryId) {
            batch.rowConfirmed = TRUE;
            // Nothing that the item's row shows changed since it was last reported.
            if (SameFileTime(old, modified) && cache.LastSeenEquals(entryId, ModificationStampText(modified))) return;
        }
    }
    if (!m_readStateLinked && hasTime) cache.SetLastSeen(entryId, ModificationStampText(modified));
    if (hasTime && IsOwnModification(entryId, modified)) return;
    if (!batch.rowConfirmed) {
        CString found;
        if (FindEntryIdByInstanceKey(note.propIndex, found, nullptr, hasTime ? &modified : nullptr) &&
            found == entryId)
            batch.rowConfirmed = TRUE;
    }
    CString mark;
    if (m_deletedByRun.Lookup(entryId, mark)) return;
    CPrimKeyCache key;
    if (!LookupKey(entryId, key) && !m_keyFileStorage && m_paused && m_runOperation != 0) {
        // The run has just given the item its keys: learnt. The change still waits in the
        // queue: one notification can carry another's save made around the run's key write,
        // and Resume drops it when the item shows the time of the run's last write.
        if (ReadItemKeys(entryId, key)) cache.StoreKey(entryId, key);
    }
    AddEvent(batch, entryId, kSinkEventModified, key);
}

void CAdviseSink::OnTableChanged(Batch& batch) {
    if (!(m_autoSave || m_deleteDBRecord) || !m_table || !m_folder) return;
    // The newest snapshot: the one a run's pause or a re-read kept as the base when no later
    // one was read.
    std::unique_ptr<Rows> oldRows = std::move(m_latest);
    const Rows* before = oldRows ? oldRows.get() : m_base.get();
    if (!before) {
        UpdateKeyCache(TRUE);
        return;
    }
    if (!UpdateKeyCache(TRUE) || !m_latest) {
        if (!m_latest) m_latest = std::move(oldRows);
        return;
    }
    const Rows& newRows = *m_latest;
    auto entryText = [](const Row& row) {
        CString text;
        if (row.hasEntryId) EntryIDToHex(static_cast<ULONG>(row.entryId.size()), row.entryId.data(), text);
        return text;
    };
    // Each side's rows by instance key, so that the comparison costs in proportion to the folder.
    using RowIndex = std::unordered_multimap<std::string, const Row*>;
    auto indexOf = [](const Rows& rows) {
        RowIndex index;
        index.reserve(rows.size());
        for (const Row& row : rows) index.emplace(InstanceKeyText(row.instanceKey), &row);
        return index;
    };
    const RowIndex beforeIndex = indexOf(*before), newIndex = indexOf(newRows);
    auto findIn = [](const RowIndex& index, const Row& row) -> const Row* {
        const auto [first, last] = index.equal_range(InstanceKeyText(row.instanceKey));
        for (auto it = first; it != last; ++it)
            if (it->second->entryId == row.entryId) return it->second;
        return nullptr;
    };
    // Rows that left: their deletes (and the modifications of the rows that stayed).
    for (const Row& row : *before) {
        const CString entryId = entryText(row);
        const Row* match = findIn(newIndex, row);
        if (match) {
            if (m_autoSave && !SameFileTime(match->modified, row.modified) && !entryId.IsEmpty() &&
                !IsOwnModification(entryId, match->modified)) {
                CPrimKeyCache key;
                LookupKey(entryId, key);
                AddEvent(batch, entryId, kSinkEventModified, key);
            }
            continue;
        }
        ForgetInstanceKey(row.instanceKey);
        UnseeItem(entryId);
        CString mark;
        if (m_deleteDBRecord && !entryId.IsEmpty() && !m_deletedByRun.Lookup(entryId, mark)) {
            // As a deleted row's own notification: also without keys.
            CPrimKeyCache key;
            LookupKey(entryId, key);
            AddEvent(batch, entryId, kSinkEventDeleted, key);
            batch.deleteQueued = TRUE;
        }
    }
    // Every row as it is now; rows that came: their adds.
    for (const Row& row : newRows) {
        const CString entryId = entryText(row);
        SeeItem(entryId, row.hasModified ? &row.modified : nullptr);
        if (findIn(beforeIndex, row)) continue;
        if (m_autoSave && !entryId.IsEmpty() && !IsOwnModification(entryId, row.modified)) {
            CPrimKeyCache key;
            LookupKey(entryId, key);
            AddEvent(batch, entryId, kSinkEventAdded, key);
        }
    }
    // Rows the notifications named that neither snapshot held (a read can lag behind them):
    // each one whose item has left the folder gives its delete.
    if (!m_deleteDBRecord) return;
    std::vector<KnownKey> stillHere;
    for (const KnownKey& known : m_instanceKeys) {
        CString mark;
        if (known.entryId.IsEmpty() || m_deletedByRun.Lookup(known.entryId, mark) || !ItemLeftFolder(known.entryId)) {
            stillHere.push_back(known);
            continue;
        }
        UnseeItem(known.entryId);
        CPrimKeyCache key;
        LookupKey(known.entryId, key);
        AddEvent(batch, known.entryId, kSinkEventDeleted, key);
        batch.deleteQueued = TRUE;
    }
    m_instanceKeys = std::move(stillHere);
}

void CAdviseSink::Deliver(Batch& batch) {
    if (batch.events.GetSize() == 0) return;
    HWND window;
    BOOL offlineRecording;
    {
        CSingleLock lock(&m_lock, TRUE);
        if (m_paused) {
            CSingleLock queueLock(&m_queue.m_lock, TRUE);
            m_queue.Append(batch.events);
            return;
        }
        window = m_window;
        offlineRecording = m_offlineRecording;
        CSingleLock queueLock(&m_queue.m_lock, TRUE);
        // Older changes first.
        batch.events.InsertAt(0, &m_queue);
        m_queue.RemoveAll();
    }
    const LRESULT answer =
        window ? ::SendMessageW(window, WM_SINKEVENTDATA, 0, reinterpret_cast<LPARAM>(&batch.events)) : 0;
    if (answer == 2) {
        if (offlineRecording && !batch.rowConfirmed) batch.reRead = TRUE;
    } else if (answer == 3) {
        if (!batch.deleteQueued && !batch.rowConfirmed) batch.reRead = TRUE;
    } else if (answer != 4) {
        // Not taken: kept for the next flush.
        CSingleLock queueLock(&m_queue.m_lock, TRUE);
        m_queue.InsertAt(0, &batch.events);
    }
}

void CAdviseSink::ReRead() {
    CSingleLock lock(&m_lock, TRUE);
    if (m_deferral) {
        m_reReadRequested = TRUE;
        return;
    }
    KeepLargerSnapshotAsBase();
    UpdateKeyCache(FALSE);
}

void CAdviseSink::BeginDeferral() {
    CSingleLock lock(&m_lock, TRUE);
    m_deferral = TRUE;
}

void CAdviseSink::EndDeferral() {
    CSingleLock lock(&m_lock, TRUE);
    m_deferral = FALSE;
    if (m_reReadRequested) UpdateKeyCache(FALSE);
}

}  // namespace hookwell
