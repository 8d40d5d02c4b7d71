// Candidate rows for an item of the first synchronisation: the search columns, the candidate
// query, walking its rows and joining the chosen row to the item.
//
// The candidate query is the record's value search (CDBConnection::SearchRecord): every value
// becomes a literal of its field (quotes doubled, numbers checked), and in the wildcard search
// the value's own "%" and "_" match only themselves.
#include "framework/core/errortexts.h"
#include "framework/core/strhelpers.h"
#include "framework/data/persistent.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"

namespace itemhold {

namespace {

constexpr LONG kPrivateSensitivity = 2;

// The item's Subject, empty when it cannot be read.
CString SubjectOrEmpty(COutlookItemWrapper& item) {
    try {
        return item.GetSubject();
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
    return CString();
}

CString JoinTabs(const CStringArray& items) {
    CString text;
    JoinStrings(text, items, L"\t");
    return text;
}

// For each column whose field link names an Outlook field: that name into display and the
// column's value into shown, side by side.
void AppendLinkedValues(CDB_FieldLinkArray& links, const CStringArray& columns, const CStringArray& values,
                        VARIANT* display, VARIANT* shown) {
    for (INT_PTR i = 0; i < columns.GetSize() && i < values.GetSize(); ++i) {
        CDB_FieldLink* link = links.FindByColumn(columns[i]);
        if (!link || link->m_outlookFieldName.IsEmpty()) continue;
        HRESULT hr = AppendToStringVariant(link->m_outlookFieldName, display);
        if (SUCCEEDED(hr)) hr = AppendToStringVariant(values[i], shown);
        if (FAILED(hr)) _com_issue_error(hr);
    }
}

}  // namespace

STDMETHODIMP CItemhold::SetSearchColsForFindCandidates(VARIANT* arrSearchCols, VARIANT_BOOL bUseWildCard) {
    if (!arrSearchCols) return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
    return Guarded([&]() -> HRESULT {
        m_useWildcard = bUseWildCard == VARIANT_TRUE;
        CStringArray fields;
        ReadStringArray(arrSearchCols, fields, FALSE);
        m_searchColumns.RemoveAll();
        for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
            CDB_FieldLink* link = m_fieldLinks.FindByOutlookField(fields[i]);
            if (link && !link->m_columnName.IsEmpty()) m_searchColumns.Add(link->m_columnName);
        }
        return S_OK;
    });
}

STDMETHODIMP CItemhold::FindCandidates(IDispatch* nItem, BSTR* bstrPrimNames, BSTR* bstrPrimValues,
                                       VARIANT* arrOutlookColDisplay, VARIANT* arrOutlookColValues,
                                       int* pCandidateStatus, BSTR* bstrErrorText) {
    if (!nItem || !pCandidateStatus || !arrOutlookColDisplay || !arrOutlookColValues)
        return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
    *pCandidateStatus = 0;
    VariantClear(arrOutlookColDisplay);
    VariantClear(arrOutlookColValues);
    COutlookItemWrapper item(this);
    item.AttachDispatch(nItem, FALSE);
    return Guarded([&]() -> HRESULT {
        if (m_options[kOptNoPrivate] && item.GetSensitivity() == kPrivateSensitivity) return E_ACCESSDENIED;
        try {
            // An item whose stored key still finds its row is linked already. Only a row that
            // is definitely not there lets the item be searched like an unlinked one: a failed
            // load (driver error, lost connection) is reported below and offers nothing.
            CStringArray keyNames, keyValues;
            if (ReadItemKeyArrays(keyNames, keyValues, &item)) {
                m_connection.ClearValues();
                m_connection.SetValues(keyNames, keyValues, FALSE);
                int state = 0;
                m_connection.FindRecord(&state, FALSE, FALSE);
                if (state == PORECORD_EDIT) {
                    if (bstrPrimNames && bstrPrimValues) {
                        JoinTabs(keyNames).SetSysString(bstrPrimNames);
                        JoinTabs(keyValues).SetSysString(bstrPrimValues);
                    }
                    *pCandidateStatus = 1;
                    return S_OK;
                }
            }
            m_connection.ClearValues();
            CStringArray columns, values;
            if (FAILED(m_fieldLinks.GetItemValues(columns, values, &item, FALSE)) ||
                FAILED(m_fieldLinks.GetItemValues(columns, values, &item, TRUE))) {
                m_fieldLinks.m_warnings.RemoveAll();
                return S_OK;
            }
            m_fieldLinks.m_warnings.RemoveAll();
            AppendLinkedValues(m_fieldLinks, columns, values, arrOutlookColDisplay, arrOutlookColValues);
            m_connection.SetValues(columns, values, FALSE);
            CString error;
            if (SUCCEEDED(m_connection.SearchRecord(m_searchColumns, m_useWildcard, &error))) {
                *pCandidateStatus = 2;
            } else if (bstrErrorText) {
                error.SetSysString(bstrErrorText);
            }
            return S_OK;
        } catch (const _com_error& e) {
            CString text;
            GetComErrorText(text, e);
            if (bstrErrorText) (SubjectOrEmpty(item) + L" :" + text).SetSysString(bstrErrorText);
        } catch (CException* e) {
            CString text;
            GetExceptionText(text, e, nullptr, TRUE);
            if (bstrErrorText) (SubjectOrEmpty(item) + L" :" + text).SetSysString(bstrErrorText);
        }
        return S_OK;
    });
}

STDMETHODIMP CItemhold::GetNextCandidate(BSTR* bstrPrimNames, BSTR* bstrPrimValues, VARIANT* arrRecColDisplay,
                                         VARIANT* arrColValues, VARIANT_BOOL* pbFound) {
    if (!bstrPrimNames || !bstrPrimValues || !arrRecColDisplay || !arrColValues || !pbFound)
        return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
    *pbFound = VARIANT_FALSE;
    return Guarded([&]() -> HRESULT {
        CString statement;
        if (m_connection.FetchNext(statement) != S_OK) return S_OK;
        CStringArray names, values;
        m_connection.GetPrimaryKeyValues(names, values);
        JoinTabs(names).SetSysString(bstrPrimNames);
        JoinTabs(values).SetSysString(bstrPrimValues);
        VariantClear(arrRecColDisplay);
        VariantClear(arrColValues);
        m_connection.GetValues(names, values);
        AppendLinkedValues(m_fieldLinks, names, values, arrRecColDisplay, arrColValues);
        *pbFound = VARIANT_TRUE;
        return S_OK;
    });
}

STDMETHODIMP CItemhold::AssocCandidate(IDispatch* nItem, BSTR* bstrPrimNames, BSTR* bstrPrimValues) {
    if (!nItem || !bstrPrimNames || !bstrPrimValues)
        return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
    return Guarded([&]() -> HRESULT {
        CStringArray names, values;
        if (!FilterKeyColumns(names, values, CString(*bstrPrimNames), CString(*bstrPrimValues)))
            return ReportErrorId(IDS_ITEMHOLD_INVALID_ARGUMENTS, E_INVALIDARG);
        COutlookItemWrapper item(this);
        item.AttachDispatch(nItem, FALSE);
        int changed = 0;
        if (FAILED(WriteRecordToItem(nullptr, nullptr, item, &changed, 0, &names, &values, FALSE)))
            return ReportErrorId(IDS_ITEMHOLD_KEY_PROPERTIES, E_FAIL);
        return S_OK;
    });
}

}  // namespace itemhold
