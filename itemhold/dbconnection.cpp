#include "itemhold/dbconnection.h"

#include "itemhold/dynrecord.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/sqlobject.h"

namespace itemhold {

namespace {
constexpr wchar_t kDeleteRecordsFailed[] = L"Unknown error during records delete";
}  // namespace

CDBConnection::CDBConnection(CExternErrorHandler* handler, BOOL shared, LPCTSTR connectionName)
    : ::CDBConnection(handler, connectionName) {
    SetShared(shared);
}

COVSQLObject* CDBConnection::GetSQLObject() const { return dynamic_cast<COVSQLObject*>(FindSQLObject()); }

BOOL CDBConnection::CreateTableRecord(LPCTSTR table) {
    SetRecord(nullptr);
    auto* record = new CDynamicPersistentObject();
    if (!m_connectionName.IsEmpty()) record->SetConnectionName(m_connectionName);
    const CString name = table ? table : L"";
    record->SetRawTableName(name);
    if (name.IsEmpty()) {
        delete record;
        return FALSE;
    }
    SetRecord(record);
    if (CSQLObject* sql = record->GetSQLObject()) {
        int timeout = 30;
        GetTimeout(&timeout);
        sql->SetQueryTimeout(timeout);
    }
    return m_record != nullptr;
}

::CDynamicPersistentObject* CDBConnection::GetTableRecord(LPCTSTR table, BOOL quoteIdentifiers, BOOL child) {
    if (child) {
        auto* record = dynamic_cast<CDynamicPersistentObject*>(m_record);
        return record ? record->CreateAttachmentRecord(table, quoteIdentifiers) : nullptr;
    }
    SetTableName(table);
    CreateTableRecord(table);
    if (!m_record) return nullptr;
    SetQuoteIdentifiers(quoteIdentifiers);
    m_record->SetQuoteChar(L"");
    CString quote;
    if (quoteIdentifiers && GetSQLObject() && GetIdentifierQuoteChar(quote)) m_record->SetQuoteChar(quote);
    return m_record;
}

int CDBConnection::ReportAttachmentError(UINT id) { return ReportAttachmentErrorText(LoadLinkText(id)); }

int CDBConnection::ReportAttachmentErrorText(LPCTSTR text) {
    if (!m_handler) return 1;
    CString message = LoadLinkText(IDS_LINK_ATTACHMENT_ERROR);
    // The text goes in as it stands: a "%" in it is no format.
    const int at = message.Find(L"%s");
    if (at >= 0)
        message = message.Left(at) + (text ? text : L"") + message.Mid(at + 2);
    else
        message += text ? text : L"";
    return m_handler->ShowMessage(message);
}

HRESULT CDBConnection::DeleteRecord(int* rowsAffected, int* attachmentRowsAffected, void* filesDeleted,
                                    void* readOnlyFiles, BOOL noFilter) {
    return DeleteCurrentRecord(rowsAffected, attachmentRowsAffected, static_cast<int*>(filesDeleted),
                               static_cast<int*>(readOnlyFiles), noFilter);
}

HRESULT CDBConnection::DeleteCurrentRecord(int* rowsAffected, int* attachmentRowsAffected, int* filesDeleted,
                                           int* readOnlyFiles, BOOL noFilter) {
    if (filesDeleted) *filesDeleted = 0;
    if (readOnlyFiles) *readOnlyFiles = 0;
    // The key of the row's extracted files, taken while the row still has its values.
    CMapWordToString key;
    const BOOL files = m_record && m_attachments && GetAttachmentRecord().DeletesExtracted() &&
                       PrepareAttachmentKey(key) != nullptr;
    // The framework's delete: the attachment rows of the row first (a stop keeps the row and
    // answers S_FALSE), then the row. The extracted files go once their rows are gone.
    const HRESULT hr = ::CDBConnection::DeleteRecord(rowsAffected, attachmentRowsAffected, nullptr, nullptr, noFilter);
    if (hr == S_OK && files) DeleteExtractedFiles(key, -1, nullptr, filesDeleted, readOnlyFiles);
    return hr;
}

HRESULT CDBConnection::DeleteRecords(int* rowsAffected) {
    auto* record = dynamic_cast<CDynamicPersistentObject*>(m_record);
    if (!record) return NoRecord();
    m_rowsAffected = 0;
    record->SetWhereFilter(m_whereFilter);
    CString sql;
    if (!record->BuildFilteredDeleteStatement(sql)) return Check(E_FAIL);
    CSQLObject* statement = m_record->GetSQLObject();
    if (!statement) return Report(LoadLinkText(IDS_LINK_NO_SQL_OBJECT), E_FAIL);
    if (!statement->ExecDirect(sql, FALSE)) {
        CString text = GetLastErrorText(statement);
        statement->CloseStatement();
        if (text.IsEmpty()) text = LoadLinkText(IDS_LINK_DELETE_RECORDS_FAILED);
        if (text.IsEmpty()) text = kDeleteRecordsFailed;
        return Report(text, E_FAIL);
    }
    const long long count = statement->GetRowCount();
    statement->CloseStatement();
    m_rowsAffected = static_cast<int>(count);
    if (rowsAffected) *rowsAffected = m_rowsAffected;
    return S_OK;
}

}  // namespace itemhold
