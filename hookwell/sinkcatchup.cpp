// CAdviseSink's watch record (watchrecord.h) and the catch-up at its advise: the changes made to
// the folder while no sink watched it (the program was not running, or was killed before its
// changes were taken) are queued when a sink watches it again.
//
// - The record follows what the sink takes: an item seen by a notification (also a run's own
//   change) is recorded at the modification time it showed, an item that left is dropped. It is
//   written when nothing the sink made is on its way to the window and the sink's queue is
//   empty, so the file never claims a change the window has not taken (the window keeps what it
//   takes in its store-run journal); a kill finds the record behind at worst, and a change
//   found twice is stored as often as a change seen twice (once more, on the same row).
// - At advise, with a record of the folder: an item the record lacks is queued as added (one
//   that carries a key another item of the folder carries too is a copy: its key is cleared
//   where the link clears copied keys; one with a key of its own has its row and is queued as
//   modified), an item whose modification time differs from the record's as modified (with
//   auto save), an item of the record that is no longer in the folder as deleted with the key
//   the record or the key cache knows (with "delete database record"; without a key the queue
//   reads the item's own). The change queue then treats them as any change: a delete goes the
//   link's way for deletes. Without a record (the folder's first watch) nothing is queued; an
//   unreadable record is set aside ("<file>.unreadable-<stamp>", an event-log entry) and nothing
//   is queued. A sink that watches no changes keeps no record and removes an earlier one.
#include <functional>
#include <string_view>
#include <unordered_map>

#include "base/file.h"
#include "framework/outlook/mapiinit.h"
#include "hookwell/advisesink.h"
#include "hookwell/modulestate.h"
#include "hookwell/reports.h"
#include "hookwell/sinkkeycache.h"
#include "win/message.h"

namespace hookwell {

namespace {

constexpr ULONGLONG kWatchRecordPauseMs = 1000;

BOOL WatchRecordExists(const CString& path) {
    CFileStatus status;
    return !path.IsEmpty() && CFile::GetStatus(path, status);
}

void RemoveWatchRecord(const CString& path) {
    if (!WatchRecordExists(path)) return;
    try {
        CFile::Remove(path);
    } catch (CException* e) {
        e->Delete();
    }
}

BOOL HasKey(const CPrimKeyCache& key) { return !key.m_strKeyNames.IsEmpty() && !key.m_strKeyValues.IsEmpty(); }

}  // namespace

CString WatchRecordPath(const CString& folderId, const CString& storeId, BOOL create) {
    const CString base = OfflineChangeFilePath(create);
    if (base.IsEmpty()) return base;
    const std::wstring both = std::wstring(folderId.GetString()) + L"|" + storeId.GetString();
    CString path;
    path.Format(L"%s.watch-%016llX", base.GetString(),
                static_cast<unsigned long long>(std::hash<std::wstring_view>{}(both)));
    return path;
}

void CAdviseSink::SeeItem(const CString& entryId, const FILETIME* modified) {
    if (!m_keepsRecord || entryId.IsEmpty()) return;
    CWatchedItem& item = m_seen[entryId.GetString()];
    item.stamp = modified ? ModificationStampText(*modified) : CString();
    ++m_seenVersion;
}

void CAdviseSink::UnseeItem(const CString& entryId) {
    if (!m_keepsRecord || entryId.IsEmpty()) return;
    if (m_seen.erase(entryId.GetString()) > 0) ++m_seenVersion;
}

void CAdviseSink::SeedWatchRecord() {
    const BOOL watches = m_autoSave || m_deleteDBRecord;
    std::map<std::wstring, CWatchedItem> earlier;
    earlier.swap(m_seen);
    m_keepsRecord = watches && m_latest != nullptr;
    ++m_seenVersion;
    if (!m_keepsRecord) {
        if (!watches) RemoveWatchRecord(WatchRecordPath(m_folderId, m_storeId, FALSE));
        return;
    }
    for (const Row& row : *m_latest) {
        CString entryId;
        if (!row.hasEntryId || !EntryIDToHex(static_cast<ULONG>(row.entryId.size()), row.entryId.data(), entryId) ||
            entryId.IsEmpty())
            continue;
        CWatchedItem& item = m_seen[entryId.GetString()];
        if (row.hasModified) item.stamp = ModificationStampText(row.modified);
        const auto was = earlier.find(entryId.GetString());
        if (was != earlier.end()) item.key = was->second.key;
    }
}

void CAdviseSink::CatchUp() {
    CWatchRecord earlier;
    BOOL known = FALSE;
    const CString path = WatchRecordPath(m_folderId, m_storeId, FALSE);
    if ((m_autoSave || m_deleteDBRecord) && m_latest && WatchRecordExists(path)) {
        CString error;
        known = earlier.Load(path, error);
        if (known && (earlier.folderId != m_folderId || earlier.storeId != m_storeId)) {
            known = FALSE;
            error = L"it is the record of another folder";
        }
        if (!known) {
            CString aside;
            aside.Format(L"%s.unreadable-%llu", path.GetString(), static_cast<unsigned long long>(SinkEventNow()));
            CString text;
            try {
                CFile::Rename(path, aside);
                text.Format(L"The watch record %s cannot be read (%s); it was moved to %s, and the changes made "
                            L"while the folder was not watched are not looked for",
                            path.GetString(), error.GetString(), aside.GetString());
            } catch (CException* e) {
                e->Delete();
                text.Format(L"The watch record %s cannot be read (%s), nor moved aside", path.GetString(),
                            error.GetString());
            }
            WriteEventLogEntry(text, TRUE);
        }
    }
    SeedWatchRecord();
    if (!known || !m_keepsRecord) return;
    CSinkKeyCache& cache = GetKeyCache();
    for (auto& [entryId, item] : m_seen) {
        const auto was = earlier.items.find(entryId);
        if (was != earlier.items.end() && HasKey(was->second.key)) item.key = was->second.key;
        else cache.PeekKey(entryId.c_str(), item.key);
    }
    // Items the record lacks that carry a key: a key another item carries too is a copy's.
    std::unordered_map<std::wstring, int> keyUse;
    for (const auto& [entryId, item] : m_seen)
        if (HasKey(item.key)) ++keyUse[std::wstring(item.key.m_strKeyValues.GetString())];
    std::map<std::wstring, CPrimKeyCache> added;
    if (m_autoSave) {
        for (auto& [entryId, item] : m_seen) {
            if (earlier.items.count(entryId)) continue;
            CPrimKeyCache key;
            if (!HasKey(item.key) && ReadItemKeys(entryId.c_str(), key)) {
                item.key = key;
                if (HasKey(key)) ++keyUse[std::wstring(key.m_strKeyValues.GetString())];
            }
            added.emplace(entryId, item.key);
        }
    }
    CSingleLock queueLock(&m_queue.m_lock, TRUE);
    for (auto& [entryId, key] : added) {
        const CString id(entryId.c_str());
        if (HasKey(key) && keyUse[std::wstring(key.m_strKeyValues.GetString())] == 1) {
            m_queue.AddEvent(id, m_folderId, m_storeId, kSinkEventModified, key);
            continue;
        }
        if (HasKey(key) && m_ignoreCopiedKeys && ClearCopiedKeys(id)) m_seen[entryId].key = CPrimKeyCache();
        m_queue.AddEvent(id, m_folderId, m_storeId, kSinkEventAdded, CPrimKeyCache());
    }
    if (m_autoSave) {
        for (const auto& [entryId, item] : m_seen) {
            const auto was = earlier.items.find(entryId);
            if (was != earlier.items.end() && was->second.stamp != item.stamp)
                m_queue.AddEvent(CString(entryId.c_str()), m_folderId, m_storeId, kSinkEventModified, item.key);
        }
    }
    if (m_deleteDBRecord) {
        for (const auto& [entryId, item] : earlier.items) {
            if (m_seen.count(entryId)) continue;
            CPrimKeyCache key = item.key;
            if (!HasKey(key)) LookupKey(entryId.c_str(), key);
            m_queue.AddEvent(CString(entryId.c_str()), m_folderId, m_storeId, kSinkEventDeleted, key);
        }
    }
}

void CAdviseSink::KeepWatchRecord(BOOL now) {
    CWatchRecord record;
    ULONGLONG version = 0;
    {
        CSingleLock lock(&m_lock, TRUE);
        if (!m_keepsRecord || m_seenVersion == m_seenKept.load() || m_delivering.load() != 0) return;
        {
            CSingleLock queueLock(&m_queue.m_lock, TRUE);
            if (m_queue.GetSize() != 0) return;
        }
        const ULONGLONG at = SinkEventNow();
        if (!now && at - m_seenKeptAt < kWatchRecordPauseMs) return;
        m_seenKeptAt = at;
        // Keys learnt since the item was seen (a store run gave it its row).
        CSinkKeyCache& cache = GetKeyCache();
        for (auto& [entryId, item] : m_seen)
            if (!HasKey(item.key)) cache.PeekKey(entryId.c_str(), item.key);
        record.folderId = m_folderId;
        record.storeId = m_storeId;
        record.items = m_seen;
        version = m_seenVersion;
    }
    CSingleLock writeLock(&m_recordWriteLock, TRUE);
    if (version <= m_seenKept.load()) return;
    const CString path = WatchRecordPath(m_folderId, m_storeId, TRUE);
    CString error;
    if (path.IsEmpty()) return;
    if (record.Save(path, error)) {
        m_seenKept = version;
        return;
    }
    CString text;
    text.Format(L"The watch record %s cannot be written: %s", path.GetString(), error.GetString());
    WriteEventLogEntry(text, TRUE);
}

void CAdviseSink::FlushQueue() {
    if (IsPaused()) return;
    HWND window = GetWindow();
    // Taken out of the queue, so that the sink, which may deliver from the store's thread
    // meanwhile, sends each event once; the queue's lock is not held across the send (the
    // window takes the array's lock on its own thread). Not taken: back before any event that
    // came meanwhile.
    CSinkEventDataArray sent;
    ++m_delivering;
    {
        CSingleLock queueLock(&m_queue.m_lock, TRUE);
        sent.Copy(m_queue);
        m_queue.RemoveAll();
    }
    if (sent.GetSize() > 0) {
        const LRESULT answer = ::SendMessageW(window, WM_SINKEVENTDATA, 0, reinterpret_cast<LPARAM>(&sent));
        if (answer != 2 && answer != 3 && answer != 4) {
            CSingleLock queueLock(&m_queue.m_lock, TRUE);
            m_queue.InsertAt(0, &sent);
        }
    }
    --m_delivering;
    KeepWatchRecord(TRUE);
}

}  // namespace hookwell
