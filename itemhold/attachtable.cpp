// The attachment table of a folder link: its record under the main record, its settings and
// parent mappings from the link's attachment section, and its connection (see dynrecord.h).
#include <memory>

#include "afx/winapp.h"
#include "com/errorinfo.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/core/storedpassword.h"
#include "framework/data/dbconnection.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/sqlobject.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "itemhold/itemhelpers.h"

namespace itemhold {

namespace {

constexpr wchar_t kNoAttachmentRecord[] = L"Attachment object not allocated";
constexpr wchar_t kPasswordUnreadable[] = L"The stored password of the attachment table cannot be read";
constexpr wchar_t kNoDataSource[] = L"The attachment table names no data source of its own.";
constexpr wchar_t kColumnMissing[] =
    L"The linked column %s is not in the table %s: it was renamed or dropped. Link the field to a column of the "
    L"table again.";

CString ProfileText(LPCTSTR section, LPCTSTR name) {
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(section, name, L"") : CString();
}

BOOL ProfileFlag(LPCTSTR section, LPCTSTR name, int unset) {
    CWinApp* app = AfxGetApp();
    return (app ? static_cast<int>(app->GetProfileInt(section, name, unset)) : unset) == 1;
}

// The description the failed read left in the thread's error information.
CString ErrorInfoText() {
    IErrorInfo* info = nullptr;
    CString text;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description) text = description;
        SysFreeString(description);
        info->Release();
    }
    return text;
}

// A new connection to a data source of its own, or null with the driver's text.
CSQLObject* ConnectOwnSource(const CString& dataSource, const CString& login, const CString& password, int timeout,
                             CString& error) {
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    std::unique_ptr<CSQLObject> made(factory ? factory->CreateSQLObject(nullptr) : nullptr);
    auto* odbc = dynamic_cast<CODBCObject*>(made.get());
    if (!odbc) {
        error = LoadLinkText(IDS_LINK_NO_FACTORY);
        return nullptr;
    }
    if (!odbc->ConnectDataSource(dataSource, login, password, nullptr, timeout, FALSE, &error, FALSE)) {
        if (error.IsEmpty()) error = LoadLinkText(IDS_LINK_CONNECTION_ERROR);
        return nullptr;
    }
    return made.release();
}

// The statement's diagnostic text (or the unknown error's) after a failed statement.
CString StatementError(CSQLObject* statement) {
    CString error;
    statement->GetDiagnosticText(error, nullptr, TRUE);
    statement->CloseStatement();
    if (error.IsEmpty()) error = LoadLinkText(IDS_LINK_UNKNOWN_ERROR);
    return error;
}

}  // namespace

BOOL CDynamicPersistentObject::TryTable(CSQLObject* statement, CString& error) {
    error.Empty();
    if (!statement) {
        error = LoadLinkText(IDS_LINK_NO_SQL_OBJECT);
        return FALSE;
    }
    CString table, columns;
    GetTableName(table);
    CPtrArray fields;
    GetAllFields(fields);
    CStringArray names;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        auto* field = static_cast<CFieldInformation*>(fields[i]);
        CString column, name;
        if (!field->GetSelectColumn(column, nullptr)) continue;
        if (!columns.IsEmpty()) columns += L", ";
        columns += column;
        if (field->GetColumnName(name, 0)) names.Add(name);
    }
    if (columns.IsEmpty()) columns = L"*";
    if (!statement->ExecDirect(L"SELECT " + columns + L" FROM " + table + L" WHERE 1=0", FALSE)) {
        error = StatementError(statement);
        return FALSE;
    }
    statement->CloseStatement();
    if (names.IsEmpty()) return TRUE;
    // SQLite3 reads a double-quoted name that matches no column as a text, so the statement
    // above passes without the column: the table's own columns decide.
    if (!statement->ExecDirect(L"SELECT * FROM " + table + L" WHERE 1=0", FALSE)) {
        error = StatementError(statement);
        return FALSE;
    }
    CStringArray present;
    const int count = statement->GetResultColumnCount();
    for (int column = 1; column <= count; ++column) {
        CDBColumnInfo info;
        if (statement->DescribeColumn(column, info)) present.Add(info.name);
    }
    statement->CloseStatement();
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        BOOL found = FALSE;
        for (INT_PTR j = 0; j < present.GetSize() && !found; ++j) found = present[j].CompareNoCase(names[i]) == 0;
        if (!found) {
            error.Format(kColumnMissing, names[i].GetString(), GetRawTableName().GetString());
            return FALSE;
        }
    }
    return TRUE;
}

CString GetParentMappingsSection(LPCTSTR section) { return CString(section ? section : L"") + L"\\ParentMappings"; }

CDynamicPersistentObject* CDynamicPersistentObject::CreateAttachmentRecord(orv::TextOrId table, int accessMode) {
    const CString name = table.Resolve();
    if (name.IsEmpty()) return nullptr;
    for (auto& [id, child] : m_children) delete child;
    m_children.clear();
    auto* child = new CDynamicPersistentObject();
    child->SetDefinitionId(DYNOBJ_ATTACHMENT_CHILD);
    child->AddLink(GetDefinitionId(), DYNOBJ_ATTACHMENT_CHILD);
    child->SetRawTableName(name);
    child->SetPermission(DBRIGHT_ALL, TRUE);
    child->SetQuoteIdentifiers(accessMode != 0);
    // No statement before ConnectAttachmentTable: the name of no registered connection.
    child->SetConnectionName(CString());
    SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, child);
    return child;
}

CDynamicPersistentObject* CDynamicPersistentObject::GetAttachmentRecord() const {
    return dynamic_cast<CDynamicPersistentObject*>(GetChildRecord(DYNOBJ_ATTACHMENT_CHILD));
}

void CDynamicPersistentObject::ReadAttachmentSettings(LPCTSTR section) {
    SetInsertCommand(ProfileText(section, L"InsertSQLCmd"));
    SetUpdateCommand(ProfileText(section, L"UpdateSQLCmd"));
    SetDeleteCommand(ProfileText(section, L"DeleteSQLCmd"));
    SetLiteralAffixes(ProfileText(section, L"UnicodePrefix"), ProfileText(section, L"UnicodePostfix"));
    SetWhereFilter(ProfileText(section, L"WhereFilter"));
    SetNoFilterOnSelect(ProfileFlag(section, L"UpdateIgnoreWhereFilter", 0));
    SetNoFilterOnDelete(ProfileFlag(section, L"DeleteIgnoreWhereFilter", 0));
    const CString path = ProfileText(section, L"ExtractionFullPath");
    SetExtractionPath(path);
    SetExtractionEnabled(!path.IsEmpty() && ProfileFlag(section, L"ExtractionEnabled", 0));
    SetDeleteExtractedFiles(!path.IsEmpty() && ProfileFlag(section, L"DeleteExtractedFiles", 0));
}

BOOL CDynamicPersistentObject::MapToParentField(CDynamicFieldInformation* field, LPCTSTR parentColumn) {
    CFieldInformation* parent = FindFieldByName(parentColumn);
    if (!field || !parent) return FALSE;
    field->SetRelationId(DYNOBJ_ATTACHMENT_CHILD);
    field->SetForeignTableId(GetDefinitionId());
    field->SetForeignColumnId(parent->GetColumnId());
    field->SetPrimaryKey(TRUE);
    return TRUE;
}

BOOL CDynamicPersistentObject::ApplyParentMappings(LPCTSTR section, CString& error) {
    error.Empty();
    CDynamicPersistentObject* child = GetAttachmentRecord();
    if (!child) {
        error = kNoAttachmentRecord;
        return FALSE;
    }
    const CString mappings = GetParentMappingsSection(section);
    CPtrArray fields;
    child->GetAllFields(fields);
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        auto* field = dynamic_cast<CDynamicFieldInformation*>(static_cast<CFieldInformation*>(fields[i]));
        if (!field) continue;
        const CString parent = ProfileText(mappings, field->GetDisplayName());
        if (parent.IsEmpty() || MapToParentField(field, parent)) continue;
        error = L"The attachment column " + field->GetDisplayName() + L" is mapped to " + parent +
                L", which is no column of the table.";
        return FALSE;
    }
    return TRUE;
}

// The parent's data source, login and password are not sent again: its connection is shared.
BOOL CDynamicPersistentObject::ConnectAttachmentTable(LPCTSTR /*dataSource*/, LPCTSTR /*login*/,
                                                      LPCTSTR /*password*/, LPCTSTR section, CString& error) {
    error.Empty();
    CDynamicPersistentObject* child = GetAttachmentRecord();
    if (!child) {
        error = kNoAttachmentRecord;
        return FALSE;
    }
    child->SetConnectionName(CString());
    CSQLObject* main = GetSQLObject();
    if (!main) {
        error = LoadLinkText(IDS_LINK_NO_SQL_OBJECT);
        return FALSE;
    }
    const int timeout = main->GetQueryTimeout();
    const BOOL useParent = ProfileFlag(section, L"UseParentConnection", 1);
    std::unique_ptr<CSQLObject> statement;
    if (useParent) {
        statement.reset(main->Clone());
        if (!statement) {
            error = LoadLinkText(IDS_LINK_NO_SQL_OBJECT);
            return FALSE;
        }
    } else {
        // Without a data source the driver manager would connect to its default one.
        const CString dataSource = ProfileText(section, L"DataSource");
        if (IsBlankText(dataSource)) {
            error = kNoDataSource;
            return FALSE;
        }
        CString stored;
        if (FAILED(ReadEncryptedPassword(section, stored))) {
            const CString reason = ErrorInfoText();
            error = reason.IsEmpty() ? CString(kPasswordUnreadable) : CString(kPasswordUnreadable) + L": " + reason;
            return FALSE;
        }
        statement.reset(ConnectOwnSource(dataSource, ProfileText(section, L"Login"), stored,
                                         timeout, error));
        stored.Empty();
        if (!statement) return FALSE;
    }
    statement->SetQueryTimeout(timeout);
    CString quote;
    if (child->UsesQuoteIdentifiers()) {
        if (auto* odbc = dynamic_cast<CODBCObject*>(statement.get()))
            odbc->GetIdentifierQuoteChar(&quote);
        quote.Trim();
    }
    child->SetQuoteChar(quote);
    // The parent's connection stays reachable by its name; a data source of its own only
    // through the record's statement.
    if (useParent) child->SetConnectionName(GetConnectionName());
    child->m_sqlObject = statement.release();
    if (!child->TryTable(child->m_sqlObject, error)) {
        child->ReleaseSQLObject();
        child->SetConnectionName(CString());
        return FALSE;
    }
    return TRUE;
}

}  // namespace itemhold
