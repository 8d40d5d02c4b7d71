// The attachment side of the item module's link connection (see dbconnection.h).
#include <memory>

#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/sqlobject.h"
#include "framework/outlook/dispatcher.h"
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/mapierrors.h"
#include "itemhold/attachdef.h"
#include "itemhold/attachtransfer.h"
#include "itemhold/dbconnection.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/mapivalue.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "process/fileapi.h"
#include "process/process.h"

namespace itemhold {

namespace {

// Releases an attachment when it goes.
class HeldAttach {
public:
    ~HeldAttach() { Reset(); }
    void Reset() {
        if (m_attach) m_attach->Release();
        m_attach = nullptr;
    }
    LPATTACH* Out() {
        Reset();
        return &m_attach;
    }
    IAttach* Get() const { return m_attach; }

private:
    IAttach* m_attach = nullptr;
};

CString NumberText(DWORD number) {
    CString text;
    text.Format(L"%lu", static_cast<unsigned long>(number));
    return text;
}

// Removes every occurrence; TRUE when there was one.
BOOL RemoveNumber(CDWordArray& numbers, DWORD number) {
    BOOL found = FALSE;
    for (INT_PTR i = numbers.GetSize() - 1; i >= 0; --i) {
        if (numbers[i] != number) continue;
        numbers.RemoveAt(i);
        found = TRUE;
    }
    return found;
}

// The attachment row of the key and number: the key fields and the number as stored values.
void SetRowKey(::CDynamicPersistentObject* child, const CMapWordToString& key, CFieldInformation* number,
               DWORD value) {
    CPtrArray fields;
    child->GetAllFields(fields);
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) static_cast<CFieldInformation*>(fields[i])->Clear();
    for (POSITION pos = key.GetStartPosition(); pos;) {
        WORD id = 0;
        CString text;
        key.GetNextAssoc(pos, id, text);
        if (CFieldInformation* field = child->GetField(id)) {
            field->SetValue(text);
            field->ResetNewValue();
        }
    }
    number->SetValue(NumberText(value));
    number->ResetNewValue();
}

// HasPicture, then RemovePicture when there is one, then AddPicture(path) on the contact.
BOOL ReplaceContactPicture(COutlookItemWrapper& item, const CString& path, CString& failure) {
    if (!item.m_lpDispatch) {
        failure = L"no contact item";
        return FALSE;
    }
    try {
        BOOL has = FALSE;
        item.InvokeHelper(0xFABF, DISPATCH_PROPERTYGET, VT_BOOL, &has, nullptr);
        if (has) item.InvokeHelper(0xFABE, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        item.InvokeHelper(0xFABD, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_BSTR),
                          static_cast<LPCTSTR>(path));
    } catch (CException* e) {
        wchar_t text[512] = {};
        e->GetErrorMessage(text, 512);
        e->Delete();
        failure = text;
        return FALSE;
    }
    return TRUE;
}

BOOL EndedInError(CSuperPersistentObject* record) {
    CSQLObject* sql = record->GetSQLObject();
    if (!sql) return TRUE;
    const int status = sql->GetStatus();
    return status != DBSTATUS_SUCCESS && status != DBSTATUS_SUCCESS_WITH_INFO && status != DBSTATUS_NO_DATA;
}

}  // namespace

CAttachmentRecord& CDBConnection::GetAttachmentRecord() {
    auto* record = dynamic_cast<CDynamicPersistentObject*>(m_record);
    m_attachmentRecord.SetRecord(record ? record->GetAttachmentRecord() : nullptr);
    return m_attachmentRecord;
}

::CDynamicPersistentObject* CDBConnection::SetUpAttachmentKey(CMapWordToString& key, int* answer) {
    if (!m_record) {
        *answer = ReportAttachmentError(IDS_LINK_NO_RECORD);
        return nullptr;
    }
    CString error;
    ::CDynamicPersistentObject* child = PrepareAttachmentKey(key, &error);
    if (!child) *answer = ReportAttachmentErrorText(error);
    GetAttachmentRecord();
    return child;
}

BOOL CDBConnection::GetStoredAttachmentNumbers(CDWordArray& numbers, BOOL* readOk) {
    if (readOk) *readOk = FALSE;
    CMapWordToString key;
    int answer = 1;
    ::CDynamicPersistentObject* child = SetUpAttachmentKey(key, &answer);
    if (!child) return answer;
    CFieldInformation* number = m_attachmentRecord.FindFieldByPropTag(PR_ATTACH_NUM);
    if (!number) return ReportAttachmentError(IDS_LINK_NO_ATTACHMENT_NUMBER);
    // The number column alone, of the rows of the key, in ascending order.
    CString column, condition, table;
    if (!number->GetSelectColumn(column, nullptr) || !child->BuildKeyCondition(condition, &key, orv::TextOrId()))
        return ReportAttachmentError(IDS_LINK_ATTACHMENT_NUMBERS);
    child->GetTableName(table);
    CString sql = L"SELECT " + column + L" FROM " + table + L" WHERE " + condition;
    CString filter = child->GetWhereFilter();
    const int order = FindFilterOrderBy(filter);
    if (order >= 0) filter = filter.Left(order);
    filter.Trim();
    if (!filter.IsEmpty()) sql += L" AND (" + filter + L"\n)";
    sql += L" ORDER BY " + column;
    CSQLObject* query = child->OpenQuery(sql, TRUE, FALSE, 1, DBCURSOR_BEST);
    if (!query) return ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()));
    while (query->FetchNext()) {
        CString text;
        if (!query->GetColumnText(1, text, DBFT_INT)) continue;
        numbers.Add(static_cast<DWORD>(std::wcstoul(text.GetString(), nullptr, 10)));
    }
    if (EndedInError(child)) {
        const CString error = GetLastErrorText(child->GetSQLObject());
        query->CloseStatement();
        return ReportAttachmentErrorText(error);
    }
    query->CloseStatement();
    if (readOk) *readOk = TRUE;
    return 1;
}

BOOL CDBConnection::DeleteExtractedFiles(const CMapWordToString& key, int attachmentNumber,
                                         const CMapStringToString* keep, int* filesDeleted, int* readOnlyFiles) {
    if (filesDeleted) *filesDeleted = 0;
    if (readOnlyFiles) *readOnlyFiles = 0;
    if (!GetAttachmentRecord().GetRecord()) return 0;
    BOOL empty = FALSE;
    const CString prefix = BuildExtractionPrefix(key, empty);
    if (empty || prefix.IsEmpty()) return 0;
    const int deleted = itemhold::DeleteExtractedFiles(prefix, attachmentNumber, m_attachmentRecord.ExtractionPath(),
                                                       keep, readOnlyFiles);
    if (filesDeleted) *filesDeleted = deleted;
    return 1;
}

BOOL CDBConnection::DeleteExtractedAttachments(int* filesDeleted, int* readOnlyFiles) {
    if (filesDeleted) *filesDeleted = 0;
    if (readOnlyFiles) *readOnlyFiles = 0;
    if (!m_record) return 0;
    CMapWordToString key;
    if (!PrepareAttachmentKey(key)) return 0;
    return DeleteExtractedFiles(key, -1, nullptr, filesDeleted, readOnlyFiles);
}

BOOL CDBConnection::DeleteAttachmentRecords(int* attachmentRowsAffected, int* filesDeleted, int* readOnlyFiles) {
    if (attachmentRowsAffected) *attachmentRowsAffected = 0;
    if (filesDeleted) *filesDeleted = 0;
    if (readOnlyFiles) *readOnlyFiles = 0;
    if (!m_record || !m_attachments) return 1;
    CMapWordToString key;
    int answer = 1;
    ::CDynamicPersistentObject* child = SetUpAttachmentKey(key, &answer);
    if (!child) return answer;
    long long rows = 0;
    if (!child->DeleteRecord(&key, &rows)) return ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()));
    if (attachmentRowsAffected) *attachmentRowsAffected = static_cast<int>(rows);
    if (m_attachmentRecord.DeletesExtracted()) DeleteExtractedFiles(key, -1, nullptr, filesDeleted, readOnlyFiles);
    return 1;
}

// The item's message, or null after the report (*answer).
IMessage* CDBConnection::OpenItemMessage(COutlookItemWrapper& item, CDWordArray& numbers, int* answer) {
    IMessage* message = item.OpenMapiObject() ? item.GetMapiMessage() : nullptr;
    if (message && GetAttachmentNumbers(message, numbers)) return message;
    *answer = ReportAttachmentError(IDS_LINK_ATTACHMENT_NUMBERS);
    return nullptr;
}

BOOL CDBConnection::SaveAttachments(COutlookItemWrapper& item, CAttachmentCounts& counts, CStringArray& warnings) {
    counts = CAttachmentCounts();
    if (!m_record) return ReportAttachmentError(IDS_LINK_NO_RECORD);
    CDWordArray stored;
    BOOL readOk = FALSE;
    if (!GetStoredAttachmentNumbers(stored, &readOk)) return 0;
    if (!readOk) return 1;
    CMapWordToString key;
    int answer = 1;
    ::CDynamicPersistentObject* child = SetUpAttachmentKey(key, &answer);
    if (!child) return answer;
    CDWordArray numbers;
    IMessage* message = OpenItemMessage(item, numbers, &answer);
    if (!message) return answer;
    CFieldInformation* number = m_attachmentRecord.FindFieldByPropTag(PR_ATTACH_NUM);
    if (!number) return ReportAttachmentError(IDS_LINK_NO_ATTACHMENT_NUMBER);
    CDynamicPersistentObject* record = m_attachmentRecord.GetRecord();
    CMapStringToString keep;
    keep.InitHashTable(17);

    for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
        const DWORD n = numbers[i];
        // Listed on the item: its row is never one of an attachment gone, opened or not.
        const BOOL wasStored = RemoveNumber(stored, n);
        HeldAttach attach;
        const HRESULT hr = message->OpenAttach(n, nullptr, MAPI_BEST_ACCESS, attach.Out());
        if (FAILED(hr) || !attach.Get()) {
            CString text;
            item.GetMapiErrorText(FAILED(hr) ? hr : MAPI_E_NOT_FOUND, text);
            if (!ReportAttachmentErrorText(L"MAPI OpenAttach:" + text)) return 0;
            continue;
        }
        SetRowKey(child, key, number, n);
        CMapWordToString rowKey(key);
        rowKey.SetAt(static_cast<WORD>(number->GetColumnId()), NumberText(n));
        int state = PORECORD_NEW;
        if (wasStored) {
            if (child->LoadRecord(&rowKey)) {
                state = PORECORD_EDIT;
            } else if (EndedInError(child)) {
                return ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()));
            } else {
                SetRowKey(child, key, number, n);
            }
        }
        child->SetRecordState(state);
        CString prefix;
        if (m_attachmentRecord.Extracts()) {
            BOOL empty = FALSE;
            prefix = BuildExtractionPrefix(key, empty);
            if (empty) return ReportAttachmentError(IDS_LINK_EMPTY_PARENT_KEY);
            prefix += NumberText(n) + L"_";
        }
        CString error, extracted;
        const BOOL read = m_attachmentRecord.ReadFromAttachment(attach.Get(), error, prefix, &extracted);
        m_attachmentRecord.ReleaseWarnings(warnings);
        if (record) record->CollectLinkWarnings(warnings);
        if (!read) return ReportAttachmentErrorText(error);
        if (!extracted.IsEmpty()) keep.SetAt(extracted, extracted);
        long long rows = 0;
        if (!child->SaveRecord(nullptr, &rows)) {
            if (!ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()))) return 0;
            continue;
        }
        if (rows != -2) {
            if (state == PORECORD_NEW) ++counts.inserted;
            else ++counts.updated;
            counts.changed = TRUE;
        }
    }

    if (m_attachmentRecord.DeletesExtracted()) {
        int files = 0, readOnly = 0;
        DeleteExtractedFiles(key, -1, &keep, &files, &readOnly);
        counts.filesDeleted += files;
        counts.readOnlyFiles += readOnly;
    }
    for (INT_PTR i = 0; i < stored.GetSize(); ++i) {
        CMapWordToString rowKey(key);
        rowKey.SetAt(static_cast<WORD>(number->GetColumnId()), NumberText(stored[i]));
        long long rows = 0;
        if (!child->DeleteRecord(&rowKey, &rows)) return ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()));
        counts.deleted += static_cast<int>(rows);
        if (rows >= 1) counts.changed = TRUE;
    }
    return 1;
}

BOOL CDBConnection::LoadAttachments(COutlookItemWrapper& item, CAttachmentCounts& counts, CStringArray& warnings) {
    counts = CAttachmentCounts();
    CMapWordToString key;
    int answer = 1;
    ::CDynamicPersistentObject* child = SetUpAttachmentKey(key, &answer);
    if (!child) return answer;
    CFieldInformation* number = m_attachmentRecord.FindFieldByPropTag(PR_ATTACH_NUM);
    if (!number) return ReportAttachmentError(IDS_LINK_NO_ATTACHMENT_NUMBER);
    CDWordArray existing;
    IMessage* message = OpenItemMessage(item, existing, &answer);
    if (!message) return answer;
    CDWordArray unmatched;
    unmatched.Copy(existing);
    CDynamicPersistentObject* record = m_attachmentRecord.GetRecord();

    // Every column of the rows of the key, by attachment number.
    CString sql, column;
    if (!child->BuildSelectStatement(sql, &key) || !number->GetSelectColumn(column, nullptr))
        return ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()));
    if (FindFilterOrderBy(sql) < 0) sql += L" ORDER BY " + column;
    CSQLObject* query = child->OpenQuery(sql, TRUE, FALSE, 1, DBCURSOR_BEST);
    if (!query) return ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()));
    struct CloseAtEnd {
        CSQLObject* query;
        ~CloseAtEnd() { query->CloseStatement(); }
    } closer{query};
    CMapStringToString keep;
    keep.InitHashTable(17);
    CAutoDeleteFile temporaryFiles;
    BOOL pictureDone = FALSE;

    while (query->FetchNext()) {
        if (!child->ReadValuesFromQuery()) break;
        child->OnRecordLoaded();
        DWORD n = static_cast<DWORD>(std::wcstoul(number->GetNewValueText(), nullptr, 10));
        HeldAttach attach;
        if (existing.GetSize() > 0) {
            HRESULT hr = message->OpenAttach(n, nullptr, MAPI_BEST_ACCESS, attach.Out());
            if ((FAILED(hr) || !attach.Get()) && unmatched.GetSize() > 0) {
                const DWORD m = unmatched[0];
                hr = message->OpenAttach(m, nullptr, MAPI_BEST_ACCESS, attach.Out());
                if (SUCCEEDED(hr) && attach.Get()) n = m;
            }
            if (!attach.Get()) attach.Reset();
            if (attach.Get()) RemoveNumber(unmatched, n);
        }
        BOOL modified = FALSE;
        BOOL isPhoto = FALSE;
        if (!pictureDone && m_attachmentRecord.IsContactPictureMode()) {
            if (attach.Get()) {
                CMapiValue photo(attach.Get());
                int flag = 0;
                if (photo.GetContactPhotoFlag(&flag)) isPhoto = flag != 0;
            }
            CDynamicFieldInformation* picture = nullptr;
            CString path;
            const BOOL isPicture = m_attachmentRecord.IsContactPicture(&picture, path);
            m_attachmentRecord.ReleaseWarnings(warnings);
            if (isPicture) {
                pictureDone = TRUE;
                // The photo attachment stays; an attachment the row matched otherwise is a leftover.
                if (attach.Get()) {
                    if (isPhoto) RemoveNumber(existing, n);
                    else existing.Add(n);
                }
                CString picturePath = path;
                if (picture && WriteContactPictureToTempFile(picture, picturePath) < 1) {
                    CString text = LoadLinkText(IDS_LINK_PICTURE_FILE);
                    text.Replace(L"%s", picturePath);
                    return ReportAttachmentErrorText(text);
                }
                if (picturePath != path) temporaryFiles.m_files.Add(picturePath);
                else keep.SetAt(path, path);
                CString failure;
                if (!ReplaceContactPicture(item, picturePath, failure)) {
                    CString text = LoadLinkText(IDS_LINK_PICTURE_EXCEPTION);
                    const int at = text.Find(L"%s");
                    if (at >= 0) text = text.Left(at) + picturePath + text.Mid(at + 2);
                    text.Replace(L"%s", failure);
                    return ReportAttachmentErrorText(text);
                }
                if (isPhoto) ++counts.updated;
                else ++counts.inserted;
                counts.changed = TRUE;
                continue;
            }
            if (isPhoto) {
                SPropValue flag{};
                flag.ulPropTag = PR_ATTACHMENT_CONTACTPHOTO;
                flag.Value.b = FALSE;
                if (SUCCEEDED(HrSetOneProp(attach.Get(), &flag))) modified = TRUE;
            }
        }
        const BOOL existed = attach.Get() != nullptr;
        if (!existed) {
            ULONG created = 0;
            const HRESULT hr = message->CreateAttach(nullptr, 0, &created, attach.Out());
            if (FAILED(hr) || !attach.Get()) {
                CString text;
                item.GetMapiErrorText(FAILED(hr) ? hr : MAPI_E_CALL_FAILED, text);
                return ReportAttachmentErrorText(text);
            }
            n = created;
            item.SetMapiChanged();
        }
        CString error, loaded;
        const BOOL written =
            m_attachmentRecord.WriteToAttachment(attach.Get(), &modified, error, &loaded, existed, isPhoto);
        m_attachmentRecord.ReleaseWarnings(warnings);
        if (record) record->CollectLinkWarnings(warnings);
        if (!written) return ReportAttachmentErrorText(error);
        if (!loaded.IsEmpty()) keep.SetAt(loaded, loaded);
        if (modified) {
            if (existed) ++counts.updated;
            else ++counts.inserted;
            const HRESULT hr = attach.Get()->SaveChanges(FORCE_SAVE);
            if (FAILED(hr)) {
                CString text;
                GetMapiErrorText(attach.Get(), hr, text);
                warnings.Add(text);
            } else {
                counts.changed = TRUE;
                item.SetMapiChanged();
            }
        }
        RemoveNumber(existing, n);
    }
    if (EndedInError(child)) return ReportAttachmentErrorText(GetLastErrorText(child->GetSQLObject()));

    for (INT_PTR i = 0; i < existing.GetSize(); ++i) {
        const DWORD m = existing[i];
        if (pictureDone) {
            HeldAttach photo;
            if (SUCCEEDED(message->OpenAttach(m, nullptr, MAPI_BEST_ACCESS, photo.Out())) && photo.Get()) {
                CMapiValue value(photo.Get());
                int flag = 0;
                if (value.GetContactPhotoFlag(&flag) && flag) continue;
            }
        }
        if (m_attachmentRecord.DeletesExtracted()) {
            int files = 0, readOnly = 0;
            DeleteExtractedFiles(key, static_cast<int>(m), &keep, &files, &readOnly);
            counts.filesDeleted += files;
            counts.readOnlyFiles += readOnly;
        }
        if (FAILED(message->DeleteAttach(m, 0, nullptr, 0))) continue;
        ++counts.deleted;
        counts.changed = TRUE;
        item.SetMapiChanged();
    }
    return 1;
}

}  // namespace itemhold
