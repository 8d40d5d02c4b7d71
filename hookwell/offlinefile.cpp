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
//   file's changes count as queued: later replays queue only what was recorded after them and
//   retry the emptying write, and the next write that records a batch leaves them out.
//   Nothing recorded is erased before it was queued.
// - The store-run journal ("<file>.run") holds every change taken and not yet stored: the
//   queue (written each time the sinks' changes are taken, so that changes waiting for their
//   delay outlive the process), the batch whose store run goes on, every batch that waits for
//   another try (its folder could not be opened or its store run failed) and the changes given
//   up after 10 minutes of failed store runs. A process that ends finds them at its next start,
//   which reads the journal once and queues its changes at its first replay, before the file's
//   (a change queued twice is queued once). Until then every write of the journal keeps what it
//   read.
#include <algorithm>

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

CString CEventManager::GetOfflineFilePath(BOOL create) { return OfflineChangeFilePath(create); }

CString OfflineChangeFilePath(BOOL create) {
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
    // The file's changes queued at a replay whose emptying failed are queued or stored by now:
    // written again, they would be replayed twice.
    all.RemoveAt(0, std::min(m_offlineQueuedCount, all.GetSize()));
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
    m_offlineQueuedCount = 0;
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
    const BOOL journalRead = TakeEarlierStoreRunJournal();
    CSinkEventDataArray recorded;
    if (!LoadOfflineChangeFile(path, recorded)) {
        if (!ChangeFileExists(path)) m_offlineQueuedCount = 0;  // moved aside: a new file begins
        return FALSE;
    }
    if (!journalRead) return FALSE;
    const INT_PTR inFile = recorded.GetSize();
    // The leading changes queued at an earlier replay (the file could not be emptied then) are
    // not queued again; what was recorded after them is.
    recorded.RemoveAt(0, std::min(m_offlineQueuedCount, inFile));
    CSinkEventDataArray loaded;
    for (const CSinkEventData& e : m_runJournalEarlier) loaded.Add(e);
    loaded.Append(recorded);
    if (loaded.GetSize() > 0) {
        const int delay = ReadSettingsInt(SettingsSection::AdminOptions, L"OutlookChangeDelay");
        if (delay > 0) {
            const ULONGLONG due = SinkEventNow() - static_cast<ULONGLONG>(delay) * 1000u;
            for (INT_PTR i = 0; i < loaded.GetSize(); ++i) loaded[i].time = due;
        }
        m_changes.MergeAtFront(loaded);
    }
    if (inFile > 0) {
        CSinkEventDataArray empty;
        CString error;
        if (empty.Save(path, error)) {
            m_offlineQueuedCount = 0;
        } else {
            m_offlineQueuedCount = inFile;
            if (recorded.GetSize() > 0) {
                CString text;
                text.Format(L"The offline change file %s cannot be emptied after its changes were queued: %s",
                            path.GetString(), error.GetString());
                QueueLogMessage(text);
            }
        }
    }
    if (!m_runJournalEarlier.empty()) {
        m_runJournalEarlier.clear();
        WriteStoreRunJournal(nullptr);
    }
    m_offlineState = 0;
    return TRUE;
}

CString CEventManager::GetStoreRunJournalPath() {
    const CString path = GetOfflineFilePath(FALSE);
    return path.IsEmpty() ? path : StoreRunJournalPath(path);
}

BOOL CEventManager::TakeEarlierStoreRunJournal() {
    if (m_runJournalTaken) return TRUE;
    const CString journal = GetStoreRunJournalPath();
    CSinkEventDataArray read;
    // One that cannot be read is moved aside (then a new one begins) or stays, never written over.
    const BOOL whole = journal.IsEmpty() || LoadOfflineChangeFile(journal, read);
    if (!whole && ChangeFileExists(journal)) return FALSE;
    for (INT_PTR i = 0; i < read.GetSize(); ++i) m_runJournalEarlier.push_back(read[i]);
    m_runJournalTaken = TRUE;
    return whole;
}

BOOL CEventManager::WriteStoreRunJournal(const CSinkEventDataArray* running) {
    CString error;
    if (!TakeEarlierStoreRunJournal() && !m_runJournalTaken) {
        error = L"the journal there cannot be read";
    } else {
        CSinkEventDataArray all;
        for (const CSinkEventData& e : m_runJournalEarlier) all.Add(e);
        for (const CSinkEventData& e : m_runJournalKept) all.Add(e);
        for (const CHeldOutlookBatch& held : m_heldBatches)
            for (const CSinkEventData& e : held.events) all.Add(e);
        if (running) all.Append(*running);
        {
            CSingleLock lock(&m_changes.m_lock, TRUE);
            all.Append(m_changes);
        }
        if (all.GetSize() == 0) {
            ClearStoreRunJournal();
            return TRUE;
        }
        const CString path = GetOfflineFilePath(TRUE);
        if (path.IsEmpty()) return FALSE;
        if (all.Save(StoreRunJournalPath(path), error)) return TRUE;
    }
    CString text;
    text.Format(L"The batch of the store run cannot be kept in %s: %s", GetStoreRunJournalPath().GetString(),
                error.GetString());
    QueueLogMessage(text);
    return FALSE;
}

void CEventManager::ClearStoreRunJournal() {
    const CString journal = GetStoreRunJournalPath();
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
    m_storeRunFailures.clear();
    if (all.GetSize() > 0 && !SaveOfflineChanges(all, nullptr)) {
        // The store-run journal still holds the held batches: it is left as it is.
        for (INT_PTR i = 0; i < all.GetSize(); ++i)
            LogDroppedOutlookChange(all[i], L"the offline change file cannot be written");
    } else if (m_runJournalTaken) {
        WriteStoreRunJournal(nullptr);  // what it still holds waits for the next start
    }
    // A later window of this object reads the journal and the file again, as the next start does.
    m_offlineState = -1;
    m_runJournalTaken = FALSE;
    m_runJournalEarlier.clear();
    m_runJournalKept.clear();
}

}  // namespace hookwell
