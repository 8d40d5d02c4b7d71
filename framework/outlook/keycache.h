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
// format error of the file). An empty map is the two bytes 00 00. No header, no checksum in
// the two files themselves.
// The key file's seal, its name with "S" appended, is written with every write of the key
// file and tells a damaged key file, or another put in its place, from the one written: "OVKS",
// the key file's identity (16 random bytes made when a write makes the file anew; a file that
// is there keeps its identity, or its lack of one: zeros), the checksum of the key file's
// bytes and the checksum of the bytes that write replaced (zeros for none), each 32 bytes of
// BLAKE2b. A read or a write of a key file whose checksum is neither of the two fails ("...
// does not match the check kept beside it ...") and leaves every file as it is; a key file
// without a seal (of an older build, of another tool) is read as it is. A key file of an older
// build may carry its identity after its map ("OVKI" and 16 bytes): taken only when exactly
// these 20 bytes follow the map and no seal is there, and written without them.
//
// The journal, the key file's name with "J" appended, keeps the changes made since the files
// were last written, so that a process killed before it wrote them loses none: SetEntry,
// RemoveEntry, SetText and RemoveText change the map and append one record, under the
// writers' lock (below), while the cache is attached and not read-only (a read-only or
// detached cache never writes a journal; SetAt / RemoveKey on the maps change them without
// one). A record: "OVKR", the payload's length (DWORD), a check (DWORD: the low half of a
// polynomial hash of the payload, see keycache.cpp), the payload: the key file's identity (16
// bytes), a kind byte (1 set entry: id, names, values, subject; 2 remove entry: id; 3 set
// text: id, text; 4 remove text: id), each text as its count of UTF-16 units (DWORD) and the
// units; numbers little-endian, texts UTF-16LE. A reader applies every record that checks and
// carries the identity of the key file it read, in order (a journal left beside an older
// file of the same name gives a new file nothing), and skips bytes that are none (the tail of
// an append cut short by a kill, damage) up to the next record that checks; the scan's work
// is one pass over the journal whatever its bytes. An append is one write to the file, not flushed to the disk (no fsync): it survives
// the process being killed, not a crash of the machine. Read applies the journal after the two
// files; Read (not read-only) and Write fold it: the files are written with the journal's
// records applied and the journal is removed, all under the writers' lock, so an append of
// another process is either in the folded files or in the journal after them. An append that
// fails leaves the map changed (the next Write still writes it) and is reported (FALSE).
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
//   replaces the earlier one), then applies the journal's records. The main file is opened
//   read-write deny-write, or read-only sharing everything when readOnly; the companion
//   read-only sharing everything, and a companion that cannot be opened is skipped (its map
//   left as it is). Each map takes the entries of its file only when the whole file was read.
//   The files are read under the writers' lock. Not read-only, a journal that is not empty is
//   folded (written into both files and removed; a companion that exists but cannot be read
//   keeps it for a later write); what was read and folded counts as unchanged. A key file its
//   seal does not name is not read at all (a damaged key file is no empty one: its items would
//   all be taken for new). Failure texts start with "Can't Read File(KeyCache::Read):".
// - Write(): writes the changes the maps hold since they were last read or written (entries
//   added, replaced or removed) into the files as they are on disk now, so that what another
//   process wrote in the meantime is kept; a file missing on disk gets the whole map. The
//   journal's records are applied to the files first (in their order, whichever process
//   appended them), then this cache's changes (one entry changed by two processes: the later
//   write wins); after both files are in place the journal is removed (a failure to remove
//   it fails the write). Both
//   files are written to temporary files and renamed into place, the companion first, then
//   the seal, then the key file, under
//   a lock shared by the processes of the user (one writer of a key file at a time): each
//   file is either its old or its whole new content, whatever happens to the process. A
//   failure of either file fails the write ("Can't Write File(KeyCache::Write):" + the
//   text); a file that was written stays written and the other keeps its changes for the
//   next write. A file on disk that cannot be read, or that its seal does not name, fails the
//   write and is left alone.
// - Close(): when attached, not read-only and changed (IsChanged), writes; then detaches.
//   Returns the write's result (TRUE when nothing had to be written). A cache read read-only
//   or left unchanged never writes its file back. The destructor closes, ignoring the result.
// - IsChanged(): whether either map differs from what was last read from or written to its
//   file (a change in the journal still counts until a write folds it).
// One thread uses a cache at a time.
#pragma once

#include <array>
#include <string>
#include <unordered_map>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"

class CAtomicFile;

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

    // An entry set in the map (the map's own SetAt, hidden): the maps grow with their entries,
    // so that a look-up's chain stays about one entry long however many the key file holds.
    void SetAt(LPCTSTR entryID, CPrimKeyCache& entry);

    BOOL OpenKeyFile(LPCTSTR section, BOOL readOnly, BOOL& opened, CString& error, BOOL skipTypeCheck = FALSE);
    // OpenKeyFile's steps after the profile: the key file named directly; without create a
    // missing file is a read failure.
    BOOL OpenKeyFileByName(LPCTSTR fileName, BOOL readOnly, BOOL& opened, CString& error, BOOL create = TRUE);
    BOOL Read(BOOL readOnly);
    BOOL Write();
    BOOL Close();
    BOOL IsChanged() const;

    // Changes of the maps kept in the journal as they are made (see above). The map changes in
    // every case; FALSE when the append failed (the text in GetErrorText()).
    BOOL SetEntry(LPCTSTR entryID, const CPrimKeyCache& entry);
    BOOL RemoveEntry(LPCTSTR entryID);
    BOOL SetText(LPCTSTR entryID, LPCTSTR text);
    BOOL RemoveText(LPCTSTR entryID);

    // The attached key file (empty while detached); other modules attach by setting it and
    // calling Read.
    const CString& GetKeyFileName() const { return m_strKeyFileName; }
    void SetKeyFileName(LPCTSTR path);
    // The companion of a key file: its name with "T" appended.
    static CString GetCompanionFileName(LPCTSTR keyFileName);
    // The journal of a key file: its name with "J" appended.
    static CString GetJournalFileName(LPCTSTR keyFileName);
    // The seal of a key file: its name with "S" appended.
    static CString GetSealFileName(LPCTSTR keyFileName);
    BOOL IsReadOnly() const { return m_bReadOnly; }
    const CString& GetErrorText() const { return m_strError; }
    // The work of the last read's or write's journal scan: the bytes hashed and decoded.
    size_t GetJournalScanWork() const { return m_journalScanWork; }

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
    // Attached and not read-only: changes go to the journal.
    bool Journaling() const;
    // The name of the writers' lock: the key file's absolute path.
    const CString& LockPath();
    // One record at the journal's end, under the writers' lock.
    BOOL Append(const std::string& record);
    // Under the writers' lock: the maps into the companion and the key file, then the journal
    // emptied.
    // `replaced`: the checksum of the key file this write replaces (none when there was none).
    void CommitFiles(CAtomicFile& mainFile, CAtomicFile& textFile, CMapEntryToPrimKey& entries,
                     CMapStringToString& texts, const std::array<BYTE, 32>* replaced);

    CString m_strKeyFileName;
    CString m_strError;
    BOOL m_bReadOnly = FALSE;
    // What each file held when it was last read or written by this cache.
    EntrySnapshot m_entrySnapshot;
    TextSnapshot m_textSnapshot;
    CString m_strLockPath;  // LockPath() of the key file named m_strLockFor
    CString m_strLockFor;
    // The identity of the attached key file (zeros for a file without one), known once the
    // file was read or written.
    std::array<BYTE, 16> m_fileId{};
    bool m_fileIdKnown = false;
    size_t m_journalScanWork = 0;
};
