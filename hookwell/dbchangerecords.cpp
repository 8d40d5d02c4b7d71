// Database change records: one per row of a detection result, and their written form.
#include "base/archive.h"
#include "hookwell/changequeues.h"

namespace hookwell {

BOOL MakeDBChangeRecord(CDBChangeRecord& record, const CStringArray& names, const CStringArray& values,
                        LPCTSTR folderEntryId, LPCTSTR storeId) {
    const INT_PTR columns = names.GetSize();
    if (columns < 2 || values.GetSize() != columns) return FALSE;
    record = CDBChangeRecord();
    record.folderEntryId = folderEntryId;
    record.folderStoreId = storeId;
    record.transactionNr = values[0];
    CString operation = values[1];
    operation.MakeLower();
    record.operation = operation.IsEmpty() ? L'u' : operation[0];
    for (INT_PTR c = 2; c < columns; ++c) {
        if (c > 2) {
            record.keyNames += L'\t';
            record.keyValues += L'\t';
        }
        record.keyNames += names[c];
        record.keyValues += values[c];
    }
    return TRUE;
}

BOOL AddDBChangeRecord(CDBChangeRecordArray& records, const CStringArray& names, const CStringArray& values,
                       LPCTSTR folderEntryId, LPCTSTR storeId) {
    CDBChangeRecord record;
    if (!MakeDBChangeRecord(record, names, values, folderEntryId, storeId)) return FALSE;
    CSingleLock lock(&records.m_lock, TRUE);
    records.Add(record);
    return TRUE;
}

void CDBChangeRecordArray::Serialize(CArchive& ar) {
    CSingleLock lock(&m_lock, TRUE);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            const CDBChangeRecord& r = (*this)[i];
            ar << r.folderEntryId << r.folderStoreId << r.transactionNr << static_cast<WORD>(r.operation)
               << r.keyNames << r.keyValues;
        }
        return;
    }
    RemoveAll();
    // The count sizes nothing: a count beyond the data ends at the data's end.
    const DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
        CDBChangeRecord r;
        WORD operation = 0;
        ar >> r.folderEntryId >> r.folderStoreId >> r.transactionNr >> operation >> r.keyNames >> r.keyValues;
        r.operation = static_cast<wchar_t>(operation);
        Add(r);
    }
}

}  // namespace hookwell
