// Watching the linked folders: the watch task that gives every linked folder its sink and its
// database change detection, one folder's sink attached with its link's switches, the
// detection of one folder with the placeholders of its store, and the automatic load of the
// items that newly enter the active explorer's selection.
//
// - RunWatchTask: the task window (hidden without the add-in) runs WatchLinkedFolders.
// - WatchLinkedFolders: every sink removed and every detection stopped first, so that a link
//   whose detection was switched off keeps none; a folder that does not open is skipped.
// - WatchFolder: GetDBFlags of the link; automatic load (with the request, a folder and the
//   link's automatic load) unless the folder records offline and Outlook works offline; the
//   sink attached or updated with delete database record, automatic store and offline
//   recording. A COM error is a warning box (none for E_ABORT), a framework exception too.
// - UpdateDBChangeDetection: "EnableDBChangeDetection" 1 starts (or refreshes) the folder's
//   detection with the Outlook user, the folder's path and its store's owner name, owner entry
//   id, owner address and user name; a failure reading the store is shown with
//   "%s (StartDetect)" and detection starts with the texts read so far. Anything else stops it.
// - AutoLoadFolder: the first 50 selected items of the active explorer of the connection object's
//   application (the folder's without one); an item looked at last time is not looked at
//   again; an item is linked when the link's key file holds its EntryID, or, for a link that
//   keeps keys on its items, when its key properties can be read. The linked ones are loaded
//   (selected only, unlinked ignored) into the explorer's current folder. Any failure ends the
//   step silently and leaves the previous selection as it was.
#include <algorithm>

#include "afx/cmdtarget.h"
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/keystorage.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/busymark.h"
#include "hookwell/dispcalls.h"
#include "hookwell/eventmanager.h"
#include "hookwell/folderaccess.h"
#include "hookwell/olcalls.h"
#include "hookwell/reports.h"
#include "hookwell/sinkkeycache.h"
#include "hookwell/tetherlink.h"
#include "mapi/mapitags.h"

namespace hookwell {

namespace {

constexpr UINT kCachingText = 33059;        // "%d of %d: Caching %s"
constexpr long kAutoLoadMaxSelected = 50;

}  // namespace

void CEventManager::Run(CDlgTaskInfo* window) { WatchLinkedFolders(window); }

void CEventManager::RunWatchTask() {
    if (!m_owner) return;
    RunTaskWindow(*this, m_owner->IsOutsideFlag(), m_owner->IsNoAddInFlag());
}

void CEventManager::WatchLinkedFolders(CDlgTaskInfo* window) {
    if (!IsReady()) return;
    m_sinkHandler.RemoveAllSinks();
    m_dbChangesHandler.StopAll();
    m_folderFilter.Load();
    IDispatch* session = nullptr;
    ol::Held nameSpace(m_owner->GetSession(&session));
    if (!nameSpace.p) return;
    CStringArray folders;
    GetAllLinkedFolders(folders, TRUE);
    [[maybe_unused]] CWaitCursor wait;
    const INT_PTR count = folders.GetSize();
    CString pattern;
    pattern.LoadString(kCachingText);
    for (INT_PTR i = 0; i < count && IsReady(); ++i) {
        const CString entryId = folders[i];
        MAPIFolder* opened = nullptr;
        // A folder that cannot be opened is skipped; the next one is prepared.
        ol::TryOutlook([&] { opened = GetFolderFromID(entryId, nameSpace.p, nullptr, nullptr); });
        if (!opened) continue;
        ol::Held folder(opened);
        if (window) {
            ol::TryOutlook([&] {
                CString text;
                text.Format(pattern, static_cast<int>(i + 1), static_cast<int>(count), ol::FolderName(opened).GetString());
                window->SetInfoText(text);
            });
        }
        CString storeId;
        ol::TryOutlook([&] { storeId = ol::FolderStoreID(opened); });
        int offlineRecording = 0;
        opened->AddRef();  // WatchFolder releases the reference it is given
        WatchFolder(entryId, storeId, FALSE, opened, &offlineRecording);
        UpdateDBChangeDetection(opened, entryId, storeId, offlineRecording);
    }
}

void CEventManager::WatchFolder(LPCWSTR entryId, LPCWSTR storeId, BOOL autoLoad, MAPIFolder* folder,
                                int* offlineRecording) {
    ol::Held held(folder);
    if (!IsReady()) return;
    ol::ReportOutlookErrors([&] {
        IDBInterface* dbiRaw = nullptr;
        if (!GetDBInterface(&dbiRaw)) return;
        ol::Held dbi(dbiRaw);
        VARIANT_BOOL deleteDBRecord = VARIANT_FALSE, autoSave = VARIANT_FALSE, autoLoadLink = VARIANT_FALSE,
                     offline = VARIANT_FALSE;
        BSTR id = SysAllocString(entryId ? entryId : L"");
        const HRESULT hr = dbiRaw->GetDBFlags(&deleteDBRecord, &autoSave, &autoLoadLink, &offline, &id);
        SysFreeString(id);
        RaiseIfFailed(hr);
        const BOOL recordsOffline = offline == VARIANT_TRUE;
        if (folder && autoLoad && autoLoadLink == VARIANT_TRUE) {
            if (!recordsOffline || !IsOutlookOffline(nullptr)) AutoLoadFolder(folder);
        }
        if (offlineRecording) *offlineRecording = recordsOffline ? 1 : 0;
        m_sinkHandler.AdviseFolder(entryId, storeId, deleteDBRecord == VARIANT_TRUE, autoSave == VARIANT_TRUE,
                                   recordsOffline);
    });
}

BOOL CEventManager::UpdateDBChangeDetection(MAPIFolder* folder, LPCWSTR entryId, LPCWSTR storeId,
                                            int offlineRecording) {
    if (!IsReady()) return TRUE;
    CWinApp* app = AfxGetApp();
    const int enabled = app ? app->GetProfileInt(GetFolderSection(entryId), L"EnableDBChangeDetection", 0) : 0;
    if (enabled != 1 || !folder) {
        m_dbChangesHandler.StopDetection(entryId, storeId);
        return TRUE;
    }
    CDynWhereParamEx placeholders;
    CExchangeFolderInfo& store = placeholders.m_folder;
    // A store that cannot be read leaves the texts not read empty; detection still starts.
    ol::ReportOutlookErrors(
        [&] {
            store.m_folderPath = GetOutlookVersion() != 0 ? ol::FolderPath(folder) : ol::FolderName(folder);
            CMAPIItems items(folder);
            items.GetStorePropText(PR_MAILBOX_OWNER_NAME_A, store.m_ownerName);
            if (items.GetStorePropText(PR_MAILBOX_OWNER_ENTRYID, store.m_ownerEntryId) &&
                !store.m_ownerEntryId.IsEmpty())
                store.m_email = items.GetAddressEntrySmtp(store.m_ownerEntryId);
            items.GetStorePropText(PR_USER_NAME_A, store.m_userName);
        },
        L"%s (StartDetect)");
    placeholders.m_user = GetOutlookUser();
    m_dbChangesHandler.StartDetection(entryId, storeId, placeholders, offlineRecording);
    return TRUE;
}

void CEventManager::AutoLoadFolder(MAPIFolder* folder) {
    if (!IsReady() || !folder) return;
    CBusyMark busy(m_busy);
    if (!busy.Entered()) return;
    [[maybe_unused]] CWaitCursor wait;
    CKeyStorage keys(TRUE);
    try {
        // The explorers are Outlook's: the connection object's application. Beside Outlook the
        // folder is this process's own object, whose Application has no explorer.
        IDispatch* raw = nullptr;
        if (m_owner) m_owner->GetApplication(&raw);
        if (!raw) GetDispObject(folder, L"Application", &raw);
        ol::Held application(raw);
        raw = nullptr;
        if (application.p) GetDispObject(application.p, L"ActiveExplorer", &raw);
        ol::Held explorer(raw);
        raw = nullptr;
        if (explorer.p) GetDispObject(explorer.p, L"Selection", &raw);
        ol::Held selection(raw);
        if (!selection.p) return;
        // Count and Item as on every collection of the object model.
        const long count = std::min(ol::FoldersCount(selection.p), kAutoLoadMaxSelected);
        if (count <= 0) return;
        const CString folderId = ol::FolderEntryID(folder);
        BOOL keysOpened = FALSE;
        CStringArray lookedAt, toLoad;
        for (long i = 1; i <= count && IsReady(); ++i) {
            ol::Held item(ol::FoldersItem(selection.p, i));
            if (!item.p) continue;
            const CString entryId = ol::FolderEntryID(item.p);  // the item's EntryID (DISPID 61470)
            lookedAt.Add(entryId);
            CString seen;
            if (m_previousSelection.Lookup(entryId, seen)) continue;
            if (!keysOpened) {
                CString error;
                OpenFolderKeyStorage(keys, folderId, error);  // without a key file: keys on the items
                keysOpened = TRUE;
            }
            BOOL linked = FALSE;
            if (CMapEntry2KeyCache* cache = keys.GetCache()) {
                linked = cache->PLookup(entryId) != nullptr;
            } else if (IMAPIProp* prop = GetItemMAPIProp(item.p)) {
                CString names, values;
                ULONG namesTag = 0, valuesTag = 0;
                linked = ReadPrimKeyProps(prop, names, values, namesTag, valuesTag);
                prop->Release();
            }
            if (linked) toLoad.Add(entryId);
        }
        m_previousSelection.RemoveAll();
        for (INT_PTR i = 0; i < lookedAt.GetSize(); ++i) m_previousSelection.SetAt(lookedAt[i], L"");
        if (toLoad.GetSize() > 0) {
            raw = nullptr;
            GetDispObject(explorer.p, L"CurrentFolder", &raw);
            ol::Held current(raw);
            if (MAPIFolder* target = ol::AsMapiFolder(current.p))
                SyncFolder(kSyncLoad, TRUE, target, &toLoad, nullptr, TRUE, nullptr);
        }
    } catch (_com_error&) {
        // Ends the step without a message.
    } catch (CException* e) {
        e->Delete();
    }
    keys.Close();
}

}  // namespace hookwell
