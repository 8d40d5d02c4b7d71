// The Outlook change queue: every tick of the queue timer stores the due changes of one folder.
//
// - A step runs only when the busy mark is free and holds it to its end. With nothing queued,
//   held or recorded offline it asks the sinks for their pending changes and ends.
// - Online, the offline change file is put back in front of the queue first. The batch is the
//   due changes of one folder ("OutlookChangeDelay" seconds of Settings\AdminOptions, read on
//   every step): a batch held back earlier whose next try is due comes before the queue.
// - A folder that cannot be opened keeps its batch: it is tried again every 10 seconds (one
//   batch per tick, other folders go on meanwhile) and given up 10 minutes after the first
//   failure, each change then written to the run log. Later changes of that folder join it
//   and are never stored before it.
// - Offline, a folder that records offline hands its batch to the offline change file.
// - Otherwise added and modified items go into the store list, deleted items into the delete
//   list (a delete takes the item out of the store list). A deleted item's key from its change
//   goes to the item module through "Temp\<EntryID>" ("HWPRIMNAMES", "HWPRIMVALUES",
//   "Subject") unless the link keeps its keys in a key file ("PrimKeyStoreType" 1); without a
//   key in the change the item's own key properties are read, and a delete without any key is
//   written to the run log instead. The whole "Temp" key goes after the store run. An added or
//   modified item that is no longer in the folder (deleted meanwhile: moved to "Deleted Items")
//   is not stored; that is written to the run log. One deleted after that check is stored by the
//   run, which gives it its key; its delete (reported without keys) comes in a later batch and
//   finds that key on the item.
// - The queue is kept in a journal beside the offline change file (offlinefile.cpp) from the
//   moment its changes are taken, and each batch there while its store run goes on,
//   so that a process that ends during the run stores it after its next start (a repeated store
//   finds its rows by their keys). A run cut off because the window is closing puts its changes
//   back into the queue, which the window writes to the offline change file when it goes. A run
//   that fails, is cancelled or raises (anything but S_OK; the engine reports it) keeps its batch
//   as a folder that cannot be opened does, and in the journal meanwhile: tried again every 10
//   seconds until a run works; after 10 minutes of failed runs each change is written to the
//   run log and stays in the journal, so that the next start stores it.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/superapp.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/busymark.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/olcalls.h"
#include "hookwell/tetherlink.h"
#include "registry/winreg.h"

namespace hookwell {

namespace {

constexpr DISPID kNamespaceGetItemFromID = 0x2109;
constexpr ULONGLONG kHeldRetryMs = 10 * 1000;
constexpr ULONGLONG kHeldLimitMs = 10 * 60 * 1000;
constexpr wchar_t kTempSection[] = L"Temp";

int ReadOutlookChangeDelay() {
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt(GetAdminOptionsSection(), L"OutlookChangeDelay", 0) : 0;
}

BOOL QueueEmpty(CSinkEventDataArray& queue) {
    CSingleLock lock(&queue.m_lock, TRUE);
    return queue.GetSize() == 0;
}

// The item of an EntryID in the store (one reference; null when Outlook has none).
IDispatch* OutlookItemFromID(IDispatch* nameSpace, const CString& entryId, const CString& storeId) {
    IDispatch* item = nullptr;
    VARIANT store;
    VariantInit(&store);
    store.vt = VT_BSTR;
    store.bstrVal = SysAllocString(storeId);
    ol::TryOutlook([&] {
        COleDispatcher call(nameSpace, FALSE);
        call.Invoke(kNamespaceGetItemFromID, DISPATCH_METHOD, VT_DISPATCH, &item, VTS_BSTR VTS_VARIANT,
                    entryId.GetString(), &store);
    });
    VariantClear(&store);
    return item;
}

// Whether the item still carries its row's key.
BOOL ItemHasStoredKey(IDispatch* nameSpace, const CString& entryId, const CString& storeId) {
    ol::Held item(OutlookItemFromID(nameSpace, entryId, storeId));
    if (!item.p) return FALSE;
    IMAPIProp* prop = GetItemMAPIProp(item.p);
    if (!prop) return FALSE;
    CString names, values;
    ULONG namesTag = 0, valuesTag = 0;
    const BOOL found = ReadPrimKeyProps(prop, names, values, namesTag, valuesTag) && !names.IsEmpty() &&
                       !values.IsEmpty();
    prop->Release();
    return found;
}

// Whether the item was moved out of the folder (a delete in Outlook moves it to "Deleted Items"
// under its EntryID). FALSE when that cannot be told: the item module then decides.
BOOL ItemLeftFolder(IDispatch* nameSpace, const CString& entryId, const CString& storeId, const CString& folderId) {
    ol::Held item(OutlookItemFromID(nameSpace, entryId, storeId));
    if (!item.p) return FALSE;
    IDispatch* raw = nullptr;
    if (FAILED(GetDispObject(item.p, L"Parent", &raw)) || !raw) return FALSE;
    ol::Held parent(raw);
    CString parentId;
    return SUCCEEDED(GetDispText(parent.p, L"EntryID", parentId)) && !parentId.IsEmpty() &&
           parentId.CompareNoCase(folderId) != 0;
}

void WriteTempHandOff(const CSinkEventData& change) {
    CWinApp* app = AfxGetApp();
    // An EntryID is hexadecimal text; anything else would name another key.
    if (!app || change.entryId.Find(L'\\') >= 0) return;
    const CString section = CString(kTempSection) + L"\\" + change.entryId;
    app->WriteProfileString(section, L"HWPRIMNAMES", change.key.m_strKeyNames);
    app->WriteProfileString(section, L"HWPRIMVALUES", change.key.m_strKeyValues);
    app->WriteProfileString(section, L"Subject", change.key.m_strSubject);
}

void DeleteTempHandOff() {
    const CString root = GetProfileRegistryPath();
    if (root.IsEmpty()) return;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, root + L"\\" + kTempSection);
}

LPCWSTR ChangeKindText(int kind) {
    switch (kind) {
    case kSinkEventAdded: return L"added";
    case kSinkEventDeleted: return L"deleted";
    case kSinkEventModified: return L"modified";
    default: return L"changed";
    }
}

}  // namespace

void CEventManager::LogDroppedOutlookChange(const CSinkEventData& change, LPCWSTR reason) {
    CString text;
    text.Format(L"Outlook change not stored (%s): item %s %s in folder %s", reason, change.entryId.GetString(),
                ChangeKindText(change.eventType), change.folderEntryId.GetString());
    QueueLogMessage(text);
}

BOOL CEventManager::IsOutlookOffline(IDispatch* nameSpace) {
    const int level = GetOutlookVersion();
    if (level == 0) return m_outlookOffline;
    ol::Held own;
    if (!nameSpace) {
        if (!m_owner) return m_outlookOffline;
        IDispatch* session = nullptr;
        own.Reset(m_owner->GetSession(&session));
        nameSpace = own.p;
        if (!nameSpace) return m_outlookOffline;
    }
    BOOL offline = FALSE;
    const BOOL asked = ol::TryOutlook([&] { offline = ReadOutlookOffline(nameSpace, level); });
    // A failed question leaves the last answer.
    if (asked) m_outlookOffline = offline;
    return m_outlookOffline;
}

BOOL CEventManager::TakeHeldOutlookBatch(CSinkEventDataArray& batch, BOOL takeAll) {
    const ULONGLONG now = SinkEventNow();
    for (auto it = m_heldBatches.begin(); it != m_heldBatches.end(); ++it) {
        if (!takeAll && it->nextTry > now) continue;
        for (const CSinkEventData& e : it->events) batch.Add(e);
        m_heldBatches.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL CEventManager::JoinHeldOutlookBatch(const CSinkEventDataArray& batch) {
    const CSinkEventData& first = batch[0];
    for (CHeldOutlookBatch& held : m_heldBatches) {
        if (held.events.empty() || !held.events.front().SameFolder(first.folderEntryId, first.folderStoreId)) continue;
        for (INT_PTR i = 0; i < batch.GetSize(); ++i) held.events.push_back(batch[i]);
        WriteStoreRunJournal(nullptr);
        return TRUE;
    }
    return FALSE;
}

void CEventManager::HoldOutlookBatch(const CSinkEventDataArray& batch, HoldReason why, const CString& error) {
    const ULONGLONG now = SinkEventNow();
    const CSinkEventData& first = batch[0];
    const std::wstring folderKey(first.folderEntryId + L"|" + first.folderStoreId);
    std::map<std::wstring, ULONGLONG>& failures = why == HoldReason::StoreRunFailed ? m_storeRunFailures : m_heldFailures;
    const auto known = failures.find(folderKey);
    const ULONGLONG firstFailure = known == failures.end() ? now : known->second;
    failures[folderKey] = firstFailure;
    CHeldOutlookBatch held;
    // Later changes of the folder join the batch that waits, behind it.
    for (auto it = m_heldBatches.begin(); it != m_heldBatches.end(); ++it) {
        if (!it->events.empty() && it->events.front().SameFolder(first.folderEntryId, first.folderStoreId)) {
            held = std::move(*it);
            m_heldBatches.erase(it);
            break;
        }
    }
    for (INT_PTR i = 0; i < batch.GetSize(); ++i) held.events.push_back(batch[i]);
    if (now - firstFailure < kHeldLimitMs) {
        held.nextTry = now + kHeldRetryMs;
        m_heldBatches.push_back(std::move(held));
    } else if (why == HoldReason::FolderNotOpened) {
        CString reason = L"the folder cannot be opened";
        if (!error.IsEmpty()) reason += L": " + error;
        for (const CSinkEventData& e : held.events) LogDroppedOutlookChange(e, reason);
        failures.erase(folderKey);
    } else {
        // Given up for now, never lost: the journal keeps them for the next start.
        CString reason;
        reason.Format(L"%s; every store run failed for 10 minutes, kept in %s for the next start", error.GetString(),
                      GetStoreRunJournalPath().GetString());
        for (const CSinkEventData& e : held.events) {
            LogDroppedOutlookChange(e, reason);
            m_runJournalKept.push_back(e);
        }
        failures.erase(folderKey);
    }
    WriteStoreRunJournal(nullptr);
}

void CEventManager::ProcessOutlookChanges() {
    CBusyMark busy(m_busy);
    if (!busy.Entered()) return;
    if (!HasOfflineChanges() && QueueEmpty(m_changes) && m_heldBatches.empty()) {
        m_sinkHandler.FlushPendingEvents();
        return;
    }
    if (!m_owner) return;
    IDispatch* session = nullptr;
    ol::Held nameSpace(m_owner->GetSession(&session));
    if (!nameSpace.p) return;
    const BOOL offline = IsOutlookOffline(nameSpace.p);
    if (!offline) ReplayOfflineChanges();
    CSinkEventDataArray batch;
    const BOOL held = TakeHeldOutlookBatch(batch, FALSE);
    if (!held) {
        if (QueueEmpty(m_changes)) {
            m_sinkHandler.FlushPendingEvents();
            return;
        }
        const int delay = ReadOutlookChangeDelay();
        const ULONGLONG now = SinkEventNow();
        const ULONGLONG limit = delay > 0 ? now - static_cast<ULONGLONG>(delay) * 1000u : now;
        MoveDueSinkEvents(m_changes, batch, delay > 0 ? &limit : nullptr);
        if (batch.GetSize() == 0) return;
        // A folder whose batch waits for another try: its later changes wait behind it, so that
        // they are never stored before it.
        if (JoinHeldOutlookBatch(batch)) return;
    }
    StoreOutlookBatch(batch, nameSpace.p, offline, held);
}

void CEventManager::StoreOutlookBatch(CSinkEventDataArray& batch, IDispatch* nameSpace, BOOL offline, BOOL held) {
    const CString folderId = batch[0].folderEntryId;
    const CString storeId = batch[0].folderStoreId;
    const std::wstring folderKey(folderId + L"|" + storeId);
    CStringArray errors;
    MAPIFolder* opened = nullptr;
    CString error;
    if (!ol::TryOutlook([&] { opened = GetFolderFromID(folderId, nameSpace, &errors, storeId); }, &error))
        errors.Add(error);
    if (!opened) {
        HoldOutlookBatch(batch, HoldReason::FolderNotOpened, errors.IsEmpty() ? CString() : errors[0]);
        return;
    }
    m_heldFailures.erase(folderKey);
    // A batch that leaves without a store run (nothing to store, recorded offline, back in the
    // queue as the window goes) leaves the journal, and a held one its folder's failures too.
    struct JournalAfterHeld {
        CEventManager* manager;
        const std::wstring& folderKey;
        BOOL held;
        BOOL rewrite = TRUE;
        ~JournalAfterHeld() {
            if (held) manager->m_storeRunFailures.erase(folderKey);
            if (rewrite) manager->WriteStoreRunJournal(nullptr);
        }
    } journalAfterHeld{this, folderKey, held};
    ol::Held folder(opened);
    CString openedId;
    GetDispText(opened, L"EntryID", openedId);
    CWinApp* app = AfxGetApp();
    const int keyStoreType = app ? app->GetProfileInt(GetFolderSection(openedId), L"PrimKeyStoreType", 0) : 0;
    if (offline && SaveOfflineChanges(batch, opened)) return;

    // The lists in batch order; the sets make each change's look-up constant, so that a large
    // batch costs in proportion to its size.
    CStringArray storeList, deleteList;
    std::vector<CString> stored;
    std::vector<bool> unstored;
    std::unordered_map<std::wstring, size_t> storedAt;
    std::unordered_set<std::wstring> deleted;
    const size_t size = static_cast<size_t>(batch.GetSize());
    stored.reserve(size);
    unstored.reserve(size);
    storedAt.reserve(size);
    deleted.reserve(size);
    for (INT_PTR i = 0; i < batch.GetSize(); ++i) {
        if (!IsReady()) {
            // The window goes: the changes wait in the queue, which it writes to the offline
            // change file.
            m_changes.MergeAtFront(batch);
            return;
        }
        const CSinkEventData& change = batch[i];
        if (change.entryId.IsEmpty()) continue;
        const std::wstring id(change.entryId.GetString());
        if (change.eventType == kSinkEventAdded || change.eventType == kSinkEventModified) {
            if (!storedAt.count(id) && !deleted.count(id)) {
                // Deleted since: its delete (when its keys were known) removes the row; stored now,
                // it would get a row of its own again.
                if (ItemLeftFolder(nameSpace, change.entryId, storeId, openedId)) {
                    LogDroppedOutlookChange(change, L"the item is no longer in the folder");
                } else {
                    storedAt.emplace(id, stored.size());
                    stored.push_back(change.entryId);
                    unstored.push_back(false);
                }
            }
        } else if (change.eventType == kSinkEventDeleted && !deleted.count(id)) {
            BOOL keyed = FALSE;
            if (!change.key.m_strKeyNames.IsEmpty() && !change.key.m_strKeyValues.IsEmpty()) {
                if (keyStoreType != 1) WriteTempHandOff(change);
                keyed = TRUE;
            } else if (keyStoreType == 1) {
                keyed = TRUE;
            } else {
                keyed = ItemHasStoredKey(nameSpace, change.entryId, storeId);
            }
            if (keyed) {
                deleteList.Add(change.entryId);
                deleted.insert(id);
            } else {
                LogDroppedOutlookChange(change, L"no key of the deleted item is known");
            }
            const auto at = storedAt.find(id);
            if (at != storedAt.end()) {
                unstored[at->second] = true;
                storedAt.erase(at);
            }
        }
    }
    for (size_t i = 0; i < stored.size(); ++i)
        if (!unstored[i]) storeList.Add(stored[i]);
    if (storeList.IsEmpty() && deleteList.IsEmpty()) return;

    WriteStoreRunJournal(&batch);
    ol::TryOutlook([&] { LogMessageResource(61993); });
    if (m_outlookStoreHook) m_outlookStoreHook();
    opened->AddRef();  // the engine takes its reference over
    HRESULT hr = E_FAIL;
    try {
        hr = SyncFolder(kSyncStore, FALSE, opened, &storeList, &deleteList, FALSE, nullptr);
    } catch (...) {
        // Nothing says the changes were stored: the batch is tried again.
        DeleteTempHandOff();
        journalAfterHeld.held = journalAfterHeld.rewrite = FALSE;
        HoldOutlookBatch(batch, HoldReason::StoreRunFailed, L"the store run raised an error");
        throw;
    }
    DeleteTempHandOff();
    journalAfterHeld.held = journalAfterHeld.rewrite = FALSE;
    if (hr == S_OK) {
        m_storeRunFailures.erase(folderKey);
        WriteStoreRunJournal(nullptr);
    } else if (hr == E_ABORT && !IsReady()) {
        m_changes.MergeAtFront(batch);
        WriteStoreRunJournal(nullptr);
    } else {
        // Failed, cancelled, or the link refused the connection: nothing says the changes were
        // stored. The batch is tried again, as for a folder that cannot be opened.
        CString reason;
        reason.Format(L"the store run answered 0x%08X", static_cast<unsigned>(hr));
        HoldOutlookBatch(batch, HoldReason::StoreRunFailed, reason);
    }
}

void CEventManager::RunOutlookChangeStep() {
    CString error;
    if (!ol::TryOutlook([&] { ProcessOutlookChanges(); }, &error)) QueueLogMessage(error);
}

}  // namespace hookwell
