#include "hookwell/sinkkeycache.h"

#include <atomic>

#include "afx/winapp.h"
#include "com/comruntime.h"
#include "hookwell/reports.h"
#include "framework/outlook/keystorage.h"

namespace hookwell {

namespace {

std::atomic<CSinkKeyCache*> g_keyCache{nullptr};

// A failure nobody waits for goes to the event log.
void LogKeyCacheFailure(const CString& text) {
    CString entry;
    entry.Format(L"Key cache not written: %s", text.GetString());
    WriteEventLogEntry(entry, TRUE);
}

}  // namespace

CCriticalSection& KeyCacheLock() {
    static CCriticalSection lock;
    return lock;
}

CSinkKeyCache::CSinkKeyCache() {
    CWinApp* app = AfxGetApp();
    const CString file = app ? app->GetProfileString(L"Settings", L"CacheFile", L"") : CString();
    if (!file.IsEmpty()) {
        // A missing file is made empty; an unreadable one leaves the map empty and detached
        // (the file is left as it is), its text kept in the map.
        BOOL opened = FALSE;
        CString error;
        m_fileMap.OpenKeyFileByName(file, FALSE, opened, error);
    }
}

CSinkKeyCache::~CSinkKeyCache() {
    if (!m_written) {
        CString error;
        WriteCacheFile(error);
    }
}

BOOL CSinkKeyCache::LookupKey(LPCTSTR entryId, CPrimKeyCache& entry) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    if (CMapEntry2KeyCache::CPair* held = m_fileMap.PLookup(entryId)) {
        entry = held->value;
        CPrimKeyCache moved = held->value;
        m_secondMap.SetAt(entryId, moved);
        m_fileMap.RemoveEntry(entryId);
        return TRUE;
    }
    if (const CMapEntry2KeyCache::CPair* moved = m_secondMap.PLookup(entryId)) {
        entry = moved->value;
        return TRUE;
    }
    return FALSE;
}

void CSinkKeyCache::StoreKey(LPCTSTR entryId, const CPrimKeyCache& entry) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    m_fileMap.SetEntry(entryId, entry);
    m_secondMap.RemoveKey(entryId);
}

void CSinkKeyCache::ForgetKey(LPCTSTR entryId) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    m_fileMap.RemoveEntry(entryId);
    m_secondMap.RemoveKey(entryId);
}

BOOL CSinkKeyCache::HoldsKey(LPCTSTR entryId) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    return m_fileMap.PLookup(entryId) != nullptr;
}

BOOL CSinkKeyCache::PeekKey(LPCTSTR entryId, CPrimKeyCache& entry) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    for (CMapEntry2KeyCache* map : {&m_fileMap, &m_secondMap}) {
        if (const CMapEntry2KeyCache::CPair* held = map->PLookup(entryId)) {
            entry = held->value;
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CSinkKeyCache::GetKeyCount() {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    return m_fileMap.GetCount();
}

BOOL CSinkKeyCache::CheckedWithoutKeysAt(LPCTSTR entryId, LPCTSTR stamp) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    CString held;
    return m_fileMap.m_textMap.Lookup(entryId, held) && held == stamp;
}

void CSinkKeyCache::SetCheckedWithoutKeys(LPCTSTR entryId, LPCTSTR stamp) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    m_fileMap.SetText(entryId, stamp);
}

BOOL CSinkKeyCache::LastSeenEquals(LPCTSTR entryId, LPCTSTR stamp) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    CString held;
    return m_lastSeen.Lookup(entryId, held) && held == stamp;
}

void CSinkKeyCache::SetLastSeen(LPCTSTR entryId, LPCTSTR stamp) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    if (m_lastSeen.GetCount() > kMaxLastSeenStamps) m_lastSeen.RemoveAll();
    m_lastSeen.SetAt(entryId, stamp);
}

void CSinkKeyCache::RemoveLastSeen(LPCTSTR entryId) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    m_lastSeen.RemoveKey(entryId);
}

BOOL CSinkKeyCache::HasCacheFile() {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    return !m_fileMap.GetKeyFileName().IsEmpty();
}

void CSinkKeyCache::EmptyFileBackedMap() {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    m_fileMap.RemoveAll();
    m_fileMap.m_textMap.RemoveAll();
    // Written now: the rebuild must not wait for the end of the process to take effect.
    if (!m_fileMap.GetKeyFileName().IsEmpty() && !m_fileMap.Write()) LogKeyCacheFailure(m_fileMap.GetErrorText());
}

BOOL CSinkKeyCache::WriteCacheFile(CString& error) {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    m_written = true;
    if (m_fileMap.GetKeyFileName().IsEmpty()) return TRUE;
    if (m_fileMap.Close()) return TRUE;
    error = m_fileMap.GetErrorText();
    return FALSE;
}

CSinkKeyCache& GetKeyCache() {
    if (CSinkKeyCache* cache = g_keyCache.load(std::memory_order_acquire)) return *cache;
    CSingleLock lock(&KeyCacheLock(), TRUE);
    CSinkKeyCache* cache = g_keyCache.load(std::memory_order_relaxed);
    if (!cache) {
        cache = new CSinkKeyCache;
        g_keyCache.store(cache, std::memory_order_release);
    }
    return *cache;
}

BOOL LookupKey(LPCTSTR entryId, CPrimKeyCache& entry) {
    return GetKeyCache().LookupKey(entryId, entry);
}

BOOL HasKeyCache() {
    return g_keyCache.load(std::memory_order_acquire) != nullptr;
}

void FreeKeyCache() {
    CSingleLock lock(&KeyCacheLock(), TRUE);
    CSinkKeyCache* cache = g_keyCache.exchange(nullptr, std::memory_order_acq_rel);
    if (!cache) return;
    CString error;
    if (!cache->WriteCacheFile(error)) LogKeyCacheFailure(error);
    delete cache;
}

BOOL OpenFolderKeyStorage(CKeyStorage& storage, LPCTSTR folderId, CString& error) {
    CString section;
    section.Format(L"Folders\\%s", folderId);
    return storage.Open(section, error);
}

}  // namespace hookwell
