// Database changes and per-item loads: rows named by key, items named by EntryID, the change
// lists of the object and the deletes of Outlook items.
//
// Deletes are conservative: an item goes on the delete list only when its row is known to be
// gone. A key that the caller reports as deleted is looked up once more before its item is
// listed (a row written again meanwhile is loaded instead); a failed look-up is reported and
// leaves the item alone. A key whose value count does not fit the key format is reported by
// its text and touches nothing.
#include <cwchar>
#include <set>
#include <string>
#include <utility>

#include "afx/winapp.h"
#include "com/comvariant.h"
#include "com/errorreport.h"
#include "com/safearray.h"
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/core/utilities.h"
#include "framework/data/persistent.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/mapiitems.h"
#include "itemhold/primkeyarray.h"
#include "itemhold/runpoints.h"

namespace itemhold {

namespace {

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004L);

// The texts as a VARIANT holding a one-dimensional SAFEARRAY of BSTR (none for no text).
void ToStringVariant(const CStringArray& texts, VARIANT* out) {
    StringArrayToVariant(texts, out);
    if (out->vt != VT_EMPTY) return;
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 0);
    if (!array) AfxThrowMemoryException();
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
}

// Releases an interface at the end of a scope.
template <typename T>
struct Held {
    T* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
};

}  // namespace

// ---- change lists ---------------------------------------------------------------------------

STDMETHODIMP CItemhold::GetChanges(VARIANT* arrChangedEntryID, VARIANT* arrDeletedEntryID, VARIANT* arrAddEntryID) {
    return Guarded([&]() -> HRESULT {
        // The key file goes out first so that a caller acting on the lists finds the keys written.
        if (m_keyStorage.GetChangeCount() > 0) m_keyStorage.Save();
        if (!arrChangedEntryID || !arrDeletedEntryID || !arrAddEntryID)
            return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        const std::pair<const CEntryIdList*, VARIANT*> lists[] = {{&m_changedEntryIds, arrChangedEntryID},
                                                                  {&m_deletedEntryIds, arrDeletedEntryID},
                                                                  {&m_addedEntryIds, arrAddEntryID}};
        for (const auto& [list, out] : lists) {
            CStringArray texts;
            list->GetAll(texts);
            ToStringVariant(texts, out);
        }
        return S_OK;
    });
}

STDMETHODIMP CItemhold::BlockChangesLog() {
    m_changeLogBlocked = FALSE;
    m_deletedEntryIds.RemoveAll();
    m_changedEntryIds.RemoveAll();
    m_addedEntryIds.RemoveAll();
    m_writeStamps.RemoveAll();
    m_changeLogBlocked = TRUE;
    return S_OK;
}

STDMETHODIMP CItemhold::GetChangeStamps(VARIANT* arrEntryID, VARIANT* arrStamp) {
    return Guarded([&]() -> HRESULT {
        if (!arrEntryID || !arrStamp) return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        CStringArray entryIds, stamps;
        m_writeStamps.GetAll(entryIds, stamps);
        ToStringVariant(entryIds, arrEntryID);
        ToStringVariant(stamps, arrStamp);
        return S_OK;
    });
}

// ---- shared run steps -----------------------------------------------------------------------

CString CItemhold::FolderFormClass(MAPIFolder* folder) {
    try {
        CMAPIItems items;
        CString formClass;
        if (FAILED(items.AllocItems(folder, FALSE)) || !items.GetFolderProp(formClass) || formClass.IsEmpty() ||
            formClass == FolderText(folder, &MAPIFolder::get_DefaultMessageClass))
            return CString();
        return formClass;
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return CString();
}

CString CItemhold::CaughtErrorText(const _com_error& error) {
    CString text;
    return GetComErrorText(text, error);
}

CString CItemhold::CaughtErrorText(CException* exception) {
    CString text;
    GetExceptionText(text, exception, nullptr, TRUE);
    return text;
}

BOOL CItemhold::ReadOptionalTexts(VARIANT* variant, CStringArray& texts) {
    if (!variant) return TRUE;
    VARIANT* value = variant->vt == (VT_VARIANT | VT_BYREF) && variant->pvarVal ? variant->pvarVal : variant;
    if (value->vt == VT_EMPTY || value->vt == VT_NULL || value->vt == VT_ERROR) return TRUE;
    return ReadStringArray(value, texts, FALSE);
}

BOOL CItemhold::AreKeyColumns(const CStringArray& names, const CString& keyColumns) {
    CStringArray columns;
    SplitString(keyColumns, columns, L"\t");
    if (columns.IsEmpty() || columns.GetSize() != names.GetSize()) return FALSE;
    std::set<std::wstring> wanted;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        CString column = columns[i];
        column.MakeLower();
        wanted.insert(column.GetString());
    }
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString name = names[i];
        name.MakeLower();
        if (wanted.erase(name.GetString()) != 1) return FALSE;
    }
    return wanted.empty();
}

HRESULT CItemhold::AskWhichItems(const CStringArray& texts, UINT titleId, CStringArray& chosen) {
    chosen.RemoveAll();
    VARIANT names;
    VariantInit(&names);
    ToStringVariant(texts, &names);
    BSTR title = SysAllocString(FormatIdText(titleId));
    VARIANT_BOOL yes = VARIANT_FALSE;
    VARIANT positions;
    VariantInit(&positions);
    HRESULT hr = S_OK;
    try {
        hr = Fire_ShowCheckItDlg(&names, &title, &yes, &positions);
    } catch (...) {
        VariantClear(&names);
        VariantClear(&positions);
        SysFreeString(title);
        throw;
    }
    VariantClear(&names);
    SysFreeString(title);
    if (hr == kAbort) {
        VariantClear(&positions);
        TakeAnswer(hr);
        return kAbort;
    }
    if (FAILED(hr)) {
        // No answer to go by: nothing is chosen.
        VariantClear(&positions);
        CString text;
        text.Format(L"The question \"%s\" could not be asked: 0x%08X", FormatIdText(titleId).GetString(),
                    static_cast<unsigned>(hr));
        ShowError(text);
        return hr;
    }
    if (yes == VARIANT_FALSE) {
        VariantClear(&positions);
        return S_FALSE;
    }
    if (!ReadOptionalTexts(&positions, chosen)) chosen.RemoveAll();
    VariantClear(&positions);
    return S_OK;
}

BOOL CItemhold::ReadChosenPosition(const CString& text, INT_PTR count, INT_PTR& position) {
    const long number = text.IsEmpty() ? 0 : std::wcstol(text.GetString(), nullptr, 10);
    if (number < 0 || number >= count) return FALSE;
    position = static_cast<INT_PTR>(number);
    return TRUE;
}

int CItemhold::ProbeRowByKey(const CStringArray& names, const CStringArray& values, const CString& keyText,
                             BOOL wholeTable) {
    CString error;
    try {
        CStringArray columns, texts;
        columns.Copy(names);
        texts.Copy(values);
        m_connection.ClearValues();
        m_connection.SetValues(columns, texts, FALSE);
        int state = PORECORD_NEW;
        m_connection.FindRecord(&state, FALSE, wholeTable || m_ignoreWhereForUpdates);
        return state == PORECORD_EDIT ? 1 : 0;
    } catch (const _com_error& e) {
        error = CaughtErrorText(e);
    } catch (CException* e) {
        error = CaughtErrorText(e);
    }
    ShowError(L"The row of the key " + keyText + L" could not be read; its Outlook item is left alone: " + error);
    return -1;
}

// ---- deletes of Outlook items ---------------------------------------------------------------

void CItemhold::DeleteOutlookItems(CDispatchArray& list, int* cancelled) {
    int stop = 0;
    if (!cancelled) cancelled = &stop;
    *cancelled = 0;
    if (!m_options[kOptDelOutlookItem] || list.GetSize() == 0) return;
    const INT_PTR count = list.GetSize();
    CString countText;
    countText.Format(L"%d", static_cast<int>(count));
    if (!ShowStatus(FormatIdText(IDS_ITEMHOLD_PREPARING_DELETE, countText))) {
        *cancelled = 1;
        return;
    }

    // Which of the listed items go: all of them, or those the user ticks.
    CStringArray chosen;
    if (m_options[kOptBlockDeleteConfirm]) {
        for (INT_PTR i = 0; i < count; ++i) {
            CString position;
            position.Format(L"%d", static_cast<int>(i));
            chosen.Add(position);
        }
    } else {
        // One line per listed item, so that line n stands for item n whatever can be read.
        CStringArray lines;
        for (INT_PTR i = 0; i < count; ++i) {
            CString line;
            try {
                COutlookItemWrapper item(this);
                item.AttachDispatch(list.GetItem(i));
                if (item.m_lpDispatch) line = GetItemDisplayText(&item);
            } catch (const _com_error&) {
            } catch (CException* e) {
                e->Delete();
            }
            if (line.IsEmpty()) line = L"(item " + list.GetEntryID(i) + L")";
            lines.Add(line);
        }
        HRESULT answer = S_OK;
        try {
            answer = AskWhichItems(lines, IDS_ITEMHOLD_DELETE_OUTLOOK_TITLE, chosen);
        } catch (const _com_error& e) {
            ShowError(CaughtErrorText(e));
            return;
        } catch (CException* e) {
            ShowError(CaughtErrorText(e));
            return;
        }
        if (answer == kAbort) {
            *cancelled = 1;
            return;
        }
        if (FAILED(answer)) return;
        if (answer != S_OK || chosen.IsEmpty()) {
            if (!ShowWarningId(IDS_ITEMHOLD_NO_OUTLOOK_DELETED)) *cancelled = 1;
            return;
        }
    }

    if (!StartProgress(static_cast<LONG>(chosen.GetSize()))) *cancelled = 1;
    int deleted = 0;
    for (INT_PTR visit = 0; visit < chosen.GetSize() && !*cancelled; ++visit) {
        INT_PTR position = 0;
        if (ReadChosenPosition(chosen[visit], count, position)) {
            COutlookItemWrapper item(this);
            IDispatch* dispatch = nullptr;
            try {
                dispatch = list.GetItem(position);
            } catch (const _com_error&) {
                dispatch = nullptr;  // gone meanwhile: nothing to delete
            }
            if (dispatch) {
                item.AttachDispatch(dispatch);
                try {
                    const CString description = GetItemDescription(&item, 0);
                    // The EntryID is read while the item still exists.
                    const CString entryId = item.GetEntryID();
                    int filesDeleted = 0, readOnlyFiles = 0;
                    if (!DeleteItemAttachmentRows(item, filesDeleted, readOnlyFiles)) {
                        *cancelled = 1;
                        break;
                    }
                    item.Delete();
                    m_keyStorage.RemoveItemKeys(entryId);
                    if (!m_changeLogBlocked) m_deletedEntryIds.Add(entryId);
                    ++deleted;
                    CString status = FormatIdText(IDS_ITEMHOLD_OUTLOOK_DELETED, description);
                    if (filesDeleted > 0 || readOnlyFiles > 0) {
                        status += FormatIdText(IDS_ITEMHOLD_FILES_DELETED, filesDeleted, readOnlyFiles);
                    }
                    if (!ShowStatus(status)) *cancelled = 1;
                } catch (CException* e) {
                    ShowError(CaughtErrorText(e));
                }
            }
        }
        if (!ShowProgress(static_cast<LONG>(visit + 1))) *cancelled = 1;
    }
    m_processedCount += deleted;
    CString summary;
    summary.Format(L"Outlook items deleted:%d", deleted);
    if (m_messageLevel != 5) ShowInfo(summary);
}

BOOL CItemhold::DeleteItemAttachmentRows(COutlookItemWrapper& item, int& filesDeleted, int& readOnlyFiles) {
    filesDeleted = 0;
    readOnlyFiles = 0;
    if (!m_connection.GetAttachments() || !m_connection.GetAttachmentRecord().DeletesExtracted()) return TRUE;
    CString namesText, valuesText;
    CStringArray names, values;
    // Only a key that names every key column meets the rows of one record.
    if (!ReadItemKeys(&item, namesText, valuesText) || !FilterKeyColumns(names, values, namesText, valuesText) ||
        !AreKeyColumns(names, m_fieldLinks.m_keyColumns))
        return TRUE;
    // A row outside the filter is still the record of its attachments: they stay with it.
    if (ProbeRowByKey(names, values, valuesText, TRUE) != 0) return TRUE;
    m_connection.ClearValues();
    m_connection.SetValues(names, values, FALSE);
    int rows = 0;
    return m_connection.DeleteAttachmentRecords(&rows, &filesDeleted, &readOnlyFiles);
}

// ---- LoadDBChanges --------------------------------------------------------------------------

HRESULT CItemhold::LoadChangedKey(const CString& keyText, BOOL deleted, const CStringArray& names,
                                  CPrimKeyArray& keys, MAPIFolder* folder, CDispatchArray& deleteList,
                                  const VARIANT& storeId, const CString& formClass) {
    CStringArray values;
    SplitString(keyText, values, L"\t");
    if (values.GetSize() != names.GetSize()) {
        CString text;
        text.Format(L"Invalid key (key value: %s): %d value(s) for %d key column(s); the key is ignored.",
                    keyText.GetString(), static_cast<int>(values.GetSize()), static_cast<int>(names.GetSize()));
        ShowError(text);
        return S_FALSE;
    }
    CPrimKeyRecord* found = keys.MakeKey(names, values);
    HRESULT hr = S_OK;
    try {
        if (found && IsKeyNotStored(found->EntryID())) {
            // The item's key is not stored yet: without its row the item is left for the next
            // store; with a row that holds the item's values the key is the item's for good and
            // the row is loaded; a row of other values took the key meanwhile and loads as a
            // new item, the item keeping its own values without the key.
            if (ProbeRowByKey(names, values, keyText) != 1) return S_OK;
            COutlookItemWrapper pending(this);
            pending.AttachDispatch(GetItemFromID(m_pNameSpace, found->EntryID(), storeId));
            if (!pending.m_lpDispatch) return S_OK;
            const HRESULT own = CheckRowOfMarkedKey(m_connection, pending, found->EntryID(), keyText);
            if (own == E_ABORT) return kAbort;
            if (FAILED(own)) return S_OK;
            if (own == S_FALSE) {
                found = nullptr;
            } else {
                if (!ConfirmItemKey(pending, names, values)) return S_OK;
                m_notStoredItems.RemoveKey(found->EntryID());
            }
        }
        if (found && deleted) {
            // Listed only when the row is really gone; a row written again is loaded instead.
            const int row = m_options[kOptDelOutlookItem] ? ProbeRowByKey(names, values, keyText) : 0;
            if (row == 0) {
                deleteList.Add(found->EntryID());
                return S_OK;
            }
            if (row < 0) return S_OK;
        }
        if (found) {
            IDispatch* item = GetItemFromID(m_pNameSpace, found->EntryID(), storeId);
            return LoadRecordIntoItem(item, &deleteList, FALSE, FALSE);
        }
        if (deleted) return ShowWarningId(IDS_ITEMHOLD_DELETED_KEY_NO_ITEM, keyText) ? S_OK : kAbort;
        Held<IDispatch> items;
        HRESULT got = folder->get_Items(&items.p);
        if (FAILED(got) || !items.p) _com_issue_error(FAILED(got) ? got : E_POINTER);
        COutlookItemWrapper item(this);
        CString entryId;
        CreateKeyedFolderItem(entryId, items.p, item, storeId, formClass, names, values);
        if (!item.m_lpDispatch) {
            ShowError(L"No Outlook item could be created for the key " + keyText);
            return hr;
        }
        CStringArray keyNames, keyValues;
        keyNames.Copy(names);
        keyValues.Copy(values);
        return LoadRecordIntoItem(item.DetachDispatch(), nullptr, TRUE, TRUE, &keyNames, &keyValues);
    } catch (const _com_error& e) {
        // One key's failure is shown and the next key follows.
        ShowError(CaughtErrorText(e));
    } catch (CException* e) {
        ShowError(CaughtErrorText(e));
    }
    return hr;
}

STDMETHODIMP CItemhold::LoadDBChanges(IDispatch* mapiFolder, BSTR* bstrKeyFormat, VARIANT* arrToLoadKey,
                                      VARIANT* arrDelKey) {
    return Guarded([&]() -> HRESULT {
        const CString format = bstrKeyFormat && *bstrKeyFormat ? CString(*bstrKeyFormat) : CString();
        CStringArray names;
        SplitString(format, names, L"\t");
        BOOL namesOk = mapiFolder && names.GetSize() > 0;
        for (INT_PTR i = 0; namesOk && i < names.GetSize(); ++i) namesOk = !names[i].IsEmpty();
        CStringArray keyTexts, deletedTexts;
        if (!namesOk || !ReadOptionalTexts(arrToLoadKey, keyTexts) || !ReadOptionalTexts(arrDelKey, deletedTexts))
            return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        std::set<std::wstring> deletedSet;
        for (INT_PTR i = 0; i < deletedTexts.GetSize(); ++i) {
            keyTexts.Add(deletedTexts[i]);
            deletedSet.insert(std::wstring(deletedTexts[i].GetString(), static_cast<size_t>(deletedTexts[i].GetLength())));
        }
        RemoveDuplicateStrings(keyTexts);
        if (keyTexts.IsEmpty()) return S_OK;
        // Keys of other columns than the link's would match no item and load every row anew.
        if (!AreKeyColumns(names, m_fieldLinks.m_keyColumns)) {
            CString text;
            text.Format(L"The key format \"%s\" does not name the key columns of the link (%s).", format.GetString(),
                        m_fieldLinks.m_keyColumns.GetString());
            text.Replace(L"\t", L",");
            return ReportErrorText(text, E_INVALIDARG);
        }

        Held<MAPIFolder> folder;
        HRESULT hr = mapiFolder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder.p));
        if (FAILED(hr) || !folder.p) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
        LONG itemType = 0;
        hr = folder.p->get_DefaultItemType(&itemType);
        if (FAILED(hr)) _com_issue_error(hr);
        m_nItemType = static_cast<int>(itemType);
        const CString formClass = FolderFormClass(folder.p);
        const CString storeText = FolderText(folder.p, &MAPIFolder::get_StoreID);
        const CString folderEntryId = FolderText(folder.p, &MAPIFolder::get_EntryID);
        CLinkRunLock runLock;
        ::CDBConnection::CKeptQueriesScope keptQueries(m_connection);
        if (const HRESULT locked = LockLinkRuns(runLock, folder.p); locked != S_OK) return locked;
        _variant_t storeId(storeText.GetString());
        CPrimKeyArray keys(m_keyStorage.GetCache(), folder.p, storeText, folderEntryId);
        keys.SetKeyNames(m_fieldLinks.m_keyColumns);
        CDispatchArray deleteList(m_pNameSpace, storeId);

        if (!ExecuteStartEndSQL(TRUE)) return ReportErrorText(L"Start SQL Statement failed", E_FAIL);
        CKeyStorage::SaveGuard saveKeys(m_keyStorage);
        hr = ScanFolderItems(folder.p, keys, deleteList, TRUE);
        if (hr != S_OK) return hr;
        if (!StartProgress(static_cast<LONG>(keyTexts.GetSize()))) return kAbort;

        HRESULT keyFailure = S_OK;
        BOOL keyNotLoaded = FALSE;
        for (INT_PTR i = 0; i < keyTexts.GetSize() && hr == S_OK; ++i) {
            const CString& keyText = keyTexts[i];
            const BOOL deleted =
                deletedSet.count(std::wstring(keyText.GetString(), static_cast<size_t>(keyText.GetLength()))) > 0;
            const int errorsBefore = m_errorCount;
            hr = LoadChangedKey(keyText, deleted, names, keys, folder.p, deleteList, storeId, formClass);
            ++m_processedCount;
            if (hr == S_FALSE) {
                // A malformed key stops nothing else; the call still answers the failure.
                keyFailure = E_INVALIDARG;
                hr = S_OK;
            } else if (hr == S_OK && m_errorCount > errorsBefore) {
                // A key whose row could not be read (the database busy or down) was shown and the
                // next key follows, but the call answers the failure: the caller's rows are marked
                // at the source already, and only a failure makes it load them again.
                keyNotLoaded = TRUE;
            }
            if (hr == S_OK && !ShowProgress(static_cast<LONG>(i + 1))) hr = kAbort;
        }
        if (hr != kAbort) {
            int cancelled = 0;
            DeleteOutlookItems(deleteList, &cancelled);
            if (cancelled) hr = kAbort;
        }
        if (hr == S_OK && keyNotLoaded && keyFailure == S_OK)
            return ReportErrorText(L"The row of a changed key could not be loaded; the changes must be loaded again.",
                                   E_FAIL);
        return hr == S_OK ? keyFailure : hr;
    });
}

// ---- LoadPerItem ----------------------------------------------------------------------------

STDMETHODIMP CItemhold::LoadPerItem(IDispatch* mapiFolder, VARIANT* arrToLoadEntryID, VARIANT_BOOL bIgnoreNoLinked) {
    return Guarded([&]() -> HRESULT {
        CStringArray entryIds;
        if (!mapiFolder || !ReadOptionalTexts(arrToLoadEntryID, entryIds))
            return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        if (entryIds.IsEmpty()) return S_OK;
        Held<MAPIFolder> folder;
        HRESULT hr = mapiFolder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder.p));
        if (FAILED(hr) || !folder.p) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
        CLinkRunLock runLock;
        ::CDBConnection::CKeptQueriesScope keptQueries(m_connection);
        if (const HRESULT locked = LockLinkRuns(runLock, folder.p); locked != S_OK) return locked;
        const BOOL filtered = HasOutlookFilter();
        CMapStringToString inFilter;
        if (filtered) {
            hr = CollectFilteredEntryIDs(inFilter, folder.p);
            if (hr != S_OK) return hr;
        }
        _variant_t storeId(FolderText(folder.p, &MAPIFolder::get_StoreID).GetString());
        if (!StartProgress(static_cast<LONG>(entryIds.GetSize()))) return kAbort;
        CDispatchArray deleteList(m_pNameSpace, storeId);
        CMapStringToString recurrences;
        hr = S_OK;
        for (INT_PTR i = 0; i < entryIds.GetSize() && hr == S_OK; ++i) {
            COutlookItemWrapper item(this);
            item.AttachDispatch(GetItemFromID(m_pNameSpace, entryIds[i], storeId));
            BOOL skip = FALSE;
            if (!CheckRecurrence(item, recurrences, skip)) {
                hr = kAbort;
                break;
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
                hr = LoadRecordIntoItem(item.DetachDispatch(), &deleteList, FALSE, bIgnoreNoLinked == VARIANT_TRUE);
            } catch (const _com_error& e) {
                ShowError(CaughtErrorText(e));
            } catch (CException* e) {
                ShowError(CaughtErrorText(e));
            }
            ++m_processedCount;
            if (hr == S_OK && !ShowProgress(static_cast<LONG>(i + 1))) hr = kAbort;
        }
        if (hr != kAbort) {
            int cancelled = 0;
            DeleteOutlookItems(deleteList, &cancelled);
            if (cancelled) hr = kAbort;
        }
        return hr;
    });
}

}  // namespace itemhold
