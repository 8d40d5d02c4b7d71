// Load and Save: the run driver over all or the selected items, the Outlook-filter set, the
// yes/no question and the folder's MAPI preparation at Connect.
//
// A run checks the folder, warns of the after-save actions (store runs), runs the link's start
// statement, then loads or stores all items or the explorer's selection (last item first), and
// writes the key file back however it ended. Each run holds the lock of its link's runs
// (runpoints.h) from before its first write to its end, and reads the link's key file again
// once it holds it (another run of the link may have written it meanwhile). A key file that cannot be written is reported as
// an error and fails a run that otherwise succeeded: the keys it held would be lost.
#include "afx/winapp.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/dispwrappers.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/mapivalue.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/runpoints.h"
#include "ui/msgbox.h"

namespace itemhold {

namespace {

constexpr int kDirectionLoad = 0;
constexpr DISPID kDispActiveExplorer = 0x111;  // _Application.ActiveExplorer
constexpr DISPID kDispSelection = 0x2202;      // _Explorer.Selection

// The folder's StoreID as a VARIANT BSTR (the caller clears it); a refused read is a COM error.
VARIANT FolderStoreId(MAPIFolder* folder) {
    BSTR id = nullptr;
    const HRESULT hr = folder->get_StoreID(&id);
    if (FAILED(hr)) _com_issue_error(hr);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = id ? id : SysAllocString(L"");
    return value;
}

}  // namespace

STDMETHODIMP CItemhold::Load(IDispatch* pDispVal, VARIANT_BOOL bSelectedOnly, VARIANT_BOOL bIgnoreNoLinked) {
    return RunTransfer(kDirectionLoad, pDispVal, bSelectedOnly, bIgnoreNoLinked);
}

STDMETHODIMP CItemhold::Save(IDispatch* pDispVal, VARIANT_BOOL bSelectedOnly) {
    return RunTransfer(1, pDispVal, bSelectedOnly, VARIANT_FALSE);
}

HRESULT CItemhold::LockLinkRuns(CLinkRunLock& lock, MAPIFolder* folder) {
    CString linkId = m_fieldLinks.m_folderId;
    if (linkId.IsEmpty() && folder) linkId = FolderText(folder, &MAPIFolder::get_EntryID);
    if (lock.TryTake(linkId)) {
        // Another run of the link (another process, another object) may have written the key
        // file since it was read: the run starts from the file as it is now.
        if (m_keyStorage.GetCache() && !m_fieldLinks.m_folderId.IsEmpty()) {
            CString error;
            if (!m_keyStorage.Open(GetFolderSection(m_fieldLinks.m_folderId), error, FALSE,
                                   [this](const CString& question) { return AskYesNo(question); }))
                return ReportErrorText(error, E_FAIL);
        }
        return S_OK;
    }
    return ReportErrorText(L"Another synchronisation of this folder is running. This run has stopped and changed "
                           L"nothing; run it again when the other one has ended.",
                           HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION));
}

HRESULT CItemhold::RunTransfer(int direction, IDispatch* folderDispatch, VARIANT_BOOL selectedOnly,
                               VARIANT_BOOL ignoreNoLinked) {
    return Guarded([&]() -> HRESULT {
        if (!folderDispatch) return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        MAPIFolder* folder = nullptr;
        if (FAILED(folderDispatch->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder))) || !folder)
            _com_issue_error(E_POINTER);
        COleDispatcher folderRef(folder);
        CLinkRunLock runLock;
        ::CDBConnection::CKeptQueriesScope keptQueries(m_connection);
        if (const HRESULT locked = LockLinkRuns(runLock, folder); locked != S_OK) return locked;
        LONG itemType = 0;
        HRESULT hr = folder->get_DefaultItemType(&itemType);
        if (FAILED(hr)) _com_issue_error(hr);
        m_nItemType = static_cast<int>(itemType);
        m_fieldLinks.m_folderItemType = m_nItemType;

        if (direction != kDirectionLoad && !WarnAfterSaveOptions()) return E_ABORT;
        if (!ExecuteStartEndSQL(TRUE)) {
            hr = ReportErrorText(L"Start SQL Statement failed", E_FAIL);
        } else {
            hr = Guarded([&]() -> HRESULT {
                if (selectedOnly == VARIANT_TRUE)
                    return RunSelectedItems(direction, folder, ignoreNoLinked == VARIANT_TRUE);
                return direction == kDirectionLoad ? LoadAll(folder) : StoreAll(folder);
            });
        }
        if (!m_keyStorage.Save()) {
            const HRESULT saved = ReportErrorText(m_keyStorage.GetErrorText(), E_FAIL);
            if (SUCCEEDED(hr)) hr = saved;
        }
        return hr;
    });
}

HRESULT CItemhold::RunSelectedItems(int direction, MAPIFolder* folder, BOOL ignoreNotLinked) {
    CMapStringToString filtered;
    const BOOL filterSet = HasOutlookFilter();
    if (filterSet) {
        const HRESULT hr = CollectFilteredEntryIDs(filtered, folder);
        if (hr != S_OK) return hr;
    }

    IDispatch* application = nullptr;
    HRESULT hr = folder->get_Application(&application);
    if (FAILED(hr)) _com_issue_error(hr);
    COleDispatcher app(application);
    COleDispatcher explorer(ObjectProperty(app, kDispActiveExplorer));
    COleDispatcher selection(ObjectProperty(explorer, kDispSelection));
    const LONG count = CollectionCount(selection);
    if (count < 1 && !ShowWarningId(IDS_ITEMHOLD_NO_SELECTION)) return E_ABORT;  // else nothing to do
    const LONG total = count > 0 ? count : 0;

    IDispatch* nameSpace = nullptr;
    hr = folder->get_Session(&nameSpace);
    if (FAILED(hr)) _com_issue_error(hr);
    COleDispatcher nameSpaceRef(nameSpace);
    VARIANT storeId = FolderStoreId(folder);
    CDispatchArray deleteList(nameSpace, storeId);
    VariantClear(&storeId);

    if (!StartProgress(total)) return E_ABORT;
    CMapStringToString recurrences;
    hr = S_OK;
    for (LONG m = total - 1; m >= 0 && hr == S_OK; --m) {
        COutlookItemWrapper item(this);
        item.AttachDispatch(CollectionItem(selection, m + 1));
        BOOL skip = FALSE;
        if (!CheckRecurrence(item, recurrences, skip)) return E_ABORT;
        if (skip) continue;
        if (filterSet) {
            BOOL abort = FALSE;
            if (!PassesOutlookFilter(item, filtered, abort)) {
                if (abort) return E_ABORT;
                continue;
            }
        }
        if (direction == kDirectionLoad) {
            hr = LoadRecordIntoItem(item.DetachDispatch(), &deleteList, FALSE, ignoreNotLinked);
        } else {
            COleDispatcher stored(item.DetachDispatch());  // StoreItem holds a reference of its own
            hr = StoreItem(stored.m_lpDispatch, FALSE);
        }
        ++m_processedCount;
        if (hr == S_OK && !ShowProgress(total - m)) hr = E_ABORT;
    }
    if (hr != E_ABORT) {
        int cancelled = 0;
        DeleteOutlookItems(deleteList, &cancelled);
        if (cancelled) hr = E_ABORT;
    }
    return hr;
}

BOOL CItemhold::ShowProgressRange(LONG maximum) {
    if (!IsRaisedAtLevel(MessageKind::Progress, m_messageLevel)) return !m_cancelled;
    return TakeAnswer(Fire_SetProgressRange(maximum));
}

BOOL CItemhold::StartProgress(LONG maximum) { return ShowProgressRange(maximum) && ShowProgress(0); }

BOOL CItemhold::PassesOutlookFilter(COutlookItemWrapper& item, CMapStringToString& entryIds, BOOL& abort) {
    abort = FALSE;
    CString unused;
    if (entryIds.Lookup(item.GetEntryID(), unused)) return TRUE;
    abort = !ShowItemWarning(IDS_ITEMHOLD_OUTSIDE_FILTER, &item);
    return FALSE;
}

HRESULT CItemhold::CollectFilteredEntryIDs(CMapStringToString& entryIds, MAPIFolder* folder) {
    if (!HasOutlookFilter()) return S_OK;
    if (!ShowInfoId(IDS_ITEMHOLD_USING_FILTER, m_outlookFilter)) return E_ABORT;
    return Guarded([&]() -> HRESULT {
        if (!folder) _com_issue_error(E_POINTER);
        COleDispatcher all(FolderItems(folder, TRUE));
        COleDispatcher matches(RestrictItems(all, m_outlookFilter));
        const LONG count = CollectionCount(matches);
        entryIds.ExpectCount(count);
        for (LONG i = 1; i <= count; ++i) {
            orv::late::_ContactItem item(CollectionItem(matches, i));
            entryIds.SetAt(item.GetEntryID(), L"");
        }
        return S_OK;
    });
}

int CItemhold::AskYesNo(LPCTSTR text) {
    BSTR question = SysAllocString(text ? text : L"");
    if (!question) _com_issue_error(E_OUTOFMEMORY);
    LONG answer = 0;
    const HRESULT hr = Fire_YesNoDlg(&question, &answer);
    SysFreeString(question);  // (or the text a sink put in its place)
    if (FAILED(hr)) return AfxMessageBox(text ? text : L"", MB_YESNO | MB_ICONQUESTION);
    return static_cast<int>(answer);
}

void CItemhold::PrepareFolderMapi(MAPIFolder* folder) {
    if (m_pAddrBook) {
        m_pAddrBook->Release();
        m_pAddrBook = nullptr;
    }
    if (!m_mapi.IsInitialized()) {
        ShowErrorId(IDS_ITEMHOLD_MAPI_INIT_FAILED);
        return;
    }
    if (m_nItemType != 2 && m_pNameSpace) GetAddressBook();
    // Whether the store keeps RTF uncompressed, for the RTF writer; a folder without a MAPI
    // object leaves what was known.
    try {
        if (IMAPIProp* object = GetItemMAPIProp(folder)) {
            CMapiValue(object).IsRtfStoredUncompressed(TRUE);
            object->Release();
        }
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
}

}  // namespace itemhold
