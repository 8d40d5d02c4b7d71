// The Itemhold object's session data and the session services the transfers share (see
// itemholdobj.h and sessiondata.h).
#include "afx/winapp.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/olhelpers.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/mapiitems.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/runpoints.h"
#include "mapi/mapiguid.h"
#include "outlook/olinterfaces.h"

namespace itemhold {

namespace {

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);
constexpr LONG kSensitivityPrivate = 2;
const wchar_t kDistListClass[] = L"IPM.DistList";

// Releases the wrapper's MAPI message at the end of a read when the read opened it.
class CMapiReadScope {
public:
    explicit CMapiReadScope(COutlookItemWrapper* item) : m_item(item), m_wasOpen(item->GetMapiMessage() != nullptr) {}
    ~CMapiReadScope() {
        if (!m_wasOpen && m_item->GetMapiMessage()) m_item->CommitMapiObject(FALSE);
    }
    CMapiReadScope(const CMapiReadScope&) = delete;
    CMapiReadScope& operator=(const CMapiReadScope&) = delete;

private:
    COutlookItemWrapper* m_item;
    BOOL m_wasOpen;
};

// The object a member of the item gives, queried for `iid` (see ItemGetParentFolder).
IDispatch* MemberObjectAs(IDispatch* item, DISPID member, WORD kind, REFIID iid) {
    if (!item) _com_issue_error(E_POINTER);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = item->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &none, &result, nullptr, nullptr);
    if (FAILED(hr)) _com_issue_error(hr);
    IDispatch* found = nullptr;
    if ((result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) && result.punkVal) {
        hr = result.punkVal->QueryInterface(iid, reinterpret_cast<void**>(&found));
        if (FAILED(hr)) found = nullptr;
    } else if (result.vt != VT_EMPTY && result.vt != VT_NULL && result.vt != VT_DISPATCH && result.vt != VT_UNKNOWN) {
        hr = DISP_E_TYPEMISMATCH;
    }
    VariantClear(&result);
    if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    return found;
}

}  // namespace

// ---- the session data of the object -------------------------------------------------------

CExchangeFolderInfo* CItemhold::GetFolderInfo() { return m_connection.GetFolderInfo(); }

const COutlookUserInfo* CItemhold::GetOutlookUserInfo() { return m_connection.GetOutlookUserInfo(); }

void CItemhold::NoteItemSaved(IDispatch* item, IMessage* message) {
    if (m_changeLogBlocked) return;
    if (message) {
        m_writeStamps.Note(message);
        return;
    }
    IMessage* own = item ? GetItemMAPIMessage(item) : nullptr;
    m_writeStamps.Note(own);
    if (own) own->Release();
}

void CItemhold::NoteItemChangedElsewhere(IMessage* message) {
    if (!m_changeLogBlocked) m_writeStamps.NoteChangedElsewhere(message);
}

BOOL CItemhold::StorePrimKeys(LPCTSTR entryId, LPCTSTR first, LPCTSTR second, LPCTSTR, BOOL& changed) {
    changed = FALSE;
    if (!m_keyStorage.GetCache()) return FALSE;
    CString text = first ? first : L"";
    text += L",";
    text += second ? second : L"";
    return m_keyStorage.SetItemText(entryId, text, changed);
}

BOOL CItemhold::ReadPrimKeys(LPCTSTR entryId, CString& first, CString& second) {
    CMapEntry2KeyCache* cache = m_keyStorage.GetCache();
    if (!cache) return FALSE;
    CString text;
    first.Empty();
    second.Empty();
    if (cache->m_textMap.Lookup(entryId, text)) {
        const int comma = text.Find(L',');
        if (comma > 0 && comma < text.GetLength() - 1) {
            first = text.Left(comma);
            second = text.Mid(comma + 1);
        }
    }
    return TRUE;
}

// ---- item keys ------------------------------------------------------------------------------

BOOL CItemhold::ReadItemKeys(COutlookItemWrapper* item, CString& names, CString& values, BOOL* notStored) {
    if (notStored) *notStored = FALSE;
    if (!item) return FALSE;
    BOOL read = FALSE;
    if (CMapEntry2KeyCache* cache = m_keyStorage.GetCache()) {
        CPrimKeyCache entry;
        if (cache->Lookup(item->GetEntryID(), entry)) {
            names = entry.m_strKeyNames;
            values = entry.m_strKeyValues;
            read = TRUE;
        } else {
            // A new item whose key the file does not hold yet carries it itself, marked.
            if (!notStored || !ReadItemOwnKeys(*item, names, values) || !HasKeyNotStoredMark(names)) {
                names.Empty();
                values.Empty();
                return FALSE;
            }
            read = TRUE;
        }
    } else {
        CMapiReadScope scope(item);
        if (!item->OpenMapiObject()) {
            CString text;
            text.LoadString(IDS_ITEMHOLD_NO_MAPI_OBJECT);
            if (!text.IsEmpty()) ShowWarning(text);
            return FALSE;
        }
        read = ReadPrimKeyProps(item->GetMapiMessage(), names, values, m_keyNamesTag, m_keyValuesTag);
    }
    if (read && TakeKeyNotStoredMark(names)) {
        if (notStored) {
            *notStored = TRUE;
            return TRUE;
        }
        // Not stored yet: to a reader that does not know the mark the item has no key.
        names.Empty();
        values.Empty();
        return FALSE;
    }
    return read;
}

BOOL CItemhold::ConfirmItemKey(COutlookItemWrapper& item, const CStringArray& names, const CStringArray& values) {
    BOOL changed = FALSE;
    if (!WriteItemKeyArrays(names, values, &item, changed, FALSE)) return FALSE;
    if (changed && !m_keyStorage.GetCache()) item.CommitMapiObject(TRUE);
    return TRUE;
}

BOOL CItemhold::ReadItemOwnKeys(COutlookItemWrapper& item, CString& names, CString& values) {
    CMapiReadScope scope(&item);
    if (!item.OpenMapiObject()) return FALSE;
    return ReadPrimKeyProps(item.GetMapiMessage(), names, values, m_keyNamesTag, m_keyValuesTag);
}

void CItemhold::AddScannedKey(CPrimKeyArray& keys, CString names, LPCTSTR values, LPCTSTR entryId, BOOL keepUnfit) {
    // A key not stored yet finds its row as any key does, but its item is no candidate for
    // deletion when no row has the key.
    if (TakeKeyNotStoredMark(names)) m_notStoredItems.SetAt(entryId, L"");
    // A key of empty texts names no row: the item has none (its row was never written).
    if (names.IsEmpty() && (!values || !*values)) return;
    // No copy into the array's in-memory key cache: a scan meets each item once, so nothing
    // of the run would ever ask for it, and it would hold every item's texts twice.
    keys.AddKey(names, values, entryId, keepUnfit, TRUE);
}

BOOL CItemhold::IsKeyNotStored(const CString& entryId) const {
    CString unused;
    return m_notStoredItems.Lookup(entryId, unused);
}

HRESULT CItemhold::CheckRowOfMarkedKey(itemhold::CDBConnection& connection, COutlookItemWrapper& item,
                                       const CString& entryId, const CString& keyText) {
    if (RowHoldsItemValues(connection, item)) return S_OK;
    const CString name = GetItemDescription(&item, 2);
    if (!DropItemKey(item)) {
        return ShowError(L"The key " + keyText + L" of an item not stored yet names a row of other values, and it " +
                         L"could not be taken off the item; the row is not loaded:" + name)
                   ? E_FAIL
                   : E_ABORT;
    }
    m_notStoredItems.RemoveKey(entryId);
    RunPoint("stale-key-dropped");
    return ShowWarning(L"The key " + keyText + L" of an item not stored yet names a row of other values: the row " +
                       L"is loaded as a new item, the item is stored as a new row by the next store:" + name)
               ? S_FALSE
               : E_ABORT;
}

BOOL CItemhold::DropItemKey(COutlookItemWrapper& item) {
    try {
        if (m_keyStorage.GetCache()) {
            m_keyStorage.RemoveItemKeys(item.GetEntryID());
            DropOwnKeyMark(item);
            return TRUE;
        }
        CMapiReadScope scope(&item);
        if (!item.OpenMapiObject() || !DeletePrimKeyProps(item.GetMapiMessage(), m_keyNamesTag, m_keyValuesTag))
            return FALSE;
        item.NoteMessageSaved();
        return TRUE;
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return FALSE;
}

BOOL CItemhold::WriteItemKeys(COutlookItemWrapper* item, LPCTSTR names, LPCTSTR values, BOOL& changed) {
    changed = FALSE;
    if (!item) return FALSE;
    if (m_keyStorage.GetCache())
        return m_keyStorage.SetItemKeys(item->GetEntryID(), names, values, changed, item->GetSubject());
    CString error;
    const BOOL written = item->WritePrimKeyProps(names, values, changed, m_keyNamesTag, m_keyValuesTag, error);
    if (!written && !error.IsEmpty()) ShowError(error);
    return written;
}

BOOL CItemhold::FilterKeyColumns(CStringArray& names, CStringArray& values, const CString& namesText,
                                 const CString& valuesText) {
    return itemhold::FilterKeyColumns(names, values, namesText, valuesText, [this](const CString& column) {
        return static_cast<const CDB_FieldLink*>(m_fieldLinks.FindByColumn(column));
    });
}

BOOL CItemhold::ReadItemKeyArrays(CStringArray& names, CStringArray& values, COutlookItemWrapper* item) {
    CString namesText, valuesText;
    if (!item || !ReadItemKeys(item, namesText, valuesText)) return FALSE;
    return FilterKeyColumns(names, values, namesText, valuesText);
}

BOOL CItemhold::WriteItemKeyArrays(const CStringArray& names, const CStringArray& values, COutlookItemWrapper* item,
                                   BOOL& changed, BOOL meetingCopy) {
    changed = FALSE;
    if (!item) return FALSE;
    if (names.GetSize() != values.GetSize()) {
        ShowError(L"Unexpected primary key");
        return FALSE;
    }
    CString namesText, valuesText;
    JoinStrings(namesText, names, L"\t");
    JoinStrings(valuesText, values, L"\t");
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        if (values[i].IsEmpty() && !ShowItemWarning(IDS_ITEMHOLD_EMPTY_PRIMARY_KEY, item)) return FALSE;
    }
    if (meetingCopy) StoreMeetingKeysInRegistry(item, namesText, valuesText);
    if (!WriteItemKeys(item, namesText, valuesText, changed)) return FALSE;
    if (changed && m_keyStorage.GetCache()) DropOwnKeyMark(*item);
    return TRUE;
}

void CItemhold::DropOwnKeyMark(COutlookItemWrapper& item) {
    try {
        CMapiReadScope scope(&item);
        if (!item.OpenMapiObject()) return;
        CString names, values;
        if (ReadPrimKeyProps(item.GetMapiMessage(), names, values, m_keyNamesTag, m_keyValuesTag) &&
            HasKeyNotStoredMark(names) && DeletePrimKeyProps(item.GetMapiMessage(), m_keyNamesTag, m_keyValuesTag))
            item.NoteMessageSaved();
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
}

BOOL CItemhold::CheckItemSkipped(COutlookItemWrapper* item, HRESULT& hr) {
    hr = S_OK;
    UINT warning = 0;
    if (item->GetMessageClass() == kDistListClass)
        warning = IDS_ITEMHOLD_DISTLIST_SKIPPED;
    else if (m_options[kOptNoPrivate] && item->GetSensitivity() == kSensitivityPrivate)
        warning = IDS_ITEMHOLD_PRIVATE_SKIPPED;
    if (!warning) return TRUE;
    if (!ShowItemWarning(warning, item)) hr = kAbort;
    return FALSE;
}

// ---- session services -----------------------------------------------------------------------

BOOL FilterKeyColumns(CStringArray& names, CStringArray& values, const CString& namesText, const CString& valuesText,
                      const FindLinkByColumn& findLink) {
    names.RemoveAll();
    values.RemoveAll();
    SplitString(namesText, names, L"\t");
    SplitString(valuesText, values, L"\t");
    if (names.GetSize() != values.GetSize()) {
        names.RemoveAll();
        values.RemoveAll();
        return FALSE;
    }
    for (INT_PTR i = names.GetSize() - 1; i >= 0; --i) {
        const CDB_FieldLink* link = findLink ? findLink(names[i]) : nullptr;
        if (!link) {
            names.RemoveAt(i);
            values.RemoveAt(i);
        } else if (!link->IsValidKeyValue(values[i])) {
            names.RemoveAll();
            values.RemoveAll();
            return FALSE;
        }
    }
    return names.GetSize() > 0;
}

BOOL CountTableRows(::CDBConnection& connection, int& rows, CString& error) {
    error.Empty();
    if (ReadSettingsInt(SettingsSection::AdminOptions, L"BlockCountSQLStmt") == 1) {
        error = L"Blocked in Advanced Admin options";
        return FALSE;
    }
    try {
        return connection.GetRecordCount(&rows) == 0;
    } catch (const _com_error& e) {
        GetComErrorText(error, e);
    } catch (CException* e) {
        GetExceptionText(error, e, nullptr, TRUE);
    }
    return FALSE;
}

BOOL GetGlobalObjectIdText(COutlookItemWrapper* item, CString& text) {
    text.Empty();
    if (!item) return FALSE;
    CMapiReadScope scope(item);
    if (!item->OpenMapiObject()) return FALSE;
    IMessage* message = item->GetMapiMessage();
    GUID meeting = PSETID_Meeting;
    MAPINAMEID name{};
    name.lpguid = &meeting;
    name.ulKind = MNID_ID;
    name.Kind.lID = 3;
    LPMAPINAMEID names[] = {&name};
    LPSPropTagArray tags = nullptr;
    if (message->GetIDsFromNames(1, names, 0, &tags) != S_OK || !tags) {
        MAPIFreeBuffer(tags);
        return FALSE;
    }
    SizedSPropTagArray(1, wanted) = {1, {CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_BINARY)}};
    MAPIFreeBuffer(tags);
    ULONG count = 0;
    LPSPropValue props = nullptr;
    const HRESULT hr =
        message->GetProps(reinterpret_cast<LPSPropTagArray>(&wanted), MAPI_UNICODE, &count, &props);
    BOOL found = hr == S_OK && props && count == 1 && PROP_TYPE(props[0].ulPropTag) == PT_BINARY &&
                 EntryIDToHex(props[0].Value.bin.cb, props[0].Value.bin.lpb, text);
    if (!found) text.Empty();
    MAPIFreeBuffer(props);
    return found;
}

IDispatch* ItemGetParentFolder(IDispatch* item) {
    return MemberObjectAs(item, 0xF001, DISPATCH_PROPERTYGET, IID_MAPIFolder);
}

IDispatch* ItemGetInspector(IDispatch* item) {
    return MemberObjectAs(item, 0xF03E, DISPATCH_METHOD, IID__Inspector);
}

CDispatchArray::CDispatchArray(IDispatch* nameSpace, const VARIANT& storeID) : m_pNameSpace(nameSpace) {
    if (m_pNameSpace) m_pNameSpace->AddRef();
    VariantInit(&m_vStoreId);
    VariantCopy(&m_vStoreId, &storeID);
}

CDispatchArray::~CDispatchArray() {
    VariantClear(&m_vStoreId);
    if (m_pNameSpace) m_pNameSpace->Release();
}

IDispatch* CDispatchArray::GetItem(INT_PTR index) {
    if (!m_pNameSpace) _com_issue_error(E_POINTER);
    return GetItemFromID(m_pNameSpace, GetAt(index), m_vStoreId);
}

}  // namespace itemhold
