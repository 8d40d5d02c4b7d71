// The connection module's process-wide key cache: the key entry (key names, key values,
// subject) of every item the folder sinks have learnt, so that a deleted item, which can no
// longer be opened, is still known by its keys.
//
// - The file-backed map: a CMapEntry2KeyCache (framework/outlook/keycache.h) attached to the
//   file named by "CacheFile" of section "Settings" (empty: in memory only), read when the
//   cache is made and not read-only, so every change goes into the file's journal as it is
//   made (a process killed later loses none) and the files are written under the key files'
//   writers' lock, under a temporary name renamed into place. Its text map is the
//   checked-without-keys map: EntryID -> the modification stamp at which the item was found
//   without keys.
// - The second map: entries that LookupKey took out of the file-backed map (kept in memory).
// - The last-seen stamps: EntryID -> modification stamp of the item's last reported change;
//   emptied when it would hold more than 4000 entries.
//
// GetKeyCache makes the cache once (a missing or unreadable cache file gives an empty cache;
// its text stays in the map). FreeKeyCache writes the file-backed map (a failed write is
// written to the event log with its text) and drops the cache; a later GetKeyCache reads the
// file again. Every operation below holds one process-wide lock; a caller that walks or
// changes the maps itself holds KeyCacheLock() (recursive) for the whole walk.
#pragma once

#include "base/collections.h"
#include "base/cstring.h"
#include "framework/outlook/keycache.h"
#include "sync/afxmt.h"

class CKeyStorage;

namespace hookwell {

inline constexpr INT_PTR kMaxLastSeenStamps = 4000;

class CSinkKeyCache {
public:
    CSinkKeyCache();
    ~CSinkKeyCache();
    CSinkKeyCache(const CSinkKeyCache&) = delete;
    CSinkKeyCache& operator=(const CSinkKeyCache&) = delete;

    // The entry of an item: one of the file-backed map is moved into the second map.
    BOOL LookupKey(LPCTSTR entryId, CPrimKeyCache& entry);
    // An item's keys learnt: into the file-backed map, out of the second map.
    void StoreKey(LPCTSTR entryId, const CPrimKeyCache& entry);
    // The item carries no keys any more (its borrowed ones were taken off): out of both maps.
    void ForgetKey(LPCTSTR entryId);
    // Whether the file-backed map holds the item (nothing moves).
    BOOL HoldsKey(LPCTSTR entryId);
    // The entry of an item from either map (nothing moves).
    BOOL PeekKey(LPCTSTR entryId, CPrimKeyCache& entry);
    INT_PTR GetKeyCount();
    // The checked-without-keys map.
    BOOL CheckedWithoutKeysAt(LPCTSTR entryId, LPCTSTR stamp);
    void SetCheckedWithoutKeys(LPCTSTR entryId, LPCTSTR stamp);
    // The last-seen stamps.
    BOOL LastSeenEquals(LPCTSTR entryId, LPCTSTR stamp);
    void SetLastSeen(LPCTSTR entryId, LPCTSTR stamp);
    void RemoveLastSeen(LPCTSTR entryId);
    // "CacheFileRebuild": empties the file-backed map (both of its files written at once).
    BOOL HasCacheFile();
    void EmptyFileBackedMap();
    // FreeKeyCache's write: FALSE with the text when it failed.
    BOOL WriteCacheFile(CString& error);

private:
    CMapEntry2KeyCache m_fileMap;
    CMapEntry2KeyCache m_secondMap;
    CMapStringToString m_lastSeen;
    bool m_written = false;
};

CCriticalSection& KeyCacheLock();
CSinkKeyCache& GetKeyCache();
BOOL LookupKey(LPCTSTR entryId, CPrimKeyCache& entry);
void FreeKeyCache();
// Whether the key cache exists now (made by GetKeyCache, dropped by FreeKeyCache).
BOOL HasKeyCache();

// A folder's key file opened through storage, section "Folders\<folder id>": nothing is
// opened (TRUE, no cache) unless the section's "PrimKeyStoreType" is 1.
BOOL OpenFolderKeyStorage(CKeyStorage& storage, LPCTSTR folderId, CString& error);

}  // namespace hookwell
