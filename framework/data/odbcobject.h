// CODBCObject: the SQL object over the ODBC driver manager (unixODBC, wide functions).
//
// Environment: one per module, created with ODBC 2 behaviour (SQL_ATTR_ODBC_VERSION =
// odbcVersion, 2) by the first connect, and freed when the last CODBCObject is destroyed
// (every object counts itself as a user from construction on). The environment handle and
// its user table are touched only under the environment lock.
// Connection: a connect allocates a connection handle and registers a user table for it
// (CHndUsers); Clone/CopySettings make objects that share the handle and the table, each
// with its own statement. The last user of a handle disconnects and frees it.
// Connecting:
// - ConnectDataSource: "DSN=..;UID=..;PWD=.." with SQL_DRIVER_NOPROMPT, optional read-only
//   access, the database switch before the statement is allocated (its failure fails the
//   connect). ConnectWithCompletion: the same text with SQL_DRIVER_COMPLETE; a failing
//   database switch is reported and the connect still succeeds. ConnectWithString: the
//   caller's connection string with SQL_DRIVER_COMPLETE; login and password are taken from
//   the completed string. ConnectDefault(login, password) = ConnectDataSource without a DSN.
// - A failed connect fills errorText with the diagnostic text when given, else writes it to
//   the trace (showErrors FALSE) or reports it to the user, and leaves the object without a
//   connection handle.
// - Values in built connection strings are brace-quoted ({...}, '}' doubled) when they hold
//   ';', '=', '{' or '}', or begin or end with a blank; GetConnectStringValue reads such
//   values back.
// - SetConnectOptions: connection-string attributes that ConnectDataSource and
//   ConnectWithCompletion append to the text they build (e.g. RowBlockConnectOptions for a
//   connection that serves one forward-only query).
// MySQL-family servers (the DBMS name holds "mysql" or "mariadb") get
// "SET sql_mode='NO_BACKSLASH_ESCAPES'" after connecting; UsesBackslashEscapes says when that
// failed.
// Every ODBC result goes through CheckSqlReturn, which sets the framework status (see
// sqlobject.h); GetDiagnosticText joins the driver's error records with "\r\n".
// Transactions belong to the connection handle: BeginTransaction switches autocommit off,
// CommitTransaction/RollbackTransaction end the transaction and switch it on again; a commit
// the driver refuses is rolled back, so the connection never stays in an open transaction.
#pragma once

#include <cstddef>
#include <vector>

#include "base/cstring.h"
#include "framework/data/hndusers.h"
#include "framework/data/odbcapi.h"
#include "framework/data/sqlobject.h"
#include "framework/data/columnbinding.h"

class CODBCObject : public CSQLObject {
    DECLARE_DYNAMIC(CODBCObject)

public:
    CODBCObject();
    ~CODBCObject() override;

    // CSQLObject
    CSQLObject* Clone() override;
    BOOL ConnectDefault(LPCWSTR login, LPCWSTR password) override;
    BOOL Disconnect() override;
    BOOL SetCurrentCatalog(LPCWSTR name) override;
    BOOL GetDatabaseName(CString& name) override;
    BOOL QueryTablePrivileges(LPCWSTR table) override;
    BOOL FetchTablePrivilege(CString& table, int* privilege, LPCWSTR user) override;
    BOOL BeginTransaction(LPCWSTR name) override;
    BOOL CommitTransaction(LPCWSTR name) override;
    BOOL RollbackTransaction(LPCWSTR name) override;
    BOOL IsInTransaction() override;
    BOOL GetSearchEscape(CString& escape) override;
    CString GetStoredIdentifier(const CString& name) override;
    BOOL SupportsLocking(int kind) override;
    BOOL CloseStatement() override;
    BOOL GetDiagnosticText(CString& text, int* native, BOOL stripPrefixes) override;
    BOOL GetDatabaseUserName(CString& name) override;
    BOOL CheckDriverVersion(CString* managerVersion, CString* neededVersion) override;
    BOOL SupportsTablePrivileges() override;
    void* GetConnectionHandle() override { return m_connection; }

    // ---- outer joins in SELECT statements (outerjoin.cpp) --------------------------------
    // A statement whose criteria hold the outer-join operator "*=" is built with explicit
    // joins instead: BuildJoinClause moves the join conditions out of the criteria and the
    // joined tables into one FROM item "L LEFT JOIN R ON ..." (INNER JOIN where no side is
    // outer-joined), each earlier join in brackets; tables outside every join stay separate
    // FROM items in front of it. Statements without "*=" are built unchanged.
    // A join condition is a criterion in which ParseJoinCondition reads two aliases; a
    // criterion with "*=" always counts as one. The pairs of aliases form the chain in the
    // order of their first condition; a right alias becomes outer-joined by a "*=" condition
    // or by a join from an outer-joined left alias.
    // Nothing is dropped: a join condition that goes into no ON clause stays a criterion, a
    // joined table that goes into no join stays a FROM item. BuildJoinClause answers FALSE,
    // with the lists unchanged, when a "*=" criterion names no two aliases (as with a blank
    // after the operator); the statement is then built from the original lists.
    BOOL BuildSelectStatement(CString& out, const CStringArray& columns, const CStringArray& tables,
                              const CStringArray& conditions) override;
    virtual BOOL BuildJoinClause(const CStringArray& tables, const CStringArray& criteria, CStringArray& newTables,
                                 CStringArray& newCriteria);

    // ---- statements, parameters and block fetch (odbcstatement.cpp) ---------------------
    // One statement handle per object, allocated by the first AllocStatement and reused for
    // every later statement; every statement first closes the previous one (cursor, bindings,
    // parameters, rowset state). ExecDirect runs asynchronously when UsesAsyncExecution:
    // where the driver has asynchronous statements it is polled (whether it has is asked once
    // per connection), otherwise the call runs on the connection's statement worker while
    // this thread waits in short steps; either way the elapsed-time text
    // shows from 5 seconds on and IsBreakRequested can stop it (SQLCancel; FALSE, status 0).
    // When there is neither (no elapsed-time text and IsBreakPossible FALSE) a statement the
    // driver runs synchronously runs on this thread.
    // So an override of OdbcExecDirect may run on that helper thread while this thread
    // waits: it must touch nothing but the statement and its own fields.
    BOOL SetMaxRows(long long rows) override;
    long long GetRowsFetched() override { return static_cast<long long>(m_rowsFetched); }
    BOOL FetchFirst() override;
    BOOL FetchNext() override;
    BOOL FetchAbsolute(long long row) override;
    BOOL FetchRelative(long long rows) override;
    BOOL FetchPrior() override;
    BOOL FetchLast() override;
    BOOL MoveWithinRowset(int delta) override;
    long long GetRowNumber(int kind) override;
    BOOL MoreResults() override;
    long long GetRowCount() override;
    int GetResultColumnCount() override;
    int GetParameterCount() override;
    BOOL GetScrollSupport(int kind, int* best) override;
    BOOL BindParameter(int index, int valueType, int sqlType, void* value, long long length, int direction,
                       BOOL useDefault) override;
    // A date and time goes as its structure, except to the SQLite3 driver, which would store
    // it with milliseconds (".000") that the literal does not write: it gets the literal's
    // text ("YYYY-MM-DD HH:MM:SS").
    BOOL BindInputValue(int index, short cType, short sqlType, unsigned long long columnSize, const void* value,
                        long long bytes) override;
    BOOL FreeParameters() override;
    BOOL Prepare(LPCWSTR sql, BOOL useCursor, int cursorKind) override;
    BOOL Execute(BOOL bindColumns, PutLongDataCallback callback = nullptr, void* context = nullptr) override;
    BOOL ExecDirect(LPCWSTR sql, BOOL bindColumns = TRUE, BOOL useCursor = FALSE, int cursorKind = 0,
                    PutLongDataCallback callback = nullptr, void* context = nullptr) override;
    BOOL PrepareProcedureCall(LPCWSTR name, LONG* result, int reserved, BOOL useCursor, int cursorKind) override;
    // Kept statements: up to kKeptStatements texts, each on a statement handle of its own
    // (the most recently run first; the oldest is dropped for a new one), dropped with the
    // object's statement (FreeStatement), by a disconnect and by the destructor.
    // A kept query stands as the object's statement (the own one put aside) until
    // CloseStatement, which closes it and keeps it again.
    BOOL CanKeepStatements() override { return TRUE; }
    BOOL ExecuteKept(LPCWSTR sql, const std::function<BOOL()>& bind, long long& rows) override;
    BOOL ExecuteKeptQuery(LPCWSTR sql, const std::function<BOOL()>& bind) override;
    BOOL SetAsyncMode(BOOL on) override;
    virtual orvodbc::SQLRETURN FetchInRowset(short orientation, long long offset);
    virtual BOOL SetCursorType(int kind);
    virtual BOOL ExecuteAsync(LPCWSTR sql, BOOL bindColumns, PutLongDataCallback callback, void* context);
    // Drops the statement handle (after closing the statement).
    BOOL FreeStatement();
    BOOL IsScrollable() const { return m_scrollable; }

    // ---- result columns and long data (odbccolumns.cpp) ---------------------------------
    CDBColumnBinding* CreateColumnBinding() override;
    BOOL DescribeColumn(int column, CDBColumnInfo& info) override;
    BOOL BindColumn(int column, int fieldType, void* buffer, long long length, long long* indicator) override;
    BOOL GetData(int column, int fieldType, void* buffer, long long length, long long* indicator) override;
    BOOL FreeColumnBindings() override;
    BOOL GetColumnText(int column, CString& out, int fieldType) override;
    BOOL ConvertValue(CString& out, LPCWSTR text, int fieldType) override;
    void* GetLongData(int column, CBlob* target, int* outcome) override;
    virtual orvodbc::SQLRETURN PutLongData(PutLongDataCallback callback, void* context);
    virtual int GetDefaultTextLength();
    virtual int GetMaxTextLength() { return -1; }

    // Thin wrappers of the statement functions: one ODBC call each, result unchanged.
    virtual orvodbc::SQLRETURN OdbcSetStmtAttr(orvodbc::SQLINTEGER attribute, orvodbc::SQLULEN value);
    virtual orvodbc::SQLRETURN OdbcGetStmtAttr(orvodbc::SQLINTEGER attribute, orvodbc::SQLPOINTER value);
    virtual orvodbc::SQLRETURN OdbcGetInfo(orvodbc::SQLUSMALLINT infoType, orvodbc::SQLPOINTER value,
                                           orvodbc::SQLSMALLINT length, orvodbc::SQLSMALLINT* outLength);
    virtual orvodbc::SQLRETURN OdbcPrepare(LPCWSTR sql);
    virtual orvodbc::SQLRETURN OdbcExecute();
    virtual orvodbc::SQLRETURN OdbcExecDirect(LPCWSTR sql);
    virtual orvodbc::SQLRETURN OdbcParamData(orvodbc::SQLPOINTER* token);
    virtual orvodbc::SQLRETURN OdbcPutData(orvodbc::SQLPOINTER data, orvodbc::SQLLEN length);
    virtual orvodbc::SQLRETURN OdbcBindParameter(orvodbc::SQLUSMALLINT number, orvodbc::SQLSMALLINT direction,
                                                 orvodbc::SQLSMALLINT cType, orvodbc::SQLSMALLINT sqlType,
                                                 orvodbc::SQLULEN columnSize, orvodbc::SQLPOINTER value,
                                                 orvodbc::SQLLEN bufferLength, orvodbc::SQLLEN* indicator);
    virtual orvodbc::SQLRETURN OdbcNumResultCols(orvodbc::SQLSMALLINT* count);
    virtual orvodbc::SQLRETURN OdbcNumParams(orvodbc::SQLSMALLINT* count);
    virtual orvodbc::SQLRETURN OdbcDescribeCol(orvodbc::SQLUSMALLINT column, orvodbc::SQLWCHAR* name,
                                               orvodbc::SQLSMALLINT nameChars, orvodbc::SQLSMALLINT* nameLength,
                                               orvodbc::SQLSMALLINT* sqlType, orvodbc::SQLULEN* columnSize,
                                               orvodbc::SQLSMALLINT* decimalDigits, orvodbc::SQLSMALLINT* nullable);
    virtual orvodbc::SQLRETURN OdbcColAttribute(orvodbc::SQLUSMALLINT column, orvodbc::SQLUSMALLINT field,
                                                orvodbc::SQLPOINTER text, orvodbc::SQLSMALLINT textBytes,
                                                orvodbc::SQLSMALLINT* textLength, orvodbc::SQLLEN* number);
    virtual orvodbc::SQLRETURN OdbcBindCol(orvodbc::SQLUSMALLINT column, orvodbc::SQLSMALLINT cType,
                                           orvodbc::SQLPOINTER buffer, orvodbc::SQLLEN length,
                                           orvodbc::SQLLEN* indicator);
    virtual orvodbc::SQLRETURN OdbcFetch();
    virtual orvodbc::SQLRETURN OdbcExtendedFetch(orvodbc::SQLUSMALLINT orientation, orvodbc::SQLLEN offset,
                                                 orvodbc::SQLULEN* rowsFetched, orvodbc::SQLUSMALLINT* rowStatus);
    virtual orvodbc::SQLRETURN OdbcGetData(orvodbc::SQLUSMALLINT column, orvodbc::SQLSMALLINT cType,
                                           orvodbc::SQLPOINTER buffer, orvodbc::SQLLEN length,
                                           orvodbc::SQLLEN* indicator);
    virtual orvodbc::SQLRETURN OdbcRowCount(orvodbc::SQLLEN* count);
    virtual orvodbc::SQLRETURN OdbcMoreResults();
    virtual orvodbc::SQLRETURN OdbcCloseCursor();
    virtual orvodbc::SQLRETURN OdbcCancel();

    // Added operations
    virtual BOOL AllocEnvironment();
    virtual BOOL GetDataSourceEntry(int direction, CString& name, CString* description);
    virtual BOOL ReservedOdbcHook() { return FALSE; }
    virtual CString GetDriverName();
    virtual BOOL BuildFileDsnConnectString(CString& out, LPCWSTR dsn, LPCWSTR login, LPCWSTR password,
                                           BOOL checkFileDsn);
    virtual BOOL ConnectDataSource(LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database, int timeout,
                                   BOOL showErrors, CString* errorText, BOOL readOnly);
    virtual BOOL ConnectWithString(LPCWSTR connectString, int timeout, BOOL showErrors, CString* errorText);
    // Attributes ("KEY=value;..."; empty: none) that the next ConnectDataSource or
    // ConnectWithCompletion appends to the connection string it builds.
    void SetConnectOptions(const CString& options) { m_connectOptions = options; }
    virtual BOOL ConnectWithCompletion(LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database, int timeout,
                                       BOOL showErrors, CString* errorText);
    virtual BOOL CheckSqlReturn(orvodbc::SQLRETURN rc, int reserved = 0);
    virtual int CheckWarningsOnly();
    // Sets an option of the statement. A driver that takes it with no more than a note that
    // it changed the value (01S02, e.g. a query time-out it does not keep) has not failed: the
    // status is success, and the note goes to the trace once per connection, not once per
    // statement. Any other answer goes through CheckSqlReturn.
    BOOL SetStatementOption(orvodbc::SQLINTEGER attribute, orvodbc::SQLULEN value);
    virtual BOOL CheckOdbcVersion(CString& driverVersion, CString* managerVersion, CString* neededVersion);
    virtual CString GetDBMSName() { return m_dbmsName; }
    virtual BOOL GetDataSourceName(CString& name);
    virtual BOOL IsSQLServer();
    virtual BOOL IsMySQL();
    virtual BOOL IsFileMaker();
    // A server of the MySQL family (MySQL or MariaDB, whichever driver names it). Every
    // MySQL-specific behaviour asks this (set-up after connecting, BIT(1) column buffers,
    // statement closing, the raw session, long data); IsMySQL only tells the name "mysql".
    BOOL IsMySQLFamily();
    // TRUE on a MySQL-family connection where "NO_BACKSLASH_ESCAPES" was not set (refused, or
    // skipped by a derived class): the server reads "\" in a literal as an escape, so
    // literals must double it too.
    BOOL UsesBackslashEscapes();
    // TRUE for a driver without wide functions whose statement text is UTF-8 (the SQLite3
    // driver): statements go to it through the narrow functions (see odbcapi.h).
    BOOL TakesNarrowStatementText() const;
    BOOL IsSQLite() const;
    virtual BOOL ReadDBMSName();
    virtual BOOL PrepareDriverOptions(LPCWSTR dsn, CString* connectString);
    virtual BOOL SetDriverOptions();
    virtual BOOL AllocConnection();
    virtual BOOL AllocStatement();

    // Thin wrappers: one ODBC call each on this object's handles, result unchanged.
    virtual orvodbc::SQLRETURN OdbcAllocEnv();
    virtual orvodbc::SQLRETURN OdbcAllocConnect();
    virtual orvodbc::SQLRETURN OdbcAllocStmt();
    virtual orvodbc::SQLRETURN OdbcSetConnectAttr(orvodbc::SQLINTEGER attribute, orvodbc::SQLULEN value);
    virtual orvodbc::SQLRETURN OdbcSetConnectAttrText(orvodbc::SQLINTEGER attribute, LPCWSTR value);
    virtual orvodbc::SQLRETURN OdbcGetConnectOption(orvodbc::SQLUSMALLINT option, orvodbc::SQLPOINTER value);
    virtual orvodbc::SQLRETURN OdbcDriverConnect(LPCWSTR in, CString& out, orvodbc::SQLUSMALLINT completion);
    virtual orvodbc::SQLRETURN OdbcConnect(LPCWSTR dsn, LPCWSTR login, LPCWSTR password);
    // SQLError on the environment, connection and statement of this object.
    virtual orvodbc::SQLRETURN OdbcError(orvodbc::SQLWCHAR* state, orvodbc::SQLINTEGER* native,
                                         orvodbc::SQLWCHAR* message, orvodbc::SQLSMALLINT messageChars,
                                         orvodbc::SQLSMALLINT* length);
    virtual orvodbc::SQLRETURN OdbcGetFunctions(orvodbc::SQLUSMALLINT function, orvodbc::SQLUSMALLINT* supported);
    virtual orvodbc::SQLRETURN OdbcDataSources(orvodbc::SQLUSMALLINT direction, orvodbc::SQLWCHAR* name,
                                               orvodbc::SQLSMALLINT nameChars, orvodbc::SQLSMALLINT* nameLength,
                                               orvodbc::SQLWCHAR* description, orvodbc::SQLSMALLINT descriptionChars,
                                               orvodbc::SQLSMALLINT* descriptionLength);
    virtual orvodbc::SQLRETURN OdbcTransact(orvodbc::SQLUSMALLINT type);
    virtual orvodbc::SQLRETURN OdbcDisconnect();
    virtual orvodbc::SQLRETURN OdbcFreeStmt(orvodbc::SQLUSMALLINT option);
    virtual orvodbc::SQLRETURN OdbcFreeConnect();
    virtual orvodbc::SQLRETURN OdbcFreeEnv();
    // SQLGetInfo into a 512-character buffer; the text when accepted, else empty.
    virtual BOOL GetInfoString(orvodbc::SQLUSMALLINT infoType, CString& out);
    // The driver's identifier quote text (SQL_IDENTIFIER_QUOTE_CHAR); TRUE when not empty.
    BOOL GetIdentifierQuoteChar(CString* quote);

    // ---- browsing and catalog queries (odbccatalog.cpp) ----------------------------------
    // SQLBrowseConnect with a 2000-character output buffer; out = the driver's output text.
    virtual orvodbc::SQLRETURN OdbcBrowseConnect(LPCWSTR in, CString& out);
    // Catalog functions on this object's statement. A null text is passed as null (length 0),
    // any other with SQL_NTS; QueryColumns passes an empty text as null too.
    virtual orvodbc::SQLRETURN OdbcTables(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table, LPCWSTR types);
    virtual orvodbc::SQLRETURN OdbcTablePrivileges(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table);
    virtual orvodbc::SQLRETURN OdbcColumns(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table, LPCWSTR column);
    virtual orvodbc::SQLRETURN QueryColumns(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table, LPCWSTR column);
    virtual orvodbc::SQLRETURN OdbcStatistics(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table,
                                              orvodbc::SQLUSMALLINT unique, orvodbc::SQLUSMALLINT accuracy);
    virtual orvodbc::SQLRETURN OdbcPrimaryKeys(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table);
    virtual orvodbc::SQLRETURN OdbcForeignKeys(LPCWSTR pkCatalog, LPCWSTR pkSchema, LPCWSTR pkTable,
                                               LPCWSTR fkCatalog, LPCWSTR fkSchema, LPCWSTR fkTable);

    // Connects with a connection string through SQLBrowseConnect. On success connectString
    // becomes the driver's result (it may hold the password: callers must not store or log it
    // in clear), the login its "UID" (else the user's name); the object's password, data
    // source and connection string stay as they were. A driver that asks for more attributes
    // (SQL_NEED_DATA) counts as a failure. Failures go to errorText, else to the trace.
    BOOL ConnectBrowse(CString& connectString, int timeout, int reserved, CString* errorText);
    // The primary-key columns (SQLPrimaryKeys) or the columns (SQLColumns) of a table, with
    // the result columns bound (rowset size 1): the caller walks the rows with FetchNext and
    // reads their values; an empty schema counts as not given.
    BOOL QueryPrimaryKeys(LPCWSTR table, LPCWSTR schema);
    BOOL QueryTableColumns(LPCWSTR table, LPCWSTR schema);

    void CopySettings(CODBCObject& source);
    BOOL FreeConnectionHandle();
    void RegisterConnectionUser();
    BOOL ReleaseConnectionUser();

    orvodbc::SQLHDBC GetConnection() const { return m_connection; }
    orvodbc::SQLHSTMT GetStatement() const { return m_statement; }
    const CString& GetConnectString() const { return m_connectString; }
    const CString& GetDataSource() const { return m_dataSource; }

    // The module's environment handle (null when none exists) and its user count.
    static orvodbc::SQLHENV GetEnvironmentHandle();
    static int GetEnvironmentUserCount();

protected:
    static void AddEnvironmentHandleUser();
    // Runs the steps every connect shares; `kind` chooses the differences.
    enum class ConnectKind { DataSource, Completion, String, Browse };
    BOOL ConnectCommon(ConnectKind kind, LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database,
                       int timeout, BOOL showErrors, CString* errorText, BOOL readOnly, LPCWSTR connectString,
                       CString* browseResult = nullptr);
    void ReportConnectFailure(BOOL showErrors, CString* errorText);
    // Ends a transaction (SQL_COMMIT or SQL_ROLLBACK) and switches autocommit on again.
    BOOL EndTransaction(orvodbc::SQLUSMALLINT type);
    // Before SQLGetData on a fetched block of several rows: puts the driver's cursor on the
    // row the object stands on (SQLGetData reads the cursor's row, not the block's first).
    void PositionOnCurrentRow();
    // Binds the result columns of an executed statement (no text limit). A block of several
    // rows with long columns on a driver that cannot read long values inside a block
    // (no SQL_GD_BLOCK) is fetched one row at a time (rowset size 1).
    BOOL BindResultColumns();
    // The two reads of GetLongData, after the value's length was asked: of a value whose
    // length the driver does not give (pieces into a growing block) and of one whose length it
    // gives (one block). Each answers the outcome (0 read, 6 driver error, 7 out of memory,
    // 9 stopped by the user) and leaves the rest to GetLongData: on 0 `data` is the value's
    // start (null for an empty value); otherwise GetLongData frees what was read and, for 7,
    // reports to the user.
    struct LongRead {
        CDBColumnBinding& binding;
        CBlob& holder;  // the caller's target or the binding's longData
        bool intoTarget;
        int column;
        orvodbc::SQLSMALLINT cType;
        void* data = nullptr;
    };
    int ReadLongDataInPieces(LongRead& read);
    // Binds parameter `record->number` as described and makes the record its own (replacing the
    // earlier one once the driver has the new one); FALSE, the record deleted, when the driver
    // refuses.
    BOOL InstallParameter(CDBParameter* record, orvodbc::SQLSMALLINT direction, orvodbc::SQLSMALLINT cType,
                          orvodbc::SQLSMALLINT sqlType, orvodbc::SQLULEN columnSize, orvodbc::SQLPOINTER value,
                          orvodbc::SQLLEN bufferLength);
    // Frees the handles of the kept statements (an open kept query's too).
    void DropKeptStatements();
    // ExecuteKept (query false) and ExecuteKeptQuery (query true).
    BOOL RunKept(LPCWSTR sql, const std::function<BOOL()>& bind, bool query, long long& rows);
    // Keeps a closed statement under its text, the most recent first (the oldest is freed
    // beyond kKeptStatements).
    void KeepStatement(CString text, orvodbc::SQLHSTMT handle, unsigned long long serial, INT_PTR parameters);
    // After a kept query: keeps its (closed) statement again and puts the own one back.
    void ReturnOpenKeptStatement();
    static constexpr std::size_t kKeptStatements = 4;
    // serial: given when the handle is allocated (see GetCurrentKeptSerial); parameters: the
    // parameters its last close left bound (their values gone: the next run binds them anew).
    struct KeptStatement {
        CString text;
        orvodbc::SQLHSTMT handle = nullptr;
        unsigned long long serial = 0;
        INT_PTR parameters = 0;
    };
    std::vector<KeptStatement> m_keptStatements;
    // The kept query standing as m_statement (open), with the object's own statement put
    // aside (own; null when the object had none yet).
    struct OpenKeptStatement {
        bool open = false;
        CString text;
        orvodbc::SQLHSTMT own = nullptr;
        unsigned long long serial = 0;
        INT_PTR parameters = 0;
    } m_openKept;
    unsigned long long m_lastKeptSerial = 0;
    unsigned long long m_currentKeptSerial = 0;  // the kept statement standing as m_statement (0: none)
    // The own statement a kept statement's run closed and put back, untouched since (null: none
    // known so): the next kept statement's run need not close it again. Forgotten when a
    // statement handle is made or freed and when a statement is prepared or executed on it.
    orvodbc::SQLHSTMT m_idleOwn = nullptr;
    void ForgetIdleOwn() {
        if (m_statement == m_idleOwn) m_idleOwn = nullptr;
    }
    unsigned long long GetCurrentKeptSerial() const override { return m_currentKeptSerial; }
    int ReadLongDataOfLength(LongRead& read, long long total);
    static constexpr int kMessageChars = 512;

    int m_odbcVersion = 2;
    BOOL m_showExecutingText = TRUE;
    orvodbc::SQLHDBC m_connection = nullptr;
    orvodbc::SQLHSTMT m_statement = nullptr;
    unsigned short* m_rowStatus = nullptr;  // rowsetSize entries while the statement is scrollable
    unsigned long long m_rowsFetched = static_cast<unsigned long long>(-1);
    short m_lastOrientation = -1;
    BOOL m_statementPrepared = FALSE;   // the statement handle holds a prepared statement
    long long m_maxRows = 0;            // row limit set on the statement handle (SetMaxRows)
    BOOL m_noBackslashEscapes = FALSE;  // "NO_BACKSLASH_ESCAPES" set on this connection
    // Whether the connection's driver took asynchronous mode when ExecuteAsync last asked
    // (a driver that refuses it, or keeps it off, is not asked again on the connection).
    enum : int { kAsyncUnknown = 0, kAsyncTaken = 1, kAsyncRefused = 2 };
    int m_driverAsync = kAsyncUnknown;
    CString m_dbmsName;
    CString m_connectOptions;  // SetConnectOptions
    CString m_dataSource;
    CString m_connectString;
};

// The two table aliases of a join condition "L.column<op>R.column": left is what stands before
// the last "." ahead of the first "=" (back to the nearest blank), right the name before the
// first "." after it, which must begin with a letter and hold letters and digits only (so a
// blank after "=" gives no right alias). TRUE when both are found.
BOOL ParseJoinCondition(LPCTSTR condition, CString& left, CString& right);

// Value of `key` in a connection string (the key compared case-sensitively, "=" appended
// unless it ends with one); brace-quoted values are unquoted. FALSE, out unchanged, when absent.
BOOL GetConnectStringValue(LPCWSTR connectString, LPCWSTR key, CString& out);
// The text (a connection string, or a message holding one) with the value of every "PWD" and
// "Password" attribute (any case, blanks before "=" allowed) written as "***": a braced value
// up to its closing brace, whatever ";" it holds, any other up to the next ";". The one
// masking of passwords for logs and messages.
CString HideConnectStringSecrets(LPCWSTR text);
// `value` as a connection-string attribute value: brace-quoted when it holds ';', '=', '{'
// or '}' or begins or ends with a blank, unchanged otherwise.
CString QuoteConnectStringValue(LPCWSTR value);
// The connection-string attributes that make the driver named `driverName` (SQL_DRIVER_NAME
// of a connection through it) read the rows of a forward-only query from the server in blocks
// of `rows` rather than the whole result when the query executes: psqlODBC's declared cursor
// ("UseDeclareFetch=1;Fetch=<rows>"; it then reads every query of that connection through a
// cursor, so only a connection of its own for the one query gets them). Empty for the other
// drivers: SQLite3 steps through its rows anyway, and MariaDB's driver streams a result (where
// its version can) only by blocking every other statement of the connection until the result
// is read to its end.
CString RowBlockConnectOptions(const CString& driverName, int rows);
// ODBC.INI value of a data source (user and system data sources).
BOOL ReadOdbcIniValue(LPCWSTR section, LPCWSTR key, CString& out);
// The default directory of file data sources (ODBC.INI "ODBC File DSN", "DefaultDSNDir").
BOOL GetDefaultFileDsnDirectory(CString& out);
// Appends the names (with extension) of the "*.dsn" files of that directory; names stays as it
// was when the directory cannot be searched. TRUE when names then holds more than one entry.
BOOL ListFileDsns(CStringArray& names);
