#include "framework/outlook/mapiitems.h"

#include <algorithm>
#include <cstring>

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/core/foldersection.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/mapierrors.h"
#include "framework/outlook/mapivalue.h"
#include "framework/outlook/olhelpers.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "outlook/olinterfaces.h"

namespace {

constexpr WORD kFolderAccessError = 11000;
const wchar_t kUseLongTermEntryId[] = L"UseLongTermEntryId";
constexpr DISPID kDispMapiObject = 0xF100;
constexpr DISPID kDispExchangeStoreType = 0xFADA;
constexpr DISPID kDispApplication = 0xF000;             // any object's Application
constexpr DISPID kDispVersion = 0x116;                  // Application.Version
constexpr DISPID kDispGetAddressEntryFromID = 0xFB04;  // _NameSpace.GetAddressEntryFromID

[[noreturn]] void Raise(const CString& text) { AfxThrowOleDispatchException(kFolderAccessError, text); }

MAPIFolder* TypedFolder(IDispatch* folder) {
    MAPIFolder* typed = nullptr;
    if (!folder || FAILED(folder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed))) || !typed)
        AfxThrowOleException(E_POINTER);
    return typed;
}

constexpr LONG kRowBatch = 1000;        // rows read from the contents table at a time
constexpr size_t kIdBlockBytes = 64 * 1024;  // the packed ids' blocks

}  // namespace

HRESULT CRowEntryIds::Read(IMAPITable* table, ULONG tag) {
    Clear();
    SizedSPropTagArray(1, columns) = {1, {tag}};
    HRESULT hr = table->SetColumns(LPSPropTagArrayOf(columns), TBL_BATCH);
    if (SUCCEEDED(hr)) hr = table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr);
    ULONG expected = 0;
    if (SUCCEEDED(hr) && SUCCEEDED(table->GetRowCount(0, &expected))) m_rows.reserve(expected);
    // Up to the end, whatever count the table gave first (it can change between calls).
    while (SUCCEEDED(hr)) {
        LPSRowSet part = nullptr;
        hr = table->QueryRows(kRowBatch, 0, &part);
        const ULONG count = SUCCEEDED(hr) && part ? part->cRows : 0;
        for (ULONG i = 0; i < count; ++i) {
            static const SPropValue kNone{PT_ERROR, 0, {}};
            const SRow& row = part->aRow[i];
            Add(row.cValues > 0 ? row.lpProps[0] : kNone);
        }
        if (part) FreeProws(part);
        if (count == 0) break;
    }
    if (FAILED(hr)) Clear();
    return hr;
}

void CRowEntryIds::Add(const SPropValue& column) {
    if (PROP_TYPE(column.ulPropTag) != PT_BINARY) {
        m_rows.push_back(SBinary{0, nullptr});
        return;
    }
    const ULONG cb = column.Value.bin.cb;
    if (m_blocks.empty() || m_blockSize - m_blockUsed < cb) {
        m_blockSize = std::max<size_t>(cb, kIdBlockBytes);
        m_blocks.push_back(std::make_unique<BYTE[]>(m_blockSize));
        m_blockUsed = 0;
    }
    BYTE* at = m_blocks.back().get() + m_blockUsed;
    if (cb) std::memcpy(at, column.Value.bin.lpb, cb);
    m_blockUsed += cb;
    m_rows.push_back(SBinary{cb, at});
}

void CRowEntryIds::Clear() {
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_blockSize = m_blockUsed = 0;
}

// With the version level still unknown: the folder's Application.Version. A folder that
// cannot tell leaves the level unknown; the folder access reports its own failures.
void DetectOutlookVersion(IDispatch* folder) {
    if (!folder) return;
    try {
        COleDispatcher folderDisp(folder, FALSE);
        IDispatch* app = nullptr;
        folderDisp.Invoke(kDispApplication, DISPATCH_PROPERTYGET, VT_DISPATCH, &app, VTS_NONE);
        if (!app) return;
        COleDispatcher application(app);
        CString version;
        application.Invoke(kDispVersion, DISPATCH_PROPERTYGET, VT_BSTR, &version, VTS_NONE);
        SetOutlookVersion(version);
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
}

CMAPIItems::CMAPIItems(IDispatch* folder, BOOL readRows) {
    VariantInit(&m_storeID);
    if (GetOutlookVersionLevel() < 0) DetectOutlookVersion(folder);
    try {
        AllocItems(folder, readRows);
    } catch (...) {
        Clear();
        throw;
    }
}

CMAPIItems::CMAPIItems() { VariantInit(&m_storeID); }

CMAPIItems::~CMAPIItems() { Clear(); }

void CMAPIItems::Clear() {
    m_rows.Clear();
    m_rowsRead = false;
    if (m_folder) m_folder->Release();
    if (m_store) m_store->Release();
    if (m_session) m_session->Release();
    if (m_namespace) m_namespace->Release();
    m_folder = nullptr;
    m_store = nullptr;
    m_session = nullptr;
    m_namespace = nullptr;
    VariantClear(&m_storeID);
}

HRESULT CMAPIItems::AllocItems(IDispatch* folder, BOOL readRows) {
    MAPIFolder* typed = TypedFolder(folder);
    struct Release {
        IUnknown* p;
        ~Release() { if (p) p->Release(); }
    } releaseTyped{typed};
    IDispatch* ns = nullptr;
    BSTR storeId = nullptr, entryId = nullptr;
    HRESULT hr = typed->get_Session(&ns);
    if (SUCCEEDED(hr)) hr = typed->get_StoreID(&storeId);
    if (SUCCEEDED(hr)) hr = typed->get_EntryID(&entryId);
    CString folderId(entryId ? entryId : L"");
    SysFreeString(entryId);
    if (FAILED(hr)) {
        if (ns) ns->Release();
        SysFreeString(storeId);
        _com_issue_error(hr);
    }
    if (m_namespace) m_namespace->Release();
    m_namespace = ns;
    VariantClear(&m_storeID);
    m_storeID.vt = VT_BSTR;
    m_storeID.bstrVal = storeId;

    CString error;
    IMAPISession* session = GetSession(error);
    if (!session) Raise(CString(L"MAPIItems::AllocItems Can't get MAPI session:") + error);
    session->Release();

    CString storeText(m_storeID.bstrVal ? m_storeID.bstrVal : L"");
    ULONG cbStore = 0;
    CMAPIPtr<ENTRYID> storeEid;
    if (!HexToEntryID(storeText, cbStore, storeEid)) Raise(L"MAPIItems:Can't get MAPI Store ID");
    if (m_store) m_store->Release();
    m_store = nullptr;
    hr = m_session->OpenMsgStore(0, cbStore, storeEid, nullptr, MDB_NO_DIALOG | MAPI_BEST_ACCESS, &m_store);
    if (FAILED(hr) || !m_store) {
        AppendMapiErrorText(m_session, hr, m_error);
        CString text;
        text.Format(L"CMAPIItems::AllocItems:Can't open MAPI MsgStore:%s<StoreID:%s cbEID[%u]>", m_error.GetString(),
                    storeText.GetString(), cbStore);
        Raise(text);
    }

    ULONG cbFolder = 0;
    CMAPIPtr<ENTRYID> folderEid;
    if (!HexToEntryID(folderId, cbFolder, folderEid)) Raise(L"MAPIItems:Can't get MAPI Folder EntryID");
    ULONG type = 0;
    IMAPIFolder* opened = nullptr;
    hr = m_store->OpenEntry(cbFolder, folderEid, &IID_IMAPIFolder, MAPI_BEST_ACCESS, &type,
                            reinterpret_cast<LPUNKNOWN*>(&opened));
    if (FAILED(hr) || !opened || type != MAPI_FOLDER) {
        if (opened) opened->Release();
        GetMapiErrorText(m_store, FAILED(hr) ? hr : MAPI_E_INVALID_OBJECT, m_error);
        Raise(CString(L"MAPIItems:Can't open MAPI Folder.") + m_error);
    }
    struct ReleaseFolder {
        IMAPIFolder* p;
        ~ReleaseFolder() { if (p) p->Release(); }
    } openedHolder{opened};

    if (readRows) {
        IMAPITable* table = nullptr;
        hr = opened->GetContentsTable(MAPI_UNICODE, &table);
        if (!table) {
            GetMapiErrorText(opened, hr, m_error);
            Raise(CString(L"MAPIItems:Can't get MAPI ContentsTable.") + m_error);
        }
        struct ReleaseTable {
            IMAPITable* p;
            ~ReleaseTable() { p->Release(); }
        } tableHolder{table};
        const CString section = GetFolderSection(folderId);
        CWinApp* app = AfxGetApp();
        const int decided = app ? static_cast<int>(app->GetProfileInt(section, kUseLongTermEntryId, 0)) : 0;
        bool haveRows = false;
        if (decided == 2) {
            m_entryIdMode = 2;
        } else if (decided != 3) {
            BOOL queried = FALSE;
            BOOL longTerm = QueryAllRows(table, queried);
            if (queried && app) app->WriteProfileInt(section, kUseLongTermEntryId, longTerm ? 2 : 3);
            if (longTerm) {
                m_entryIdMode = 2;
                haveRows = true;
            }
        }
        if (!haveRows) {
            m_rowsRead = false;
            if (FAILED(m_rows.Read(table, m_entryIdMode == 2 ? PR_LONGTERM_ENTRYID_FROM_TABLE : PR_ENTRYID)))
                Raise(L"MAPIItems:Cant read MAPITable HrQueryAllRows");
        }
        m_rowsRead = true;
    }
    if (m_folder) m_folder->Release();
    m_folder = opened;
    openedHolder.p = nullptr;
    return S_OK;
}

BOOL CMAPIItems::QueryAllRows(IMAPITable* table, BOOL& queried) {
    m_rowsRead = false;
    if (FAILED(m_rows.Read(table, PR_LONGTERM_ENTRYID_FROM_TABLE))) {
        queried = TRUE;
        return FALSE;
    }
    if (m_rows.Count() == 0) return FALSE;
    queried = TRUE;
    const SBinary& first = *m_rows.At(0);
    CString hex;
    if (first.lpb && first.cb * 2 + 1 < 1001 && EntryIDToHex(first.cb, first.lpb, hex) && !hex.IsEmpty()) {
        m_rowsRead = true;
        return TRUE;
    }
    m_rows.Clear();
    return FALSE;
}

IMAPISession* CMAPIItems::GetSession(CString& error) {
    if (m_session) {
        m_session->AddRef();
        return m_session;
    }
    IUnknown* mapiObject = nullptr;
    if (GetOutlookVersionLevel() >= 1 && m_namespace) {
        // A namespace that cannot give its MAPI object leaves the session to the MAPI logon.
        try {
            COleDispatcher ns(m_namespace, FALSE);
            ns.Invoke(kDispMapiObject, DISPATCH_PROPERTYGET, VT_UNKNOWN, &mapiObject, VTS_NONE);
        } catch (CException* e) {
            e->Delete();
            mapiObject = nullptr;
        } catch (const _com_error&) {
            mapiObject = nullptr;
        }
    }
    m_session = GetMAPISession(mapiObject);
    if (mapiObject) mapiObject->Release();
    if (!m_session) {
        error += L"Can't get IMAPISession";
        return nullptr;
    }
    m_session->AddRef();
    return m_session;
}

IMsgStore* CMAPIItems::GetStore() {
    if (m_store) {
        m_store->AddRef();
        return m_store;
    }
    if (!m_session) Raise(L"CMAPIItems::GetStore(): m_ptrSession == NULL. Can't get MAPI session");
    CString storeText = VariantToString(m_storeID);
    ULONG cb = 0;
    CMAPIPtr<ENTRYID> eid;
    if (!HexToEntryID(storeText, cb, eid)) Raise(L"MAPIItems:Can't get MAPI Store ID");
    HRESULT hr = m_session->OpenMsgStore(0, cb, eid, nullptr, MDB_NO_DIALOG | MAPI_BEST_ACCESS, &m_store);
    if (hr != S_OK || !m_store) {
        if (m_store) m_store->Release();
        m_store = nullptr;
        AppendMapiErrorText(m_session, hr, m_error);
        Raise(CString(L"CMAPIItems::GetStore:Can't open MAPI MsgStore:") + m_error);
    }
    m_store->AddRef();
    return m_store;
}

BOOL CMAPIItems::GetStorePropText(ULONG tag, CString& text, IMsgStore* store) {
    IMsgStore* own = store ? nullptr : GetStore();
    CMapiValue value(store ? store : own);
    BOOL ok = value.GetPropText(tag, text);
    if (!ok) text.Empty();
    if (own) own->Release();
    return ok;
}

const SBinary* CMAPIItems::RowColumn(ULONG row) const { return m_rowsRead ? m_rows.At(row) : nullptr; }

IMessage* CMAPIItems::OpenRowMessage(ULONG row, ULONG flags) {
    const SBinary* column = RowColumn(row);
    ULONG type = 0;
    IUnknown* object = nullptr;
    HRESULT hr = MAPI_E_INVALID_ENTRYID;
    if (column && column->lpb)
        hr = m_folder->OpenEntry(column->cb, reinterpret_cast<LPENTRYID>(column->lpb), nullptr, flags, &type, &object);
    if (FAILED(hr) || !object || type != MAPI_MESSAGE) {
        if (object) object->Release();
        GetMapiErrorText(m_folder, FAILED(hr) ? hr : MAPI_E_INVALID_OBJECT, m_error);
        Raise(CString(L"MAPIItems:Can't OpenEntry.") + m_error);
    }
    return static_cast<IMessage*>(object);
}

LPSPropValue CMAPIItems::GetRowEntryID(ULONG row) {
    const SBinary* column = RowColumn(row);
    if (!column || !m_folder) return nullptr;
    ULONG type = 0;
    IUnknown* object = nullptr;
    HRESULT hr = MAPI_E_INVALID_ENTRYID;
    if (column->lpb)
        hr = m_folder->OpenEntry(column->cb, reinterpret_cast<LPENTRYID>(column->lpb), nullptr, MAPI_BEST_ACCESS,
                                 &type, &object);
    if (SUCCEEDED(hr) && object && type == MAPI_MESSAGE) {
        LPSPropValue value = nullptr;
        HrGetOneProp(static_cast<IMessage*>(object), PR_ENTRYID, &value);
        object->Release();
        return value;
    }
    if (object) object->Release();
    GetMapiErrorText(m_folder, FAILED(hr) ? hr : MAPI_E_INVALID_OBJECT, m_error);
    Raise(CString(L"CMAPIItems::GetRowEntryID:Can't get Item EntryID") + m_error);
}

BOOL CMAPIItems::GetRowEntryIDText(ULONG row, CString& text) {
    if (!m_rowsRead || !m_folder) return FALSE;
    if (m_entryIdMode == 2) return RowColumnHex(row, text);
    CMAPIPtr<SPropValue> value(GetRowEntryID(row));
    if (!value.Get()) return FALSE;
    return EntryIDToHex(value->Value.bin.cb, value->Value.bin.lpb, text);
}

BOOL CMAPIItems::RowColumnHex(ULONG row, CString& text) const {
    const SBinary* column = RowColumn(row);
    if (!column || !column->lpb) return FALSE;
    return EntryIDToHex(column->cb, column->lpb, text);
}

void CMAPIItems::ReadMessageEntryID(IMessage* message, CString& entryID) {
    if (!entryID.IsEmpty()) return;
    CMAPIPtr<SPropValue> eid;
    HRESULT hr = HrGetOneProp(message, PR_ENTRYID, eid.Put());
    if (eid.Get()) EntryIDToHex(eid->Value.bin.cb, eid->Value.bin.lpb, entryID);
    if (entryID.IsEmpty()) {
        GetMapiErrorText(message, FAILED(hr) ? hr : MAPI_E_NOT_FOUND, m_error);
        Raise(CString(L"MAPIItems:Can't get row EntryID.") + m_error);
    }
}

BOOL CMAPIItems::GetRowKeys(ULONG row, CString& entryID, CString& names, CString& values, CString* subject) {
    if (!m_rowsRead || !m_folder) return FALSE;
    entryID.Empty();
    if (m_entryIdMode == 2 && !RowColumnHex(row, entryID)) entryID.Empty();
    IMessage* message = OpenRowMessage(row, MAPI_BEST_ACCESS);
    struct ReleaseMessage {
        IMessage* p;
        ~ReleaseMessage() { p->Release(); }
    } holder{message};
    ReadMessageEntryID(message, entryID);
    if (subject) {
        CMAPIPtr<SPropValue> s;
        if (SUCCEEDED(HrGetOneProp(message, PR_SUBJECT_W, s.Put())) && s.Get()) *subject = PropValueToText(s.Get());
    }
    return ReadPrimKeyProps(message, names, values, m_keyNamesTag, m_keyValuesTag);
}

BOOL CMAPIItems::SetRowKeys(ULONG row, LPCTSTR names, LPCTSTR values) {
    if (!m_rowsRead || !m_folder) return FALSE;
    IMessage* message = OpenRowMessage(row, MAPI_MODIFY);
    struct ReleaseMessage {
        IMessage* p;
        ~ReleaseMessage() { p->Release(); }
    } holder{message};
    BOOL written = FALSE;
    BOOL ok = WritePrimKeyProps(message, names, values, written, m_keyNamesTag, m_keyValuesTag, m_error);
    if (ok && written) return SUCCEEDED(message->SaveChanges(KEEP_OPEN_READWRITE | MAPI_DEFERRED_ERRORS));
    return ok;
}

BOOL CMAPIItems::DeleteRowKeys(ULONG row) {
    if (!m_rowsRead || !m_folder) return FALSE;
    IMessage* message = OpenRowMessage(row, MAPI_MODIFY);
    BOOL ok = DeletePrimKeyProps(message, m_keyNamesTag, m_keyValuesTag);
    message->Release();
    return ok;
}

BOOL CMAPIItems::IsPublicStore(BOOL& isPublic) {
    IMsgStore* store = GetStore();
    isPublic = FALSE;
    CMAPIPtr<SPropValue> mask;
    BOOL result = FALSE;
    if (SUCCEEDED(HrGetOneProp(store, PR_STORE_SUPPORT_MASK, mask.Put())) && mask.Get() &&
        (mask->Value.l & STORE_PUBLIC_FOLDERS)) {
        isPublic = TRUE;
        result = TRUE;
    } else {
        CString owner;
        result = GetStorePropText(PR_MAILBOX_OWNER_ENTRYID, owner, store) && !owner.IsEmpty();
    }
    store->Release();
    return result;
}

CString CMAPIItems::GetAddressEntrySmtp(LPCTSTR entryIDHex) { return GetAddressEntrySmtpFromID(m_namespace, entryIDHex); }

CString GetAddressEntrySmtpFromID(IDispatch* nameSpace, LPCTSTR entryIDHex) {
    if (GetOutlookVersionLevel() < 3 || !entryIDHex || !*entryIDHex || !nameSpace) return CString();
    try {
        COleDispatcher ns(nameSpace, FALSE);
        IDispatch* entry = nullptr;
        ns.Invoke(kDispGetAddressEntryFromID, DISPATCH_METHOD, VT_DISPATCH, &entry, VTS_BSTR, entryIDHex);
        if (!entry) return CString();
        COleDispatcher holder(entry);
        return GetAddressEntrySmtpAddress(entry);
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    return CString();
}

BOOL IsPublicFolder(IDispatch* folder, BOOL& isPublic) {
    if (GetOutlookVersionLevel() >= 3 && folder) {
        MAPIFolder* typed = nullptr;
        if (SUCCEEDED(folder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed))) && typed) {
            IDispatch* store = nullptr;
            HRESULT hr = typed->get_Store(&store);
            typed->Release();
            if (SUCCEEDED(hr) && store) {
                // A store that cannot tell its type is judged by its properties below.
                COleDispatcher storeDisp(store);
                bool known = false;
                LONG type = 0;
                try {
                    storeDisp.Invoke(kDispExchangeStoreType, DISPATCH_PROPERTYGET, VT_I4, &type, VTS_NONE);
                    known = true;
                } catch (CException* e) {
                    e->Delete();
                } catch (const _com_error&) {
                }
                if (known) {
                    isPublic = type == 2;
                    return type == 0 || type == 1 || type == 2 || type == 4;
                }
            }
        }
    }
    CMAPIItems items(folder, FALSE);
    return items.IsPublicStore(isPublic);
}
