#include "framework/data/dbconnection.h"
#include "framework/data/identquote.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "framework/core/objectfactory.h"
#include "framework/core/superapp.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/dbtransaction.h"
#include "framework/data/dynwhereparam.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcapi.h"
#include "framework/data/odbcobject.h"
#include "framework/data/ovsqlobject.h"
#include "mapi/mapialloc.h"
#include "mapi/mapitags.h"
#include "mapi/mapiutil.h"
#include "mapi/mapix.h"

namespace {

constexpr wchar_t kDefaultName[] = L"D_CONNECT";
constexpr int kDistinctRows = 25;
constexpr WORD kStoreErrorCode = 11000;
constexpr wchar_t kRowsUnknownText[] =
    L"Can't determine affected rows. Database returns SQL_ERROR. See Orvantis Config->Advanced options: Ignore "
    L"Row(s) affected flag";

const std::map<UINT, const wchar_t*>& BuiltInTexts() {
    static const std::map<UINT, const wchar_t*> texts = {
        {IDS_LINK_NO_ROWS_AFFECTED, L"No rows affected. Table data unchanged."},
        {IDS_LINK_NO_FACTORY, L"Could not get the ObjectFactory."},
        {IDS_LINK_NO_SQL_OBJECT, L"Could not get a SQL object."},
        {IDS_LINK_NO_RECORD, L"No persistent object available."},
        {IDS_LINK_SET_VALUES, L"An error occurred during setting values."},
        {IDS_LINK_SAVE_FAILED, L"Could not save to database. (Unknown error:Database returns an empty error message.)"},
        {IDS_LINK_LOAD_FAILED, L"Could not load from database."},
        {IDS_LINK_GET_VALUES, L"An error occurred during retrieving values."},
        {IDS_LINK_NO_DATA, L"No data found in database"},
        {IDS_LINK_LOCK_ERROR, L"Error during locking database"},
        {IDS_LINK_UNLOCK_ERROR, L"Error during unlocking database"},
        {IDS_LINK_CONNECTION_ERROR, L"Error database connection"},
        {IDS_LINK_NATIVE_ERROR, L"Native database error without error description!"},
        {IDS_LINK_MEMORY_ERROR, L"Memory error connecting database"},
        {IDS_LINK_PENDING_ERROR, L"Error pending results connecting database"},
        {IDS_LINK_LOGIC_ERROR, L"Program logic error connecting database"},
        {IDS_LINK_ROW_EXISTS, L"Record already exists in database"},
        {IDS_LINK_UNKNOWN_ERROR, L"Unknown error during connecting database"},
        {IDS_LINK_GET_KEY_VALUES, L"An error occured during retrieving primary key values."},
        {IDS_LINK_MANY_ROWS,
         L"More then 1 record affected by the update statament! Check the primary keys in the Assign table dialog!"},
        {IDS_LINK_FILTER_SYNTAX, L"Syntax error filter expresion! Check filter expresion"},
        {IDS_LINK_ATTACHMENT_ERROR, L"Attachment error: %s"},
    };
    return texts;
}

CString Lower(CString text) {
    text.MakeLower();
    return text;
}

bool OnlyWhiteSpace(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n') return false;
    }
    return true;
}

[[noreturn]] void ThrowStoreError(LPCWSTR text) { AfxThrowOleDispatchException(kStoreErrorCode, text); }

}  // namespace

IMsgStore* OpenStoreOfFolderByProfile(const CString& folderEntryId) {
    CString hex = folderEntryId;
    std::vector<BYTE> id(static_cast<std::size_t>(hex.GetLength()) / 2 + 1);
    IMAPISession* session = nullptr;
    if (FAILED(MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_USE_DEFAULT, &session)) || !session)
        ThrowStoreError(L"CMAPIItems::GetStore(): m_ptrSession == NULL. Can't get MAPI session");
    std::unique_ptr<IMAPISession, void (*)(IMAPISession*)> sessionOwner(session,
                                                                         [](IMAPISession* s) { s->Release(); });
    ULONG type = 0;
    IUnknown* folder = nullptr;
    LPSPropValue storeId = nullptr;
    if (hex.IsEmpty() || !FBinFromHex(hex.GetBuffer(), id.data()) ||
        FAILED(session->OpenEntry(static_cast<ULONG>(hex.GetLength() / 2), reinterpret_cast<LPENTRYID>(id.data()),
                                  nullptr, MAPI_BEST_ACCESS, &type, &folder)) ||
        !folder || FAILED(HrGetOneProp(static_cast<IMAPIProp*>(folder), PR_STORE_ENTRYID, &storeId))) {
        if (folder) folder->Release();
        ThrowStoreError(L"MAPIItems:Can't get MAPI Store ID");
    }
    folder->Release();
    IMsgStore* store = nullptr;
    const HRESULT hr = session->OpenMsgStore(0, storeId->Value.bin.cb, reinterpret_cast<LPENTRYID>(storeId->Value.bin.lpb),
                                             nullptr, MDB_NO_DIALOG | MAPI_BEST_ACCESS, &store);
    MAPIFreeBuffer(storeId);
    if (FAILED(hr) || !store) {
        CString text;
        text.Format(L"CMAPIItems::GetStore:Can't open MAPI MsgStore:0x%08X", static_cast<unsigned>(hr));
        ThrowStoreError(text);
    }
    return store;
}

namespace {

FolderStoreOpener& StoreOpener() {
    static FolderStoreOpener opener = OpenStoreOfFolderByProfile;
    return opener;
}

AddressEntrySmtpReader& SmtpReader() {
    static AddressEntrySmtpReader reader;
    return reader;
}

// A row's values as texts; a column that cannot be read is empty.
void ReadRow(CSQLObject* statement, CColumnValues& row) {
    row.RemoveAll();
    statement->GetRowValues(row);
}

}  // namespace

CString LoadLinkText(UINT id) {
    CString text;
    if (CSuperApp* app = GetSuperApp(); app && app->LoadMessageText(text, id) && !text.IsEmpty()) return text;
    const auto& texts = BuiltInTexts();
    const auto it = texts.find(id);
    return it == texts.end() ? CString() : CString(it->second);
}

void SetFolderStoreOpener(FolderStoreOpener opener) {
    StoreOpener() = opener ? std::move(opener) : FolderStoreOpener(OpenStoreOfFolderByProfile);
}
void SetAddressEntrySmtpReader(AddressEntrySmtpReader reader) { SmtpReader() = std::move(reader); }

// ---- construction -----------------------------------------------------------------------------

CDBConnection::CDBConnection(CExternErrorHandler* handler, LPCTSTR connectionName)
    : m_connectionName(connectionName ? connectionName : L""), m_handler(handler) {}

CDBConnection::~CDBConnection() {
    delete m_record;
    m_record = nullptr;
    if (m_closeOnDestroy && !m_shared) ReleaseSQLObject();
}

CString CDBConnection::ConnectionName() const {
    return m_connectionName.IsEmpty() ? CString(kDefaultName) : m_connectionName;
}

CODBCObject* CDBConnection::FindSQLObject() const {
    CSuperApp* app = GetSuperApp();
    return app ? dynamic_cast<CODBCObject*>(app->FindConnection(ConnectionName())) : nullptr;
}

CSQLObject* CDBConnection::MakeStatement() {
    CODBCObject* sql = FindSQLObject();
    return sql ? sql->Clone() : nullptr;
}

void CDBConnection::CloseStatement(CSQLObject* statement) {
    if (!statement) return;
    auto* odbc = dynamic_cast<CODBCObject*>(statement);
    if (odbc && odbc->IsMySQLFamily())
        odbc->FreeStatement();
    else
        statement->CloseStatement();
}

HRESULT CDBConnection::Check(HRESULT hr) { return m_handler ? m_handler->CheckResult(hr) : hr; }

HRESULT CDBConnection::Report(const CString& text, HRESULT hr) {
    if (m_handler) hr = m_handler->ReportError(text, hr);
    return Check(hr);
}

void CDBConnection::ReleaseSQLObject() {
    EndKeptQueries();
    CSuperApp* app = GetSuperApp();
    if (!app) return;
    if (CSQLObject* sql = app->FindConnection(ConnectionName())) {
        sql->Disconnect();
        app->RemoveConnection(ConnectionName());
    }
}

void CDBConnection::SetRecord(CDynamicPersistentObject* record) {
    if (record == m_record) return;
    delete m_record;
    m_record = record;
}

// ---- lifetime and settings --------------------------------------------------------------------

HRESULT CDBConnection::Disconnect() {
    EndKeptQueries();
    delete m_record;
    m_record = nullptr;
    if (!m_shared) ReleaseSQLObject();
    return S_OK;
}

HRESULT CDBConnection::GetCloseOnDestroy(int* out) {
    if (!out) return E_INVALIDARG;
    *out = m_closeOnDestroy;
    return S_OK;
}

HRESULT CDBConnection::SetCloseOnDestroy(int on) {
    m_closeOnDestroy = on;
    return S_OK;
}

HRESULT CDBConnection::GetTimeout(int* out) {
    if (!out) return E_INVALIDARG;
    *out = m_timeout;
    return S_OK;
}

HRESULT CDBConnection::SetTimeout(unsigned seconds) {
    // Long time-outs are kept as given; a negative count (wrapped above INT_MAX) reads as the default.
    m_timeout = seconds > static_cast<unsigned>(INT_MAX) ? 30 : static_cast<int>(seconds);
    return S_OK;
}

HRESULT CDBConnection::GetRowsAffected(int* out) {
    if (!out) return E_INVALIDARG;
    *out = m_rowsAffected;
    return S_OK;
}

const COutlookUserInfo* CDBConnection::GetOutlookUserInfo() { return &m_outlookUser; }
CExchangeFolderInfo* CDBConnection::GetFolderInfo() { return &m_folderOwner; }

HRESULT CDBConnection::SetOutlookUser(const COutlookUserInfo& user) {
    m_outlookUser.m_email = user.m_email;
    m_outlookUser.m_userName = user.m_userName;
    return S_OK;
}

// ---- connecting ---------------------------------------------------------------------------------

HRESULT CDBConnection::Connect(CString& dataSource, CString& login, CString& password, BOOL byConnectionString,
                               BOOL rawSession) {
    HRESULT hr = S_OK;
    CSuperApp* app = GetSuperApp();
    CODBCObject* sql = FindSQLObject();
    if (sql && rawSession && sql->IsMySQLFamily()) {
        Disconnect();
        sql = nullptr;
    }
    if (!sql) {
        CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
        std::unique_ptr<CSQLObject> made(factory ? factory->CreateSQLObject(nullptr) : nullptr);
        auto* odbc = dynamic_cast<CODBCObject*>(made.get());
        if (!odbc) {
            if (m_handler) m_handler->ReportError(LoadLinkText(IDS_LINK_NO_FACTORY), E_FAIL);
            return Check(E_FAIL);
        }
        // A raw session leaves out the MySQL set-up after connecting once.
        if (auto* ovsql = dynamic_cast<COVSQLObject*>(odbc)) ovsql->SetSkipMySQLOptions(rawSession);
        CString error;
        BOOL connected = FALSE;
        if (byConnectionString) {
            connected = odbc->ConnectBrowse(dataSource, m_timeout, 0, &error);
            // Drivers without browsing (SQLite3, psqlodbc) get the connection string as it
            // stands, completed by the driver.
            if (!connected) {
                error.Empty();
                connected = odbc->ConnectWithString(dataSource, m_timeout, FALSE, &error);
            }
        } else {
            connected = odbc->ConnectDataSource(dataSource, login, password, nullptr, m_timeout, FALSE, &error, FALSE);
        }
        if (!connected) {
            if (!error.IsEmpty() && m_handler) m_handler->ReportError(error, E_FAIL);
            return Check(E_FAIL);
        }
        if (!app->RegisterConnection(ConnectionName(), odbc)) {
            if (m_handler) m_handler->ReportError(L"Can't store connection", E_FAIL);
            return Check(E_FAIL);
        }
        made.release();
        m_dataSource = dataSource;
        m_login = login;
        m_password = password;
        sql = odbc;
    }
    if (sql) sql->SetQueryTimeout(m_timeout);
    return Check(hr);
}

HRESULT CDBConnection::GetDataSources(CStringArray& out) {
    CSuperApp* app = GetSuperApp();
    CObjectFactory* factory = app ? app->GetObjectFactory() : nullptr;
    std::unique_ptr<CSQLObject> made(factory ? factory->CreateSQLObject(nullptr) : nullptr);
    auto* odbc = dynamic_cast<CODBCObject*>(made.get());
    if (!odbc) return E_FAIL;
    out.RemoveAll();
    CString name;
    for (int direction = SQL_FETCH_FIRST; odbc->GetDataSourceEntry(direction, name, nullptr);
         direction = SQL_FETCH_NEXT)
        out.Add(name);
    ListFileDsns(out);
    return S_OK;
}

HRESULT CDBConnection::GetDatabaseUser(CString& login, CString& userName) {
    CODBCObject* sql = FindSQLObject();
    if (!sql) return ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);
    login = sql->GetLogin();
    userName.Empty();
    if (!sql->GetDatabaseUserName(userName)) userName.Empty();
    return S_OK;
}

BOOL CDBConnection::GetIdentifierQuoteChar(CString& out) {
    out.Empty();
    CODBCObject* sql = FindSQLObject();
    if (!sql) {
        ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);
        return FALSE;
    }
    if (!sql->GetInfoString(SQL_IDENTIFIER_QUOTE_CHAR, out)) out.Empty();
    out.Trim();
    return !out.IsEmpty();
}

void CDBConnection::GetQuotedTableName(CString& out, const CString& name) {
    CDynamicPersistentObject writer;
    writer.SetRawTableName(name);
    CString quote;
    if (m_quoteIdentifiers && FindSQLObject()) GetIdentifierQuoteChar(quote);
    writer.SetQuoteChar(quote);
    writer.GetTableName(out);
}

// ---- catalogue ----------------------------------------------------------------------------------

HRESULT CDBConnection::GetTables(CString& dataSource, CString& login, CString& password, CStringArray& out,
                                 BOOL includeSystem) {
    HRESULT hr = Connect(dataSource, login, password, FALSE, FALSE);
    if (FAILED(hr)) return Check(hr);
    std::unique_ptr<CSQLObject> statement(MakeStatement());
    auto* odbc = dynamic_cast<CODBCObject*>(statement.get());
    if (!odbc) return ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);
    out.RemoveAll();
    odbc->SetRowsetSize(1);
    if (!odbc->AllocStatement() || !odbc->CheckSqlReturn(odbc->OdbcTables(nullptr, nullptr, nullptr, nullptr)) ||
        !odbc->BindColumns(0, FALSE))
        return Report(GetLastErrorText(odbc), E_FAIL);
    // The tables of the connected database only: a driver whose catalogue spans the server
    // (MariaDB's lists every database the user sees, naming it only as the catalogue) would
    // otherwise offer another database's tables under a name that means this one's.
    CString database;
    if (!odbc->GetDatabaseName(database)) database.Empty();
    CStringArray system;
    while (odbc->FetchNext()) {
        CString catalog, schema, table, type;
        if (!odbc->GetColumnText(1, catalog, DBFT_VARCHAR)) catalog.Empty();
        if (!database.IsEmpty() && !catalog.IsEmpty() && catalog.CompareNoCase(database) != 0) continue;
        if (!odbc->GetColumnText(2, schema, DBFT_VARCHAR)) schema.Empty();
        if (!odbc->GetColumnText(3, table, DBFT_VARCHAR)) continue;
        if (!odbc->GetColumnText(4, type, DBFT_VARCHAR)) type.Empty();
        const CString entry = schema.IsEmpty() ? table : schema + L"." + table;
        if (!includeSystem && Lower(type).Find(L"system") >= 0)
            system.Add(entry);
        else
            out.Add(entry);
    }
    CloseStatement(odbc);
    if (out.IsEmpty() && !system.IsEmpty()) out.Copy(system);
    return S_OK;
}

HRESULT CDBConnection::ConnectAndGetColumns(CString& dataSource, CString& login, CString& password, CString& table,
                                            CStringArray& out) {
    const HRESULT hr = Connect(dataSource, login, password, FALSE, FALSE);
    if (FAILED(hr)) return Check(hr);
    return GetColumns(table, out);
}

void CorrectColumnType(const CString& typeName, CString& dataType, CString& length, BOOL oracle) {
    if (!oracle) {
        if (typeName == L"date")
            dataType = L"91";
        else if (typeName == L"time")
            dataType = L"92";
    }
    if (typeName == L"datetime2" && dataType == L"-9") dataType = L"93";
    if (dataType == L"0" || dataType == L"-") {
        if (typeName.Find(L"timestamp") >= 0)
            dataType = L"93";
        else if (typeName.Find(L"float") >= 0)
            dataType = L"6";
        else if (typeName.Find(L"double") >= 0)
            dataType = L"8";
        else if (typeName == L"time")
            dataType = L"92";
        else if (typeName.Find(L"nvarchar") >= 0)
            dataType = L"-9";
        else if (typeName.Find(L"nchar") >= 0)
            dataType = L"-8";
        else if (typeName == L"clob")
            dataType = L"-1";
        else if (typeName == L"nclob")
            dataType = L"-10";
        else if (typeName == L"blob")
            dataType = L"-3";
        else if (typeName == L"tinyint")
            dataType = L"5";
        else
            dataType = L"12";
    }
    const long type = wcstol(dataType, nullptr, 10);
    if (type == -9 || type == -8) length.Format(L"%ld", wcstol(length, nullptr, 10) / 2);
    if (length == L"0") {
        if (typeName == L"varchar")
            dataType = L"-1";
        else if (typeName == L"nvarchar")
            dataType = L"-10";
    }
}

// The column catalogue, one line per column, its type corrected by CorrectColumnType. A table
// name "schema.table" is split (the caller's text keeps the table), except on the Access
// driver, whose table names keep their dots.
HRESULT CDBConnection::GetColumns(CString& table, CStringArray& out) {
    out.RemoveAll();
    CODBCObject* sql = FindSQLObject();
    if (!sql) return ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);
    const CString driver = Lower(sql->GetDriverName());
    const CString dbms = Lower(sql->GetDBMSName());
    std::unique_ptr<CSQLObject> statement(sql->Clone());
    auto* odbc = dynamic_cast<CODBCObject*>(statement.get());
    if (!odbc) return ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);

    CString schema;
    bool hasSchema = false;
    if (driver.Find(L"odbcjt32.dll") < 0) {
        const int dot = table.Find(L'.');
        if (dot >= 0 && dot + 1 < table.GetLength()) {
            schema = table.Left(dot);
            hasSchema = !schema.IsEmpty();
            table = table.Mid(dot + 1);
        }
    }
    const LPCWSTR schemaArg = hasSchema ? static_cast<LPCWSTR>(schema) : nullptr;
    const bool oracle = dbms.Find(L"oracle") >= 0;
    // The column catalogue takes search patterns: "_" and "%" of a name must match only
    // themselves, or the columns of look-alike tables (a_b and axb) would mix in.
    CString escape;
    if (!sql->GetSearchEscape(escape)) escape.Empty();
    const CString tablePattern = orv::data::SearchPatternOf(table, escape);
    const CString schemaPattern = orv::data::SearchPatternOf(schema, escape);

    CHashTable keys;
    if (odbc->QueryPrimaryKeys(table, schemaArg)) {
        while (odbc->FetchNext()) {
            CString name;
            if (odbc->GetColumnText(4, name, DBFT_VARCHAR)) keys.Add(name);
        }
    }
    CloseStatement(odbc);

    if (!odbc->QueryTableColumns(tablePattern, hasSchema ? static_cast<LPCWSTR>(schemaPattern) : nullptr))
        return S_OK;
    while (odbc->FetchNext()) {
        CString name, dataType, typeName, length, nullable;
        odbc->GetColumnText(4, name, DBFT_VARCHAR);
        odbc->GetColumnText(5, dataType, DBFT_VARCHAR);
        odbc->GetColumnText(6, typeName, DBFT_VARCHAR);
        odbc->GetColumnText(8, length, DBFT_VARCHAR);
        odbc->GetColumnText(11, nullable, DBFT_VARCHAR);
        const CString required = nullable == L"1" ? L"0" : L"1";
        typeName.MakeLower();

        CorrectColumnType(typeName, dataType, length, oracle);
        const CString key = keys.Contains(name) ? L"1" : L"0";
        out.Add(name + L"\t" + dataType + L"\t" + length + L"\t" + required + L"\t" + key);
    }
    CloseStatement(odbc);
    return S_OK;
}

HRESULT CDBConnection::GetPrimaryKeyColumns(CString& dataSource, CString& login, CString& password, CString& table,
                                            CStringArray& out) {
    const HRESULT hr = Connect(dataSource, login, password, FALSE, FALSE);
    if (FAILED(hr)) return hr;
    std::unique_ptr<CSQLObject> statement(MakeStatement());
    auto* odbc = dynamic_cast<CODBCObject*>(statement.get());
    if (!odbc) return ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);
    out.RemoveAll();
    if (odbc->QueryPrimaryKeys(table, nullptr)) {
        while (odbc->FetchNext()) {
            CString name;
            if (odbc->GetColumnText(4, name, DBFT_VARCHAR)) out.Add(name);
        }
    }
    CloseStatement(odbc);
    return S_OK;
}

HRESULT CDBConnection::GetDistinctValues(CString& dataSource, CString& login, CString& password, CString& table,
                                         CString& column, CRowsArray& out) {
    out.RemoveAll();
    const HRESULT hr = Connect(dataSource, login, password, FALSE, FALSE);
    if (FAILED(hr)) return Check(hr);
    std::unique_ptr<CSQLObject> statement(MakeStatement());
    if (!statement) return ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);
    CString quotedColumn, quotedTable;
    GetQuotedTableName(quotedColumn, column);
    GetQuotedTableName(quotedTable, table);
    auto run = [&](LPCWSTR pattern) {
        CString sql;
        sql.Format(pattern, static_cast<LPCWSTR>(quotedColumn), static_cast<LPCWSTR>(quotedTable));
        statement->SetMaxRows(kDistinctRows);
        statement->SetRowsetSize(kDistinctRows);
        statement->SetAsyncExecution(TRUE);
        return statement->ExecDirect(sql, TRUE);
    };
    bool distinct = true;
    if (!run(L"select distinct %s from %s")) {
        distinct = false;
        if (!run(L"select %s from %s")) return Check(S_OK);
    }
    CHashTable seen;
    while (out.GetSize() < kDistinctRows && statement->FetchNext()) {
        CColumnValues row;
        ReadRow(statement.get(), row);
        if (!distinct) {
            const CString first = row.IsEmpty() ? CString() : row[0];
            if (seen.Contains(first)) continue;
            seen.Add(first);
        }
        out.Add(row);
    }
    CloseStatement(statement.get());
    return Check(S_OK);
}

// ---- statements ---------------------------------------------------------------------------------

HRESULT CDBConnection::QueryRows(CString* statement, int rowsetSize, int maxRows, CRowsArray& rows,
                                 CStringArray* columnNames) {
    const HRESULT hr = RunQuery(statement, rowsetSize, maxRows, rows, columnNames);
    return FAILED(hr) ? Check(E_FAIL) : hr;
}

namespace {

// A query object of the link's statements: run on the calling thread, synchronously.
std::unique_ptr<CSQLObject> ForQueries(CSQLObject* made) {
    std::unique_ptr<CSQLObject> query(made);
    if (!query) return query;
    query->SetAsyncExecution(FALSE);
    if (auto* app = dynamic_cast<COVSQLObject*>(query.get())) app->SetExecInThread(FALSE);
    return query;
}

}  // namespace

HRESULT CDBConnection::RunQuery(CString* statement, int rowsetSize, int maxRows, CRowsArray& rows,
                                CStringArray* columnNames) {
    rows.RemoveAll();
    std::unique_ptr<CSQLObject> query = ForQueries(MakeStatement());
    if (!query) {
        if (m_handler) m_handler->ReportError(LoadLinkText(IDS_LINK_NO_SQL_OBJECT), E_FAIL);
        return E_FAIL;
    }
    if (rowsetSize > 0) query->SetRowsetSize(rowsetSize);
    if (maxRows > 0) query->SetMaxRows(maxRows);
    const HRESULT hr = ReadQueryRows(
        query.get(), [&] { return statement && query->ExecDirect(*statement, TRUE); }, maxRows, rows, columnNames);
    if (SUCCEEDED(hr)) CloseStatement(query.get());
    return hr;
}

HRESULT CDBConnection::ReadQueryRows(CSQLObject* query, const std::function<BOOL()>& execute, int maxRows,
                                     CRowsArray& rows, CStringArray* columnNames) {
    rows.RemoveAll();
    if (!execute()) {
        if (m_handler) m_handler->ReportError(GetLastErrorText(query), E_FAIL);
        return E_FAIL;
    }
    if (columnNames) {
        columnNames->RemoveAll();
        const int count = query->GetResultColumnCount();
        for (int column = 1; column <= count; ++column) {
            CDBColumnInfo info;
            query->DescribeColumn(column, info);
            columnNames->Add(info.name);
        }
    }
    while (query->FetchNext() && (maxRows <= 0 || rows.GetSize() < maxRows)) {
        CColumnValues row;
        ReadRow(query, row);
        rows.Add(row);
    }
    return S_OK;
}

HRESULT CDBConnection::ExecuteQuery(CString* statement, CRowsArray& rows, int maxRows) {
    return Check(QueryRows(statement, 0, maxRows, rows, nullptr));
}

HRESULT CDBConnection::ExecuteKeptQuery(const CString& statement, CRowsArray& rows, int maxRows) {
    auto kept = std::find_if(m_keptQueries.begin(), m_keptQueries.end(),
                             [&statement](const auto& entry) { return entry.first == statement; });
    if (kept == m_keptQueries.end() && m_keptQueries.size() < kKeptQueryTexts) {
        std::unique_ptr<CSQLObject> query = ForQueries(MakeStatement());
        if (query && query->CanKeepStatements()) {
            m_keptQueries.emplace_back(statement, std::move(query));
            kept = m_keptQueries.end() - 1;
        }
    }
    if (kept == m_keptQueries.end()) {
        CString text = statement;
        return ExecuteQuery(&text, rows, maxRows);
    }
    CSQLObject* query = kept->second.get();
    // The kept statement's close keeps it prepared for the next call (a driver's own free
    // would drop it).
    const HRESULT hr = ReadQueryRows(
        query, [&] { return query->ExecuteKeptQuery(statement, [] { return TRUE; }); }, maxRows, rows, nullptr);
    if (SUCCEEDED(hr)) query->CloseStatement();
    return Check(FAILED(hr) ? Check(E_FAIL) : hr);
}

void CDBConnection::EndKeptQueries() { m_keptQueries.clear(); }

HRESULT CDBConnection::GetRecordCount(int* count) {
    if (!m_record) return NoRecord();
    CString table;
    GetQuotedTableName(table, m_tableName);
    CString sql;
    sql.Format(L"select count(*) from %s", static_cast<LPCWSTR>(table));
    if (!m_whereFilter.IsEmpty()) {
        CString filter = m_whereFilter;
        const int orderBy = FindFilterOrderBy(filter);
        if (orderBy >= 0) filter = filter.Left(orderBy);
        sql += L" WHERE " + filter;
    }
    CRowsArray rows;
    if (FAILED(ExecuteQuery(&sql, rows, 1))) return Check(S_FALSE);
    if (count) {
        *count = 0;
        if (!rows.IsEmpty() && !rows[0].IsEmpty() && !rows[0][0].IsEmpty())
            *count = static_cast<int>(wcstol(rows[0][0], nullptr, 10));
    }
    return S_OK;
}

// ---- WHERE filter -------------------------------------------------------------------------------

HRESULT CDBConnection::SetWhereFilter(LPCTSTR filter) {
    m_whereFilter = filter ? filter : L"";
    if (!m_whereFilter.IsEmpty() && OnlyWhiteSpace(m_whereFilter)) {
        m_whereFilter.Empty();
        ReportId(IDS_LINK_FILTER_SYNTAX, E_FAIL);
    }
    if (!m_whereFilter.IsEmpty() && m_whereFilter.Find(L'{') >= 0) ReplaceWhereParams();
    return S_OK;
}

void CDBConnection::ReplaceWhereParams() { ReplaceParams(m_whereFilter); }

void CDBConnection::ReplaceParams(CString& text) {
    CString login, userName;
    GetDatabaseUser(login, userName);
    CDynWhereParam params;
    params.SetParams(login, userName, &m_outlookUser, &m_folderOwner);
    params.Replace(text, UsesBackslashEscapes());
}

BOOL CDBConnection::UsesBackslashEscapes() const {
    CODBCObject* sql = FindSQLObject();
    return sql && sql->UsesBackslashEscapes();
}

HRESULT CDBConnection::TestQuery(const CString& statement, int maxRows, CRowsArray& rows,
                                 CStringArray* columnNames) {
    rows.RemoveAll();
    CODBCObject* sql = FindSQLObject();
    if (!sql) return ReportId(IDS_LINK_NO_SQL_OBJECT, E_FAIL);
    CDBTransaction transaction(sql);
    if (!transaction.Begin())
        return Report(L"The statement was not run: the data source cannot open a transaction to undo it.\r\n" +
                          GetLastErrorText(sql),
                      E_FAIL);
    CString text = statement;
    const HRESULT hr = RunQuery(&text, 0, maxRows, rows, columnNames);
    transaction.m_open = FALSE;
    sql->RollbackTransaction(transaction.m_name);
    return FAILED(hr) ? Check(E_FAIL) : hr;
}

// ---- error texts --------------------------------------------------------------------------------

CString CDBConnection::GetLastErrorText(CSQLObject* sqlObject) const {
    if (!sqlObject && !m_record) return CString();
    CSQLObject* source = sqlObject ? sqlObject : m_record->GetSQLObject();
    const int status = source ? source->GetStatus() : DBSTATUS_UNKNOWN_ERROR;
    switch (status) {
    case DBSTATUS_NO_DATA: return LoadLinkText(IDS_LINK_NO_DATA);
    case DBSTATUS_ROW_IN_USE: return LoadLinkText(IDS_LINK_LOCK_ERROR);
    case DBSTATUS_CANNOT_UNLOCK: return LoadLinkText(IDS_LINK_UNLOCK_ERROR);
    case DBSTATUS_INVALID_HANDLE: return LoadLinkText(IDS_LINK_CONNECTION_ERROR);
    case DBSTATUS_ERROR: {
        CString text;
        int native = 0;
        if (!source->GetDiagnosticText(text, &native, TRUE) || text.IsEmpty())
            text = LoadLinkText(IDS_LINK_NATIVE_ERROR);
        CString number;
        number.Format(L" (%d)", native);
        return text + number;
    }
    case DBSTATUS_OUT_OF_MEMORY: return LoadLinkText(IDS_LINK_MEMORY_ERROR);
    case DBSTATUS_STILL_EXECUTING: return LoadLinkText(IDS_LINK_PENDING_ERROR);
    case DBSTATUS_STOPPED: return LoadLinkText(IDS_LINK_LOGIC_ERROR);
    case DBSTATUS_ROW_EXISTS: return LoadLinkText(IDS_LINK_ROW_EXISTS);
    case DBSTATUS_UNKNOWN_ERROR: return LoadLinkText(IDS_LINK_UNKNOWN_ERROR);
    default: return CString();
    }
}

// ---- record operations --------------------------------------------------------------------------

namespace {

bool EndedInError(CDynamicPersistentObject* record) {
    CSQLObject* sql = record->GetSQLObject();
    if (!sql) return true;
    const int status = sql->GetStatus();
    return status != DBSTATUS_SUCCESS && status != DBSTATUS_SUCCESS_WITH_INFO && status != DBSTATUS_NO_DATA;
}

}  // namespace

HRESULT CDBConnection::OpenSelect(BOOL blockCursor, int rowsetSize) {
    if (!m_record) return NoRecord();
    CString sql;
    m_record->BuildSelectStatement(sql, nullptr);
    const int where = sql.Find(L" WHERE ");
    if (where >= 0) sql = sql.Left(where);
    if (sql.IsEmpty()) return Check(E_FAIL);
    if (!m_whereFilter.IsEmpty()) sql += L" WHERE " + m_whereFilter;
    if (!m_record->OpenQuery(sql, TRUE, blockCursor, rowsetSize, DBCURSOR_BEST)) {
        CString text = GetLastErrorText();
        if (text.IsEmpty()) text = LoadLinkText(IDS_LINK_LOAD_FAILED);
        return Report(text, E_FAIL);
    }
    return S_OK;
}

HRESULT CDBConnection::FetchNext(CString& lastStatement) {
    if (!m_record) return NoRecord();
    lastStatement.Empty();
    const BOOL row = m_record->FetchNextRecord();
    if (auto* app = dynamic_cast<COVSQLObject*>(m_record->GetSQLObject())) lastStatement = app->GetLastCallText();
    // A fetched row is the record's current row, as a loaded one is: its key then names the
    // row's attachment rows.
    if (row) {
        m_record->OnRecordLoaded();
        return S_OK;
    }
    if (EndedInError(m_record)) return Report(GetLastErrorText(), E_FAIL);
    return S_FALSE;
}

HRESULT CDBConnection::LoadRecord() {
    if (!m_record) return NoRecord();
    m_record->SetWhereFilter(m_whereFilter);
    if (!m_record->LoadRecord(nullptr)) {
        // Only a query that answered "no data" found no row; any other failure is the driver's
        // (its text, or 62695 when the text is gone).
        CString text = m_record->LoadFoundNoRow() ? LoadLinkText(IDS_LINK_NO_DATA)
                       : EndedInError(m_record)  ? GetLastErrorText()
                                                 : CString();
        if (text.IsEmpty()) text = LoadLinkText(IDS_LINK_LOAD_FAILED);
        return Report(text, E_FAIL);
    }
    return S_OK;
}

HRESULT CDBConnection::FindRecord(int* state, BOOL takeGivenState, BOOL noFilter) {
    if (!m_record) return NoRecord();
    if (takeGivenState) {
        m_record->SetRecordState(state && *state == PORECORD_EDIT ? PORECORD_EDIT : PORECORD_NEW);
        return S_OK;
    }
    m_record->SetWhereFilter(noFilter ? L"" : static_cast<LPCTSTR>(m_whereFilter));
    if (m_record->LoadRecord(nullptr)) {
        m_record->SetRecordState(PORECORD_EDIT);
        if (state) *state = PORECORD_EDIT;
        return S_OK;
    }
    // A key that was looked for and not answered with "no data" is a failure of the query (some
    // drivers end a failed fetch without an error state), never a new row.
    if (!m_record->LoadFoundNoRow()) {
        CMapWordToString key;
        m_record->GetKeyCurrentValues(key);
        bool anyKey = false;
        for (POSITION pos = key.GetStartPosition(); pos;) {
            WORD id = 0;
            CString value;
            key.GetNextAssoc(pos, id, value);
            if (!value.IsEmpty()) anyKey = true;
        }
        if (anyKey) {
            CString text = EndedInError(m_record) ? GetLastErrorText() : CString();
            if (text.IsEmpty()) text = LoadLinkText(IDS_LINK_LOAD_FAILED);
            return Report(text, E_FAIL);
        }
    }
    m_record->SetRecordState(PORECORD_NEW);
    if (state) *state = PORECORD_NEW;
    return S_OK;
}

HRESULT CDBConnection::SearchRecord(const CStringArray& columns, BOOL useLike, CString* errorText) {
    if (!m_record) return NoRecord();
    m_record->SetWhereFilter(m_whereFilter);
    if (!m_record->SelectByValues(columns, useLike)) {
        if (errorText) *errorText = GetLastErrorText();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CDBConnection::ReadFieldValues(CStringArray& names, CStringArray& values, BOOL keysOnly, UINT errorId) {
    if (!m_record) {
        names.RemoveAll();
        values.RemoveAll();
        return NoRecord();
    }
    if (!m_record->GetFieldNamesAndValues(names, values, keysOnly) || names.IsEmpty())
        return ReportId(errorId, E_FAIL);
    return S_OK;
}

HRESULT CDBConnection::GetValues(CStringArray& names, CStringArray& values) {
    return ReadFieldValues(names, values, FALSE, IDS_LINK_GET_VALUES);
}

HRESULT CDBConnection::GetPrimaryKeyValues(CStringArray& names, CStringArray& values) {
    return ReadFieldValues(names, values, TRUE, IDS_LINK_GET_KEY_VALUES);
}

HRESULT CDBConnection::SetValues(CStringArray& names, CStringArray& values, BOOL asChange) {
    if (!m_record) return NoRecord();
    if (names.GetSize() != values.GetSize()) return ReportId(IDS_LINK_SET_VALUES, E_FAIL);
    for (INT_PTR i = names.GetSize() - 1; i >= 0; --i) {
        CFieldInformation* field = m_record->FindFieldByName(names[i]);
        if (!field) continue;
        if (field->UsesBlob()) {
            // The buffer holds the text as the driver takes it; a binary field gets the
            // text's bytes without a terminator.
            const CString& text = values[i];
            const std::wstring_view view(text.GetString(), static_cast<std::size_t>(text.GetLength()));
            if (!orv::StoreOdbcText(field->GetBlob(), view, field->GetType() == DBFT_BLOBVARCHAR))
                return ReportId(IDS_LINK_SET_VALUES, E_OUTOFMEMORY);
            if (asChange) field->SetModified(TRUE);
        } else if (asChange) {
            field->SetNewValue(values[i]);
        } else {
            field->SetValue(values[i]);
            field->ResetNewValue();
        }
    }
    return S_OK;
}

HRESULT CDBConnection::ClearValues() {
    if (!m_record) return NoRecord();
    m_record->ForEachField([](CFieldInformation* field) { field->Clear(); });
    return S_OK;
}

HRESULT CDBConnection::SaveRecord(CString* errorText, int* noRowsAffected, CStringArray* forcedFields,
                                  int* nothingToInsert, CStringArray* traceLines) {
    if (!m_record) return NoRecord();
    m_rowsAffected = 0;
    const int state = m_record->GetRecordState();
    if (state == PORECORD_EDIT && forcedFields && !forcedFields->IsEmpty()) {
        bool allUnchanged = true;
        m_record->ForEachField([&](CFieldInformation* field) {
            if (!field->IsValueUnchanged()) allUnchanged = false;
        });
        if (allUnchanged) {
            if (noRowsAffected) *noRowsAffected = 1;
            return S_OK;
        }
        for (INT_PTR i = forcedFields->GetSize() - 1; i >= 0; --i)
            if (CFieldInformation* field = m_record->FindFieldByName((*forcedFields)[i])) field->ClearValue();
    }
    if (state == PORECORD_NEW && nothingToInsert) {
        bool anyValue = false;
        m_record->ForEachField([&](CFieldInformation* field) {
            if (field->GetNewValueLength() > 0) anyValue = true;
        });
        if (!anyValue) {
            *nothingToInsert = 1;
            return S_OK;
        }
    }
    m_record->SetTraceLines(traceLines);
    long long rows = 0;
    const BOOL saved = m_record->SaveRecord(nullptr, &rows);
    m_record->SetTraceLines(nullptr);
    m_rowsAffected = static_cast<int>(rows);
    if (saved) {
        if (noRowsAffected) *noRowsAffected = (m_rowsAffected == 0 || m_rowsAffected == -2) ? 1 : 0;
        if (errorText) {
            if (m_rowsAffected == -1 || m_rowsAffected == 0)
                *errorText = LoadLinkText(IDS_LINK_NO_ROWS_AFFECTED);
            else if (m_rowsAffected >= 2)
                *errorText = LoadLinkText(IDS_LINK_MANY_ROWS);
        }
        return S_OK;
    }
    CString text = m_rowsAffected == -1 ? CString(kRowsUnknownText) : GetLastErrorText();
    if (text.IsEmpty()) text = LoadLinkText(IDS_LINK_SAVE_FAILED);
    return Report(text, E_FAIL);
}

HRESULT CDBConnection::SaveCurrentRecord() { return Check(SaveRecord(nullptr, nullptr, nullptr, nullptr, nullptr)); }

CDynamicPersistentObject* CDBConnection::PrepareAttachmentKey(CMapWordToString& key, CString* error) {
    key.RemoveAll();
    if (!m_record) return nullptr;
    CDynamicPersistentObject* child = m_record->GetChildRecord(DYNOBJ_ATTACHMENT_CHILD);
    if (!child) {
        if (error) *error = L"Attachment object not allocated";
        return nullptr;
    }
    m_record->GetKeyCurrentValues(key);
    child->ForEachField([](CFieldInformation* field) { field->Clear(); });
    if (!child->MapRecordToLink(key, 0)) {
        if (error) *error = L"Can't translate primary key to attachment key!";
        return nullptr;
    }
    for (POSITION pos = key.GetStartPosition(); pos;) {
        WORD id = 0;
        CString value;
        key.GetNextAssoc(pos, id, value);
        if (CFieldInformation* field = child->GetField(id)) {
            field->SetValue(value);
            field->ResetNewValue();
        }
    }
    return child;
}

HRESULT CDBConnection::DeleteAttachmentRows(int* attachmentRowsAffected, BOOL* stop) {
    *stop = FALSE;
    CMapWordToString key;
    CDynamicPersistentObject* child = PrepareAttachmentKey(key);
    if (!child) return S_OK;
    long long rows = 0;
    if (child->DeleteRecord(&key, &rows)) {
        if (attachmentRowsAffected) *attachmentRowsAffected = static_cast<int>(rows);
        return S_OK;
    }
    if (m_handler) {
        CString text = LoadLinkText(IDS_LINK_ATTACHMENT_ERROR);
        text.Replace(L"%s", GetLastErrorText(child->GetSQLObject()));
        if (m_handler->ShowMessage(text) == 0) *stop = TRUE;
    }
    return S_OK;
}

HRESULT CDBConnection::DeleteRecord(int* rowsAffected, int* attachmentRowsAffected, void* /*reserved1*/,
                                    void* /*reserved2*/, BOOL noFilter) {
    if (!m_record) return NoRecord();
    m_rowsAffected = 0;
    m_record->SetWhereFilter(noFilter ? L"" : static_cast<LPCTSTR>(m_whereFilter));
    if (m_attachments) {
        BOOL stop = FALSE;
        DeleteAttachmentRows(attachmentRowsAffected, &stop);
        // Stopped by the owner: the main row stays, which is not a success.
        if (stop) {
            if (rowsAffected) *rowsAffected = 0;
            return S_FALSE;
        }
    }
    long long rows = 0;
    if (!m_record->DeleteRecord(nullptr, &rows)) return Report(GetLastErrorText(), E_FAIL);
    m_rowsAffected = static_cast<int>(rows);
    if (rowsAffected) *rowsAffected = m_rowsAffected;
    return S_OK;
}

// ---- folder owner -------------------------------------------------------------------------------

HRESULT CDBConnection::SetFolderOwner(LPCTSTR folderEntryId) {
    const CString id = folderEntryId ? folderEntryId : L"";
    if (!id.IsEmpty()) ReadFolderOwner(id);
    return S_OK;
}

namespace {

// The text of a PT_STRING8 or PT_BINARY value; FALSE for another type or a binary of 500 bytes
// or more.
BOOL StorePropText(const SPropValue& value, CString& out) {
    switch (PROP_TYPE(value.ulPropTag)) {
    case PT_STRING8:
        out = value.Value.lpszA ? CString(value.Value.lpszA) : CString();
        return TRUE;
    case PT_BINARY: {
        if (value.Value.bin.cb >= 500) return FALSE;
        std::vector<wchar_t> hex(value.Value.bin.cb * 2 + 1);
        HexFromBin(value.Value.bin.lpb, static_cast<int>(value.Value.bin.cb), hex.data());
        out = hex.data();
        return TRUE;
    }
    default: return FALSE;
    }
}

// One store property: S_OK with its text, MAPI_E_NOT_FOUND, or another failure.
HRESULT ReadStoreProp(IMsgStore* store, ULONG tag, CString& out) {
    LPSPropValue value = nullptr;
    const HRESULT hr = HrGetOneProp(store, tag, &value);
    if (FAILED(hr)) return hr;
    const BOOL ok = StorePropText(*value, out);
    MAPIFreeBuffer(value);
    return ok ? S_OK : E_FAIL;
}

}  // namespace

void CDBConnection::ReadFolderOwner(const CString& folderEntryId) {
    const FolderStoreOpener& opener = StoreOpener();
    IMsgStore* store = opener ? opener(folderEntryId) : nullptr;
    if (!store) return;
    ReadFolderOwnerOf(store);
    store->Release();
}

HRESULT CDBConnection::SetFolderOwnerStore(IMsgStore* store) {
    if (store) ReadFolderOwnerOf(store);
    return S_OK;
}

void CDBConnection::ReadFolderOwnerOf(IMsgStore* store) {
    CString text;
    m_folderOwner.m_ownerName = SUCCEEDED(ReadStoreProp(store, PR_MAILBOX_OWNER_NAME_A, text)) ? text : CString();
    text.Empty();
    const HRESULT hr = ReadStoreProp(store, PR_MAILBOX_OWNER_ENTRYID, text);
    if (SUCCEEDED(hr) || hr == MAPI_E_NOT_FOUND) {
        m_folderOwner.m_ownerEntryId = SUCCEEDED(hr) ? text : CString();
        const AddressEntrySmtpReader& reader = SmtpReader();
        m_folderOwner.m_email =
            reader && !m_folderOwner.m_ownerEntryId.IsEmpty() ? reader(m_folderOwner.m_ownerEntryId) : CString();
    }
    text.Empty();
    m_folderOwner.m_userName = SUCCEEDED(ReadStoreProp(store, PR_USER_NAME_A, text)) ? text : CString();
}
