// Store all: every item of the folder into the table, and the delete-all pass before it.
#include "afx/winapp.h"
#include "framework/core/adminoptions.h"
#include "framework/core/errortexts.h"
#include "framework/data/persistent.h"
#include "framework/outlook/dispatcher.h"
#include "itemhold/dynrecord.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/runpoints.h"

namespace itemhold {

namespace {

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);

CString FolderName(MAPIFolder* folder) {
    BSTR name = nullptr;
    if (!folder || FAILED(folder->get_Name(&name))) return CString();
    CString text = name ? name : L"";
    SysFreeString(name);
    return text;
}


}  // namespace

HRESULT CItemhold::DeleteAllRecords(MAPIFolder* folder, BOOL& deleted) {
    deleted = FALSE;
    if (!m_options[kOptDeleteAllBeforeStoreAll]) return S_OK;
    if (!StartProgress(1)) return kAbort;
    if (!ShowStatusId(IDS_ITEMHOLD_DELETING_RECORDS)) return kAbort;
    if (!m_options[kOptBlockDbDeleteConfirm]) {
        CString question;
        question.LoadString(IDS_ITEMHOLD_DELETE_ALL_QUESTION);
        if (AskYesNo(FolderName(folder) + L":" + question) != IDYES)
            return ShowWarningId(IDS_ITEMHOLD_NO_RECORDS_DELETED) ? S_OK : kAbort;
    }
    try {
        m_connection.ClearValues();
        // Only the rows of the link's filter go, whatever deletes of single rows are told.
        auto* record = dynamic_cast<CDynamicPersistentObject*>(m_connection.GetRecord());
        const BOOL noFilter = record && record->GetNoFilterOnDelete();
        if (record) record->SetNoFilterOnDelete(FALSE);
        int rows = 0;
        HRESULT hr = S_OK;
        try {
            hr = m_connection.DeleteRecords(&rows);
        } catch (...) {
            if (record) record->SetNoFilterOnDelete(noFilter);
            throw;
        }
        if (record) record->SetNoFilterOnDelete(noFilter);
        if (!ShowProgress(1)) return kAbort;
        deleted = TRUE;
        if (!ShowStatus(FormatIdText(IDS_ITEMHOLD_RECORDS_DELETED, rows))) return kAbort;
        return hr;
    } catch (const _com_error& e) {
        HRESULT hr = E_FAIL;
        ReportComError(e, &hr);
        return hr;
    } catch (CException* e) {
        HRESULT hr = E_FAIL;
        ReportException(e, &hr);
        e->Delete();
        return hr;
    }
}

HRESULT CItemhold::StoreAll(MAPIFolder* folder) {
    BOOL deleted = FALSE;
    HRESULT result = DeleteAllRecords(folder, deleted);
    if (result != S_OK) return result;
    if (!ShowStatusId(IDS_ITEMHOLD_PREPARING_SAVE)) return kAbort;
    CStringArray* trace = nullptr;
    if (AfxGetApp() && AfxGetApp()->GetProfileInt(GetAdminOptionsSection(), L"DEBUG", 0) != 0)
        trace = &m_fieldLinks.m_warnings;

    // Without a filter the folder's contents table lists the items, each opened only when
    // the walk reaches it; with one, the restricted Items collection.
    CMAPIItems rows;
    CMAPIItems* table = nullptr;
    IDispatch* items = nullptr;
    if (m_outlookFilter.GetLength() < 2) {
        try {
            if (SUCCEEDED(rows.AllocItems(folder, TRUE))) table = &rows;
        } catch (const _com_error&) {
        } catch (CException* e) {
            e->Delete();
        }
        if (!table) return ReportErrorId(IDS_ITEMHOLD_NO_ITEMS_HANDLE, E_FAIL);
    } else {
        if (!folder || FAILED(folder->get_Items(&items)) || !items)
            return ReportErrorId(IDS_ITEMHOLD_NO_ITEMS_HANDLE, E_FAIL);
        if (!ApplyOutlookFilter(&items)) {
            if (items) items->Release();
            return kAbort;
        }
    }
    struct CReleaseItems {
        IDispatch*& items;
        ~CReleaseItems() {
            if (items) items->Release();
        }
    } releaseItems{items};

    CMapStringToString recurrence;
    CStoreCounts counts;
    COutlookItemWrapper item(this);
    // A new row's key confirmed on its item waits for the next item's key (see
    // m_heldConfirmation); whatever ends the walk saves it.
    COutlookItemWrapper heldConfirmation(this);
    struct CSaveHeldConfirmation {
        CItemhold& owner;
        ~CSaveHeldConfirmation() {
            owner.SaveHeldConfirmation();
            owner.m_heldConfirmation = nullptr;
        }
    } saveHeldConfirmation{*this};
    m_heldConfirmation = &heldConfirmation;
    struct CForgetInsertedKeys {
        CKeyTextSet& keys;
        ~CForgetInsertedKeys() { keys.RemoveAll(); }
    } forgetInsertedKeys{m_runInsertedKeys};
    m_runInsertedKeys.RemoveAll();
    try {
        LONG count = static_cast<LONG>(rows.GetRowCount());
        if (items) {
            COleDispatcher collection(items, FALSE);
            count = CollectionCount(collection);
        }
        if (!StartProgress(count)) return kAbort;
        // One entry per inserted row and per recurring master: buckets for the whole folder.
        m_runInsertedKeys.Reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        recurrence.ExpectCount(count);
        // From the last item to the first: an item deleted or moved after its save does not
        // shift the numbers of those still to come.
        for (LONG i = count; i >= 1; --i) {
            if (!ShowProgress(count - i + 1)) return kAbort;
            BOOL stop = FALSE;
            result = StoreAllItem(item, table, items, i, recurrence, counts, trace, stop);
            if (stop) return result;
        }
    } catch (const _com_error& e) {
        FlushFieldWarnings(&item);
        if (item.m_lpDispatch) ShowItemError(IDS_LINKARRAY_ERROR_ITEM, &item);
        ReportComError(e, &result);
    } catch (CException* e) {
        FlushFieldWarnings(&item);
        if (item.m_lpDispatch) ShowItemError(IDS_LINKARRAY_ERROR_ITEM, &item);
        ReportException(e, &result);
        e->Delete();
    }
    SaveHeldConfirmation();
    FlushFieldWarnings(&item);
    // A run that failed ends with its error, and one in which items were not saved with their
    // count, never with the success summary. Items that failed without ending the run make it
    // answer S_FALSE: done, but not everything stored (a caller runs nothing after a run that
    // answered other than S_OK).
    if (counts.failed != 0 && result == S_OK) result = S_FALSE;
    if (result == S_OK && IsRaisedAtLevel(MessageKind::Info, m_messageLevel)) {
        CString summary, pattern, text;
        summary.LoadString(IDS_ITEMHOLD_SUMMARY);
        ShowInfo(summary);
        pattern.LoadString(IDS_ITEMHOLD_STORE_SUMMARY);
        text.Format(pattern, m_processedCount, counts.updated, counts.inserted, counts.unchanged, counts.conflicts);
        ShowInfo(text);
    }
    if (counts.failed != 0) {
        CString number;
        number.Format(L"%d", counts.failed);
        ShowWarningId(IDS_ITEMHOLD_NOT_SAVED_COUNT, number);
    }
    return result;
}

HRESULT CItemhold::StoreAllItem(COutlookItemWrapper& item, CMAPIItems* rows, IDispatch* items, LONG index,
                                CMapStringToString& recurrence, CStoreCounts& counts, CStringArray* trace,
                                BOOL& stop) {
    stop = FALSE;
    auto halt = [&stop](HRESULT hr) {
        stop = TRUE;
        return hr;
    };
    CString error;
    if (!item.AttachItemAt(rows, items, index, error)) return ShowError(error) ? S_OK : halt(kAbort);
    BOOL skip = FALSE;
    if (!CheckRecurrence(item, recurrence, skip)) return halt(kAbort);
    if (skip) return S_OK;

    m_connection.ClearValues();
    HRESULT hr = S_OK;
    if (!CheckItemSkipped(&item, hr)) return hr == kAbort ? halt(kAbort) : S_OK;
    ++m_processedCount;
    BOOL found = FALSE, hasKeyValues = FALSE, meetingCopy = FALSE;
    int state = PORECORD_NEW;
    // The item's key as read here serves the key check of an unchanged row below: nothing
    // on the way there writes the item's key (an existing row is not inserted).
    CSavedItemKey heldKey;
    hr = LocateRecord(item, found, state, hasKeyValues, meetingCopy, &heldKey);
    if (FAILED(hr)) return halt(hr);

    // New values of the columns that have a statement for them (the key columns only when
    // the item brought no usable key).
    CStringArray newNames, newValues, newNonKeyNames, newNonKeyValues;
    int marker = 0;
    int keyMissing = 0;
    GenerateNewKeys(newNames, newValues, newNonKeyNames, newNonKeyValues, found, 0, &marker, &keyMissing);
    if (!hasKeyValues && newNames.IsEmpty()) {
        if (!keyMissing && !marker && !ShowItemWarning(IDS_ITEMHOLD_NO_KEY_VALUES, &item)) return halt(kAbort);
    } else {
        m_connection.SetValues(newNames, newValues, FALSE);
    }

    const BOOL existing = state == PORECORD_EDIT;
    // A key statement that gave no value: the row would have no key the item could keep. One
    // that failed (its error reported) ends the run, as a failed insert would.
    BOOL goOn = TRUE;
    if (!existing && keyMissing && RefuseRowWithoutKey(item, FALSE, goOn)) {
        ++counts.failed;
        if (keyMissing > 1) return halt(goOn ? E_FAIL : kAbort);
        return goOn ? hr : halt(kAbort);
    }
    if ((existing && m_options[kOptNoDbUpdate]) || (!existing && m_options[kOptUpdateOnly])) {
        ++counts.unchanged;
        return ShowItemWarning(existing ? IDS_ITEMHOLD_NO_DB_UPDATE : IDS_ITEMHOLD_NO_DB_INSERT, &item)
                   ? hr
                   : halt(kAbort);
    }
    if (existing && m_useLastModificationTime) {
        CStringArray rowNames, rowValues;
        m_connection.GetValues(rowNames, rowValues);
        int cancelled = 0, equalTimes = 0;
        if (!ResolveConflict(item, rowNames, rowValues, 1, &cancelled, &equalTimes)) {
            if (cancelled) return halt(kAbort);
            ++(equalTimes ? counts.unchanged : counts.conflicts);
            return hr;
        }
    }

    CStringArray& columns = m_storeColumns;
    CStringArray& values = m_storeValues;
    if (columns.GetSize() != values.GetSize()) {
        columns.RemoveAll();
        values.RemoveAll();
    }
    HRESULT read = S_OK;
    try {
        read = m_fieldLinks.GetItemValues(columns, values, &item, FALSE, TRUE);
    } catch (CException* e) {
        // A value its link cannot convert for the column fails this item; the run goes on.
        CString text;
        GetExceptionText(text, e, nullptr, TRUE);
        ++counts.failed;
        NameFailedItem(item, TRUE);
        return ShowError(text) ? hr : halt(kAbort);
    }
    if (FAILED(read)) return hr;
    MergeKeyValues(columns, values, newNonKeyNames, newNonKeyValues);
    m_connection.SetValues(columns, values, TRUE);
    if (!FlushFieldWarnings(&item)) return halt(kAbort);

    // Key values known before the insert go onto the item first, so that a run stopped between
    // the insert and the key write finds the row again instead of inserting it twice.
    CSavedItemKey savedKey;
    const BOOL keyWrittenBefore =
        !existing && newNames.GetSize() > newNonKeyNames.GetSize() && WriteKeyBeforeInsert(item, savedKey);
    // A key the database assigns is known only after the insert: the insert waits uncommitted
    // until the item holds it.
    CAutoKeyInsert autoKey(*this, item, savedKey, keyWrittenBefore);
    if (!existing && marker) autoKey.Begin();
    CString warning;
    int unchanged = 0, nothingToInsert = 0;
    // No row is written while the key of the row before waits to be confirmed on its item.
    SaveHeldConfirmation();
    RunPoint("before-row-write");
    try {
        hr = m_connection.SaveRecord(&warning, &unchanged, &newNonKeyNames, &nothingToInsert, trace);
    } catch (...) {
        // The insert was refused: the key given to the item names no row.
        if (keyWrittenBefore) RestoreItemKey(item, savedKey);
        throw;
    }
    if (keyWrittenBefore && (FAILED(hr) || nothingToInsert || unchanged)) RestoreItemKey(item, savedKey);
    if (nothingToInsert) return ShowItemWarning(IDS_ITEMHOLD_ALL_FIELDS_EMPTY, &item) ? hr : halt(kAbort);
    const BOOL inserted = SUCCEEDED(hr) && !existing && !unchanged;
    if (!existing && !unchanged) RunPoint("row-inserted");
    // The confirmation may wait for the next item's key when nothing more is written to this
    // item: no values of new-value statements, no attachments, no action after the save.
    if (keyWrittenBefore && inserted && !autoKey.IsOpen())
        ConfirmInsertedKey(item, newNonKeyNames.IsEmpty() && !marker && !m_connection.GetAttachments() &&
                                     !m_deleteAfterSave && !m_pMoveAfterSaveFolder);
    if (!warning.IsEmpty() && !ShowWarning(warning)) return halt(kAbort);
    // The statements marked "[AUTO INCREMENT]" fetch what the database gave the new row: after an
    // update they would fetch some other row's value.
    if (inserted && marker) {
        CStringArray afterNames, afterValues, afterNonKeyNames, afterNonKeyValues;
        int afterMarker = 0;
        int afterKeyMissing = 0;
        GenerateNewKeys(afterNames, afterValues, afterNonKeyNames, afterNonKeyValues, found, 1, &afterMarker,
                        &afterKeyMissing);
        newNonKeyNames.Append(afterNonKeyNames);
        newNonKeyValues.Append(afterNonKeyValues);
        if (!afterNames.IsEmpty()) m_connection.SetValues(afterNames, afterValues, FALSE);
        if (afterKeyMissing) {
            const BOOL rolledBack = autoKey.IsOpen();
            autoKey.Abandon();  // no row stays without the key its item could keep
            if (RefuseRowWithoutKey(item, !rolledBack, goOn)) {
                ++counts.failed;
                if (afterKeyMissing > 1) return halt(goOn ? E_FAIL : kAbort);
                return goOn ? hr : halt(kAbort);
            }
        }
        if (autoKey.IsOpen()) {
            if (FAILED(autoKey.Commit())) {
                ++counts.failed;
                return ShowItemError(IDS_ITEMHOLD_SAVE_FAILED, &item) ? hr : halt(kAbort);
            }
            ConfirmInsertedKey(item);
        }
    }

    if (unchanged) {
        if (existing) {
            const HRESULT linked = KeepRowKeyOnItem(item, meetingCopy, &heldKey);
            if (FAILED(linked)) {
                ++counts.failed;
                return ShowItemError(IDS_ITEMHOLD_SAVE_FAILED, &item) ? hr : halt(kAbort);
            }
        }
        ++counts.unchanged;
        if (!ShowItemStatus(IDS_ITEMHOLD_STORE_UNCHANGED, &item)) return halt(kAbort);
    } else {
        // The row's key back into the item; a failure leaves this item and goes on.
        CStringArray keyNames, keyValues;
        HRESULT written = S_OK;
        try {
            written = m_connection.GetPrimaryKeyValues(keyNames, keyValues);
        } catch (const _com_error& e) {
            written = e.Error();
        }
        if (SUCCEEDED(written) && !existing) m_runInsertedKeys.Insert(StoredKeyText(keyNames, keyValues));
        int changed = 0;
        if (SUCCEEDED(written))
            written = WriteRecordToItem(&newNonKeyNames, &newNonKeyValues, item, &changed, 1, &keyNames, &keyValues,
                                        meetingCopy);
        if (FAILED(written)) {
            ++counts.failed;
            return ShowItemError(IDS_ITEMHOLD_SAVE_FAILED, &item) ? hr : halt(kAbort);
        }
        if (!FlushFieldWarnings(&item)) return halt(kAbort);
        ++(existing ? counts.updated : counts.inserted);
        if (!ShowItemStatus(existing ? IDS_ITEMHOLD_STORE_UPDATED : IDS_ITEMHOLD_STORE_INSERTED, &item))
            return halt(kAbort);
    }
    if (item.m_lpDispatch) {
        if (!StoreItemAttachments(item, m_connection)) return halt(kAbort);
        const HRESULT after = ApplyAfterSaveAction(item);
        if (after != S_OK) return halt(after);
    }
    if (!FlushFieldWarnings(&item)) return halt(kAbort);
    return hr;
}

}  // namespace itemhold
