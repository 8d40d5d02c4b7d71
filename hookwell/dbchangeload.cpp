// The event manager's queue of database changes: taken from the detection workers, kept in
// the journal until loaded, and loaded one folder's group per step of the queue timer.
#include <memory>

#include "com/comerror.h"
#include "hookwell/busymark.h"
#include "hookwell/dbchangejournal.h"
#include "hookwell/eventmanager.h"
#include "hookwell/tetherlink.h"

namespace hookwell {

namespace {

constexpr UINT kLoadingDBChangesText = 61992;

std::wstring FolderKey(const CString& entryId, const CString& storeId) {
    return std::wstring(entryId.GetString()) + L"\n" + storeId.GetString();
}

}  // namespace

BOOL CEventManager::WriteDBChangeJournal(CString& error) {
    if (m_dbJournalPath.IsEmpty()) m_dbJournalPath = GetDBChangeJournalPath();
    if (m_dbJournalPath.IsEmpty()) {
        error = L"no temporary folder";
        return FALSE;
    }
    CSingleLock lock(&m_dbChanges.m_lock, TRUE);
    return SaveDBChangeJournal(m_dbJournalPath, {&m_dbInFlight, &m_dbChanges}, error);
}

LRESULT CEventManager::QueueDBChanges(CDBChangeRecordArray* records) {
    if (!records) return kDBChangesTaken;
    CSingleLock lock(&m_dbChanges.m_lock, TRUE);
    CSingleLock sourceLock(&records->m_lock, TRUE);
    const INT_PTR before = m_dbChanges.GetSize();
    for (INT_PTR i = 0; i < records->GetSize(); ++i) m_dbChanges.Add((*records)[i]);
    CString error;
    if (!WriteDBChangeJournal(error)) {
        // Not kept on disk: not taken. The worker marks nothing and finds the rows again.
        m_dbChanges.RemoveAt(before, m_dbChanges.GetSize() - before);
        CString text;
        text.Format(L"Database changes not taken: the journal %s cannot be written: %s", m_dbJournalPath.GetString(),
                    error.GetString());
        QueueLogMessage(text);
        return 0;
    }
    return kDBChangesTaken;
}

BOOL CEventManager::ReplayDBChangeJournal() {
    m_dbJournalPath = GetDBChangeJournalPath();
    CDBChangeRecordArray read;
    CString error;
    CSingleLock lock(&m_dbChanges.m_lock, TRUE);
    m_dbInFlight.RemoveAll();
    if (LoadDBChangeJournal(m_dbJournalPath, read, error)) {
        m_dbChanges.Copy(read);
        return TRUE;
    }
    CString aside;
    const BOOL moved = SetAsideDBChangeJournal(m_dbJournalPath, aside);
    CString text;
    text.Format(L"The database change journal %s is damaged (%s) and was %s; its changes are not loaded.",
                m_dbJournalPath.GetString(), error.GetString(),
                moved ? (L"moved to " + aside).GetString() : L"left in place");
    QueueLogMessage(text);
    m_dbChanges.RemoveAll();
    if (!moved) m_dbJournalPath.Empty();  // never written over: the queue is not kept this time
    return FALSE;
}

void CEventManager::LogDroppedDBChanges(const CDBChangeRecordArray& group, LPCWSTR reason) {
    for (INT_PTR i = 0; i < group.GetSize(); ++i) {
        const CDBChangeRecord& r = group[i];
        CString text;
        text.Format(L"Database change not loaded (%s): folder %s, transaction %s, operation %c, keys %s = %s", reason,
                    r.folderEntryId.GetString(), r.transactionNr.GetString(), r.operation ? r.operation : L' ',
                    r.keyNames.GetString(), r.keyValues.GetString());
        QueueLogMessage(text);
    }
}

void CEventManager::RequeueDBChangeGroup(CDBChangeRecordArray& group, BOOL first) {
    // Back before the folder's later records, so they keep their order; unless it goes first,
    // the other folders' groups go first at the next steps.
    CSingleLock lock(&m_dbChanges.m_lock, TRUE);
    INT_PTR at = 0;
    while (!first && at < m_dbChanges.GetSize() &&
           !m_dbChanges[at].SameFolder(group[0].folderEntryId, group[0].folderStoreId))
        ++at;
    for (INT_PTR i = 0; i < group.GetSize(); ++i) m_dbChanges.InsertAt(at + i, group[i]);
    group.RemoveAll();
}

void CEventManager::ProcessDBChanges() {
    {
        CSingleLock lock(&m_dbChanges.m_lock, TRUE);
        // A batch whose rows its worker has still to mark waits for the marks.
        if (m_dbChanges.GetSize() == 0 || !m_dbChanges[0].MarkDone()) return;
    }
    if (SinkEventNow() < m_dbQueueResumeAt) return;
    CBusyMark busy(m_busy);
    if (!busy.Entered()) return;
    IDispatch* nameSpace = nullptr;
    if (!m_owner || !m_owner->GetSession(&nameSpace)) return;
    std::unique_ptr<IDispatch, void (*)(IDispatch*)> sessionHold(nameSpace, [](IDispatch* d) { d->Release(); });

    CDBChangeRecordArray& group = m_dbInFlight;
    group.RemoveAll();
    m_dbChanges.MoveFirstGroup(group);
    if (group.GetSize() == 0) return;
    const CString entryId = group[0].folderEntryId;
    const CString storeId = group[0].folderStoreId;
    CString error;

    MAPIFolder* folder = nullptr;
    try {
        folder = GetFolderFromID(entryId, nameSpace, nullptr, storeId);
    } catch (_com_error&) {
        folder = nullptr;
    }
    if (!folder) {
        const std::wstring key = FolderKey(entryId, storeId);
        const ULONGLONG now = SinkEventNow();
        auto [failed, first] = m_dbFolderFailedSince.try_emplace(key, now);
        if (now - failed->second < kDBChangeRetrySeconds * 1000) {
            RequeueDBChangeGroup(group, FALSE);
        } else {
            m_dbFolderFailedSince.erase(failed);
            LogDroppedDBChanges(group, L"the folder cannot be opened");
            group.RemoveAll();
        }
        if (!WriteDBChangeJournal(error)) QueueLogMessage(L"The database change journal cannot be written: " + error);
        return;
    }
    m_dbFolderFailedSince.erase(FolderKey(entryId, storeId));

    CStringArray toLoad, toDelete;
    CString keyNames;
    BOOL reload = FALSE;
    for (INT_PTR i = 0; i < group.GetSize() && !reload; ++i) {
        const CDBChangeRecord& r = group[i];
        switch (r.operation) {
        case L'd':
        case L'i':
        case L'u':
            if (keyNames.IsEmpty()) keyNames = r.keyNames;
            (r.operation == L'd' ? toDelete : toLoad).Add(r.keyValues);
            break;
        case L'r':
            reload = TRUE;
            break;
        default:
            break;  // carried, not loaded
        }
    }
    auto logLoading = [this] {
        try {
            LogMessageResource(kLoadingDBChangesText);
        } catch (_com_error&) {
            // The run log line is lost; the changes are loaded all the same.
        }
    };
    HRESULT hr = S_OK;
    try {
        if (reload) {
            logLoading();
            hr = SyncFolder(kSyncLoad, FALSE, folder, nullptr, nullptr, FALSE, nullptr);
        } else if (toLoad.GetSize() > 0 || toDelete.GetSize() > 0) {
            logLoading();
            hr = SyncFolder(kSyncLoadDBChanges, FALSE, folder, &toLoad, &toDelete, FALSE, keyNames);
        } else {
            folder->Release();
        }
    } catch (...) {
        // Nothing says the rows were loaded: the group waits for the next step.
        RequeueDBChangeGroup(group, TRUE);
        throw;
    }
    if (hr == E_ABORT) {
        // Cut by a stop or a cancel. The rows are marked at the source already, so the group
        // goes back into the queue and stays in the journal: the next start loads it, or this
        // window after a pause that lets the stop or the command that cancelled come first.
        RequeueDBChangeGroup(group, TRUE);
        m_dbQueueResumeAt = SinkEventNow() + kDBChangeCancelPauseSeconds * 1000;
    } else if (FAILED(hr)) {
        // The rows are marked at the source, so a failed load (the database busy or down) is
        // tried again after the same pause, for as long as a folder that cannot be opened; only
        // then is the group dropped and every change logged.
        const ULONGLONG now = SinkEventNow();
        auto [failed, first] = m_dbLoadFailedSince.try_emplace(FolderKey(entryId, storeId), now);
        if (now - failed->second < kDBChangeRetrySeconds * 1000) {
            RequeueDBChangeGroup(group, TRUE);
            m_dbQueueResumeAt = now + kDBChangeCancelPauseSeconds * 1000;
        } else {
            m_dbLoadFailedSince.erase(failed);
            LogDroppedDBChanges(group, L"the load failed");
        }
    } else {
        m_dbLoadFailedSince.erase(FolderKey(entryId, storeId));
    }
    group.RemoveAll();
    if (!WriteDBChangeJournal(error)) QueueLogMessage(L"The database change journal cannot be written: " + error);
}

}  // namespace hookwell
