#include "itemhold/fieldlinkarray.h"

#include <cwchar>

#include "afx/winapp.h"
#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/core/errortexts.h"
#include "framework/core/loadconsts.h"
#include "framework/outlook/dispatcher.h"
#include "itemhold/itemwrapper.h"
#include "outlook/outlook.h"

namespace itemhold {

namespace {

constexpr UINT kHashBuckets = 17;
constexpr ULONG kTagLastModificationTime = 0x30080040;  // PR_LAST_MODIFICATION_TIME
constexpr DISPID kDispGetAssociatedAppointment = 0xF760;
constexpr LPCTSTR kMeetingClassPart = L"IPM.Schedule.Meeting.";
constexpr LPCTSTR kAttachmentsMarker = L"\\Attachments";

CString FormatText(UINT id, LPCTSTR first, LPCTSTR second = nullptr) {
    CString format;
    format.LoadString(id);
    CString text;
    if (second) text.Format(format, first ? first : L"", second);
    else text.Format(format, first ? first : L"");
    return text;
}

// The subject of the item for an error text; empty when it cannot be read.
CString SubjectOf(COutlookItemWrapper* item) {
    try {
        return item->GetSubject();
    } catch (CException* e) {
        e->Delete();
    } catch (const _com_error&) {
    }
    return CString();
}

}  // namespace

CString GetLinkedFieldsSection(LPCTSTR section) { return CString(section) + L"\\LinkedFields"; }
CString GetMAPINamedFieldsSection(LPCTSTR section) { return CString(section) + L"\\MAPINamedFields"; }
CString GetMandatoryKeySection(LPCTSTR section) { return CString(section) + L"\\MandatoryKey"; }

BOOL IsOwnItemProperty(LPCTSTR name) { return g_ownPropertyNames.IsOwnProperty(name); }

INT_PTR RemoveValueFromArray(CArray<long, long>& values, long value) {
    for (INT_PTR i = values.GetSize() - 1; i >= 0; --i)
        if (values[i] == value) values.RemoveAt(i);
    return values.GetSize();
}

void MergeKeyValues(CStringArray& recordColumns, CStringArray& recordValues, const CStringArray& keyNames,
                    CStringArray& keyValues) {
    for (INT_PTR k = keyNames.GetSize() - 1; k >= 0; --k) {
        for (INT_PTR c = recordColumns.GetSize() - 1; c >= 0; --c) {
            if (recordColumns[c] != keyNames[k]) continue;
            // Both arrays are indexed with bounds checks: a short value array is the caller's fault.
            if (!recordValues[c].IsEmpty()) keyValues[k] = recordValues[c];
            else recordValues[c] = keyValues[k];
            break;
        }
    }
}

CDB_FieldLinkArray::CDB_FieldLinkArray(CSyncSessionData* session) : m_pSession(session) {
    m_columnPositions.InitHashTable(kHashBuckets);
    m_fieldPositions.InitHashTable(kHashBuckets);
    ReadSettings();
}

CDB_FieldLinkArray::~CDB_FieldLinkArray() { RemoveAll(); }

void CDB_FieldLinkArray::ReadSettings() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    m_showReadOnlyFields = app->GetProfileInt(g_settingsSection, L"ShowReadonlyFields", 1) == 1;
    m_showMapiNamedFields = app->GetProfileInt(g_settingsSection, L"ShowMapiNamedFields", 0) == 1;
}

void CDB_FieldLinkArray::ClearCaches() {
    ++m_columnPositionsGeneration;
    m_columnPositions.RemoveAll();
    m_fieldPositions.RemoveAll();
}

void CDB_FieldLinkArray::SetFolderID(LPCTSTR folderId) {
    if (m_folderId.CompareNoCase(folderId ? folderId : L"") != 0) RemoveAll();
    m_folderId = folderId;
}

void CDB_FieldLinkArray::RemoveAll() {
    ClearCaches();
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) {
        CDB_FieldLink* link = GetLink(i);
        RemoveAt(i);
        delete link;
    }
}

void CDB_FieldLinkArray::RemoveUnlinked() {
    ClearCaches();
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) {
        CDB_FieldLink* link = GetLink(i);
        if (!link) continue;
        const bool unlinked = link->m_fieldId == 0 || link->m_columnName.IsEmpty();
        if (unlinked && !link->m_mandatory && !link->m_key) {
            RemoveAt(i);
            delete link;
        }
    }
}

namespace {
// CompareNoCase(name) == 0, answered without comparing when the lengths alone tell: case folding
// keeps the length, so a text shorter than the name, or longer and not ending where the name
// ends, differs from it.
bool SameNameNoCase(const CString& have, LPCTSTR name, int length) {
    const int n = have.GetLength();
    if (n < length || (n > length && have[length] != L'\0')) return false;
    return have.CompareNoCase(name) == 0;
}
}  // namespace

CDB_FieldLink* CDB_FieldLinkArray::Find(CMapNameToPosition& cache, LPCTSTR name, CString CDB_FieldLink::* member) {
    if (!name || !*name) return nullptr;
    const int length = static_cast<int>(std::wcslen(name));
    long position = -1;
    if (cache.Lookup(name, position)) {
        if (position >= 0 && position < GetSize()) {
            CDB_FieldLink* link = GetLink(position);
            if (link && SameNameNoCase(link->*member, name, length)) return link;
        }
        cache.RemoveKey(name);
        if (&cache == &m_columnPositions) ++m_columnPositionsGeneration;
    }
    for (INT_PTR i = GetSize() - 1; i >= 0; --i) {
        CDB_FieldLink* link = GetLink(i);
        if (link && SameNameNoCase(link->*member, name, length)) {
            cache.SetAt(name, static_cast<long>(i));
            if (&cache == &m_columnPositions) ++m_columnPositionsGeneration;
            return link;
        }
    }
    return nullptr;
}

CDB_FieldLink* CDB_FieldLinkArray::FindByColumn(LPCTSTR columnName) {
    return Find(m_columnPositions, columnName, &CDB_FieldLink::m_columnName);
}

CDB_FieldLink* CDB_FieldLinkArray::FindByOutlookField(LPCTSTR fieldName) {
    return Find(m_fieldPositions, fieldName, &CDB_FieldLink::m_outlookFieldName);
}

void CDB_FieldLinkArray::RefreshColumnFacts(ResolvedColumn& entry) {
    CDB_FieldLink* link = entry.link;
    entry.fieldId = link->m_fieldId;
    entry.fieldName = link->m_outlookFieldName;
    entry.mapiTag = link->m_mapiTag;
    entry.readOnly = IsReadOnlyLink(link);
    entry.latePosition = 0;
    entry.late = LookupLateFieldPosition(link->m_outlookFieldName, entry.latePosition);
}

CDB_FieldLink* CDB_FieldLinkArray::ResolveColumn(const CStringArray& columns, INT_PTR i) {
    const CString& column = columns[i];
    if (m_resolvedGeneration != m_columnPositionsGeneration) {
        m_resolvedColumns.clear();
        m_resolvedGeneration = m_columnPositionsGeneration;
    }
    const auto index = static_cast<size_t>(i);
    if (index < m_resolvedColumns.size()) {
        ResolvedColumn& entry = m_resolvedColumns[index];
        if (entry.link && entry.position < GetSize() && GetLink(entry.position) == entry.link &&
            entry.column == column && entry.link->m_columnName == entry.linkColumn)
            return entry.link;
    }
    CDB_FieldLink* link = FindByColumn(column);
    if (!link) return nullptr;
    // Find may have stored the position just now; the entry below is taken against that state.
    m_resolvedGeneration = m_columnPositionsGeneration;
    INT_PTR position = GetSize() - 1;
    while (position >= 0 && GetLink(position) != link) --position;
    if (m_resolvedColumns.size() <= index) m_resolvedColumns.resize(index + 1);
    ResolvedColumn& entry = m_resolvedColumns[index];
    entry.column = column;
    entry.link = link;
    entry.position = position;
    entry.linkColumn = link->m_columnName;
    RefreshColumnFacts(entry);
    return link;
}

void CDB_FieldLinkArray::TakeLinkWarnings(CDB_FieldLink* link) {
    if (!link) return;
    m_warnings.Append(link->m_warnings);
    link->m_warnings.RemoveAll();
}

BOOL CDB_FieldLinkArray::IsReadOnlyLink(const CDB_FieldLink* link) const {
    return link && m_catalogue.IsReadOnlyLink(static_cast<UINT>(link->m_fieldId), link->m_outlookFieldName,
                                              link->m_mapiTag);
}

BOOL CDB_FieldLinkArray::IsAttachmentLinks() const { return m_folderId.Find(kAttachmentsMarker) >= 0; }

HRESULT CDB_FieldLinkArray::GetItemValues(CStringArray& columns, CStringArray& values, COutlookItemWrapper* item,
                                          BOOL keyFlag, BOOL replace) {
    if (item && m_folderItemType == orv::outlook::olAppointmentItem && !keyFlag) {
        IDispatch* appointment = nullptr;
        CString subject;
        try {
            if (item->GetMessageClass().Find(kMeetingClassPart) >= 0) {
                item->InvokeHelper(kDispGetAssociatedAppointment, DISPATCH_METHOD, VT_DISPATCH, &appointment,
                                   reinterpret_cast<const BYTE*>(VTS_BOOL), FALSE);
                if (appointment) subject = item->GetSubject();
            }
        } catch (CException* e) {
            e->Delete();
            if (appointment) appointment->Release();
            appointment = nullptr;
        }
        if (appointment) {
            COutlookItemWrapper associated(item->m_pSession);
            associated.AttachDispatch(appointment);
            const HRESULT hr = ReadLinkValues(columns, values, &associated, FALSE, replace);
            m_warnings.Add(FormatText(IDS_LINKARRAY_MEETING_REQUEST, subject));
            return hr;
        }
    }
    return ReadLinkValues(columns, values, item, keyFlag, replace);
}

HRESULT CDB_FieldLinkArray::ReadLinkValues(CStringArray& columns, CStringArray& values, COutlookItemWrapper* item,
                                           BOOL keyFlag, BOOL replace) {
    if (!item || columns.GetSize() != values.GetSize()) return E_INVALIDARG;
    auto wanted = [&](const CDB_FieldLink* link) {
        return link && (link->m_key != 0) == (keyFlag != 0) && link->m_fieldId != 0 && !link->m_columnName.IsEmpty();
    };
    // Both arrays grow once to take the values; a failure leaves them with the values read.
    const INT_PTR first = replace ? 0 : columns.GetSize();
    INT_PTR count = 0;
    for (INT_PTR i = GetSize() - 1; i >= 0; --i)
        if (wanted(GetLink(i))) ++count;
    columns.SetSize(first + count);
    values.SetSize(first + count);
    INT_PTR next = first;
    try {
        for (INT_PTR i = GetSize() - 1; i >= 0; --i) {
            CDB_FieldLink* link = GetLink(i);
            if (!wanted(link)) continue;
            // Read straight into the array's text where there is one, emptied first (its room
            // serves again).
            CString added;
            const bool inPlace = next < values.GetSize();
            CString& value = inPlace ? values[next] : added;
            value.Empty();
            CString error;
            BOOL read = FALSE;
            try {
                read = link->GetItemValue(value, item);
            } catch (CColumnConversionException*) {
                throw;  // the item cannot be stored: no empty value in the row's place
            } catch (const _com_error& e) {
                GetComErrorText(error, e);
            } catch (CException* e) {
                GetExceptionText(error, e, nullptr, TRUE);
            }
            if (!read) m_warnings.Add(FormatText(IDS_FIELDLINK_READ_ERROR, link->m_outlookFieldName, error));
            TakeLinkWarnings(link);
            if (inPlace) {
                columns[next] = link->m_columnName;
            } else {
                columns.Add(link->m_columnName);
                values.Add(added);
            }
            ++next;
        }
    } catch (...) {
        columns.SetSize(next);
        values.SetSize(next);
        throw;
    }
    if (next < columns.GetSize()) {
        columns.SetSize(next);
        values.SetSize(next);
    }
    return S_OK;
}

BOOL CDB_FieldLinkArray::SetLinkValue(CDB_FieldLink* link, const CString& value, COutlookItemWrapper* item,
                                      int writeOption) {
    CString error;
    CString description;
    HRESULT caught = S_OK;
    BOOL written = FALSE;
    try {
        written = link->SetItemValue(value, item, writeOption);
    } catch (const _com_error& e) {
        GetComErrorText(description, e, &caught);
    } catch (CException* e) {
        GetExceptionText(description, e, &caught, TRUE);
    }
    if (caught != S_OK) {
        // Only the error's own text decides; the item's subject is the user's data.
        if (description.Find(L"Unspecified error") >= 0 || description.Find(L"Operation aborted") >= 0)
            _com_issue_error(caught);
        error = FormatText(IDS_LINKARRAY_ERROR_ITEM, SubjectOf(item)) + description + L".";
    }
    if (!written) {
        m_warnings.Add(error.IsEmpty() ? FormatText(IDS_LINKARRAY_CANT_SET, link->m_outlookFieldName)
                                       : error + FormatText(IDS_LINKARRAY_COLUMN, link->m_outlookFieldName));
    }
    return written;
}

HRESULT CDB_FieldLinkArray::SetItemValues(const CStringArray& columns, const CStringArray& values,
                                          COutlookItemWrapper* item, BOOL& changed, int writeOption, BOOL mapiPass) {
    if (!item || columns.GetSize() != values.GetSize()) return E_INVALIDARG;
    BOOL anyChange = FALSE;
    auto write = [&](CDB_FieldLink* link, const CString& value) {
        SetLinkValue(link, value, item, writeOption);
        if (link->m_trackWrites && link->m_written) anyChange = TRUE;
        TakeLinkWarnings(link);
    };
    CDB_FieldLink* lastModification = nullptr;
    CString lastModificationValue;
    CArray<INT_PTR, INT_PTR> deferred;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        CDB_FieldLink* link = ResolveColumn(columns, i);
        if (!link || link->m_fieldId == 0 || link->m_columnName.IsEmpty()) continue;
        // A link's write may change another link's field, so the answers are checked per column.
        ResolvedColumn& facts = m_resolvedColumns[static_cast<size_t>(i)];
        if (facts.fieldId != link->m_fieldId || facts.mapiTag != link->m_mapiTag ||
            facts.fieldName != link->m_outlookFieldName)
            RefreshColumnFacts(facts);
        if (facts.readOnly) continue;
        const BOOL throughMapi = link->IsMapiPropertyAccess(item);
        if (mapiPass) {
            if (!throughMapi) continue;
            if (link->m_mapiTag == kTagLastModificationTime) {
                lastModification = link;
                lastModificationValue = values[i];
                continue;
            }
        } else {
            if (throughMapi) continue;
            if (facts.late) {
                const LONG position = facts.latePosition;
                if (position < deferred.GetSize()) deferred.InsertAt(position, i);
                else deferred.Add(i);
                continue;
            }
        }
        write(link, values[i]);
    }
    for (INT_PTR d = 0; d < deferred.GetSize(); ++d) {
        const INT_PTR i = deferred[d];
        if (CDB_FieldLink* link = ResolveColumn(columns, i)) write(link, values[i]);
    }
    if (lastModification) {
        if (anyChange) {
            item->m_bUseCurrentTime = TRUE;
            BOOL written = FALSE;
            try {
                CString text(lastModificationValue);
                written = lastModification->AccessLastModification(text, item, 1);
            } catch (const _com_error&) {
            } catch (CException* e) {
                e->Delete();
            }
            if (!written) m_warnings.Add(FormatText(IDS_LINKARRAY_CANT_SET, lastModification->m_outlookFieldName));
            TakeLinkWarnings(lastModification);
        } else {
            write(lastModification, lastModificationValue);
        }
    }
    changed = anyChange;
    return S_OK;
}

}  // namespace itemhold
