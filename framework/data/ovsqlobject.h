// COVSQLObject: the application's SQL object, the one the application's object factory
// hands out. It adds to CODBCObject the administrator settings that steer tracing and
// cursors, the SQL Server version check for the fast forward-only cursor, the text of the
// last database call that error texts quote, a trace line per described column, and the
// option to run each direct execution and each fetch on a worker thread while the calling
// thread keeps dispatching its window messages.
//
// Settings: the constructor reads the administrator section (GetAdminOptionsSection) of
// the current user's profile; a value that reads as unset is written back:
// - "SQLTrace" (default 2): 1 sets the process-wide trace mode to 3 (trace file), 0 or a
//   negative value to 0 (off); 2 or more leaves the mode as it is and writes 0 back.
// - "BlockSQLServerFastForward" (-1, written back as 0): 1 means SQL Server mode 4 from the
//   start, so no fast forward-only cursor is ever asked for.
// - "ForceForwardOnly" (-1, written back as 0): 1 makes every cursor forward-only.
// - "DefaultDBVarcharLength" (-1, written back as 128): buffer length in characters of text
//   columns without a size. A value below 1 (other than the unset -1) is taken as 128, so
//   that a bad setting cannot cut every text value short.
// SQL Server mode: 0 until the first successful connect decides it; 1 SQL Server below 7
// (or no version text), 2 SQL Server 7, 3 SQL Server 8 and later, 4 another DBMS (or fast
// forward-only blocked). Clones keep it.
// Clones read no settings: they take over those of the object they are cloned from (read
// once, when the connection's object was made), so that the statements of a run cost no
// profile reads; a setting changed meanwhile takes effect with the next connection's object.
// Last call text: the statement of the last prepare or direct execution, or the text of the
// last connect, "Connect DSN:..., Login:..., Password:***,Database: ... TimeOut:n", where a
// given password is always "***" (empty when none was given): neither the password nor its
// length appears in it.
// GetDiagnosticText puts "Database call:\n<last call>\n\n" in front of the driver's text and
// cuts everything up to and including a "BEGIN_WARNING_ONLY:" marker.
// Cursors: with "ForceForwardOnly" every statement is forward-only (one row per fetch). A
// statement asked for as forward-only on SQL Server 7 and later (modes 2 and 3) also asks
// for the driver's fast forward-only cursor option, unless the fast-cursor block is set; a
// refusal is only traced. Column bindings get the default text length; with the trace on,
// every described column writes one trace line ("Index:.. Col.Name:.. Label:.. Type:..").
// CloseStatement closes once more when the statement has a further result set.
// Execute in thread (flag of the constructor): when set and asynchronous execution is off,
// OdbcExecDirect and FetchNext run their ODBC call as a CSQLExecThread on the connection's
// statement worker while the calling thread waits for its end and dispatches every window
// message that arrives (posted and sent). The messages handled meanwhile must not start
// another statement on the same object. When the worker's thread cannot be started, the
// call runs on the calling thread.
// One thread uses an object at a time.
#pragma once

#include "base/cstring.h"
#include "framework/data/odbcobject.h"
#include "framework/data/stmtworker.h"

// Asked by a COVSQLObject whether the user wants to stop a long statement.
class CAbortObject {
public:
    virtual ~CAbortObject() = default;
    virtual BOOL IsAborted() = 0;
};

class COVSQLObject;

// One statement execution (text given) or one fetch (no text) of a COVSQLObject, handed to
// the connection's statement worker (a long-lived thread, see stmtworker.h); lives for one
// call.
class CSQLExecThread : public CStatementCall {
public:
    CSQLExecThread(COVSQLObject* owner, LPCWSTR text);

    int Run() override;
    // Runs the call on `worker` and waits for its end while dispatching the calling thread's
    // window messages; FALSE (nothing run) when the worker's thread cannot be started.
    BOOL RunAndPump(CStatementWorker& worker);
    int GetReturn() const { return m_return; }

private:
    COVSQLObject* m_owner;
    LPCWSTR m_text;
    int m_return = 0;
};

class COVSQLObject : public CODBCObject {
    DECLARE_DYNAMIC(COVSQLObject)

public:
    explicit COVSQLObject(BOOL execInThread = FALSE);
    ~COVSQLObject() override;

    // CSQLObject / CODBCObject
    CSQLObject* Clone() override;
    BOOL GetDiagnosticText(CString& text, int* native, BOOL stripPrefixes) override;
    BOOL IsBreakRequested() override;
    BOOL IsBreakPossible() override;
    BOOL BuildFileDsnConnectString(CString& out, LPCWSTR dsn, LPCWSTR login, LPCWSTR password,
                                   BOOL checkFileDsn) override;
    BOOL ConnectDataSource(LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database, int timeout,
                           BOOL showErrors, CString* errorText, BOOL readOnly) override;
    BOOL SetDriverOptions() override;
    CDBColumnBinding* CreateColumnBinding() override;
    BOOL DescribeColumn(int column, CDBColumnInfo& info) override;
    BOOL FetchNext() override;
    BOOL CloseStatement() override;
    BOOL FreeColumnBindings() override;
    BOOL FreeParameters() override;
    // The kept statements name their text as the last call, prepared again or not.
    BOOL ExecuteKept(LPCWSTR sql, const std::function<BOOL()>& bind, long long& rows) override;
    BOOL ExecuteKeptQuery(LPCWSTR sql, const std::function<BOOL()>& bind) override;
    orvodbc::SQLRETURN OdbcPrepare(LPCWSTR sql) override;
    orvodbc::SQLRETURN OdbcExecDirect(LPCWSTR sql) override;
    BOOL SetCursorType(int kind) override;

    // The times any object of the process read the administrator settings (for tests).
    static long GetSettingsReadCount();

    // Added operations
    // The default text length for FileMaker, else -1.
    virtual int GetDefaultVarcharLength();
    // The base class's diagnostic text, then Disconnect; the result of the first.
    // The ODBC object's direct execution and fetch, as the execution thread runs them.
    virtual orvodbc::SQLRETURN BaseOdbcExecDirect(LPCWSTR sql);
    virtual BOOL BaseFetchNext();
    virtual BOOL GetDiagnosticTextAndDisconnect(CString& text, int* native, BOOL stripPrefixes);

    // The SQL Server mode of an SQL Server version text (SQL_DBMS_VER): 1 for an empty text
    // or a leading number below 7, 2 for 7, 3 for 8 and above.
    static int SqlServerModeOfVersion(const CString& version);

    int GetSqlServerMode() const { return m_sqlServerMode; }
    BOOL GetForceForwardOnly() const { return m_forceForwardOnly; }
    BOOL GetExecInThread() const { return m_execInThread; }
    // Off: this object runs its statements on the calling thread.
    void SetExecInThread(BOOL on) { m_execInThread = on; }
    int GetDefaultTextLength() const { return m_defaultVarcharLength; }
    const CString& GetLastCallText() const { return m_lastCall; }
    // While set (during a save of the dynamic persistent object) no fast forward-only
    // cursor is asked for.
    void SetFastCursorBlock(BOOL on) { m_blockFastCursor = on; }
    BOOL GetFastCursorBlock() const { return m_blockFastCursor; }
    // Set by the link connection before it connects: the after-connect set-up is skipped
    // once on a MySQL connection.
    void SetSkipMySQLOptions(BOOL on) { m_skipMySQLOptions = on; }
    void SetBreakChecker(CAbortObject* checker) { m_breakChecker = checker; }
    CAbortObject* GetBreakChecker() const { return m_breakChecker; }

protected:
    struct SettingsCopy {};
    // A clone's start: the settings of `settings`, no profile read.
    COVSQLObject(const COVSQLObject& settings, SettingsCopy);
    // Not while the trace is on: every described column writes its trace line.
    BOOL CanReuseColumnBindings() override;
    // Reads (and writes back) the administrator settings; called by the constructor.
    void ReadSettings();
    // Decides the SQL Server mode from the DBMS after the first successful connect.
    void DecideSqlServerMode();
    // TRUE when direct executions and fetches go to the execution thread.
    BOOL RunsInThread();
    // Runs one direct execution (sql given) or fetch on the statement worker; FALSE when its
    // thread could not be started (then nothing ran and `result` is unchanged).
    BOOL RunOnExecThread(LPCWSTR sql, int& result);

    int m_sqlServerMode = 0;
    BOOL m_blockFastCursor = FALSE;
    BOOL m_forceForwardOnly = FALSE;
    BOOL m_execInThread = FALSE;
    int m_defaultVarcharLength = 128;
    BOOL m_skipMySQLOptions = FALSE;
    CString m_lastCall;
    CAbortObject* m_breakChecker = nullptr;
};

// The trace name of a framework field type code ("DBFT_UNKNOWN".."DBFT_TIMESTAMP"), "?"
// for any other code.
inline LPCWSTR GetDBFieldTypeName(int fieldType) { return GetFieldTypeName(fieldType); }
