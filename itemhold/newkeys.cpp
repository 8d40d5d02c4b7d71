// New key values of an inserted row: the new-value statements of the folder's key and mandatory
// columns, run before the insert (plain statements) or after it (statements marked
// "[AUTO INCREMENT]", whose column the database fills itself).
//
// A key column whose statement gives no value (no row, NULL, an empty text, or a failure) fails
// the item's insert: a row the item cannot keep the key of would be inserted again by the next
// store.
//
// A row whose key the database assigns is kept uncommitted until its item holds the key
// (marked "not stored yet", runpoints.h): a run stopped before that leaves no row, one stopped
// after the commit leaves a marked key that finds its row, and a rolled-back insert leaves no
// key on the item that the database could give to another row.
#include "afx/winapp.h"
#include "framework/data/dynpersistent.h"
#include "itemhold/itemholdapp.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/runpoints.h"

namespace itemhold {

namespace {

const wchar_t kAutoIncrementMarker[] = L"[AUTO INCREMENT]";

BOOL DebugTraceOn() {
    auto* app = dynamic_cast<CItemholdApp*>(AfxGetApp());
    return app && app->GetDebugFlag() != 0;
}

}  // namespace

BOOL CItemhold::GenerateNewKeys(CStringArray& names, CStringArray& values, CStringArray& nonKeyNames,
                                CStringArray& nonKeyValues, BOOL skipKeyColumns, int markerKind, int* markerFound,
                                int* keyMissing) {
    const BOOL trace = DebugTraceOn();
    auto missing = [keyMissing](const CDB_FieldLink* link, int how) {
        if (keyMissing && link->m_key && *keyMissing < how) *keyMissing = how;
    };
    for (INT_PTR i = 0; i < m_fieldLinks.GetSize(); ++i) {
        const CDB_FieldLink* link = m_fieldLinks.GetLink(i);
        if (!link || (!link->m_mandatory && !link->m_key) || link->m_newValueStatement.IsEmpty()) continue;
        const int marked = link->m_newValueStatement.Find(kAutoIncrementMarker) >= 0 ? 1 : 0;
        if (marked && markerFound) *markerFound = 1;
        if (marked != markerKind || (skipKeyColumns && link->m_key)) continue;

        CString statement = link->m_newValueStatement;
        statement.Replace(kAutoIncrementMarker, L"");
        ExpandPlaceholders(statement);
        CRowsArray rows;
        try {
            m_connection.ExecuteKeptQuery(statement, rows, 1);
        } catch (const _com_error& e) {
            ReportComError(e);
            missing(link, 2);
            continue;
        }
        if (rows.IsEmpty()) {
            missing(link, 1);
            continue;
        }
        const CString value = rows[0].IsEmpty() ? CString() : rows[0][0];
        if (value.IsEmpty()) missing(link, 1);
        names.Add(link->m_columnName);
        values.Add(value);
        if (trace) {
            CString text;
            text.Format(L"New Key for %s generated:%s\n", link->m_columnName.GetString(), value.GetString());
            ShowWarning(L"Trace: " + text);
        }
        if (!link->m_key) {
            nonKeyNames.Add(link->m_columnName);
            nonKeyValues.Add(value);
        }
    }
    return TRUE;
}

BOOL CItemhold::RefuseRowWithoutKey(COutlookItemWrapper& item, BOOL inserted, BOOL& goOn) {
    goOn = TRUE;
    CStringArray names, values;
    m_connection.GetPrimaryKeyValues(names, values);
    CString missing;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (i < values.GetSize() && !values[i].IsEmpty()) continue;
        if (!missing.IsEmpty()) missing += L", ";
        missing += names[i];
    }
    if (missing.IsEmpty()) return FALSE;
    const CString text = inserted ? L"The inserted row got no value for the key column(s) " + missing +
                                        L": the item is not linked to it (check the new-value statement)"
                                  : L"No row inserted: no value for the key column(s) " + missing +
                                        L" (check the new-value statement)";
    goOn = ShowError(text) &&
           ShowItemError(IDS_ITEMHOLD_SAVE_FAILED, &item);
    return TRUE;
}

BOOL CItemhold::CAutoKeyInsert::Begin() {
    ::CDynamicPersistentObject* record = m_owner.m_connection.GetRecord();
    m_transaction.m_sqlObject = record ? record->GetSQLObject() : nullptr;
    return m_transaction.m_sqlObject && !m_transaction.m_sqlObject->IsInTransaction() && m_transaction.Begin();
}

HRESULT CItemhold::CAutoKeyInsert::Commit() {
    HRESULT hr = S_OK;
    try {
        if (!m_keyWritten) {
            m_keyWritten = m_owner.WriteKeyBeforeInsert(m_item, m_saved);
            if (!m_keyWritten) hr = m_owner.ReportErrorText(FormatIdText(IDS_ITEMHOLD_KEY_PROPERTIES), E_FAIL);
        }
    } catch (const _com_error& e) {
        hr = m_owner.ReportComError(e);
        m_keyWritten = TRUE;  // perhaps written before the failure: the held key goes back
    } catch (CException* e) {
        hr = m_owner.ReportException(e);
        e->Delete();
        m_keyWritten = TRUE;
    }
    if (SUCCEEDED(hr)) {
        RunPoint("auto-key-held");
        if (m_transaction.Commit()) {
            RunPoint("auto-key-committed");
            return S_OK;
        }
        // The SQL object rolled the refused commit back.
        hr = m_owner.ReportErrorText(m_owner.m_connection.GetLastErrorText(m_transaction.m_sqlObject), E_FAIL);
        m_owner.RestoreItemKey(m_item, m_saved);
        return hr;
    }
    Abandon();
    return hr;
}

void CItemhold::CAutoKeyInsert::Abandon() {
    if (!m_transaction.m_open) return;
    m_transaction.m_open = FALSE;
    m_transaction.m_sqlObject->RollbackTransaction(m_transaction.m_name);
    if (m_keyWritten) m_owner.RestoreItemKey(m_item, m_saved);
}

}  // namespace itemhold
