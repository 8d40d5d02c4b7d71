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
    virtual BOOL BeginTransaction(LPCWSTR name) = 0;
    virtual BOOL CommitTransaction(LPCWSTR name) = 0;
    virtual BOOL RollbackTransaction(LPCWSTR name) = 0;
    virtual BOOL IsInTransaction() = 0;
    virtual BOOL GetSearchEscape(CString& escape);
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
    virtual BOOL ReservedConnectionHook() { return FALSE; }

    int GetRowsetSize() const { return m_rowsetSize; }
    const CString& GetLogin() const { return m_login; }
    const CString& GetPassword() const { return m_password; }

protected:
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
};
