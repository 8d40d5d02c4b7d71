// SavePerItem: the named items stored, the rows of deleted items deleted.
//
// A deleted item's key comes from the key file, from the item itself (it may still be in the
// Deleted Items folder) or from the hand-off values that change tracking leaves in the profile
// section "Temp\<entry id>" ("HWPRIMNAMES", "HWPRIMVALUES", "Subject"). A key reaches the
// database only as the values of the table's key columns, and only when it names every key
// column of the link: a partial key could match other rows and is refused with its text.
#include <set>

#include "afx/winapp.h"
#include "com/comvariant.h"
#include "framework/core/errortexts.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/runpoints.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/mapiitems.h"
#include "itemhold/primkeyarray.h"

namespace itemhold {

namespace {

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);
constexpr LONG kSensitivityPrivate = 2;
const wchar_t kTempSection[] = L"Temp";

// The hand-off values of a deleted item; FALSE unless both key texts are there. An entry id
// that would reach beyond its own key of the section is not looked up.
BOOL ReadTempHandOff(const CString& entryId, CString& names, CString& values, CString& subject) {
    if (entryId.IsEmpty() || entryId.Find(L'\\') >= 0 || !AfxGetApp()) return FALSE;
    const CString section = CString(kTempSection) + L"\\" + entryId;
    names = AfxGetApp()->GetProfileString(section, L"HWPRIMNAMES", L"");
    values = AfxGetApp()->GetProfileString(section, L"HWPRIMVALUES", L"");
    subject = AfxGetApp()->GetProfileString(section, L"Subject", L"");
    return !names.IsEmpty() && !values.IsEmpty();
}

}  // namespace

// ---- the key of a deleted item --------------------------------------------------------------

HRESULT CItemhold::CheckReinsertedMeeting(const CString& names, const CString& values, const CString& text) {
    CString stored;
    if (!m_meetingKeys.Lookup(values, stored) || stored != names) return S_OK;
    return ShowWarningId(IDS_ITEMHOLD_MEETING_REINSERTED, text) ? 1 : kAbort;
}

HRESULT CItemhold::GetDeletedItemKey(const CString& entryId, const VARIANT& storeId, CPrimKeyCache& key) {
    if (CMapEntry2KeyCache* cache = m_keyStorage.GetCache()) {
        CPrimKeyCache entry;
        if (!cache->Lookup(entryId, entry) || entry.m_strKeyNames.IsEmpty() || entry.m_strKeyValues.IsEmpty()) return 1;
        // A key not stored yet may name a row that is not the item's: no row is deleted by it.
        if (TakeKeyNotStoredMark(entry.m_strKeyNames)) return 1;
        const HRESULT meeting = CheckReinsertedMeeting(entry.m_strKeyNames, entry.m_strKeyValues, entry.m_strSubject);
        if (meeting != S_OK) return meeting;
        key = entry;
        return S_OK;
    }
    CString error;
    try {
        COutlookItemWrapper item(this);
        item.AttachDispatch(GetItemFromID(m_pNameSpace, entryId, storeId));
        if (item.m_lpDispatch) {
            if (m_options[kOptNoPrivate] && item.GetSensitivity() == kSensitivityPrivate)
                return ShowItemWarning(IDS_ITEMHOLD_PRIVATE_IGNORED, &item) ? 1 : kAbort;
            CString names, values;
            if (ReadItemKeys(&item, names, values) && !names.IsEmpty() && !values.IsEmpty()) {
                const CString text = GetItemDisplayText(&item);
                const HRESULT meeting = CheckReinsertedMeeting(names, values, text);
                if (meeting != S_OK) return meeting;
                key = CPrimKeyCache(names, values, text);
                return S_OK;
            }
        }
    } catch (const _com_error& e) {
        error = CaughtErrorText(e);
    } catch (CException* e) {
        error = CaughtErrorText(e);
    }
    CString names, values, subject;
    if (ReadTempHandOff(entryId, names, values, subject)) {
        const HRESULT meeting = CheckReinsertedMeeting(names, values, subject);
        if (meeting != S_OK) return meeting;
        key = CPrimKeyCache(names, values, subject);
        return S_OK;
    }
    return ShowWarning(error) ? 1 : kAbort;
}

HRESULT CItemhold::CollectDeletedKeys(const CStringArray& deletedEntryIds, const VARIANT& storeId,
                                      CPrimKeyCacheArray& keys) {
    keys.RemoveAll();
    if (!StartProgress(1)) return kAbort;
    CString count;
    count.Format(L"%d", static_cast<int>(deletedEntryIds.GetSize()));
    if (!ShowStatusId(IDS_ITEMHOLD_PREPARING_DELETE, count)) return kAbort;
    const BOOL askNothing = m_options[kOptBlockDbDeleteConfirm];
    CPrimKeyCacheArray candidates;
    CStringArray questions;
    for (INT_PTR i = 0; i < deletedEntryIds.GetSize(); ++i) {
        CPrimKeyCache key;
        const HRESULT hr = GetDeletedItemKey(deletedEntryIds[i], storeId, key);
        if (hr == kAbort) return kAbort;
        if (hr != S_OK) continue;
        candidates.Add(key);
        if (!askNothing) questions.Add(key.m_strSubject);
    }
    HRESULT result = S_OK;
    if (askNothing) {
        keys.Copy(candidates);
    } else if (!questions.IsEmpty()) {
        CStringArray chosen;
        result = AskWhichItems(questions, IDS_ITEMHOLD_DELETE_DB_TITLE, chosen);
        if (result == kAbort) return kAbort;
        if (result == S_OK) {
            std::set<INT_PTR> taken;  // a position named twice deletes once
            for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
                INT_PTR position = 0;
                if (ReadChosenPosition(chosen[i], candidates.GetSize(), position) && taken.insert(position).second)
                    keys.Add(candidates[position]);
            }
        }
    }
    if (!ShowProgress(1)) return kAbort;
    return result;
}

// ---- the delete of one row ------------------------------------------------------------------

HRESULT CItemhold::DeleteItemRecord(const CPrimKeyCache& key, BOOL& deleted) {
    deleted = FALSE;
    if (key.m_strKeyNames.IsEmpty() || key.m_strKeyValues.IsEmpty())
        return ReportErrorId(IDS_ITEMHOLD_NO_ITEM_HANDLE, E_INVALIDARG);
    CStringArray names, values;
    // A usable key names every key column of the link, so that the delete meets its one row.
    if (!FilterKeyColumns(names, values, key.m_strKeyNames, key.m_strKeyValues) ||
        !AreKeyColumns(names, m_fieldLinks.m_keyColumns)) {
        return ReportErrorText(FormatIdText(IDS_ITEMHOLD_DELETE_NOT_LINKED, key.m_strSubject), E_FAIL);
    }
    m_connection.ClearValues();
    m_connection.SetValues(names, values, FALSE);
    int rows = 0, attachmentRows = 0, files = 0, readOnlyFiles = 0;
    const HRESULT hr =
        m_connection.DeleteRecord(&rows, &attachmentRows, &files, &readOnlyFiles, m_ignoreWhereForDeletes);
    CString report = key.m_strSubject;
    if (attachmentRows > 0) report += FormatIdText(IDS_ITEMHOLD_ATTACHMENT_ROWS_DELETED, attachmentRows);
    if (files > 0 || readOnlyFiles > 0) report += FormatIdText(IDS_ITEMHOLD_FILES_DELETED, files, readOnlyFiles);
    if (rows > 0) {
        deleted = TRUE;
        if (!ShowStatusId(IDS_ITEMHOLD_RECORD_DELETED, report)) return kAbort;
    } else if (!ShowWarningId(IDS_ITEMHOLD_RECORD_NOT_FOUND, report)) {
        return kAbort;
    }
    return hr;
}

// ---- SavePerItem ----------------------------------------------------------------------------

STDMETHODIMP CItemhold::SavePerItem(IDispatch* mapiFolder, VARIANT* arrToSaveEntryID, VARIANT* arrToDelEntryID) {
    return Guarded([&]() -> HRESULT {
        CStringArray toSave, toDelete;
        if (!mapiFolder || !ReadOptionalTexts(arrToSaveEntryID, toSave) ||
            (m_options[kOptDelDbRecord] && !ReadOptionalTexts(arrToDelEntryID, toDelete)))
            return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        if (toSave.IsEmpty() && toDelete.IsEmpty()) return S_OK;

        MAPIFolder* folder = nullptr;
        HRESULT hr = mapiFolder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder));
        if (FAILED(hr) || !folder) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
        CLinkRunLock runLock;
        ::CDBConnection::CKeptQueriesScope keptQueries(m_connection);
        if (const HRESULT locked = LockLinkRuns(runLock, folder); locked != S_OK) {
            folder->Release();
            return locked;
        }
        const BOOL filtered = HasOutlookFilter() && !toSave.IsEmpty();
        CMapStringToString inFilter;
        _variant_t storeId;
        try {
            if (filtered) hr = CollectFilteredEntryIDs(inFilter, folder);
            LONG itemType = 0;
            if (hr == S_OK) {
                const HRESULT read = folder->get_DefaultItemType(&itemType);
                if (FAILED(read)) _com_issue_error(read);
                m_nItemType = static_cast<int>(itemType);
                BSTR storeText = nullptr;
                const HRESULT store = folder->get_StoreID(&storeText);
                if (FAILED(store)) _com_issue_error(store);
                storeId.vt = VT_BSTR;
                storeId.bstrVal = storeText;
            }
        } catch (...) {
            folder->Release();
            throw;
        }
        folder->Release();
        if (hr != S_OK) return hr;
        m_meetingKeys.RemoveAll();

        hr = S_OK;
        if (!toSave.IsEmpty()) {
            if (!WarnAfterSaveOptions()) return kAbort;
            if (!StartProgress(static_cast<LONG>(toSave.GetSize()))) return kAbort;
            CMapStringToString recurrences;
            for (INT_PTR i = 0; i < toSave.GetSize() && hr == S_OK; ++i) {
                COutlookItemWrapper item(this);
                BOOL skip = FALSE;
                CString failure;
                try {
                    item.AttachDispatch(GetItemFromID(m_pNameSpace, toSave[i], storeId));
                    if (!CheckRecurrence(item, recurrences, skip)) {
                        hr = kAbort;
                        break;
                    }
                } catch (const _com_error& e) {
                    failure = CaughtErrorText(e);
                } catch (CException* e) {
                    failure = CaughtErrorText(e);
                }
                if (!failure.IsEmpty() || (!skip && !item.m_lpDispatch)) {
                    if (!ShowErrorId(IDS_ITEMHOLD_ERROR_ITEM, toSave[i] + L" can't find item") ||
                        (!failure.IsEmpty() && !ShowError(failure)))
                        hr = kAbort;
                    continue;
                }
                if (skip) continue;
                if (filtered) {
                    BOOL abort = FALSE;
                    if (!PassesOutlookFilter(item, inFilter, abort)) {
                        if (abort) hr = kAbort;
                        continue;
                    }
                }
                try {
                    COleDispatcher stored(item.DetachDispatch());  // StoreItem holds a reference of its own
                    hr = StoreItem(stored.m_lpDispatch, FALSE);
                } catch (const _com_error& e) {
                    ShowError(CaughtErrorText(e));
                } catch (CException* e) {
                    ShowError(CaughtErrorText(e));
                }
                ++m_processedCount;
                if (hr == S_OK && !ShowProgress(static_cast<LONG>(i + 1))) hr = kAbort;
            }
        }

        if (!toDelete.IsEmpty() && hr != kAbort) {
            CPrimKeyCacheArray keys;
            hr = CollectDeletedKeys(toDelete, storeId, keys);
            if (m_keyStorage.GetCache()) {
                for (INT_PTR i = 0; i < toDelete.GetSize(); ++i) m_keyStorage.RemoveItemKeys(toDelete[i]);
            }
            if (hr == S_FALSE) {
                hr = S_OK;  // the user kept every row
            } else if (hr != S_OK || keys.IsEmpty()) {
                if (hr != kAbort && m_meetingKeys.IsEmpty() && !ShowWarningId(IDS_ITEMHOLD_NO_RECORDS_DELETED))
                    hr = kAbort;
            } else {
                if (!StartProgress(static_cast<LONG>(keys.GetSize()))) hr = kAbort;
                int rows = 0;
                for (INT_PTR k = 0; k < keys.GetSize() && hr != kAbort; ++k) {
                    CString failure;
                    try {
                        BOOL deleted = FALSE;
                        hr = DeleteItemRecord(keys[k], deleted);
                        if (deleted) ++rows;
                    } catch (const _com_error& e) {
                        failure = CaughtErrorText(e);
                        hr = e.Error();
                    } catch (CException* e) {
                        failure = CaughtErrorText(e);
                        hr = E_FAIL;
                    }
                    if (!failure.IsEmpty() &&
                        (!ShowErrorId(IDS_ITEMHOLD_ERROR_ITEM, keys[k].m_strSubject) || !ShowError(failure)))
                        hr = kAbort;
                    if (hr != kAbort && !ShowProgress(static_cast<LONG>(k + 1))) hr = kAbort;
                }
                m_processedCount += rows;
                CString summary;
                summary.Format(L"Records deleted:%d", rows);
                if (!ShowInfo(summary)) hr = kAbort;
            }
        }
        return hr;
    });
}

}  // namespace itemhold
