// One database row into one Outlook item: the key read, the row loaded, the conflict rules,
// the fields written in two passes, the key written, attachments loaded, the item sent.
//
// A row that could not be read is reported (2038 and the driver's text). The item goes on the
// caller's delete list only when the driver answered that no row of its key exists; a driver
// error, a lost connection or a time-out leaves the item alone.
#include "afx/winapp.h"
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/data/dynpersistent.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/runpoints.h"
#include "outlook/olinterfaces.h"
#include "ui/msgbox.h"

namespace itemhold {

namespace {

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);
constexpr LONG kSensitivityPrivate = 2;
constexpr DISPID kDispSend = 0xF075;
constexpr LONG kInspectorDiscard = 1;  // olDiscard
constexpr int kWriteAll = 1;
const wchar_t kMeetingKeySection[] = L"AppointmentGlobalObjectID";

// Folders whose changed items are sent after an update: mail, appointment, task and post.
bool IsSentAfterUpdate(int itemType) { return itemType == 0 || itemType == 1 || itemType == 3 || itemType == 6; }

// Switches the links' comparison trace on for one pass and off again however the pass ends.
class CComparisonTraceScope {
public:
    explicit CComparisonTraceScope(BOOL on) : m_on(on) {
        if (m_on) CDB_FieldLink::SetComparisonTrace(TRUE);
    }
    ~CComparisonTraceScope() {
        if (m_on) CDB_FieldLink::SetComparisonTrace(FALSE);
    }
    CComparisonTraceScope(const CComparisonTraceScope&) = delete;
    CComparisonTraceScope& operator=(const CComparisonTraceScope&) = delete;

private:
    BOOL m_on;
};

BOOL DebugFlagOn() {
    auto* app = dynamic_cast<CItemholdApp*>(AfxGetApp());
    return app && app->GetDebugFlag();
}

}  // namespace

// ---- one row into an item ----------------------------------------------------------------------

HRESULT CItemhold::LoadRecordIntoItem(IDispatch* itemDispatch, CDispatchArray* deleteList, BOOL skipConflictCheck,
                                      BOOL ignoreNotLinked, CStringArray* keyNames, CStringArray* keyValues) {
    if (!itemDispatch) return ReportErrorId(IDS_ITEMHOLD_NO_ITEM_HANDLE, E_INVALIDARG);
    COutlookItemWrapper item(this);
    item.AttachDispatch(itemDispatch);

    const BOOL keyGiven = keyNames && keyValues;
    CStringArray names, values;
    if (keyGiven) {
        names.Copy(*keyNames);
        values.Copy(*keyValues);
    } else {
        if (m_options[kOptNoPrivate] && item.GetSensitivity() == kSensitivityPrivate) {
            ShowItemWarning(IDS_ITEMHOLD_PRIVATE_NOT_LOADED, &item);
            return S_OK;
        }
        if (!ReadItemKeyArrays(names, values, &item) || names.GetSize() == 0) {
            if (ignoreNotLinked) return S_OK;
            return ShowItemWarning(IDS_ITEMHOLD_NOT_LINKED_ITEM, &item) ? S_OK : kAbort;
        }
    }

    CStringArray rowNames, rowValues;
    const HRESULT read = ReadRecordForItem(item, names, values, rowNames, rowValues, deleteList);
    if (read != S_OK) return read == S_FALSE ? S_OK : read;

    if (!skipConflictCheck) {
        int cancelled = 0, equalTimes = 0;
        HRESULT stored = S_OK;
        if (!ResolveConflict(item, rowNames, rowValues, 0, &cancelled, &equalTimes, &stored)) {
            if (cancelled) return kAbort;
            return FAILED(stored) ? stored : S_OK;  // a store that won and failed is the load's failure
        }
    }

    int changed = 0;
    const HRESULT written = WriteRecordToItem(&rowNames, &rowValues, item, &changed, kWriteAll,
                                              keyGiven ? keyNames : nullptr, keyGiven ? keyValues : nullptr, FALSE);
    if (!FlushFieldWarnings(&item)) return kAbort;

    HRESULT result = S_OK;
    if (written != S_OK) {
        // The row was there: the item is kept, whatever its fields took.
        result = ShowItemError(IDS_ITEMHOLD_LOAD_FAILED, &item) ? written : kAbort;
    } else {
        UINT message = changed ? IDS_ITEMHOLD_UPDATED : IDS_ITEMHOLD_UNCHANGED;
        if (keyGiven) {
            message = IDS_ITEMHOLD_INSERTED;
            if (!m_changeLogBlocked) m_addedEntryIds.Add(item.GetEntryID());
        }
        if (!ShowItemStatus(message, &item)) {
            result = kAbort;
        } else if (!LoadItemAttachments(item, m_connection)) {
            result = kAbort;
        } else if (m_submitAfterUpdate && changed && IsSentAfterUpdate(m_nItemType)) {
            if (!SendLoadedItem(item, FALSE)) result = kAbort;
        }
    }
    if (!FlushFieldWarnings(&item)) return kAbort;
    return result;
}

HRESULT CItemhold::ReadRecordForItem(COutlookItemWrapper& item, const CStringArray& keyNames,
                                     const CStringArray& keyValues, CStringArray& names, CStringArray& values,
                                     CDispatchArray* deleteList) {
    CString error;
    // Whether the load itself failed (not the steps around it): only then can no row be the cause.
    BOOL loadFailed = FALSE;
    try {
        CStringArray setNames, setValues;
        setNames.Copy(keyNames);
        setValues.Copy(keyValues);
        HRESULT hr = m_connection.ClearValues();
        if (hr == S_OK) hr = m_connection.SetValues(setNames, setValues, FALSE);
        if (hr == S_OK) {
            loadFailed = TRUE;
            hr = m_connection.LoadRecord();
            if (hr == S_OK) loadFailed = FALSE;
        }
        if (hr == S_OK) hr = m_connection.GetValues(names, values);
        if (hr == S_OK) return S_OK;
        error = LoadLinkText(IDS_LINK_LOAD_FAILED);
    } catch (const _com_error& e) {
        GetComErrorText(error, e);
    }
    ::CDynamicPersistentObject* record = m_connection.GetRecord();
    const BOOL noRow = loadFailed && record && record->LoadFoundNoRow();
    if (!FlushFieldWarnings(&item)) return kAbort;
    if (noRow && item.GetEntryID().IsEmpty()) {
        // A new item made for a row that left before it was read: the item is never saved, so
        // nothing was loaded and nothing is lost. Said once, naming the row's key.
        CString key;
        JoinStrings(key, keyValues, L"\t");
        return ShowWarning(L"The row of the key " + key + L" is gone; no Outlook item was made for it.") ? S_FALSE
                                                                                                          : kAbort;
    }
    BOOL goOn = ShowItemError(IDS_ITEMHOLD_LOAD_FAILED, &item);
    goOn = ShowWarning(error) && goOn;
    if (!goOn) return kAbort;
    if (noRow && deleteList) deleteList->Add(item.GetEntryID());
    return S_FALSE;
}

// ---- writing a row into an item -------------------------------------------------------------------

HRESULT CItemhold::WriteRecordToItem(const CStringArray* names, const CStringArray* values, COutlookItemWrapper& item,
                                     int* changed, int writeOption, const CStringArray* keyNames,
                                     const CStringArray* keyValues, BOOL meetingCopy) {
    if (changed) *changed = 0;
    CString entryId = item.GetEntryID();
    CString openValue;
    if (!entryId.IsEmpty() && m_openItems.Lookup(entryId, openValue) && !RefreshOpenItem(item, entryId))
        return kAbort;
    item.m_bMapiChanged = FALSE;

    BOOL normalChanged = FALSE, mapiChanged = FALSE;
    if (names && values) {
        const BOOL trace = DebugFlagOn();
        for (BOOL mapiPass : {FALSE, TRUE}) {
            BOOL passChanged = FALSE;
            HRESULT hr = S_OK;
            {
                CComparisonTraceScope scope(trace);
                hr = m_fieldLinks.SetItemValues(*names, *values, &item, passChanged, writeOption, mapiPass);
            }
            if (trace) AddWriteTraces(*names, item, mapiPass);
            if (hr != S_OK) return hr;
            if (mapiPass) {
                mapiChanged = passChanged;
            } else {
                // A new item is saved even when the row gave it nothing: a row counted as
                // loaded has its item from now on, and the next run finds it by its key.
                normalChanged = passChanged || entryId.IsEmpty();
                if (normalChanged) item.Save();
                item.m_recurrencePattern.ReleaseDispatch();
            }
        }
        RunPoint("item-saved");
    }

    BOOL keyChanged = FALSE, keyFailed = FALSE;
    if (keyNames && keyValues) {
        if (!WriteItemKeyArrays(*keyNames, *keyValues, &item, keyChanged, meetingCopy)) {
            // An item without the key of its row is not linked to it: a failure of the write.
            AfxMessageBox(FormatIdText(IDS_ITEMHOLD_KEY_PROPERTIES), MB_OK);
            keyFailed = TRUE;
        }
        const BOOL keyWritten = keyChanged;
        // A key kept in the key file is no change of the item.
        if (m_keyStorage.GetCache()) {
            keyChanged = FALSE;
        } else if (keyChanged) {
            item.CommitMapiObject(TRUE);
        }
        if (keyWritten) RunPoint("item-key-written");
    }
    if (mapiChanged) item.CommitMapiObject(TRUE);

    if (normalChanged || mapiChanged || keyChanged) {
        if (changed) *changed = 1;
        if (entryId.IsEmpty()) entryId = item.GetEntryID();
        if (!m_changeLogBlocked) m_changedEntryIds.Add(entryId);
    }
    return keyFailed ? E_FAIL : S_OK;
}

BOOL CItemhold::RefreshOpenItem(COutlookItemWrapper& item, const CString& entryId) {
    try {
        if (IDispatch* inspector = ItemGetInspector(item.m_lpDispatch)) {
            const HRESULT hr = static_cast<_Inspector*>(inspector)->Close(kInspectorDiscard);
            inspector->Release();
            if (FAILED(hr)) _com_issue_error(hr);
        }
        item.AttachDispatch(GetItemFromID(m_pNameSpace, entryId, m_vStoreId));
        // Disconnect shows the item again.
        m_openItems.SetAt(entryId, entryId);
        return ShowItemStatus(IDS_ITEMHOLD_REFRESHING_OPEN_ITEM, &item);
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return TRUE;
}

void CItemhold::AddWriteTraces(const CStringArray& names, COutlookItemWrapper& item, BOOL mapiPass) {
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CDB_FieldLink* link = m_fieldLinks.FindByColumn(names[i]);
        if (!link || !link->m_trackWrites || !link->m_written) continue;
        if (link->IsMapiPropertyAccess(&item) != mapiPass) continue;
        m_fieldLinks.m_warnings.Add(L"Trace: Field \"" + link->m_outlookFieldName + L"\" differs[" +
                                    link->m_comparisonText + L"]");
        link->m_comparisonText.Empty();
    }
}

// ---- attachments, sending, the meeting key copy ------------------------------------------------------

BOOL CItemhold::LoadItemAttachments(COutlookItemWrapper& item, itemhold::CDBConnection& connection) {
    if (!connection.GetAttachments()) return TRUE;
    if (!item.OpenMapiObject()) {
        connection.ReportAttachmentError(IDS_ITEMHOLD_NO_MESSAGE);
        return FALSE;
    }
    CAttachmentCounts counts;
    const BOOL loaded = connection.LoadAttachments(item, counts, m_fieldLinks.m_warnings);
    if (!FlushFieldWarnings(&item)) return FALSE;
    if (!loaded) return FALSE;
    if (!counts.changed) return TRUE;
    item.CommitMapiObject(TRUE);
    if (!item.GetSaved()) item.Save();
    if (!m_changeLogBlocked) m_changedEntryIds.Add(item.GetEntryID());
    CString text = FormatIdText(IDS_ITEMHOLD_ATTACHMENTS_LOADED, counts.inserted, counts.updated, counts.deleted);
    if (counts.filesDeleted > 0 || counts.readOnlyFiles > 0)
        text += FormatIdText(IDS_ITEMHOLD_FILES_DELETED, counts.filesDeleted, counts.readOnlyFiles);
    return ShowStatus(text);
}

BOOL CItemhold::SendItem(COutlookItemWrapper& item, CString& error) {
    error.Empty();
    try {
        item.InvokeHelper(kDispSend, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        return TRUE;
    } catch (const _com_error& e) {
        GetComErrorText(error, e);
    } catch (CException* e) {
        GetExceptionText(error, e, nullptr, TRUE);
    }
    return FALSE;
}

CString CItemhold::GetAppointmentGlobalIdName(LPCTSTR first, LPCTSTR second) {
    CString name = kMeetingKeySection;
    name += L"\\";
    name += first ? first : L"";
    name += L"\\";
    name += second ? second : L"";
    return name;
}

BOOL CItemhold::StoreMeetingKeysInRegistry(COutlookItemWrapper* item, LPCTSTR names, LPCTSTR values) {
    CString globalId;
    if (!item || !GetGlobalObjectIdText(item, globalId) || globalId.IsEmpty()) return FALSE;
    IDispatch* parent = ItemGetParentFolder(item->m_lpDispatch);
    if (!parent) return FALSE;
    BSTR folderId = nullptr;
    const HRESULT hr = static_cast<MAPIFolder*>(parent)->get_EntryID(&folderId);
    parent->Release();
    if (FAILED(hr)) _com_issue_error(hr);
    const CString section = GetAppointmentGlobalIdName(folderId ? folderId : L"", globalId);
    SysFreeString(folderId);
    CWinApp* app = AfxGetApp();
    return app->WriteProfileString(section, L"HWPRIMNAMES", names) &&
           app->WriteProfileString(section, L"HWPRIMVALUES", values);
}

}  // namespace itemhold
