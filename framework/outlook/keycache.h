// The primary-key cache of a folder link whose keys live in a key file, and the key file.
//
// CPrimKeyCache: one item's key entry: key names, key values (each as the item properties
// "HWPRIMNAMES" / "HWPRIMVALUES" hold them, lists joined by TAB) and the item's subject.
// Serialize writes or reads the three texts in that order, nothing else.
//
// CMapEntry2KeyCache: the whole content of one key file: the entry map (the base: item entry
// id as hex text -> CPrimKeyCache; 4099 buckets, blocks of 1024) and the text map (entry id ->
// the item's last-modification pair "first,second"; blocks of 10), kept in two files:
// - the key file (main): the entry map in its archive form: count, then per entry the entry
//   id and the entry's three texts;
// - its companion, the key file's name with "T" appended: the text map: count, then per
//   entry the entry id and the text.
// Archive forms (base/archive.h): counts as WORD / 0xFFFF+DWORD / 0xFFFF+0xFFFFFFFF+QWORD;
// every text written wide (0xFF, 0xFFFE, length, UTF-16LE); texts read wide or narrow
// (narrow bytes are converted from the ANSI code page; bytes that do not convert are a
// format error of the file). An empty map is the two bytes 00 00. No header, no checksum.
//
// Operations (every failure leaves its text in GetErrorText(), the caller shows it):
// - OpenKeyFile(section, readOnly, opened, error, skipTypeCheck): detaches and empties the
//   cache; without skipTypeCheck, a section whose "PrimKeyStoreType" is not 1 gives TRUE with
//   opened 0 (no file). Else the file named by "PrimKeyFile" is created when missing (two
//   empty maps) and read; opened 1 and TRUE when it is attached. Failures give FALSE, the
//   cache detached, and the texts "Primary Key file name missing.(Check file setting: Assign
//   Table->Options->Advanced)", "Error write Primary Key file (Check file setting: Assign
//   Table->Options->Advanced): <file> : <write error>" or the read error followed by
//   "(Check file setting: Assign Table->Options->Advanced)". OpenKeyFileByName does the
//   steps after the profile for a file named directly (the conversion of key storage).
// - Read(readOnly): adds the entries of both files to the maps (a later entry of one id
//   replaces the earlier one). The main file is opened read-write deny-write, or read-only
//   sharing everything when readOnly; the companion read-only sharing everything, and a
//   companion that cannot be opened is skipped (its map left as it is). Each map takes the
//   entries of its file only when the whole file was read. Failure texts start with
//   "Can't Read File(KeyCache::Read):".
// - Write(): writes the changes the maps hold since they were last read or written (entries
//   added, replaced or removed) into the files as they are on disk now, so that what another
//   process wrote in the meantime is kept; a file missing on disk gets the whole map. Both
//   files are written to temporary files and renamed into place, the companion first, under
//   a lock shared by the processes of the user (one writer of a key file at a time): each
//   file is either its old or its whole new content, whatever happens to the process. A
//   failure of either file fails the write ("Can't Write File(KeyCache::Write):" + the
//   text); a file that was written stays written and the other keeps its changes for the
//   next write. A file on disk that cannot be read fails the write and is left alone.
// - Close(): when attached, not read-only and changed (IsChanged), writes; then detaches.
//   Returns the write's result (TRUE when nothing had to be written). A cache read read-only
//   or left unchanged never writes its file back. The destructor closes, ignoring the result.
// - IsChanged(): whether either map differs from what was last read from or written to its
//   file.
// One thread uses a cache at a time.
#pragma once

#include <string>
#include <unordered_map>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"

class CPrimKeyCache : public CObject {
    DECLARE_DYNCREATE(CPrimKeyCache)
public:
    CPrimKeyCache() = default;
    CPrimKeyCache(LPCTSTR keyNames, LPCTSTR keyValues, LPCTSTR subject)
        : m_strKeyNames(keyNames), m_strKeyValues(keyValues), m_strSubject(subject) {}
    CPrimKeyCache(const CPrimKeyCache& other) = default;
    CPrimKeyCache& operator=(const CPrimKeyCache& other) = default;
    ~CPrimKeyCache() override = default;

    void Serialize(CArchive& ar) override;
    // The three texts are exactly equal.
    bool operator==(const CPrimKeyCache& other) const;

    CString m_strKeyNames;
    CString m_strKeyValues;
    CString m_strSubject;
};

typedef CMap<CString, LPCTSTR, CPrimKeyCache, CPrimKeyCache&> CMapEntryToPrimKey;

class CMapEntry2KeyCache : public CMapEntryToPrimKey {
public:
    CMapEntry2KeyCache();
    ~CMapEntry2KeyCache() override;
    CMapEntry2KeyCache(const CMapEntry2KeyCache&) = delete;
    CMapEntry2KeyCache& operator=(const CMapEntry2KeyCache&) = delete;

    BOOL OpenKeyFile(LPCTSTR section, BOOL readOnly, BOOL& opened, CString& error, BOOL skipTypeCheck = FALSE);
    // OpenKeyFile's steps after the profile: the key file named directly; without create a
    // missing file is a read failure.
    BOOL OpenKeyFileByName(LPCTSTR fileName, BOOL readOnly, BOOL& opened, CString& error, BOOL create = TRUE);
    BOOL Read(BOOL readOnly);
    BOOL Write();
    BOOL Close();
    BOOL IsChanged() const;

    // The attached key file (empty while detached); other modules attach by setting it and
    // calling Read.
    const CString& GetKeyFileName() const { return m_strKeyFileName; }
    void SetKeyFileName(LPCTSTR path) { m_strKeyFileName = path; }
    // The companion of a key file: its name with "T" appended.
    static CString GetCompanionFileName(LPCTSTR keyFileName);
    BOOL IsReadOnly() const { return m_bReadOnly; }
    const CString& GetErrorText() const { return m_strError; }

    // The text map: entry id -> last-modification pair, kept in the companion file.
    CMapStringToString m_textMap;

private:
    struct Triple {
        std::wstring names, values, subject;
        bool operator==(const Triple&) const = default;
    };
    typedef std::unordered_map<std::wstring, Triple> EntrySnapshot;
    typedef std::unordered_map<std::wstring, std::wstring> TextSnapshot;

    static Triple ToTriple(const CPrimKeyCache& entry);
    // Detached and empty, as a new cache.
    void Detach();
    void TakeEntrySnapshot();
    void TakeTextSnapshot();
    bool EntriesChanged() const;
    bool TextsChanged() const;
    // The file contents on disk with this cache's changes applied.
    void ApplyEntryChanges(CMapEntryToPrimKey& target) const;
    void ApplyTextChanges(CMapStringToString& target) const;

    CString m_strKeyFileName;
    CString m_strError;
    BOOL m_bReadOnly = FALSE;
    // What each file held when it was last read or written by this cache.
    EntrySnapshot m_entrySnapshot;
    TextSnapshot m_textSnapshot;
};
