// Finding the Outlook item of a database row by its primary key, and the scan cache.
//
// CPrimKeyArray: the items of one folder by the key text of their stored primary key
// (CMapStringToPtr, blocks of 1000: key text -> CPrimKeyRecord, owned), built before the
// rows of a load are read; the scan sizes its buckets to the folder (ExpectItems).
// - Key text: one key column: the name followed by the value ("ID" and "42": "ID42");
//   several: the names in key-column order joined by TAB, followed by the values in the
//   same order joined by TAB. Names are put in key-column order without regard to case but
//   keep their own spelling, and the map compares exactly, so names or values that differ
//   only in case never meet.
// - SetKeyNames: the link's key columns (a TAB-joined list).
// - AddKey(names, values, entry id, allow duplicates, no cache entry): enters one item under
//   the key text of its stored key (TAB-joined texts as the item holds them). A key that
//   does not fit the key columns (counts differ, none, or names that are not the key
//   columns) or whose text is already entered is refused (FALSE) unless duplicates are
//   allowed; then the item goes under a placeholder text no row makes: "HWPRIMNAMES", the
//   entry count, " $" and TAB, the count, " $" and TAB repeated while that text is taken.
//   Unless no cache entry, the item's texts are also put into the key cache under its
//   entry id (in memory only). The record's mark starts at 0.
// - MakeKey(names, values): the record entered under a row's key text, or null when the
//   names do not fit the key columns or no item carries the key. The arrays are not changed.
// - LookupKeys: the key cache's texts of an entry id.
// - OrderByKeyColumns: puts names and values into key-column order (TRUE), or leaves them
//   alone and answers FALSE when the names are not the key columns; one key column: TRUE
//   without looking.
// Scan cache: when the link keeps its keys on the items (no key file given) and the
// profile value "Settings"/"ScanCache" is 1, the constructor reads the key-cache file
// <temporary directory><folder entry id>.ov (and its "T" companion) once, read-only. A
// missing or unreadable file leaves the cache empty; an entry id that is not hex text is
// not made into a file name. The array never writes that file.
// The folder reference is held (AddRef) and released with the array; the StoreID is kept as
// a BSTR VARIANT.
#pragma once

#include <string>

#include "base/collections.h"
#include "base/cstring.h"
#include "com/automation.h"
#include "framework/outlook/keycache.h"
#include "itemhold/addfromcache.h"

namespace itemhold {

// A folder holds one record per item for the whole of a run: the entry id is kept as its
// bytes when it is upper-case hex text of whole bytes (as entry ids are written), else in one
// byte per character when it is ASCII text, else as it was given.
struct CPrimKeyRecord {
    LONG m_mark = 0;  // the session's own use

    // The item's hex entry id.
    CString EntryID() const;
    void SetEntryID(LPCTSTR entryID);

private:
    enum Form : char { kAscii, kHexBytes, kWide };
    Form m_form = kAscii;  // kHexBytes: `m_text` holds the bytes; kWide: its wchar_t units
    std::string m_text;
};

class CPrimKeyArray : public CMapStringToPtr, public CAddFromCache {
public:
    // keyFile: the key file the link keeps its keys in, null when it keeps them on the items.
    CPrimKeyArray(const CMapEntry2KeyCache* keyFile, IDispatch* folder, LPCTSTR storeID, LPCTSTR folderEntryID);
    ~CPrimKeyArray() override;
    CPrimKeyArray(const CPrimKeyArray&) = delete;
    CPrimKeyArray& operator=(const CPrimKeyArray&) = delete;

    void SetKeyNames(LPCTSTR names);
    // Before the first AddKey: buckets for about `items` entries, so that a look-up does not
    // walk a chain that grows with the folder (no effect once entries are in).
    void ExpectItems(LONG items);
    BOOL AddKey(LPCTSTR names, LPCTSTR values, LPCTSTR entryID, BOOL allowDuplicates, BOOL noCacheEntry);
    CPrimKeyRecord* MakeKey(const CStringArray& names, const CStringArray& values);
    BOOL LookupKeys(LPCTSTR entryID, CString& names, CString& values) override;

    const CStringArray& GetKeyNames() const { return m_keyNames; }
    CMapEntry2KeyCache& GetKeyCache() { return m_keyCache; }
    // The scan-cache file read by the constructor (empty when none was read).
    const CString& GetScanCacheFile() const { return m_scanCacheFile; }
    IDispatch* GetFolder() const { return m_folder; }
    const VARIANT& GetStoreID() const { return m_storeID; }
    const CString& GetFolderEntryID() const { return m_folderEntryID; }

    // <temporary directory><folder entry id>.ov; empty for an entry id that is not hex text.
    static CString ScanCacheFileName(LPCTSTR folderEntryID);

protected:
    void LoadScanCache(const CMapEntry2KeyCache* keyFile);
    CString MakeUniqueKeyText() const;
    BOOL OrderByKeyColumns(CStringArray& names, CStringArray& values) const;
    CString KeyText(const CStringArray& names, const CStringArray& values) const;
    void RemoveRecords();

    CStringArray m_keyNames;
    IDispatch* m_folder = nullptr;
    VARIANT m_storeID;
    CString m_folderEntryID;
    CMapEntry2KeyCache m_keyCache;
    CString m_scanCacheFile;
};

}  // namespace itemhold
