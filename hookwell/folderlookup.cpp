// Folder lookup by EntryID with the store check.
//
// - The store table (StoreID -> name of the store's top-level folder) is built by CollectStores
//   on the first lookup that finds it empty; the configuration empties it. Only the profile's
//   own stores are in it: the shared mailboxes' folders are opened through their own table
//   before the store check, so that registering them never keeps the profile's stores out.
// - The StoreID of a lookup: the one given, else the store cache's, else "FolderStorageID" of
//   the link (then kept in the cache). Without one every store is tried once; the store that
//   holds the folder is kept in the cache and written as "FolderStorageID", so the next lookup
//   opens the folder directly.
// - A StoreID that is not in the store table is refused (null) unless "IgnoreStoresCheck" of
//   Settings\AdminOptions is non-zero; a missing value is written as 0.
// - Outlook's failures become texts of the caller's error list ("EntryID:<id> <text>",
//   "Error CollectStores:<text>") and a null result.
#include "afx/winapp.h"
#include "com/comerror.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/foldersection.h"
#include "hookwell/eventmanager.h"
#include "hookwell/olcalls.h"
#include "hookwell/tetherlink.h"

namespace hookwell {

namespace {

void AppendError(CStringArray* errors, const CString& prefix, const CString& text) {
    if (errors) errors->Add(prefix + text);
}

}  // namespace

BOOL CEventManager::CollectStores(IDispatch* nameSpace, CMapStringToString& stores, CStringArray* errors) {
    ol::Held folders(ol::NamespaceFolders(nameSpace));
    if (!folders.p) return FALSE;
    const long count = ol::FoldersCount(folders.p);
    for (long i = 1; i <= count && IsReady(); ++i) {
        CString error;
        if (!ol::TryOutlook(
                [&] {
                    ol::Held top(ol::FoldersItem(folders.p, i));
                    if (!top.p) return;
                    const CString storeId = ol::FolderStoreID(top.p);
                    CString known;
                    if (!stores.Lookup(storeId, known)) stores[storeId] = ol::FolderName(top.p);
                },
                &error))
            AppendError(errors, L"Error CollectStores:", error);
    }
    return TRUE;
}

MAPIFolder* CEventManager::GetFolderFromID(const CString& entryId, IDispatch* nameSpace, CStringArray* errors,
                                           LPCWSTR givenStoreId) {
    if (!nameSpace || !IsReady()) return nullptr;
    if (m_storeTable.IsEmpty()) CollectStores(nameSpace, m_storeTable, errors);
    CWinApp* app = AfxGetApp();
    CString storeId = givenStoreId ? givenStoreId : L"";
    if (storeId.IsEmpty()) {
        m_storeCache.Lookup(entryId, storeId);
        if (storeId.IsEmpty() && app) {
            storeId = app->GetProfileString(GetFolderSection(entryId), L"FolderStorageID", L"");
            if (!storeId.IsEmpty()) m_storeCache[entryId] = storeId;
        }
    }
    if (auto shared = m_sharedFolders.find(std::wstring(entryId.GetString())); shared != m_sharedFolders.end())
        return GetSharedDefaultFolderByName(nameSpace, shared->second.mailbox, shared->second.folderType);
    const CString errorPrefix = L"EntryID:" + entryId + L" ";
    if (storeId.IsEmpty()) {
        // Every store once; the first that holds the folder is remembered.
        CStringArray candidates;
        for (POSITION pos = m_storeTable.GetStartPosition(); pos;) {
            CString key, name;
            m_storeTable.GetNextAssoc(pos, key, name);
            candidates.Add(key);
        }
        for (INT_PTR i = 0; i < candidates.GetSize() && IsReady(); ++i) {
            MAPIFolder* found = nullptr;
            CString error;
            if (!ol::TryOutlook([&] { found = GetFolderFromID(entryId, nameSpace, errors, candidates[i]); }, &error))
                AppendError(errors, errorPrefix, error);
            if (found) {
                m_storeCache[entryId] = candidates[i];
                if (app) app->WriteProfileString(GetFolderSection(entryId), L"FolderStorageID", candidates[i]);
                return found;
            }
        }
        return nullptr;
    }
    CString storeName;
    if (!m_storeTable.Lookup(storeId, storeName)) {
        // The store check: a store that left the profile is refused unless the administrator
        // allows opening it anyway.
        const int ignore = app ? app->GetProfileInt(GetAdminOptionsSection(), L"IgnoreStoresCheck", -1) : 0;
        if (ignore == -1) {
            app->WriteProfileInt(GetAdminOptionsSection(), L"IgnoreStoresCheck", 0);
            return nullptr;
        }
        if (ignore == 0) return nullptr;
    }
    MAPIFolder* folder = nullptr;
    CString error;
    ++m_folderOpenCount;
    if (!ol::TryOutlook(
            [&] {
                ol::Held opened(ol::NamespaceGetFolderFromID(nameSpace, entryId, storeId));
                if (opened.p && !ol::FolderName(opened.p).IsEmpty()) folder = ol::AsMapiFolder(opened.p);
            },
            &error))
        AppendError(errors, errorPrefix, error);
    return folder;
}

}  // namespace hookwell
