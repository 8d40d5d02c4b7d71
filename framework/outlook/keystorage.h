// Key storage of a folder link: where each linked item's primary key lives (store type 0: the
// item properties "HWPRIMNAMES"/"HWPRIMVALUES" of the item; 1: the link's key file), the key
// file while it is used, the name of a new key file, and the two bulk operations of the
// configuration's database page on a linked folder: removing every key, and moving the keys
// from one storage to the other (dialog 264).
//
// CKeyStorage: the key file of one link while it is in use (read-only: opened so that others
// may write, never written by the storage).
// - Open(section, error, skipTypeCheck): closes what is open, then attaches a new cache by
//   CMapEntry2KeyCache::OpenKeyFile (keycache.h). TRUE with a cache when the file is loaded;
//   TRUE without one for a link that keeps its keys on the items (type check not skipped);
//   FALSE with the error text on every failure. A key file that is missing while its companion,
//   journal or seal is there (IsLostKeyFile) held keys: it is started from nothing only when
//   askStartEmpty answers IDYES; without an asker, or on another answer, FALSE with the text
//   kLostKeyFileError and nothing opened or created. OpenFile(path, error, create) does the same for
//   a key file named directly, whatever the link's values say (without create a missing file is
//   a read failure).
// - SetItemKeys(entry id, names, values, changed, subject): FALSE without a cache; an entry
//   whose three texts are equal is left alone (changed 0); otherwise it is set (changed 1) and
//   the change count rises.
// - RemoveItemKeys(entry id): FALSE without a cache; removes the id from both maps; TRUE (and
//   one change) when either held it.
// - SetItemText(entry id, text, changed): the entry's text of the text map (the
//   last-modification pair "first,second"); as SetItemKeys: FALSE without a cache, an equal
//   text left alone (changed 0), else set, changed 1 and one change more.
//   These three are the way runs change the keys: each change goes through the cache's
//   journal (SetEntry / RemoveEntry / SetText / RemoveText, keycache.h), so a run killed
//   before it saved loses none. An append that fails does not change their results (the map
//   is changed and the change counted); the first such failure is kept and reported by the
//   next Save or Close.
// - Save(): writes the cache while it stays open: TRUE without a cache, without a change or
//   when read-only (nothing written); else the change count is 0 after a successful write,
//   and a failed write gives FALSE with the cache's error text in GetErrorText() (the changes
//   stay counted for the next write). A journal append that failed since the last report
//   gives FALSE with its text after the write (whose result comes first when it failed).
//   SaveGuard saves when it goes out of scope.
// - Close(): with a cache that is not read-only and has changes, writes it; a write failure
//   gives FALSE and the cache's error text in GetErrorText(); a failed append not yet
//   reported gives FALSE too. Then the cache is deleted and the change count is 0. A cache
//   read read-only or unchanged is never written back. The destructor closes.
//
// MakeUniqueKeyFileName(directory, display name): the folder's name (the display name's part
// after its last "\", the whole name when it has none or only a leading one) without the
// characters / ? < > \ : * | ", as directory + separator + name + number + ".ov" with the
// first number ("", "1", "2", ...) whose file does not exist. The separator is left out when
// the directory ends with "\" or "/"; it is "/" for a directory written with "/" only, else "\".
//
// The database page's operations, over a CKeyStorageHost (the page implements it):
// - RemovePrimaryKeys(host, question id, link or null for the host's selected link): asks the
//   question (its "%s" the link's display name); on Yes deletes the folder's scan cache file
//   (temporary directory + entry id + ".ov"; a missing file is no error, another failure is
//   shown), opens the link's key storage (type checked) and walks every row of the folder:
//   from a key file the row's entry is removed from both maps, from the items the two key
//   properties are deleted; each removal counts once. Every 10th row the sheet's caption shows
//   string 22061 and Esc (CheckEscapeAbort) asks 57350 "Do you really want to abort?"; Yes
//   stops before that row. Then the caption is restored, the key file written (a failure is
//   shown), "CacheFileRebuild" set to 1 in "Settings" when anything was removed, and 22056
//   shown with the count.
// - ConvertPrimaryKeyStorage(host, link or null, target type, target file, source type, source
//   file): -1 / null take the link's "PrimKeyStoreType" / "PrimKeyFile" (a given side is
//   fixed in the dialog). An empty target file becomes MakeUniqueKeyFileName over the default
//   directory (LoadPrimKeyDefaults) when there is one. Dialog 264 decides; then the scan cache
//   file is deleted as above and the keys are copied row by row (caption 22063, Esc as above):
//   source items (GetRowKeys, rows without key values skipped) or the source key file
//   (read-only) to the target key file (SetItemKeys; an entry already equal counts too) or the
//   items (SetRowKeys); from one key file to another the last-modification pairs go along.
//   Keys are copied, never removed from the source. The target key file is written and only
//   when every row was converted and that write succeeded are the new "PrimKeyStoreType" and
//   "PrimKeyFile" stored for the link (CLinkAdvancedParams); an abort or a failure leaves the
//   link on its old storage, whose keys are untouched. "CacheFileRebuild" is set when a key
//   moved, the host refreshes the link's row and 22062 shows the count with "file" or
//   "Outlook". Key file failures are shown as errors; MAPI failures raise to the caller.
//
// CDlgConvertStorage (template 264 "Convert primary key storage"): radio groups 381 (source:
// 381 items, 382 file) and 383 (target: 383 items, 384 file), file edits 355 (source) and 356
// (target; CSelectFileEditBox choosing a file, filter string 156, title string 157, flags
// 0x804) and the read-only folder text 415. A fixed side has its three controls disabled (the
// focus passes on first). After opening, after each click on a radio button and after each
// change of a file name "Start conversion" (IDOK) is enabled exactly when the two types differ, or both are key files with
// different paths; OK with values that break that rule is ignored. Cancel with both sides fixed asks "Folder items will not be connected to
// database records! Are you sure you want to cancel conversion?" and closes only on Yes.
#pragma once

#include <functional>

#include "afx/dialog.h"
#include "base/cstring.h"
#include "framework/controls/selectfileedit.h"
#include "framework/outlook/keycache.h"

struct IDispatch;
class CFolderLink;

#define IDS_REMOVE_KEYS_QUESTION 22055u     // "Primary keys will be removed from all items in "%s" Folder. Are you sure? "
#define IDS_KEYS_REMOVED 22056u             // "Primary keys removed from %d items."
#define IDS_CONNECTION_CHANGED 22057u       // "Connection for this folder has been changed. ..."
#define IDS_CONNECTION_REMOVED 22058u       // "Connection has been removed. ..."
#define IDS_REMOVING_KEYS 22061u            // "Removing primary keys: %d of %d items."
#define IDS_KEYS_MOVED 22062u               // "%d Primary keys moved to %s storage."
#define IDS_CONVERTING_KEYS 22063u          // "Converting primary keys: %d of %d items."
#define IDS_ABORT_QUESTION 57350u           // "Do you really want to abort?"
#define IDS_KEY_FILE_FILTER 156u            // "Key Storage file (*.ov)|*.ov|All files (*.*)|*.*||"
#define IDS_KEY_FILE_TITLE 157u             // "Select file for primary key storage"

class CKeyStorage {
public:
    explicit CKeyStorage(BOOL readOnly = FALSE) : m_readOnly(readOnly) {}
    virtual ~CKeyStorage();
    CKeyStorage(const CKeyStorage&) = delete;
    CKeyStorage& operator=(const CKeyStorage&) = delete;

    // The question before a lost key file is started from nothing (IDYES starts it).
    using AskStartEmpty = std::function<int(const CString& question)>;
    static constexpr const wchar_t* kLostKeyFileQuestion =
        L"The key file %s of this folder is missing, but the folder has kept its keys in it before. Start "
        L"again with an empty key file? Every item and every row would then be taken as new and stored "
        L"a second time.";
    static constexpr const wchar_t* kLostKeyFileError =
        L"The key file %s of this folder is missing, but the folder has kept its keys in it before. Nothing "
        L"was synchronised: put the file back, or answer Yes to start again with an empty key file.";

    BOOL Open(LPCTSTR section, CString& error, BOOL skipTypeCheck = FALSE,
              const AskStartEmpty& askStartEmpty = AskStartEmpty());
    // A key file that is missing while its companion, journal or seal is there (it held keys).
    static BOOL IsLostKeyFile(const CString& keyFile);
    BOOL OpenFile(LPCTSTR keyFile, CString& error, BOOL create = TRUE);
    BOOL SetItemKeys(LPCTSTR entryID, LPCTSTR names, LPCTSTR values, BOOL& changed, LPCTSTR subject);
    BOOL RemoveItemKeys(LPCTSTR entryID);
    BOOL SetItemText(LPCTSTR entryID, LPCTSTR text, BOOL& changed);
    BOOL Save();
    BOOL Close();

    class SaveGuard {
    public:
        explicit SaveGuard(CKeyStorage& storage) : m_storage(storage) {}
        ~SaveGuard() { m_storage.Save(); }
        SaveGuard(const SaveGuard&) = delete;
        SaveGuard& operator=(const SaveGuard&) = delete;

    private:
        CKeyStorage& m_storage;
    };

    CMapEntry2KeyCache* GetCache() const { return m_cache; }
    BOOL IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(BOOL readOnly) { m_readOnly = readOnly; }
    int GetChangeCount() const { return m_changes; }
    const CString& GetErrorText() const { return m_error; }

private:
    // Closes, then keeps a new cache when `open` attached it.
    BOOL OpenWith(const std::function<BOOL(CMapEntry2KeyCache&, BOOL&)>& open);
    // Keeps the first failed append's text for the next Save or Close.
    void Journaled(BOOL appended);
    // FALSE (and the text in GetErrorText()) when an append failed since the last report.
    BOOL ReportJournalError();

    CMapEntry2KeyCache* m_cache = nullptr;
    BOOL m_readOnly;
    int m_changes = 0;
    CString m_error;
    CString m_journalError;
};

CString MakeUniqueKeyFileName(LPCTSTR directory, LPCTSTR displayName);

class CDlgConvertStorage : public CDialog {
    DECLARE_DYNAMIC(CDlgConvertStorage)

public:
    enum : UINT {
        IDD = 264,
        IDC_SOURCE_ITEMS = 381,
        IDC_SOURCE_FILE_TYPE = 382,
        IDC_TARGET_ITEMS = 383,
        IDC_TARGET_FILE_TYPE = 384,
        IDC_SOURCE_FILE = 355,
        IDC_TARGET_FILE = 356,
        IDC_FOLDER = 415,
    };
    static constexpr const wchar_t* kCancelQuestion =
        L"Folder items will not be connected to database records! Are you sure you want to cancel conversion?";

    explicit CDlgConvertStorage(CWnd* parent = nullptr);
    ~CDlgConvertStorage() override = default;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Whether the dialog's values allow a conversion (the rule of the start button).
    BOOL CanConvert() const;

    BOOL m_sourceFixed = FALSE;
    BOOL m_targetFixed = FALSE;
    int m_sourceType = 0;
    CString m_sourceFile;
    int m_targetType = 0;
    CString m_targetFile;
    CString m_folderText;

protected:
    void OnRadioClicked();
    void OnFileChanged();
    void UpdateStartButton();

    BOOL m_initialized = FALSE;

    CSelectFileEditBox m_sourceBox;
    CSelectFileEditBox m_targetBox;

    DECLARE_MESSAGE_MAP()
};

// What the bulk operations need of the configuration page that runs them.
class CKeyStorageHost {
public:
    virtual ~CKeyStorageHost() = default;
    // The property sheet whose caption shows the progress (the page's parent window).
    virtual CWnd* GetSheetWindow() = 0;
    // The folder link selected in the page's folder list; null when none is.
    virtual CFolderLink* GetSelectedFolderLink() = 0;
    // Shows the link's row again (its storage may have changed).
    virtual void RefreshFolderItem(CFolderLink* link) = 0;
    // The Outlook namespace the folders are opened from.
    virtual IDispatch* GetNameSpace() = 0;
    // The conversion dialog to run (the caller deletes it).
    virtual CDlgConvertStorage* CreateConvertDialog(CWnd* parent) { return new CDlgConvertStorage(parent); }
};

void RemovePrimaryKeys(CKeyStorageHost& host, UINT questionId, CFolderLink* link = nullptr);
void ConvertPrimaryKeyStorage(CKeyStorageHost& host, CFolderLink* link = nullptr, int targetType = -1,
                              LPCTSTR targetFile = nullptr, int sourceType = -1, LPCTSTR sourceFile = nullptr);
