// CSQLObject: the abstract statement object through which the system reads and writes rows,
// and the two code tables the whole system shares.
//
// - Framework status of a database call (DBSTATUS_*): 0 success, 1 success with information,
//   2 no data, 3 row in use, 4 row cannot be unlocked, 5 invalid handle or lost connection,
//   6 error, 7 out of memory, 8 still executing, 9 stopped by the user (or nothing to read),
//   10 row already exists, 11 unspecified error. The object keeps the status of its last
//   call; GetStatusMessage turns it into a user text (and may answer 5, 8 or 10 when the
//   driver's diagnostics call for it).
// - Framework field type (DBFT_*, 0..14); 7 and 8 are long data. GetFieldTypeName gives the
//   trace name ("DBFT_UNKNOWN".."DBFT_TIMESTAMP", "?" for any other code);
//   SqlCTypeOfFieldType the ODBC C type used to bind values (0 for codes 0, 11, 13, 14 and
//   unknown codes: callers then use SQL_C_WCHAR); SqlParamTypeOfFieldType the SQL type a
//   parameter of that type is bound with; FieldTypeOfSqlType the code of an ODBC SQL type.
// - Operations return BOOL (nonzero for success) and leave the status in the object.
//   "Required" operations are pure virtual; the ODBC implementation is CODBCObject.
// - One object stands for one connection (which clones share) and one statement at a time;
//   one thread uses an object at a time.
#pragma once

#include <functional>
#include <string>

#include "base/collections.h"
#include "base/cstring.h"
#include "base/object.h"
#include "base/wintypes.h"

enum : int {
    DBSTATUS_SUCCESS = 0,
    DBSTATUS_SUCCESS_WITH_INFO = 1,
    DBSTATUS_NO_DATA = 2,
    DBSTATUS_ROW_IN_USE = 3,
    DBSTATUS_CANNOT_UNLOCK = 4,
    DBSTATUS_INVALID_HANDLE = 5,
    DBSTATUS_ERROR = 6,
    DBSTATUS_OUT_OF_MEMORY = 7,
    DBSTATUS_STILL_EXECUTING = 8,
    DBSTATUS_STOPPED = 9,
    DBSTATUS_ROW_EXISTS = 10,
    DBSTATUS_UNKNOWN_ERROR = 11,
};

enum : int {
    DBFT_UNKNOWN = 0,
    DBFT_INT = 1,
    DBFT_SMALLINT = 2,
    DBFT_DOUBLE = 3,
    DBFT_FLOAT = 4,
    DBFT_CHAR = 5,
    DBFT_VARCHAR = 6,
    DBFT_BLOBVARCHAR = 7,
    DBFT_BLOBBINARY = 8,
    DBFT_DATE = 9,
    DBFT_TIME = 10,
    DBFT_SMALLTIME = 11,
    DBFT_DATETIME = 12,
    DBFT_SMALLDATETIME = 13,
    DBFT_TIMESTAMP = 14,
};

// User-text ids of the status messages.
enum : UINT {
    IDS_DB_OUT_OF_MEMORY = 3002,
    IDS_DB_NO_DATA = 3003,
    IDS_DB_ROW_IN_USE = 3004,
    IDS_DB_CANNOT_UNLOCK = 3005,
    IDS_DB_CONNECTION_ERROR = 3006,
    IDS_DB_STILL_EXECUTING = 3007,
    IDS_DB_ROW_EXISTS = 3043,
    IDS_DB_UNKNOWN_ERROR = 3045,
};

LPCWSTR GetFieldTypeName(int fieldType);
short SqlCTypeOfFieldType(int fieldType);
short SqlParamTypeOfFieldType(int fieldType);
// The framework type of a result column of ODBC SQL type `sqlType` (display size 0 turns a
// type-6 column into long text).
int FieldTypeOfSqlType(int sqlType, long displaySize);
// True for the long-data types 7 and 8.
inline bool IsLongDataType(int fieldType) { return fieldType == DBFT_BLOBVARCHAR || fieldType == DBFT_BLOBBINARY; }

// The computer name as GetComputerNameW gives it into a 16-character buffer.
BOOL GetComputerNameString(CString& name);

class CHndUsers;
class CDBColumnInfo;
class CDBColumnBinding;
class CBlob;
class CFile;
class CMapStringToString;

// Supplies the value of a long (data-at-execution) parameter piece by piece: called with the
// parameter number, a buffer, the most bytes it may take, the offset of this piece in the
// value and the caller's context; returns the bytes written, 0 at the end of the value, or a
// negative number for a NULL value.
typedef long long (*PutLongDataCallback)(int number, void* buffer, long long maxBytes, long long offset,
                                         void* context);

// Framework cursor kinds of a statement.
enum : int {
    DBCURSOR_FORWARD_ONLY = 0,
    DBCURSOR_STATIC = 1,
    DBCURSOR_DYNAMIC = 2,
    DBCURSOR_KEYSET = 3,
    DBCURSOR_BEST = 4,
};

// Directions of a statement parameter.
enum : int { DBPARAM_INPUT = 0, DBPARAM_OUTPUT = 1, DBPARAM_INPUT_OUTPUT = 2 };

// One bound statement parameter. `value` is the caller's buffer (not copied: it must live
// until the statement has run); `length` is in bytes (the whole value for long data);
// `indicator` is the length/indicator cell the driver reads.
struct CDBParameter {
    int number = 0;
    int direction = DBPARAM_INPUT;
    int valueType = 0;
    int sqlType = 0;
    void* value = nullptr;
    long long length = 0;
    long long indicator = 0;
    // The value as text, where the object sends it so (see CODBCObject::BindInputValue).
    std::u16string text;
};

class CSQLObject : public CObject {
    DECLARE_DYNAMIC(CSQLObject)

public:
    CSQLObject();
    ~CSQLObject() override;
    CSQLObject(const CSQLObject&) = delete;
    CSQLObject& operator=(const CSQLObject&) = delete;

    // A new object of the same class on the same connection (shares the connection handle).
    virtual CSQLObject* Clone() = 0;
    virtual BOOL ConnectDefault(LPCWSTR login, LPCWSTR password) = 0;
    virtual BOOL Disconnect() { return FALSE; }
    virtual BOOL ReservedStatementHook() { return FALSE; }
    // Users of this object's connection handle (0 without a user table).
    virtual int GetHandleUserCount();
    virtual BOOL SetCurrentCatalog(LPCWSTR name);
    virtual BOOL GetDatabaseName(CString& name);
    virtual BOOL QueryTablePrivileges(LPCWSTR table) = 0;
    virtual BOOL FetchTablePrivilege(CString& table, int* privilege, LPCWSTR user) = 0;
    virtual BOOL UsesAsyncExecution() { return m_asyncExecution; }
    // Off: ExecDirect runs its statements synchronously (no elapsed-time text, no key cancel).
    void SetAsyncExecution(BOOL on) { m_asyncExecution = on; }
    virtual BOOL BeginTransaction(LPCWSTR name) = 0;
    virtual BOOL CommitTransaction(LPCWSTR name) = 0;
    virtual BOOL RollbackTransaction(LPCWSTR name) = 0;
    virtual BOOL IsInTransaction() = 0;
    virtual BOOL GetSearchEscape(CString& escape);
    // An unquoted identifier as the server keeps it in its catalogue (folded to upper or lower
    // case where the server folds them), for catalogue calls, whose names match exactly.
    virtual CString GetStoredIdentifier(const CString& name) { return name; }
    virtual BOOL SupportsLocking(int kind) { return kind == 0; }
    virtual BOOL CloseStatement() { return FALSE; }
    virtual int GetStatus() { return m_status; }
    virtual BOOL GetDiagnosticText(CString& text, int* native, BOOL stripPrefixes);
    virtual void SetStatus(int status) { m_status = status; }
    virtual int GetStatusMessage(CString& message, int* native, BOOL stripPrefixes);
    virtual void AppendNativeError(CString& out, LPCWSTR text, int native);
    virtual void SetRowsetSize(int rows) { m_rowsetSize = rows; }
    virtual BOOL GetDatabaseUserName(CString& name) = 0;
    virtual BOOL CheckDriverVersion(CString* managerVersion, CString* neededVersion) = 0;
    virtual BOOL SupportsTablePrivileges() = 0;
    virtual BOOL GetFormatValues() { return m_formatValues; }
    virtual void SetFormatValues(BOOL on) { m_formatValues = on; }
    virtual void SetQueryTimeout(int seconds) { m_queryTimeout = seconds; }
    virtual int GetQueryTimeout() { return m_queryTimeout; }
    // The connection handle as an opaque pointer (the key of the connection-user table).
    virtual void* GetConnectionHandle() = 0;
    virtual BOOL LockRowHook() { return FALSE; }
    virtual BOOL UnlockRowHook() { return FALSE; }
    virtual BOOL BuildOrderedSelect(CString& out, const CStringArray& columns, const CStringArray& tables,
                                    const CStringArray& conditions, const CStringArray& orderColumns);
    virtual BOOL BuildSelectStatement(CString& out, const CStringArray& columns, const CStringArray& tables,
                                      const CStringArray& conditions);
    virtual BOOL IsBreakRequested();
    // Whether IsBreakRequested can answer TRUE while a statement of this thread runs (the
    // application's IsBreakPossible). An override of IsBreakRequested overrides this too:
    // FALSE lets an asynchronous statement run on the calling thread, where nothing stops it.
    virtual BOOL IsBreakPossible();
    virtual BOOL ReservedConnectionHook() { return FALSE; }

    // ---- statements, parameters and block fetch ----------------------------------------
    // A query: ExecDirect (sql, bind columns) or Prepare + BindParameter... + Execute (bind
    // columns), then FetchNext until it returns FALSE with status 2; values are read between
    // fetches. An update: the same without binding, then GetRowCount. A scrollable cursor
    // (kinds 1-3, or 4 when the driver offers one) fetches rowsetSize rows per driver call and
    // walks them in memory; a forward-only statement fetches one row per call.
    // Buffers of text parameters and text columns hold UTF-16 (what ODBC calls SQLWCHAR), their
    // lengths in bytes; long parameters (types 7 and 8) are supplied at execution time through
    // the PutLongDataCallback given to Execute or ExecDirect. Long columns are read with
    // GetLongData, in column order, once per row (the driver hands a value out only once).
    virtual BOOL BindColumnLong(int column, LONG* buffer, long long* indicator);
    virtual BOOL BindColumnDouble(int column, double* buffer, long long* indicator);
    virtual BOOL BindColumnShort(int column, short* buffer, long long* indicator);
    virtual BOOL BindColumnText(int column, void* buffer, long long length, long long* indicator);
    virtual BOOL BindColumn(int column, int fieldType, void* buffer, long long length, long long* indicator);
    virtual BOOL BindParameterLong(int index, LONG* value, int direction, BOOL useDefault);
    virtual BOOL BindParameterDouble(int index, double* value, int direction, BOOL useDefault);
    virtual BOOL BindParameterShort(int index, short* value, int direction, BOOL useDefault);
    virtual BOOL BindParameterText(int index, void* value, long long length, int direction, BOOL useDefault);
    virtual BOOL BindParameter(int index, int valueType, int sqlType, void* value, long long length, int direction,
                               BOOL useDefault);
    // An input value bound whole, in the form given: cType and sqlType are the ODBC C and SQL
    // types it travels as (a date as its structure, a decimal number as its text, a long value
    // by its length rather than at execution time), columnSize what the driver is told of the
    // column, value and bytes its buffer (null value: NULL). The buffer is the caller's until
    // the statement has run. FALSE where the object binds no values so.
    virtual BOOL BindInputValue(int index, short cType, short sqlType, unsigned long long columnSize,
                                const void* value, long long bytes);
    virtual BOOL Prepare(LPCWSTR sql, BOOL useCursor, int cursorKind);
    virtual BOOL Execute(BOOL bindColumns, PutLongDataCallback callback = nullptr, void* context = nullptr);
    virtual BOOL ExecDirect(LPCWSTR sql, BOOL bindColumns = TRUE, BOOL useCursor = FALSE, int cursorKind = 0,
                            PutLongDataCallback callback = nullptr, void* context = nullptr);
    virtual BOOL PrepareProcedureCall(LPCWSTR name, LONG* result, int reserved, BOOL useCursor, int cursorKind);
    // Statements kept prepared: a statement run again and again with new values (the saves of
    // persistent objects) is prepared once under its text, on a statement of its own, and
    // only its parameters are bound anew (bind: BindParameter of each "?") for each run.
    // ExecuteKept runs `sql` so, after closing the object's current statement, as a direct
    // execution would (asynchronously when UsesAsyncExecution, traced); rows gets the rows
    // affected. A failed run is not kept: it stays the object's statement, so that its
    // diagnostics can be read. CanKeepStatements is FALSE where an object cannot (then the
    // caller executes the statement text with its literals directly).
    // ExecuteKeptQuery runs a query so (a SELECT whose values are bound the same way) and
    // binds its result columns as ExecDirect with bindColumns does; its rows are then fetched
    // and read as those of any statement, and CloseStatement keeps it for the next run.
    virtual BOOL CanKeepStatements() { return FALSE; }
    virtual BOOL ExecuteKept(LPCWSTR sql, const std::function<BOOL()>& bind, long long& rows);
    virtual BOOL ExecuteKeptQuery(LPCWSTR sql, const std::function<BOOL()>& bind);
    virtual BOOL SetAsyncMode(BOOL on);
    virtual BOOL SetMaxRows(long long rows) = 0;
    virtual long long GetRowCount() { return -1; }
    virtual int GetResultColumnCount() { return -1; }
    virtual int GetParameterCount() { return -1; }
    virtual long long GetRowsFetched() = 0;
    virtual BOOL DescribeColumn(int column, CDBColumnInfo& info) = 0;
    virtual BOOL FetchFirst() = 0;
    virtual BOOL FetchNext() = 0;
    virtual BOOL FetchAbsolute(long long row) = 0;
    virtual BOOL FetchRelative(long long rows) = 0;
    virtual BOOL FetchPrior() = 0;
    virtual BOOL FetchLast() = 0;
    virtual BOOL MoveWithinRowset(int delta) = 0;
    virtual long long GetRowNumber(int kind) = 0;
    virtual BOOL MoreResults() { return FALSE; }
    virtual BOOL GetScrollSupport(int kind, int* best);
    virtual BOOL FreeParameters();
    int GetCurrentRow() const { return m_currentRow; }
    // The cursor's row inside the fetched block, as the column bindings follow it.
    const int* GetCurrentRowPointer() const { return &m_currentRow; }

    // ---- result columns, row values and long data --------------------------------------
    virtual CDBColumnBinding* CreateColumnBinding();
    virtual BOOL GetRowValues(CStringArray& values);
    virtual BOOL GetRowValuesByName(CMapStringToString& values);
    virtual BOOL GetRowText(CString& out, LPCWSTR separator);
    // The long value of `column` (1-based): into target when given, else into the column's
    // own block; null for NULL or on failure. *outcome: 0 read (or NULL), 6 driver error,
    // 7 out of memory, 9 stopped by the user or no such column.
    virtual void* GetLongData(int column, CBlob* target, int* outcome);
    virtual BOOL GetColumnText(int column, CString& out, int fieldType);
    virtual BOOL WriteColumnToFile(int column, CFile& file);
    virtual BOOL GetDataLong(int column, LONG* buffer, long long* indicator);
    virtual BOOL GetDataDouble(int column, double* buffer, long long* indicator);
    virtual BOOL GetDataShort(int column, short* buffer, long long* indicator);
    virtual BOOL GetDataText(int column, void* buffer, long long length, long long* indicator);
    virtual BOOL GetData(int column, int fieldType, void* buffer, long long length, long long* indicator);
    virtual BOOL ConvertValue(CString& out, LPCWSTR text, int fieldType) = 0;
    // Frees the bindings and throws the framework exception that names the column; does not return.
    [[noreturn]] virtual void OnColumnOutOfMemory(CDBColumnBinding* binding);
    virtual BOOL BindColumns(int maxTextLength, BOOL asLongText);
    virtual BOOL FreeColumnBindings();
    int GetBindingCount() const { return static_cast<int>(m_bindings.GetSize()); }
    // A result whose columns are known beforehand (the one-row lookup by key, run again for
    // every item): while a shape is set (a text that fixes the result's columns, such as the
    // SELECT without its condition), the bindings BindColumns makes are kept when they are
    // freed, and the next result of the same shape, column count, rowset size and text-length
    // options binds those again instead of describing every column and allocating its
    // buffers. The caller sets the shape for the one statement it names and clears it (null)
    // after it; one set of kept bindings, dropped by a disconnect and by the destructor.
    void SetResultShape(LPCWSTR shape) { m_resultShape = shape ? shape : L""; }
    // The binding of result column `column` (1-based), null when there is none.
    CDBColumnBinding* GetBinding(int column) const;
    // Copies the current row's value of a (non-long) binding as the framework hands it out:
    // empty for NULL, converted when formatValues is set and the type is not 6.
    void ConvertedValue(CDBColumnBinding& binding, int fieldType, CString& out);

    int GetRowsetSize() const { return m_rowsetSize; }
    const CString& GetLogin() const { return m_login; }
    const CString& GetPassword() const { return m_password; }

protected:
    // FALSE while kept bindings may not stand in for describing the columns (an object that
    // reports every described column).
    virtual BOOL CanReuseColumnBindings() { return TRUE; }
    void DropKeptColumnBindings();
    // Sets the bindings aside as FreeColumnBindings does; leftBound: the current statement
    // keeps them bound (no unbinding), so that when BindColumns bound every one of them on
    // this kept statement (see GetCurrentKeptSerial) and no column of it was bound since, the
    // next result of the same shape on that statement takes them without binding them again.
    void SetAsideColumnBindings(BOOL leftBound);
    // The serial of the kept statement standing as the current statement (0: none). Serials
    // are never given twice by one object.
    virtual unsigned long long GetCurrentKeptSerial() const { return 0; }
    // A column of the statement with this serial was bound or unbound: the kept bindings no
    // longer stand bound on it.
    void ForgetColumnsBoundOn(unsigned long long statement) {
        if (statement == 0) return;
        if (m_kept.boundOn == statement) m_kept.boundOn = 0;
        if (m_bindingsBoundOn == statement) m_bindingsBoundOn = 0;
    }

    int m_status = DBSTATUS_SUCCESS;
    CString m_login;
    CString m_password;
    BOOL m_formatValues = FALSE;
    int m_rowsetSize = 50;
    int m_currentRow = 0;
    int m_queryTimeout = 120;
    CPtrArray m_bindings;
    CPtrArray m_parameters;
    BOOL m_scrollable = FALSE;
    BOOL m_asyncExecution = TRUE;
    CHndUsers* m_connectionUsers = nullptr;

private:
    // Binds the kept bindings again when they fit the result (see SetResultShape), or with
    // stillBoundOnly only when the current statement has them bound still (then they are
    // only emptied).
    BOOL RebindKeptColumns(int count, int maxTextLength, BOOL asLongText, BOOL stillBoundOnly);

    CString m_resultShape;    // the shape of the statement being run (empty: none)
    CString m_bindingsShape;  // the shape m_bindings were made under (empty: not kept)
    struct KeptBindings {
        CString shape;
        int maxTextLength = -1;
        BOOL asLongText = FALSE;
        CPtrArray bindings;
        unsigned long long boundOn = 0;  // the statement they are still bound on (0: none)
    } m_kept;
    int m_bindingsMaxTextLength = -1;
    unsigned long long m_bindingsBoundOn = 0;  // the kept statement m_bindings are bound on, each (0: none)
    BOOL m_bindingsAsLongText = FALSE;
};
