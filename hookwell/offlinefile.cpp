// The offline change file: the changes of folders that record offline while Outlook works
// offline, and every change still queued when the window goes, kept for a later step.
//
// - The file is the change array's serialised form, at the path "OfflineFile" of
//   Settings\AdminOptions; unset, it becomes "OVOffline.ov" in the temporary directory and is
//   written back at the first write. Every write goes to a temporary name renamed over the
//   file (CSinkEventDataArray::Save), so a process killed while writing leaves the old file.
// - SaveOfflineChanges appends the batch after the file's changes. A file that exists but
//   cannot be read is never written over: it is moved aside ("<file>.unreadable-<stamp>"),
//   the run log says where, and the batch starts a new file; when it cannot be moved the
//   batch is not taken (the caller stores it) and the error box says why.
// - ReplayOfflineChanges puts the file's changes in front of the queue (a change already
//   queued is not queued twice; with "OutlookChangeDelay" above 0 they are due at once) and
//   empties the file. When that emptying write fails, it is written to the run log and the
//   file is not merged again: later replays only retry the emptying write until it works.
// - The store-run journal ("<file>.run") holds the batch whose store run goes on; a process
//   that ends during the run finds it at its next start and stores it again, before the file.
#include "afx/winapp.h"
#include "base/file.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/superapp.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/olcalls.h"
#include "process/process.h"

namespace hookwell {

namespace {

constexpr wchar_t kOfflineFileName[] = L"OVOffline.ov";
constexpr UINT kOfflineFileError = 21011;

CString StoreRunJournalPath(const CString& offlineFile) { return offlineFile + L".run"; }

BOOL ChangeFileExists(const CString& path) {
    CFileStatus status;
    return !path.IsEmpty() && CFile::GetStatus(path, status);
}

void ShowOfflineFileError(const CString& path, const CString& error) {
    CString pattern, text;
    pattern.LoadString(kOfflineFileError);
    text.Format(pattern, path.GetString(), error.GetString());
    if (auto* app = dynamic_cast<CSuperApp*>(AfxGetApp())) app->ShowError(text);
}

}  // namespace

CString CEventManager::GetOfflineFilePath(BOOL create) {
    CWinApp* app = AfxGetApp();
    if (!app) return CString();
    CString path = app->GetProfileString(GetAdminOptionsSection(), L"OfflineFile", L"");
    if (!path.IsEmpty() || !create) return path;
    wchar_t directory[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) return CString();
    path = directory;
    if (path.Right(1) != L"\\" && path.Right(1) != L"/") path += L"/";
    path += kOfflineFileName;
    app->WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", path);
    return path;
}

// Reads a change file: a missing one is empty; one that cannot be read is moved aside (never
// lost, never written over) and gives FALSE.
BOOL CEventManager::LoadOfflineChangeFile(const CString& path, CSinkEventDataArray& events) {
    events.RemoveAll();
    if (!ChangeFileExists(path)) return TRUE;
    CString error;
    if (events.Load(path, error)) return TRUE;
    events.RemoveAll();
    CString aside;
    aside.Format(L"%s.unreadable-%llu", path.GetString(), static_cast<unsigned long long>(SinkEventNow()));
    CString text;
    try {
        CFile::Rename(path, aside);
        text.Format(L"The offline change file %s cannot be read (%s); it was moved to %s", path.GetString(),
                    error.GetString(), aside.GetString());
    } catch (CException* e) {
        e->Delete();
        text.Format(L"The offline change file %s cannot be read (%s) and cannot be moved aside", path.GetString(),
                    error.GetString());
        QueueLogMessage(text);
        ShowOfflineFileError(path, error);
        return FALSE;
    }
    QueueLogMessage(text);
    return FALSE;
}

BOOL CEventManager::SaveOfflineChanges(CSinkEventDataArray& batch, IDispatch* folder) {
    {
        CSingleLock lock(&batch.m_lock, TRUE);
        if (batch.GetSize() == 0) return TRUE;
    }
    if (folder) {
        IDBInterface* dbi = nullptr;
        if (!GetDBInterface(&dbi)) return FALSE;
        ol::Held held(dbi);
        CString entryId;
        GetDispText(folder, L"EntryID", entryId);
        VARIANT_BOOL deleteRecord = VARIANT_FALSE, autoSave = VARIANT_FALSE, autoLoad = VARIANT_FALSE,
                     recording = VARIANT_FALSE;
        BSTR id = SysAllocString(entryId);
        const HRESULT hr = dbi->GetDBFlags(&deleteRecord, &autoSave, &autoLoad, &recording, &id);
        SysFreeString(id);
        if (FAILED(hr) || recording == VARIANT_FALSE) return FALSE;
    }
    CString path = GetOfflineFilePath(FALSE);
    CSinkEventDataArray all;
    if (path.IsEmpty()) {
        path = GetOfflineFilePath(TRUE);
        if (path.IsEmpty()) {
            ShowOfflineFileError(kOfflineFileName, L"no temporary directory");
            return FALSE;
        }
    } else if (!LoadOfflineChangeFile(path, all) && ChangeFileExists(path)) {
        // Still there: it could not be moved aside and is not written over.
        return FALSE;
    }
    {
        CSingleLock lock(&batch.m_lock, TRUE);
        all.Append(batch);
    }
    m_offlineState = 1;
    CString error;
    if (!all.Save(path, error)) {
        ShowOfflineFileError(path, error);
        return FALSE;
    }
    return TRUE;
}

BOOL CEventManager::HasOfflineChanges() {
    if (m_offlineState >= 0) return m_offlineState == 1;
    m_offlineState = 0;
    const CString path = GetOfflineFilePath(FALSE);
    if (path.IsEmpty()) return FALSE;
    for (const CString& file : {StoreRunJournalPath(path), path}) {
        CSinkEventDataArray events;
        CString error;
        if (ChangeFileExists(file) && (!events.Load(file, error) || events.GetSize() > 0)) {
            // A file that cannot be read is set aside by the replay.
            m_offlineState = 1;
            break;
        }
    }
    return m_offlineState == 1;
}

BOOL CEventManager::ReplayOfflineChanges() {
    const CString path = GetOfflineFilePath(FALSE);
    if (path.IsEmpty()) return TRUE;
    CSinkEventDataArray empty;
    CString error;
    if (m_offlineEmptyPending) {
        // Its changes were merged once already: only the emptying write is due.
        if (!empty.Save(path, error)) return TRUE;
        m_offlineEmptyPending = FALSE;
    }
    const CString journal = StoreRunJournalPath(path);
    CSinkEventDataArray interrupted, recorded;
    const BOOL journalRead = LoadOfflineChangeFile(journal, interrupted);
    if (!LoadOfflineChangeFile(path, recorded)) return FALSE;
    if (!journalRead) return FALSE;
    CSinkEventDataArray loaded;
    loaded.Append(interrupted);
    loaded.Append(recorded);
    if (loaded.GetSize() > 0) {
        CWinApp* app = AfxGetApp();
        const int delay = app ? app->GetProfileInt(GetAdminOptionsSection(), L"OutlookChangeDelay", 0) : 0;
        if (delay > 0) {
            const ULONGLONG due = SinkEventNow() - static_cast<ULONGLONG>(delay) * 1000u;
            for (INT_PTR i = 0; i < loaded.GetSize(); ++i) loaded[i].time = due;
        }
        m_changes.MergeAtFront(loaded);
        if (recorded.GetSize() > 0 && !empty.Save(path, error)) {
            CString text;
            text.Format(L"The offline change file %s cannot be emptied after its changes were queued: %s",
                        path.GetString(), error.GetString());
            QueueLogMessage(text);
            m_offlineEmptyPending = TRUE;
        }
        if (interrupted.GetSize() > 0) ClearStoreRunJournal();
    }
    m_offlineState = 0;
    return TRUE;
}

BOOL CEventManager::WriteStoreRunJournal(const CSinkEventDataArray& batch) {
    const CString path = GetOfflineFilePath(TRUE);
    if (path.IsEmpty()) return FALSE;
    CSinkEventDataArray copy;
    copy.Append(batch);
    CString error;
    if (copy.Save(StoreRunJournalPath(path), error)) return TRUE;
    CString text;
    text.Format(L"The batch of the store run cannot be kept in %s: %s", StoreRunJournalPath(path).GetString(),
                error.GetString());
    QueueLogMessage(text);
    return FALSE;
}

void CEventManager::ClearStoreRunJournal() {
    const CString path = GetOfflineFilePath(FALSE);
    if (path.IsEmpty()) return;
    const CString journal = StoreRunJournalPath(path);
    if (!ChangeFileExists(journal)) return;
    try {
        CFile::Remove(journal);
    } catch (CException* e) {
        CString error;
        GetExceptionText(error, e, nullptr, TRUE);
        CString text;
        // It is stored again after the next start, which finds its rows by their keys.
        text.Format(L"The store-run journal %s cannot be removed: %s", journal.GetString(), error.GetString());
        QueueLogMessage(text);
    }
}

void CEventManager::SaveQueuedChangesAtDestroy() {
    CSinkEventDataArray all;
    while (TakeHeldOutlookBatch(all, TRUE)) {
    }
    {
        CSingleLock lock(&m_changes.m_lock, TRUE);
        all.Append(m_changes);
        m_changes.RemoveAll();
    }
    m_heldFailures.clear();
    if (all.GetSize() == 0) return;
    if (!SaveOfflineChanges(all, nullptr))
        for (INT_PTR i = 0; i < all.GetSize(); ++i)
            LogDroppedOutlookChange(all[i], L"the offline change file cannot be written");
}

}  // namespace hookwell
