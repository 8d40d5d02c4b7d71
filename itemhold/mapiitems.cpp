// The item module's folder access (see mapiitems.h).
#include "itemhold/mapiitems.h"

#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/mapierrors.h"
#include "framework/outlook/mapivalue.h"
#include "framework/outlook/olhelpers.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/addfromcache.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"

namespace itemhold {
namespace {

constexpr WORD kFolderAccessError = 11000;
constexpr DISPID kDispGetItemFromID = 0x2109;  // _NameSpace.GetItemFromID

[[noreturn]] void Raise(const CString& text) { AfxThrowOleDispatchException(kFolderAccessError, text); }

struct ReleaseOnExit {
    IUnknown* p;
    ~ReleaseOnExit() {
        if (p) p->Release();
    }
};

}  // namespace

BOOL CMAPIItems::GetRowKeys(ULONG row, CString& entryID, CString& names, CString& values, CAddFromCache* scanCache,
                            BOOL* fromCache) {
    if (fromCache) *fromCache = FALSE;
    if (!m_rowsRead || !m_folder) return FALSE;
    entryID.Empty();
    if (m_entryIdMode == 2) {
        if (!RowColumnHex(row, entryID)) entryID.Empty();
        if (!entryID.IsEmpty() && scanCache) {
            if (scanCache->LookupKeys(entryID, names, values)) {
                if (fromCache) *fromCache = TRUE;
                return TRUE;
            }
            scanCache = nullptr;
        }
    }
    IMessage* message = OpenRowMessage(row, MAPI_BEST_ACCESS);
    ReleaseOnExit holder{message};
    ReadMessageEntryID(message, entryID);
    if (scanCache && scanCache->LookupKeys(entryID, names, values)) {
        if (fromCache) *fromCache = TRUE;
        return TRUE;
    }
    return ReadPrimKeyProps(message, names, values, m_keyNamesTag, m_keyValuesTag);
}

IDispatch* CMAPIItems::Item(ULONG row, BOOL raise, CString* error) {
    CString hex;
    if (!GetRowEntryIDText(row, hex)) hex.Empty();
    // (ids of 500 bytes or more have no hex form here)
    if (hex.IsEmpty() && !RowColumnHex(row, hex)) hex.Empty();
    if (hex.IsEmpty()) {
        const CString text = L"CMAPIItems::Item: Can't get Item EntryID";
        if (error) *error = text;
        if (raise) Raise(text);
        return nullptr;
    }
    return GetItemFromID(m_namespace, hex, m_storeID);
}

IDispatch* GetItemFromID(IDispatch* nameSpace, const CString& entryID, const VARIANT& storeID) {
    if (!nameSpace) _com_issue_error(E_POINTER);
    VARIANT store;
    VariantInit(&store);
    const HRESULT hr = VariantCopy(&store, &storeID);
    if (FAILED(hr)) _com_issue_error(hr);
    IDispatch* item = nullptr;
    try {
        COleDispatcher ns(nameSpace, FALSE);
        ns.Invoke(kDispGetItemFromID, DISPATCH_METHOD, VT_DISPATCH, &item, VTS_BSTR VTS_VARIANT, entryID.GetString(),
                  &store);
    } catch (CException* e) {
        VariantClear(&store);
        RaiseAsComError(e);
    }
    VariantClear(&store);
    return item;
}

void CMAPIItems::DeleteMessage(ULONG row) {
    if (!m_folder || !m_rowsRead) return;
    const SBinary* column = RowColumn(row);
    HRESULT hr = MAPI_E_INVALID_ENTRYID;
    if (column && column->lpb) {
        SBinary entry = *column;
        ENTRYLIST list{1, &entry};
        hr = m_folder->DeleteMessages(&list, 0, nullptr, 0);
    }
    if (hr == S_OK || hr == MAPI_W_PARTIAL_COMPLETION) return;
    GetMapiErrorText(m_folder, hr, m_error);
    Raise(CString(L"MAPIItems:Can't Delete Message.") + m_error);
}

BOOL CMAPIItems::GetFolderProp(CString& text) {
    if (!m_folder) return FALSE;
    CMapiValue value(m_folder);
    if (value.GetPropText(PR_DEF_POST_MSGCLASS_A, text)) return TRUE;
    GetMapiErrorText(m_folder, FAILED(value.GetLastResult()) ? value.GetLastResult() : E_FAIL, m_error);
    Raise(CString(L"CMAPIItems::GetFolderProp Error:") + m_error);
}

}  // namespace itemhold
