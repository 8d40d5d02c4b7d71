#include "framework/data/persistent.h"
#include "framework/data/identquote.h"

#include "framework/core/loadconsts.h"
#include "framework/core/objectfactory.h"
#include "framework/core/records.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"

IMPLEMENT_DYNAMIC(CPersistentObject, CDBPermissionsObject)

namespace {

// Aliases given back by destroyed objects (oldest first): the module's alias pool
// (g_tableAliasPool, loadconsts.h); and the counter of new aliases.
CStringArray& FreeAliases() { return orv::core::TableAliasPool(); }
long g_aliasCounter = 0;

}  // namespace

CPersistentObject::CPersistentObject() {
    SetTableAlias(nullptr);
    m_connectionName = L"D_CONNECT";
}

CPersistentObject::~CPersistentObject() {
    // The virtual EndEdit of a derived class is gone by now; the lock is let go here.
    if (m_editLocked && m_lockMode == POLOCK_SQLOBJECT && m_sqlObject) m_sqlObject->UnlockRowHook();
    m_editLocked = FALSE;
    delete m_sqlObject;
    m_sqlObject = nullptr;
    m_needsSetup = TRUE;
    FreeAliases().Add(m_tableAlias);
}

// ---- connection and SQL object ----------------------------------------------------------

CSQLObject* CPersistentObject::GetSQLObject() {
    if (!m_sqlObject) {
        CSuperApp* app = GetSuperApp();
        CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
        if (factory) m_sqlObject = factory->CreateSQLObject(m_connectionName);
    }
    return m_sqlObject;
}

CSQLObject* CPersistentObject::OpenQuery(LPCTSTR sql, BOOL bindColumns, BOOL scrollable, int rowsetSize,
                                         int cursorKind) {
    CSQLObject* query = GetSQLObject();
    if (!query) return nullptr;
    m_currentPage = -1;
    query->SetRowsetSize(scrollable ? rowsetSize : 1);
    return query->ExecDirect(sql, bindColumns, scrollable, cursorKind) ? query : nullptr;
}

BOOL CPersistentObject::ReleaseSQLObject() {
    EndEdit();
    delete m_sqlObject;
    m_sqlObject = nullptr;
    m_needsSetup = TRUE;
    return TRUE;
}

BOOL CPersistentObject::HasSQLError() {
    if (!m_sqlObject) return TRUE;
    int status = m_sqlObject->GetStatus();
    return status != DBSTATUS_SUCCESS && status != DBSTATUS_SUCCESS_WITH_INFO;
}

BOOL CPersistentObject::SetLockMode(int mode) {
    m_lockMode = mode;
    m_needsSetup = TRUE;
    return TRUE;
}

BOOL CPersistentObject::ReadTablePrivileges(CSQLObject* sqlObject, LPCTSTR grantee) {
    m_permissions = 0;
    CSQLObject* query = sqlObject ? sqlObject : GetSQLObject();
    if (!query) return FALSE;
    CString user;
    if (grantee)
        user = grantee;
    else
        query->GetDatabaseUserName(user);
    const CString table = GetRawTableName();
    CString escape;
    if (!query->GetSearchEscape(escape)) escape.Empty();
    // The catalogue matches names exactly: a name the statements use unquoted is looked up as
    // the server keeps it.
    const CString pattern =
        orv::data::SearchPatternOf(UsesQuoteIdentifiers() ? table : query->GetStoredIdentifier(table), escape);
    if (!query->QueryTablePrivileges(pattern)) return FALSE;
    CString name;
    int bits = 0;
    while (query->FetchNext() && query->FetchTablePrivilege(name, &bits, user)) {
        if (name.CompareNoCase(table) == 0) SetPermissionBits(static_cast<DWORD>(bits), TRUE);
    }
    query->CloseStatement();
    return TRUE;
}

BOOL CPersistentObject::CallSQLObjectHook() {
    CSQLObject* sql = GetSQLObject();
    return sql ? sql->ReservedStatementHook() : FALSE;
}

// ---- row operations -----------------------------------------------------------------------

CSQLObject* CPersistentObject::OpenKeptQuery(LPCTSTR sql) {
    CSQLObject* query = GetSQLObject();
    if (!query) return nullptr;
    m_currentPage = -1;
    query->SetRowsetSize(1);
    return query->ExecuteKeptQuery(sql, [this] { return BindStatementValues(); }) ? query : nullptr;
}

BOOL CPersistentObject::LoadRecord(CMapWordToString* key) {
    m_loadFoundNoRow = FALSE;
    CString& sql = m_loadStatement;
    sql.Empty();
    // Where the SQL object keeps statements prepared, key values with a bound form go as
    // parameters, so that the next lookup runs the same statement with new values.
    CSQLObject* sqlObject = GetSQLObject();
    BOOL bound = FALSE;
    if (sqlObject && sqlObject->CanKeepStatements()) {
        if (!BuildBoundSelectStatement(sql, key, bound)) return FALSE;
    } else if (!BuildSelectStatement(sql, key)) {
        return FALSE;
    }
    // One row by its key: a forward-only cursor, which the driver need not materialise. The
    // next lookup names the same columns, so their bindings are kept for it (the key differs).
    if (sqlObject) sqlObject->SetResultShape(GetSelectShape());
    CSQLObject* query = bound ? OpenKeptQuery(sql) : OpenQuery(sql, TRUE, FALSE, 1, DBCURSOR_BEST);
    if (sqlObject) sqlObject->SetResultShape(nullptr);
    if (!query) return FALSE;
    // The status of the fetch, read before the close sets its own: only "no data" means no row.
    if (!query->FetchNext()) {
        m_loadFoundNoRow = query->GetStatus() == DBSTATUS_NO_DATA;
        query->CloseStatement();
        return FALSE;
    }
    if (!ReadValuesFromQuery()) {
        query->CloseStatement();
        return FALSE;
    }
    // Read to the end before closing (see ReadCount): a key names one row, so this is one
    // more fetch that finds nothing.
    while (query->FetchNext()) {
    }
    query->CloseStatement();
    OnRecordLoaded();
    return TRUE;
}

BOOL CPersistentObject::BeginTransaction() { return m_sqlObject ? m_sqlObject->BeginTransaction(nullptr) : FALSE; }
BOOL CPersistentObject::CommitTransaction() { return m_sqlObject ? m_sqlObject->CommitTransaction(nullptr) : FALSE; }
BOOL CPersistentObject::RollbackTransaction() {
    return m_sqlObject ? m_sqlObject->RollbackTransaction(nullptr) : FALSE;
}

int CPersistentObject::StateAfterSave() {
    if (IsReadOnly()) return PORECORD_SHOWN;
    CMapWordToString key;
    GetKeyValues(key);
    if (HasPermission(DBRIGHT_UPDATE) && CheckAccessHook(DBRIGHT_UPDATE, &key)) {
        if (HasPermission(DBRIGHT_DELETE) && CheckAccessHook(DBRIGHT_DELETE, &key)) return PORECORD_EDIT_DELETE;
        return PORECORD_EDIT;
    }
    return PORECORD_SHOWN;
}

int CPersistentObject::PrepareSave(CMapWordToString* key, long long* rowsAffected, CString& sql, BOOL& answer,
                                   BOOL* bound) {
    const int state = GetRecordState();
    answer = FALSE;
    if (bound) *bound = FALSE;
    if (state != PORECORD_EDIT && state != PORECORD_NEW && state != PORECORD_EDIT_DELETE) return -1;
    // Bound values where the SQL object keeps statements prepared; never for the optimistic
    // check, which extends the literal UPDATE.
    const bool optimistic = !m_versions.IsEmpty() && m_lockMode == POLOCK_OPTIMISTIC;
    auto keeps = [this, bound, optimistic] {
        CSQLObject* query = bound && !optimistic ? GetSQLObject() : nullptr;
        return query && query->CanKeepStatements();
    };
    if (state == PORECORD_NEW) {
        if (keeps()) return BuildBoundInsertStatement(sql, *bound) ? 1 : -1;
        return BuildInsertStatement(sql) ? 1 : -1;
    }
    if (IsUnchanged()) {
        if (rowsAffected) *rowsAffected = -2;
        answer = TRUE;
        return 0;
    }
    if (keeps()) return BuildBoundUpdateStatement(sql, key, *bound) ? 1 : -1;
    if (!BuildUpdateStatement(sql, key)) return -1;
    if (optimistic) {
        answer = CheckConcurrentChange(orv::TextOrId(sql), rowsAffected);
        return 0;
    }
    return 1;
}

BOOL CPersistentObject::SaveRecord(CMapWordToString* key, long long* rowsAffected) {
    const int state = GetRecordState();
    CString sql;
    BOOL answer = FALSE;
    BOOL bound = FALSE;
    const int prepared = PrepareSave(key, rowsAffected, sql, answer, &bound);
    if (prepared <= 0) return prepared == 0 ? answer : FALSE;
    long long rows = bound ? ExecuteBoundStatement(sql) : ExecuteStatement(sql);
    if (rows == -1) return FALSE;
    if (rowsAffected) *rowsAffected = rows;
    OnRecordSaved();
    if (state == PORECORD_NEW || state == PORECORD_EDIT_DELETE) m_recordState = StateAfterSave();
    return TRUE;
}

BOOL CPersistentObject::CheckConcurrentChange(const orv::TextOrId& updateStatement, long long* rowsAffected) {
    const int state = GetRecordState();
    RefreshVersionValues();
    if (m_versions.IsEmpty() || m_lockMode != POLOCK_OPTIMISTIC) return FALSE;
    CString statement;
    updateStatement.Resolve(statement);
    POSITION pos = m_versions.GetStartPosition();
    CString column, literal;
    m_versions.GetNextAssoc(pos, column, literal);
    // The version value is written into the statement as it stands: only a hexadecimal
    // literal may go there, anything else could widen the UPDATE to other rows.
    if (!literal.IsEmpty() && !IsSqlHexText(literal)) return FALSE;
    // The column is named as the fields name it in the statement it extends.
    if (m_quoteIdentifiers) column = orv::data::QuoteIdentifier(column, m_quoteString);
    CString guarded = statement;
    if (!literal.IsEmpty())
        guarded += L" AND " + column + L" = " + literal;
    else
        guarded += L" AND " + column + L" IS NULL ";
    long long rows = ExecuteStatement(guarded);
    if (rows == -1) return FALSE;
    if (rows < 1) {
        CSuperApp* app = GetSuperApp();
        if (app && app->AskYesNoById(IDS_CONCURRENT_CHANGE) == IDYES) {
            rows = ExecuteStatement(statement);
            if (rows == -1) return FALSE;
        } else {
            // Nothing was stored: the edits stay changes, the state stays as it was.
            if (rowsAffected) *rowsAffected = -1;
            return TRUE;
        }
    }
    if (rowsAffected) *rowsAffected = rows;
    m_recordState = (state == PORECORD_NEW || state == PORECORD_EDIT_DELETE) ? PORECORD_EDIT_DELETE : PORECORD_EDIT;
    return OnRecordSaved();
}

BOOL CPersistentObject::DeleteRecord(CMapWordToString* key, long long* rowsAffected) {
    CString sql;
    if (!BuildDeleteStatement(sql, key)) return FALSE;
    CSQLObject* query = OpenQuery(sql, FALSE, FALSE, 1, DBCURSOR_BEST);
    if (!query) return FALSE;
    if (rowsAffected) *rowsAffected = query->GetRowCount();
    OnRecordDeleted();
    query->CloseStatement();
    return TRUE;
}

namespace {

long long ReadCount(CSQLObject* query) {
    if (!query) return -1;
    CString text;
    long long count = -1;
    if (query->FetchNext() && query->GetColumnText(1, text, DBFT_VARCHAR)) {
        count = text.IsEmpty() ? 0 : wcstoll(text, nullptr, 10);
        // Read to the end before closing: with the SQLite3 driver, closing a statement with a
        // row pending cancels it in a way that interrupts the next statement of another
        // object on the same connection.
        while (query->FetchNext()) {
        }
    }
    query->CloseStatement();
    return count;
}

}  // namespace

long long CPersistentObject::CountRows(const orv::TextOrId& condition) {
    CString sql;
    if (!BuildCountStatement(sql, condition)) return -1;
    return ReadCount(OpenQuery(sql, TRUE, FALSE, 1, DBCURSOR_BEST));
}

long long CPersistentObject::CountByKey(CMapWordToString* key) {
    CString sql;
    if (!BuildKeyCountStatement(sql, key)) return -1;
    return ReadCount(OpenQuery(sql, TRUE, FALSE, 1, DBCURSOR_BEST));
}

BOOL CPersistentObject::FetchNextRecord() {
    if (!m_sqlObject || !m_sqlObject->FetchNext()) return FALSE;
    return ReadValuesFromQuery();
}

BOOL CPersistentObject::FetchPriorRecord() {
    if (!m_sqlObject || !m_sqlObject->FetchPrior()) return FALSE;
    return ReadValuesFromQuery();
}

BOOL CPersistentObject::CloseQuery() { return m_sqlObject ? m_sqlObject->CloseStatement() : FALSE; }

int CPersistentObject::GetCursorSupport() {
    if (!m_sqlObject) return 0;
    int best = 0;
    return m_sqlObject->GetScrollSupport(DBCURSOR_BEST, &best);
}

BOOL CPersistentObject::IsQueryScrollable() {
    auto* odbc = m_sqlObject ? dynamic_cast<CODBCObject*>(m_sqlObject) : nullptr;
    return odbc ? odbc->IsScrollable() : FALSE;
}

BOOL CPersistentObject::PositionInPage(long long index) {
    const long long pageSize = m_sqlObject->GetRowsetSize();
    long long fetched = m_sqlObject->GetRowsFetched();
    if (fetched < 0) fetched = 0;
    const long long first = m_currentPage * pageSize;
    if (index < first || index >= first + fetched) return FALSE;
    const long long current = m_sqlObject->GetCurrentRow();
    if (!m_sqlObject->MoveWithinRowset(static_cast<int>(index - (first + current)))) return FALSE;
    return ReadValuesFromQuery();
}

void CPersistentObject::MoveToLastFetchedRow() {
    // From the last row of the rowset every fetch reads a new rowset.
    const long long fetched = m_sqlObject->GetRowsFetched();
    const long long current = m_sqlObject->GetCurrentRow();
    if (fetched > 0 && current < fetched) m_sqlObject->MoveWithinRowset(static_cast<int>(fetched - current - 1));
}

BOOL CPersistentObject::FetchPage(long long page) {
    const long long pageSize = m_sqlObject->GetRowsetSize() > 0 ? m_sqlObject->GetRowsetSize() : 1;
    MoveToLastFetchedRow();
    return page == 0 ? m_sqlObject->FetchFirst() : m_sqlObject->FetchAbsolute(page * pageSize + 1);
}

long long CPersistentObject::FindLastRow() {
    CSQLObject* query = m_sqlObject;
    const long long pageSize = query->GetRowsetSize() > 0 ? query->GetRowsetSize() : 1;
    MoveToLastFetchedRow();
    long long last = query->FetchLast() ? query->GetRowNumber(2) - 1 : -1;
    if (last > -1) return last;
    // The driver cannot number its rows, or finds no last rowset in a result shorter than one
    // rowset (MariaDB's answers "no data" there): walk the pages until one is not full. An
    // empty result has no first page either.
    if (query->GetStatus() != DBSTATUS_SUCCESS && query->GetStatus() != DBSTATUS_SUCCESS_WITH_INFO &&
        query->GetStatus() != DBSTATUS_NO_DATA)
        return -1;
    long long page = 0;
    if (!FetchPage(0)) return -1;
    for (;;) {
        long long fetched = query->GetRowsFetched();
        if (fetched < pageSize) return page * pageSize + fetched - 1;
        if (!FetchPage(page + 1)) return page * pageSize + fetched - 1;
        if (query->GetRowsFetched() <= 0) return page * pageSize + fetched - 1;
        ++page;
    }
}

BOOL CPersistentObject::GoToRecord(long long index) {
    CSQLObject* query = m_sqlObject;
    if (!query) return FALSE;
    const long long pageSize = query->GetRowsetSize() > 0 ? query->GetRowsetSize() : 1;
    if (index == -1) {
        index = FindLastRow();
        m_currentPage = -1;
        if (index <= -1) return FALSE;
        // The last row itself, on its page (the last rowset need not start on a page).
        if (!FetchPage(index / pageSize)) return FALSE;
        m_currentPage = index / pageSize;
        return PositionInPage(index);
    }
    if (index < 0) return FALSE;
    if (m_currentPage == -1) {
        if (!query->FetchNext()) return FALSE;
        m_currentPage = 0;
        // The first page is there now; the asked row is positioned like any other.
    }
    long long fetched = query->GetRowsFetched();
    if (fetched < 0) fetched = 0;
    const long long first = m_currentPage * pageSize;
    if (index >= first && index < first + fetched) return PositionInPage(index);

    const long long page = index / pageSize;
    if (page == m_currentPage) return FALSE;  // beyond the rows of the current page
    BOOL ok;
    if (page == m_currentPage + 1) {
        MoveToLastFetchedRow();
        ok = query->FetchNext();
    } else {
        // Another page by its position: a driver's prior rowset need not start on a page.
        ok = FetchPage(page);
    }
    if (!ok) {
        m_currentPage = -1;  // the position is unknown: the next call starts again
        return FALSE;
    }
    m_currentPage = page;
    return PositionInPage(index);
}

BOOL CPersistentObject::SetMaxRows(long long rows) { return m_sqlObject ? m_sqlObject->SetMaxRows(rows) : FALSE; }

CSQLObject* CPersistentObject::OpenList(CMapWordToString* criteria) {
    CString sql;
    if (!BuildListQuery(sql, criteria)) return nullptr;
    return OpenQuery(sql, TRUE, TRUE, m_pageSize, DBCURSOR_BEST);
}

// ---- editing --------------------------------------------------------------------------------

BOOL CPersistentObject::NeedsSaving() { return !(m_recordState != PORECORD_EDIT_DELETE && IsUnchanged()); }

BOOL CPersistentObject::BeginEdit() {
    const int state = GetRecordState();
    if (state != PORECORD_EDIT && state != PORECORD_EDIT_DELETE) return FALSE;
    if (m_needsSetup) {
        CSQLObject* sql = GetSQLObject();
        if (!sql || !sql->SupportsLocking(m_lockMode)) return FALSE;
        m_needsSetup = FALSE;
    }
    EndEdit();
    switch (m_lockMode) {
    case POLOCK_NONE:
        return TRUE;
    case POLOCK_OPTIMISTIC:
        m_editLocked = RefreshVersionValues();
        if (!m_editLocked) m_versions.RemoveAll();
        break;
    case POLOCK_SQLOBJECT: {
        CString select;
        CSQLObject* sql = GetSQLObject();
        if (!sql || !BuildSelectStatement(select, nullptr)) return FALSE;
        m_editLocked = sql->LockRowHook();
        break;
    }
    default:
        break;
    }
    return m_editLocked;
}

BOOL CPersistentObject::EndEdit() {
    if (!m_editLocked) return TRUE;
    m_editLocked = FALSE;
    if (m_lockMode == POLOCK_OPTIMISTIC) {
        m_versions.RemoveAll();
        return TRUE;
    }
    if (m_lockMode == POLOCK_SQLOBJECT) return m_sqlObject ? m_sqlObject->UnlockRowHook() : FALSE;
    return TRUE;
}

int CPersistentObject::GetRecordState() const {
    if (m_readOnly && (m_recordState == PORECORD_EDIT || m_recordState == PORECORD_NEW ||
                       m_recordState == PORECORD_EDIT_DELETE))
        return PORECORD_SHOWN;
    return m_recordState;
}

void CPersistentObject::SetExtraFromTables(const CStringArray& tables) {
    CString text;
    JoinStrings(text, tables, L",");
    SetExtraFromText(text);
}

BOOL CPersistentObject::SetTableAlias(LPCTSTR alias) {
    if (alias) {
        m_tableAlias = alias;
        return TRUE;
    }
    CStringArray& pool = FreeAliases();
    if (pool.GetSize() > 0) {
        m_tableAlias = pool.GetAt(0);
        pool.RemoveAt(0);
    } else {
        m_tableAlias.Format(L"T%ld", g_aliasCounter++);
    }
    return TRUE;
}

BOOL CPersistentObject::GetTableName(CString& name) const {
    name = GetRawTableName();
    if (m_quoteIdentifiers) name = orv::data::QuoteQualifiedIdentifier(name, m_quoteString);
    return TRUE;
}

BOOL CPersistentObject::RefreshVersionValues() {
    return m_lockMode == POLOCK_OPTIMISTIC ? GetVersionValues(m_versions) : FALSE;
}

BOOL CPersistentObject::SendRecordMail(UINT id) {
    if (!CanSendMail()) return FALSE;
    CString subject, text, path, name;
    if (!GetMailFields(id, subject, text, path, name)) return FALSE;
    CSuperApp* app = GetSuperApp();
    return app ? app->SendMail(subject, text, path, name, 0, nullptr, nullptr) : FALSE;
}

BOOL CPersistentObject::CanSendMail() {
    CSuperApp* app = GetSuperApp();
    return m_mailAllowed && app && app->IsMapiAvailable();
}

BOOL CPersistentObject::GetMailFields(UINT, CString& subject, CString&, CString&, CString&) {
    subject = GetRawTableName();
    return TRUE;
}

BOOL CPersistentObject::SetConnectionName(const CString& name) {
    if (name == m_connectionName) return TRUE;
    if (!ReleaseSQLObject()) return FALSE;
    m_connectionName = name;
    return TRUE;
}

CPersistentObject* CPersistentObject::CopySettingsFrom(const CPersistentObject& other) {
    if (&other == this) return this;
    m_permissions = other.GetPermissions();
    SetRecordState(other.GetRecordState());
    SetConnectionName(other.GetConnectionName());
    SetLockMode(other.GetLockMode());
    SetPageSize(other.GetPageSize());
    m_quoteIdentifiers = other.m_quoteIdentifiers;
    other.GetQuoteString(m_quoteString);
    other.GetLiteralAffixes(m_literalPrefix, m_literalSuffix);
    return this;
}

long long CPersistentObject::ExecuteStatement(LPCTSTR sql) {
    CSQLObject* query = GetSQLObject();
    if (!query) return -1;
    query->SetRowsetSize(1);
    BOOL ok;
    if (!HasStatementParameters()) {
        ok = query->ExecDirect(sql, FALSE, FALSE, DBCURSOR_BEST);
    } else {
        if (!query->Prepare(sql, FALSE, DBCURSOR_BEST) || !BindStatementParameters()) return -1;
        ok = query->Execute(FALSE, m_dataCallback, m_dataContext);
    }
    if (!ok) return -1;
    long long rows = query->GetRowCount();
    query->CloseStatement();
    return rows;
}

long long CPersistentObject::ExecuteBoundStatement(LPCTSTR sql) {
    CSQLObject* query = GetSQLObject();
    if (!query) return -1;
    query->SetRowsetSize(1);
    long long rows = -1;
    if (!query->ExecuteKept(sql, [this] { return BindStatementValues(); }, rows)) return -1;
    return rows;
}

BOOL CPersistentObject::IsAccessAllowed(DWORD bits, CMapWordToString* record) {
    if (IsReadOnly() && (bits & DBRIGHT_WRITING) != 0) return FALSE;
    if (!HasPermission(bits)) return FALSE;
    return CheckAccessHook(bits, record);
}
