// The query members of CDBInterface: which folders are linked, the schedule and the linked
// folders in the order scheduled runs take them, a link's stored path, run options and
// detection statements, the progress window's handle, the end of the process; and the store
// lookups of the configuration pages (FindFolderByEntryID, FillStoreNames).
#include <cwchar>

#include "afx/winapp.h"
#include "com/comruntime.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkstore.h"
#include "framework/core/utilities.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/folderlink.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/runwindows.h"
#include "outlook/olinterfaces.h"

namespace {

constexpr DISPID kNameSpaceFolders = 0x2103;  // _NameSpace.Folders
constexpr DISPID kFoldersCount = 0x50;        // _Folders.Count
constexpr DISPID kFoldersItem = 0x51;         // _Folders.Item
constexpr DISPID kFolderName = 0x3001;        // MAPIFolder.Name
constexpr DISPID kFolderStoreID = 0x3108;     // MAPIFolder.StoreID
constexpr LONG kLastOutlookItemType = 6;      // olPostItem; higher types are never linked

// The folder behind an argument (the reference is the caller's): E_POINTER when it is no
// Outlook folder, another failure of the query as it came.
HRESULT QueryFolder(IDispatch* argument, MAPIFolder** folder) {
    *folder = nullptr;
    const HRESULT hr = argument->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(folder));
    if (SUCCEEDED(hr) && *folder) return S_OK;
    if (*folder) (*folder)->Release();
    *folder = nullptr;
    return hr == E_NOINTERFACE || SUCCEEDED(hr) ? E_POINTER : hr;
}

CString FolderEntryID(MAPIFolder* folder) {
    BSTR id = nullptr;
    folder->get_EntryID(&id);
    const CString entryId(id ? id : L"");
    SysFreeString(id);
    return entryId;
}

// A text given by pointer, empty for a null pointer or a null BSTR.
CString TextOf(const BSTR* text) { return text && *text ? CString(*text) : CString(); }

// The linked folders that scheduled runs take, with their directions, by ascending order; an
// entry goes after every entry of the same order read before it.
void CollectScheduledLinks(const CStringArray& linked, CStringArray& entryIds, CStringArray& directions) {
    CWinApp* app = AfxGetApp();
    CArray<int, int> orders;
    const int defaultOrder = static_cast<int>(linked.GetSize()) - 1;
    for (INT_PTR i = 0; i < linked.GetSize(); ++i) {
        const CString section = GetFolderSection(linked[i]);
        if (app->GetProfileInt(section, L"Disabled", 0) == 1) continue;
        const CString direction = app->GetProfileString(section, L"SyncDirection", L"");
        if (direction.IsEmpty() || wcstol(direction, nullptr, 10) >= 4) continue;
        const int order = app->GetProfileInt(section, L"SyncOrder", defaultOrder);
        INT_PTR at = 0;
        while (at < orders.GetSize() && orders[at] <= order) ++at;
        orders.InsertAt(at, order);
        entryIds.InsertAt(at, linked[i]);
        directions.InsertAt(at, direction);
    }
}

}  // namespace

BOOL HasCompleteFolderLink(LPCTSTR entryId) {
    if (!entryId || !*entryId) return FALSE;
    if (!IsFolderSectionLinked(entryId) || IsFolderLinkDisabled(entryId)) return FALSE;
    return !AfxGetApp()->GetProfileString(GetFolderSection(entryId), L"MandatoryKey", L"").IsEmpty();
}

STDMETHODIMP CDBInterface::IsLinked(IDispatch* pdispVal, VARIANT* pbLinked) {
    if (!pdispVal || !pbLinked || !AfxGetApp()) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    MAPIFolder* folder = nullptr;
    HRESULT hr = QueryFolder(pdispVal, &folder);
    if (FAILED(hr)) return ReportError(IDS_DBI_INVALID_ARGUMENTS, hr);
    LONG itemType = 0;
    hr = folder->get_DefaultItemType(&itemType);
    const CString entryId = SUCCEEDED(hr) ? FolderEntryID(folder) : CString();
    folder->Release();
    if (FAILED(hr)) return ReportError(IDS_DBI_INVALID_ARGUMENTS, hr);
    const BOOL linked = itemType >= 0 && itemType <= kLastOutlookItemType && HasCompleteFolderLink(entryId);
    VariantClear(pbLinked);
    pbLinked->vt = VT_BOOL;
    pbLinked->boolVal = linked ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CDBInterface::GetSyncSettings(VARIANT* pbSynchronize, VARIANT* piSyncInterval, VARIANT* parrSyncType,
                                           VARIANT* piSyncFrequence, VARIANT* parrFolderEntryIDs) {
    if (!pbSynchronize || !piSyncInterval || !parrSyncType || !piSyncFrequence || !parrFolderEntryIDs ||
        pbSynchronize->vt != VT_BOOL || piSyncInterval->vt != VT_I4 || piSyncFrequence->vt != VT_I4 || !AfxGetApp())
        return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_FAIL);
    ReadRunOptions(nullptr);
    pbSynchronize->boolVal = m_bAutoSync ? VARIANT_TRUE : VARIANT_FALSE;
    piSyncInterval->lVal = m_nSyncMode;
    piSyncFrequence->lVal = m_nSyncMinutes;
    CStringArray linked;
    if (FAILED(GetLinkedFolders(nullptr, linked, nullptr))) return S_OK;
    CStringArray entryIds, directions;
    CollectScheduledLinks(linked, entryIds, directions);
    VariantClear(parrSyncType);
    VariantClear(parrFolderEntryIDs);
    StringArrayToVariant(directions, parrSyncType);
    StringArrayToVariant(entryIds, parrFolderEntryIDs);
    return S_OK;
}

STDMETHODIMP CDBInterface::GetAllLinkedFolders(VARIANT* parrFolderEntryIDs) {
    if (!parrFolderEntryIDs || !AfxGetApp()) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_FAIL);
    CStringArray linked;
    GetLinkedFolders(nullptr, linked, nullptr);
    VariantClear(parrFolderEntryIDs);
    StringArrayToVariant(linked, parrFolderEntryIDs);
    return S_OK;
}

STDMETHODIMP CDBInterface::GetOrgFolderPath(BSTR* bstrEntryID, BSTR* bstrPath, int* pFolderType) {
    const CString entryId = TextOf(bstrEntryID);
    if (entryId.IsEmpty() || !bstrPath || !pFolderType || !AfxGetApp())
        return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    const CString section = GetFolderSection(entryId);
    if (!FolderSectionExists(section)) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    BSTR path = SysAllocString(AfxGetApp()->GetProfileString(section, L"FolderPath", L""));
    if (!path) return E_OUTOFMEMORY;
    SysFreeString(*bstrPath);
    *bstrPath = path;
    *pFolderType = static_cast<int>(AfxGetApp()->GetProfileInt(section, L"FolderType", 2));
    return S_OK;
}

STDMETHODIMP CDBInterface::GetDBFlags(VARIANT_BOOL* varDelDBRecord, VARIANT_BOOL* varAutoSave,
                                      VARIANT_BOOL* varAutoLoad, VARIANT_BOOL* varOfflineRecording,
                                      BSTR* bstrEntryID) {
    if (!AfxGetApp()) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    const CString entryId = TextOf(bstrEntryID);
    ReadRunOptions(entryId.IsEmpty() ? nullptr : entryId.GetString());
    const std::pair<VARIANT_BOOL*, BOOL> flags[] = {{varDelDBRecord, m_bDeleteDBRecord},
                                                   {varAutoSave, m_bAutoSave},
                                                   {varAutoLoad, m_bAutoLoad},
                                                   {varOfflineRecording, m_bOfflineRecording}};
    for (const auto& [out, value] : flags)
        if (out) *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CDBInterface::GetAutoDetectSQL(IDispatch* pdispVal, BSTR* bstrSQLDetect, BSTR* bstrSQLDetectUpdate) {
    if (!pdispVal || !bstrSQLDetect || !bstrSQLDetectUpdate || !AfxGetApp())
        return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    MAPIFolder* folder = nullptr;
    const HRESULT hr = QueryFolder(pdispVal, &folder);
    if (FAILED(hr)) return ReportError(IDS_DBI_INVALID_ARGUMENTS, hr);
    const CString section = GetFolderSection(FolderEntryID(folder));
    folder->Release();
    BSTR detect = SysAllocString(AfxGetApp()->GetProfileString(section, L"DBDetectionSQL", L""));
    BSTR update = SysAllocString(AfxGetApp()->GetProfileString(section, L"DBDetectionUpdateSQL", L""));
    if (!detect || !update) {
        SysFreeString(detect);
        SysFreeString(update);
        return E_OUTOFMEMORY;
    }
    SysFreeString(*bstrSQLDetect);
    SysFreeString(*bstrSQLDetectUpdate);
    *bstrSQLDetect = detect;
    *bstrSQLDetectUpdate = update;
    return S_OK;
}

STDMETHODIMP CDBInterface::StartMailing(IDispatch*) {
    return ReportError(CString(L"This feature has been deprecated"), E_FAIL);
}

STDMETHODIMP CDBInterface::BeforeExit() {
    m_bExiting = TRUE;
    CloseProgressWindow();
    return S_OK;
}

STDMETHODIMP CDBInterface::GetHWNDParent(long long* pHwnd) {
    if (!pHwnd) return ReportError(IDS_DBI_INVALID_ARGUMENTS, E_INVALIDARG);
    if (m_bProgressInUse)
        *pHwnd = static_cast<long long>(reinterpret_cast<INT_PTR>(runwindows::Handle(runwindows::Kind::Progress)));
    return S_OK;
}

void FillStoreNames(IDispatch* nameSpace, CMapStringToString& stores) {
    if (!nameSpace) return;
    try {
        COleDispatcher space(nameSpace, FALSE);
        IDispatch* folders = nullptr;
        space.InvokeHelper(kNameSpaceFolders, DISPATCH_PROPERTYGET, VT_DISPATCH, &folders, nullptr);
        if (!folders) return;
        COleDispatcher list(folders);
        LONG count = 0;
        list.InvokeHelper(kFoldersCount, DISPATCH_PROPERTYGET, VT_I4, &count, nullptr);
        for (LONG i = 1; i <= count; ++i) {
            try {
                IDispatch* top = nullptr;
                list.Invoke(kFoldersItem, DISPATCH_METHOD, VT_DISPATCH, &top, VTS_I4, i);
                if (!top) continue;
                COleDispatcher store(top);
                CString storeId, name;
                store.InvokeHelper(kFolderStoreID, DISPATCH_PROPERTYGET, VT_BSTR, &storeId, nullptr);
                store.InvokeHelper(kFolderName, DISPATCH_PROPERTYGET, VT_BSTR, &name, nullptr);
                stores.SetAt(storeId, name);
            } catch (const _com_error&) {
            } catch (CException* e) {
                e->Delete();
            }
        }
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
}

IDispatch* FindFolderByEntryID(LPCTSTR entryId, IDispatch* nameSpace, CString storeId, CMapStringToString& stores) {
    if (!entryId || !*entryId || !nameSpace) return nullptr;
    try {
        if (stores.IsEmpty()) FillStoreNames(nameSpace, stores);
        if (storeId.IsEmpty())
            storeId = AfxGetApp() ? AfxGetApp()->GetProfileString(GetFolderSection(entryId), L"FolderStorageID", L"")
                                  : CString();
        if (storeId.IsEmpty()) {
            POSITION position = stores.GetStartPosition();
            while (position) {
                CString key, name;
                stores.GetNextAssoc(position, key, name);
                if (key.IsEmpty()) continue;
                if (IDispatch* found = FindFolderByEntryID(entryId, nameSpace, key, stores)) return found;
            }
            return nullptr;
        }
        CString storeName;
        if (!stores.Lookup(storeId, storeName)) return nullptr;
        CFolderLink link;
        _bstr_t store(storeId.GetString());
        link.SetEntryIDs(entryId, store);
        IDispatch* folder = nullptr;
        if (!link.OpenFolder(&folder, nameSpace, TRUE) || !folder) return nullptr;
        CString name;
        try {
            COleDispatcher opened(folder, FALSE);
            opened.InvokeHelper(kFolderName, DISPATCH_PROPERTYGET, VT_BSTR, &name, nullptr);
        } catch (...) {
            folder->Release();
            throw;
        }
        if (!name.IsEmpty()) return folder;
        folder->Release();
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return nullptr;
}
