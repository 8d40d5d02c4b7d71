// Statements, parameters and block fetch of CODBCObject.
#include <string_view>
#include <utility>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/data/dbprogress.h"
#include "framework/data/dbseams.h"
#include "framework/data/hndusers.h"
#include "framework/data/odbcobject.h"
#include "framework/data/stmtworker.h"
#include "time/systime.h"

using orvodbc::SQLCancel;
using orvodbc::SQLBindCol;
using orvodbc::SQLBindParameter;
using orvodbc::SQLCloseCursor;
using orvodbc::SQLExecute;
using orvodbc::SQLExtendedFetch;
using orvodbc::SQLFetch;
using orvodbc::SQLGetData;
using orvodbc::SQLGetInfoW;
using orvodbc::SQLGetStmtAttrW;
using orvodbc::SQLHSTMT;
using orvodbc::SQLINTEGER;
using orvodbc::SQLLEN;
using orvodbc::SQLMoreResults;
using orvodbc::SQLNumParams;
using orvodbc::SQLNumResultCols;
using orvodbc::SQLParamData;
using orvodbc::SQLPOINTER;
using orvodbc::SQLPutData;
using orvodbc::SQLRETURN;
using orvodbc::SQLRowCount;
using orvodbc::SQLSetStmtAttrW;
using orvodbc::SQLSMALLINT;
using orvodbc::SQLUINTEGER;
using orvodbc::SQLULEN;
using orvodbc::SQLUSMALLINT;
using namespace orv::dbseam;

namespace {

constexpr unsigned long long kNothingFetched = static_cast<unsigned long long>(-1);
// Longest pause between two polls of a running statement (milliseconds).
constexpr DWORD kPollInterval = 10;
constexpr DWORD kCancelRepeat = 500;
// The elapsed-time text shows from this many seconds on.
constexpr long long kShowTextAfterSeconds = 5;

// Seconds on the monotonic clock: the elapsed time of a statement does not jump with the
// wall clock.
long long NowSeconds() { return static_cast<long long>(GetTickCount64() / 1000); }

// The pause after the poll-th poll of a statement the driver runs asynchronously: the first
// polls only give the processor away (most statements end within them), later ones sleep
// 1, 2, 4 and then 10 milliseconds.
void PausePoll(int poll) {
    if (poll < 8) {
        Sleep(0);  // gives the processor away without a pause of its own
        return;
    }
    const int step = poll - 8;
    Sleep(step >= 4 ? kPollInterval : static_cast<DWORD>(1) << step);
}

// One ODBC execution call of an object, run on a statement worker.
class CExecutionCall : public CStatementCall {
public:
    CExecutionCall(CODBCObject& owner, LPCWSTR sql) : m_owner(owner), m_sql(sql) {}
    int Run() override { return m_sql ? m_owner.OdbcExecDirect(m_sql) : m_owner.OdbcExecute(); }

private:
    CODBCObject& m_owner;
    LPCWSTR m_sql;
};

}  // namespace

// ---- thin wrappers -------------------------------------------------------------------------

SQLRETURN CODBCObject::OdbcSetStmtAttr(SQLINTEGER attribute, SQLULEN value) {
    return SQLSetStmtAttrW(m_statement, attribute, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
}
SQLRETURN CODBCObject::OdbcGetStmtAttr(SQLINTEGER attribute, SQLPOINTER value) {
    return SQLGetStmtAttrW(m_statement, attribute, value, SQL_IS_UINTEGER, nullptr);
}
SQLRETURN CODBCObject::OdbcGetInfo(SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT length,
                                   SQLSMALLINT* outLength) {
    return SQLGetInfoW(m_connection, infoType, value, length, outLength);
}
SQLRETURN CODBCObject::OdbcPrepare(LPCWSTR sql) {
    ForgetIdleOwn();
    return orv::OdbcPrepareText(m_statement, sql ? sql : L"", TakesNarrowStatementText());
}
SQLRETURN CODBCObject::OdbcExecute() {
    ForgetIdleOwn();
    return SQLExecute(m_statement);
}
SQLRETURN CODBCObject::OdbcExecDirect(LPCWSTR sql) {
    ForgetIdleOwn();
    return orv::OdbcExecDirectText(m_statement, sql ? sql : L"", TakesNarrowStatementText());
}
SQLRETURN CODBCObject::OdbcParamData(SQLPOINTER* token) { return SQLParamData(m_statement, token); }
SQLRETURN CODBCObject::OdbcPutData(SQLPOINTER data, SQLLEN length) { return SQLPutData(m_statement, data, length); }
SQLRETURN CODBCObject::OdbcBindParameter(SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT cType,
                                         SQLSMALLINT sqlType, SQLULEN columnSize, SQLPOINTER value,
                                         SQLLEN bufferLength, SQLLEN* indicator) {
    return SQLBindParameter(m_statement, number, direction, cType, sqlType, columnSize, 0, value, bufferLength,
                            indicator);
}
SQLRETURN CODBCObject::OdbcNumResultCols(SQLSMALLINT* count) { return SQLNumResultCols(m_statement, count); }
SQLRETURN CODBCObject::OdbcNumParams(SQLSMALLINT* count) { return SQLNumParams(m_statement, count); }
SQLRETURN CODBCObject::OdbcBindCol(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN length,
                                   SQLLEN* indicator) {
    ForgetColumnsBoundOn(GetCurrentKeptSerial());  // whatever the kept bindings left bound there changes
    return SQLBindCol(m_statement, column, cType, buffer, length, indicator);
}
SQLRETURN CODBCObject::OdbcFetch() { return SQLFetch(m_statement); }
SQLRETURN CODBCObject::OdbcExtendedFetch(SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* rowsFetched,
                                         SQLUSMALLINT* rowStatus) {
    return SQLExtendedFetch(m_statement, orientation, offset, rowsFetched, rowStatus);
}
SQLRETURN CODBCObject::OdbcGetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN length,
                                   SQLLEN* indicator) {
    return SQLGetData(m_statement, column, cType, buffer, length, indicator);
}
SQLRETURN CODBCObject::OdbcRowCount(SQLLEN* count) { return SQLRowCount(m_statement, count); }
SQLRETURN CODBCObject::OdbcMoreResults() { return SQLMoreResults(m_statement); }
SQLRETURN CODBCObject::OdbcCloseCursor() { return SQLCloseCursor(m_statement); }
SQLRETURN CODBCObject::OdbcCancel() { return SQLCancel(m_statement); }

// ---- the statement handle ------------------------------------------------------------------

BOOL CODBCObject::AllocStatement() {
    m_currentRow = 0;
    m_rowsFetched = kNothingFetched;
    m_lastOrientation = -1;
    CloseStatement();
    m_idleOwn = nullptr;  // made ready for a statement of its own
    // A closed statement stays prepared, and the driver manager then refuses a new cursor
    // type: a handle that held a prepared statement is replaced by a fresh one, which gets
    // the row limit the old one carried.
    const bool replaced = m_statement && m_statementPrepared;
    if (replaced) OdbcFreeStmt(SQL_DROP);
    m_statementPrepared = FALSE;
    if (!m_statement) {
        if (!CheckSqlReturn(OdbcAllocStmt())) return FALSE;
        if (!replaced) m_maxRows = 0;  // a new handle has no row limit
        if (m_maxRows != 0) SetStatementOption(SQL_ATTR_MAX_ROWS, static_cast<SQLULEN>(m_maxRows));
    }
    SetStatementOption(SQL_ATTR_QUERY_TIMEOUT, static_cast<SQLULEN>(GetQueryTimeout()));
    if (m_driverAsync != kAsyncRefused) SetAsyncMode(FALSE);  // a refused mode was never on
    return TRUE;
}

BOOL CODBCObject::CloseStatement() {
    BOOL result = TRUE;
    if (m_statement) {
        m_scrollable = FALSE;
        // No cancel before the close: no statement of this object runs at this point (a running
        // one is cancelled where it runs), a cancel of an idle statement only closes it, and the
        // SQLite3 driver's cancel stops every statement of the connection, other objects' too.
        result = CheckSqlReturn(OdbcFreeStmt(SQL_CLOSE));
    }
    if (m_openKept.open && m_statement) {
        // A kept query is closed by that one call: its columns stay bound to the bindings set
        // aside for the next result of its shape (which then need not bind them again), its
        // parameters stay bound until its next run binds them anew (RunKept).
        SetAsideColumnBindings(TRUE);
        m_openKept.parameters = m_parameters.GetSize();
        CSQLObject::FreeParameters();
    } else {
        FreeColumnBindings();
        FreeParameters();
    }
    delete[] m_rowStatus;
    m_rowStatus = nullptr;
    m_currentRow = 0;
    m_rowsFetched = kNothingFetched;
    m_lastOrientation = -1;
    ReturnOpenKeptStatement();
    return result;
}

BOOL CODBCObject::FreeStatement() {
    DropKeptStatements();
    BOOL result = CloseStatement();
    if (m_statement) result = CheckSqlReturn(OdbcFreeStmt(SQL_DROP));
    m_statement = nullptr;
    return result;
}

BOOL CODBCObject::FreeParameters() {
    if (m_statement) OdbcFreeStmt(SQL_RESET_PARAMS);
    return CSQLObject::FreeParameters();
}

BOOL CODBCObject::SetAsyncMode(BOOL on) {
    return CheckSqlReturn(OdbcSetStmtAttr(SQL_ATTR_ASYNC_ENABLE, on ? SQL_ASYNC_ENABLE_ON : SQL_ASYNC_ENABLE_OFF));
}

BOOL CODBCObject::SetMaxRows(long long rows) {
    if (!m_statement && !AllocStatement()) return FALSE;
    if (!SetStatementOption(SQL_ATTR_MAX_ROWS, static_cast<SQLULEN>(rows))) return FALSE;
    m_maxRows = rows;
    return TRUE;
}

// ---- cursors -------------------------------------------------------------------------------

BOOL CODBCObject::GetScrollSupport(int kind, int* best) {
    SQLUINTEGER mask = 0;
    if (!CheckSqlReturn(OdbcGetInfo(SQL_SCROLL_OPTIONS, &mask, sizeof(mask), nullptr))) return FALSE;
    switch (kind) {
    case DBCURSOR_STATIC: return (mask & SQL_SO_STATIC) != 0;
    case DBCURSOR_DYNAMIC: return (mask & SQL_SO_DYNAMIC) != 0;
    case DBCURSOR_KEYSET: return (mask & SQL_SO_KEYSET_DRIVEN) != 0;
    case DBCURSOR_BEST: {
        int found = -1;
        if (mask & SQL_SO_DYNAMIC)
            found = DBCURSOR_DYNAMIC;
        else if (mask & SQL_SO_STATIC)
            found = DBCURSOR_STATIC;
        else if (mask & SQL_SO_KEYSET_DRIVEN)
            found = DBCURSOR_KEYSET;
        if (found >= 0) {
            if (best) *best = found;
            return TRUE;
        }
        if ((mask & SQL_SO_FORWARD_ONLY) && best) *best = DBCURSOR_FORWARD_ONLY;
        return FALSE;
    }
    default: return FALSE;
    }
}

BOOL CODBCObject::SetCursorType(int kind) {
    m_scrollable = FALSE;
    if (kind == DBCURSOR_BEST) {
        int best = 0;
        kind = GetScrollSupport(DBCURSOR_BEST, &best) ? best : DBCURSOR_FORWARD_ONLY;
    }
    SQLULEN value = 0;
    switch (kind) {
    case DBCURSOR_FORWARD_ONLY: value = SQL_CURSOR_FORWARD_ONLY; break;
    case DBCURSOR_STATIC: value = SQL_CURSOR_STATIC; m_scrollable = TRUE; break;
    case DBCURSOR_DYNAMIC: value = SQL_CURSOR_DYNAMIC; m_scrollable = TRUE; break;
    case DBCURSOR_KEYSET: value = SQL_CURSOR_KEYSET_DRIVEN; m_scrollable = TRUE; break;
    default: value = static_cast<SQLULEN>(kind); break;
    }
    if (!CheckSqlReturn(OdbcSetStmtAttr(SQL_ATTR_CURSOR_TYPE, value))) m_scrollable = FALSE;
    SetRowsetSize(m_scrollable ? m_rowsetSize : 1);
    if (!CheckSqlReturn(OdbcSetStmtAttr(SQL_ROWSET_SIZE, static_cast<SQLULEN>(m_rowsetSize)))) {
        OdbcSetStmtAttr(SQL_ROWSET_SIZE, 1);
        SetRowsetSize(1);
    }
    delete[] m_rowStatus;
    m_rowStatus = nullptr;
    if (m_scrollable) m_rowStatus = new unsigned short[static_cast<std::size_t>(m_rowsetSize > 0 ? m_rowsetSize : 1)]();
    return TRUE;
}

// ---- preparing and executing ---------------------------------------------------------------

BOOL CODBCObject::Prepare(LPCWSTR sql, BOOL useCursor, int cursorKind) {
    m_scrollable = FALSE;
    if (!AllocStatement()) return FALSE;
    SetCursorType(useCursor ? cursorKind : DBCURSOR_FORWARD_ONLY);
    DbWriteTrace(CString(sql ? sql : L""));
    m_statementPrepared = TRUE;
    return CheckSqlReturn(OdbcPrepare(sql));
}

BOOL CODBCObject::Execute(BOOL bindColumns, PutLongDataCallback callback, void* context) {
    SQLRETURN rc = OdbcExecute();
    while (rc == SQL_NEED_DATA) {
        rc = PutLongData(callback, context);
        if (GetStatus() == DBSTATUS_OUT_OF_MEMORY) return FALSE;
    }
    if (!CheckSqlReturn(rc)) return FALSE;
    return bindColumns ? BindResultColumns() : TRUE;
}

BOOL CODBCObject::ExecDirect(LPCWSTR sql, BOOL bindColumns, BOOL useCursor, int cursorKind,
                             PutLongDataCallback callback, void* context) {
    m_scrollable = FALSE;
    if (!AllocStatement()) return FALSE;
    SetCursorType(useCursor ? cursorKind : DBCURSOR_FORWARD_ONLY);
    DbWriteTrace(CString(sql ? sql : L""));
    if (UsesAsyncExecution()) return ExecuteAsync(sql, bindColumns, callback, context);
    SQLRETURN rc = OdbcExecDirect(sql);
    while (rc == SQL_NEED_DATA) {
        rc = PutLongData(callback, context);
        if (GetStatus() == DBSTATUS_OUT_OF_MEMORY) return FALSE;
    }
    if (!CheckSqlReturn(rc)) return FALSE;
    return bindColumns ? BindResultColumns() : TRUE;
}

BOOL CODBCObject::ExecuteAsync(LPCWSTR sql, BOOL bindColumns, PutLongDataCallback callback, void* context) {
    // Drivers without asynchronous statements keep the attribute off (or refuse it). Such a
    // driver is asked once per connection: switching the mode on and off again costs more
    // than a short statement.
    bool driverAsync = false;
    if (m_driverAsync != kAsyncRefused) {
        SetAsyncMode(TRUE);
        SQLULEN asyncOn = SQL_ASYNC_ENABLE_OFF;
        driverAsync = SQL_SUCCEEDED(OdbcGetStmtAttr(SQL_ATTR_ASYNC_ENABLE, &asyncOn)) && asyncOn == SQL_ASYNC_ENABLE_ON;
        m_driverAsync = driverAsync ? kAsyncTaken : kAsyncRefused;
    }
    auto asyncOff = [this, driverAsync] {
        if (driverAsync) SetAsyncMode(FALSE);
    };
    const long long start = NowSeconds();
    CString statusText;
    bool cancelled = false;
    CString sqlText(sql ? sql : L"");
    auto call = [this, sql, &sqlText]() { return sql ? OdbcExecDirect(sqlText) : OdbcExecute(); };

    // One poll step between two calls: the elapsed-time text and the stop test. Returns
    // true when the user asked to stop.
    auto pollStep = [&]() {
        if (m_showExecutingText) {
            long long elapsed = NowSeconds() - start;
            if (elapsed < kShowTextAfterSeconds) return false;
            if (statusText.IsEmpty()) DbLoadStatementText(IDS_DB_EXECUTING, statusText);
            CString text;
            text.Format(L"%s( %lldsec.)", statusText.GetString(), elapsed);
            DbShowStatusProgress(text, -1, -1);
        }
        return IsBreakRequested() != FALSE;
    };

    SQLRETURN rc = SQL_SUCCESS;
    if (driverAsync) {
        for (int poll = 0;; ++poll) {
            rc = call();
            if (rc != SQL_STILL_EXECUTING) break;
            if (pollStep()) {
                cancelled = true;
                break;
            }
            PausePoll(poll);
        }
        if (cancelled) {
            OdbcCancel();
            for (int poll = 0; call() == SQL_STILL_EXECUTING; ++poll) PausePoll(poll);
        }
    } else if (!m_showExecutingText && !IsBreakPossible()) {
        // Nothing to show and nothing that could stop the statement while it runs: it runs
        // here, without the hand-over to the statement worker.
        rc = call();
    } else {
        // The driver runs statements synchronously: the call runs on the connection's
        // statement worker (a long-lived thread) and this thread polls as above; a stop
        // cancels the statement from here (SQLCancel). A statement that ends at once is seen
        // without a pause.
        CExecutionCall job(*this, sql ? static_cast<LPCWSTR>(sqlText) : nullptr);
        CStatementWorkerLease worker(m_connectionUsers ? &m_connectionUsers->GetStatementWorkers() : nullptr);
        if (!worker->Post(&job)) {
            rc = call();  // no thread to be had: the statement runs here, without a stop
        } else {
            while (!worker->WaitDone(kPollInterval)) {
                if (pollStep()) {
                    cancelled = true;
                    break;
                }
            }
            // A cancel that reaches the driver before the statement has reached the server
            // is lost, so it is repeated until the statement's call returns.
            if (cancelled) {
                do {
                    OdbcCancel();
                } while (!worker->WaitDone(kCancelRepeat));
            }
            rc = static_cast<SQLRETURN>(worker->GetCallResult());
        }
    }
    if (!statusText.IsEmpty()) DbShowStatusProgress(CString(), -1, -1);
    if (cancelled) {
        CloseStatement();
        asyncOff();
        CheckSqlReturn(SQL_SUCCESS);
        return FALSE;
    }
    while (rc == SQL_NEED_DATA) {
        rc = PutLongData(callback, context);
        if (GetStatus() == DBSTATUS_OUT_OF_MEMORY) {
            asyncOff();
            SetStatus(DBSTATUS_OUT_OF_MEMORY);
            return FALSE;
        }
    }
    if (!CheckSqlReturn(rc)) return FALSE;
    if (driverAsync) {
        SetAsyncMode(FALSE);
        CheckSqlReturn(rc);  // the status of the statement, not of switching the mode off
    }
    return bindColumns ? BindResultColumns() : TRUE;
}

// ---- kept statements -----------------------------------------------------------------------

BOOL CODBCObject::ExecuteKept(LPCWSTR sql, const std::function<BOOL()>& bind, long long& rows) {
    return RunKept(sql, bind, false, rows);
}

BOOL CODBCObject::ExecuteKeptQuery(LPCWSTR sql, const std::function<BOOL()>& bind) {
    long long rows = -1;
    return RunKept(sql, bind, true, rows);
}

BOOL CODBCObject::RunKept(LPCWSTR sql, const std::function<BOOL()>& bind, bool query, long long& rows) {
    rows = -1;
    // The caller's text (never one of the kept texts, which no caller sees).
    const std::wstring_view wanted(sql ? sql : L"");
    // The object's own statement is closed (as before any statement) and put aside while the
    // kept one is the current statement: every call below works on m_statement. It is not
    // made ready for a statement of its own (AllocStatement): the next one that runs on it does that.
    // An own statement the last kept statement's run closed and nothing used since is closed.
    const bool ownIdle = !m_openKept.open && m_statement && m_statement == m_idleOwn && m_bindings.GetSize() == 0 &&
                         m_parameters.GetSize() == 0 && !m_rowStatus && !m_scrollable;
    if (!ownIdle) CloseStatement();
    SQLHSTMT own = m_statement;
    auto kept = std::find_if(m_keptStatements.begin(), m_keptStatements.end(),
                             [wanted](const KeptStatement& entry) { return entry.text.str() == wanted; });
    const bool prepared = kept != m_keptStatements.end();
    BOOL ok = TRUE;
    CString text;
    unsigned long long serial = 0;
    INT_PTR leftBound = 0;  // parameters its last close left bound
    if (prepared) {
        text.str().swap(kept->text.str());  // the same text: taken over, not copied
        m_statement = kept->handle;
        serial = kept->serial;
        leftBound = kept->parameters;
        m_keptStatements.erase(kept);
        m_scrollable = FALSE;
        SetRowsetSize(1);
    } else {
        text.str().assign(wanted);
        m_statement = nullptr;
        ok = CheckSqlReturn(OdbcAllocStmt());
        if (!ok) {
            m_statement = own;
            return FALSE;
        }
        serial = ++m_lastKeptSerial;
        SetStatementOption(SQL_ATTR_QUERY_TIMEOUT, static_cast<SQLULEN>(GetQueryTimeout()));
        // A query reads its rows through a forward-only cursor, asked for as a direct
        // execution asks for one (before the statement is prepared; the handle keeps it).
        if (query)
            SetCursorType(DBCURSOR_FORWARD_ONLY);
        else
            SetRowsetSize(1);
        m_scrollable = FALSE;
    }
    m_currentKeptSerial = serial;
    DbWriteTrace(text);
    if (!prepared) ok = CheckSqlReturn(OdbcPrepare(text));
    ok = ok && bind();
    if (ok && m_parameters.GetSize() < leftBound) {
        // Fewer parameters than the last run left bound: none may stay bound to a gone value.
        OdbcFreeStmt(SQL_RESET_PARAMS);
        CSQLObject::FreeParameters();
        ok = bind();
    }
    if (ok) ok = UsesAsyncExecution() ? ExecuteAsync(nullptr, FALSE, nullptr, nullptr) : CheckSqlReturn(OdbcExecute());
    if (!ok) {
        // Not kept: it stays the object's statement (its diagnostics are read from it) and is
        // replaced by a fresh one before the next statement.
        SQLHSTMT failed = m_statement;
        m_statement = own;
        OdbcFreeStmt(SQL_DROP);
        m_statement = failed;
        m_statementPrepared = TRUE;
        ForgetColumnsBoundOn(serial);  // no longer a kept statement
        m_currentKeptSerial = 0;
        return FALSE;
    }
    if (query) {
        // The kept statement stands as the object's statement until CloseStatement gives it back.
        m_openKept = OpenKeptStatement{true, std::move(text), own, serial, 0};
        return BindResultColumns();
    }
    rows = GetRowCount();
    CloseStatement();
    KeepStatement(std::move(text), m_statement, serial, 0);
    m_statement = own;
    m_idleOwn = own;
    m_currentKeptSerial = 0;
    return TRUE;
}

void CODBCObject::KeepStatement(CString text, SQLHSTMT handle, unsigned long long serial, INT_PTR parameters) {
    m_keptStatements.insert(m_keptStatements.begin(), KeptStatement{std::move(text), handle, serial, parameters});
    if (m_keptStatements.size() > kKeptStatements) {
        orvodbc::SQLFreeHandle(SQL_HANDLE_STMT, m_keptStatements.back().handle);
        m_keptStatements.pop_back();
    }
}

void CODBCObject::ReturnOpenKeptStatement() {
    if (!m_openKept.open) return;
    KeepStatement(std::move(m_openKept.text), m_statement, m_openKept.serial, m_openKept.parameters);
    m_currentKeptSerial = 0;
    m_statement = m_openKept.own;
    m_idleOwn = m_statement;  // closed when the kept query ran, untouched since
    m_openKept = OpenKeptStatement{};
}

void CODBCObject::DropKeptStatements() {
    ReturnOpenKeptStatement();
    for (KeptStatement& entry : m_keptStatements) orvodbc::SQLFreeHandle(SQL_HANDLE_STMT, entry.handle);
    m_keptStatements.clear();
}

BOOL CODBCObject::PrepareProcedureCall(LPCWSTR name, LONG* result, int, BOOL useCursor, int cursorKind) {
    CString text;
    text.Format(L"{?=call %s}", name ? name : L"");
    if (!Prepare(text, useCursor, cursorKind)) return FALSE;
    return BindParameter(1, DBFT_INT, DBFT_INT, result, 0, DBPARAM_OUTPUT, FALSE);
}

BOOL CODBCObject::BindParameter(int number, int valueType, int sqlType, void* value, long long length, int direction,
                                BOOL useDefault) {
    if (number < 1) return FALSE;
    auto* record = new CDBParameter;
    record->number = number;
    record->direction = direction;
    record->valueType = valueType;
    record->sqlType = sqlType;
    record->value = value;
    record->length = length;
    short cType = SqlCTypeOfFieldType(valueType);
    if (cType == 0) cType = SQL_C_WCHAR;
    short paramType = SqlParamTypeOfFieldType(sqlType);
    SQLSMALLINT odbcDirection = direction == DBPARAM_OUTPUT         ? SQL_PARAM_OUTPUT
                                : direction == DBPARAM_INPUT_OUTPUT ? SQL_PARAM_INPUT_OUTPUT
                                                                    : SQL_PARAM_INPUT;
    record->indicator = length;
    SQLPOINTER driverValue = value;
    if (!value) record->indicator = SQL_NULL_DATA;
    if (useDefault) record->indicator = SQL_DEFAULT_PARAM;
    if (IsLongDataType(sqlType)) {
        record->indicator = SQL_LEN_DATA_AT_EXEC(length);
        driverValue = reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(number));
    }
    return InstallParameter(record, odbcDirection, cType, paramType, static_cast<SQLULEN>(length), driverValue,
                            static_cast<SQLLEN>(length));
}

BOOL CODBCObject::BindInputValue(int number, short cType, short sqlType, unsigned long long columnSize,
                                 const void* value, long long bytes) {
    if (number < 1 || bytes < 0) return FALSE;
    auto* record = new CDBParameter;
    record->number = number;
    record->direction = DBPARAM_INPUT;
    record->value = const_cast<void*>(value);  // an input: the driver only reads it
    record->length = bytes;
    record->indicator = value ? bytes : SQL_NULL_DATA;
    if (value && cType == SQL_C_TIMESTAMP && bytes == static_cast<long long>(sizeof(orvodbc::SQL_TIMESTAMP_STRUCT)) &&
        IsSQLite()) {
        orvodbc::SQL_TIMESTAMP_STRUCT when{};
        std::memcpy(&when, value, sizeof when);
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(when.year),
                                    static_cast<int>(when.month), static_cast<int>(when.day),
                                    static_cast<int>(when.hour), static_cast<int>(when.minute),
                                    static_cast<int>(when.second));
        record->text.assign(text, text + std::max(n, 0));
        record->value = record->text.data();
        record->length = record->indicator = static_cast<long long>(record->text.size() * sizeof(char16_t));
        return InstallParameter(record, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, record->text.size(), record->value,
                                static_cast<SQLLEN>(record->length));
    }
    // A column size of 0 is refused by some drivers for character and binary types: at least 1.
    return InstallParameter(record, SQL_PARAM_INPUT, cType, sqlType, static_cast<SQLULEN>(std::max(columnSize, 1ULL)),
                            record->value, static_cast<SQLLEN>(bytes));
}

BOOL CODBCObject::InstallParameter(CDBParameter* record, SQLSMALLINT direction, SQLSMALLINT cType, SQLSMALLINT sqlType,
                                   SQLULEN columnSize, SQLPOINTER value, SQLLEN bufferLength) {
    const int number = record->number;
    if (m_parameters.GetSize() < number) m_parameters.SetSize(number);
    // A parameter bound again replaces its record once the driver has taken the new one;
    // until then the driver still points at the old record's indicator.
    auto* previous = static_cast<CDBParameter*>(m_parameters[number - 1]);
    m_parameters[number - 1] = record;
    SQLRETURN rc = OdbcBindParameter(static_cast<SQLUSMALLINT>(number), direction, cType, sqlType, columnSize, value,
                                     bufferLength, reinterpret_cast<SQLLEN*>(&record->indicator));
    if (!CheckSqlReturn(rc)) {
        delete record;
        m_parameters[number - 1] = previous;
        return FALSE;
    }
    delete previous;
    return TRUE;
}

// ---- fetching ------------------------------------------------------------------------------

SQLRETURN CODBCObject::FetchInRowset(short orientation, long long offset) {
    if (!m_rowStatus) return SQL_NO_DATA;
    const long long rowsetSize = m_rowsetSize;
    for (;;) {
        int step = 1;
        if (m_rowsFetched == kNothingFetched || static_cast<unsigned long long>(m_currentRow + 1) >= m_rowsFetched ||
            orientation != m_lastOrientation) {
            if (rowsetSize > 0) m_currentRow = 0;
            m_rowsFetched = kNothingFetched;
            m_lastOrientation = orientation;
            SQLULEN fetched = 0;
            SQLRETURN rc = OdbcExtendedFetch(static_cast<SQLUSMALLINT>(orientation), static_cast<SQLLEN>(offset),
                                             &fetched, m_rowStatus);
            if (!CheckSqlReturn(rc)) return rc;
            m_rowsFetched = fetched;
            step = 0;
        }
        const long long fetched = static_cast<long long>(m_rowsFetched);
        if (fetched >= rowsetSize || m_currentRow + step < fetched) {
            if (m_currentRow + step < rowsetSize) m_currentRow += step;
            unsigned short state = m_rowStatus[m_currentRow];
            if (state == SQL_ROW_DELETED || state == SQL_ROW_ERROR) continue;
            return SQL_SUCCESS;
        }
        return SQL_NO_DATA;
    }
}

BOOL CODBCObject::FetchNext() {
    if (m_scrollable) return CheckSqlReturn(FetchInRowset(SQL_FETCH_NEXT, 0));
    return CheckSqlReturn(OdbcFetch());
}
BOOL CODBCObject::FetchFirst() { return m_scrollable && CheckSqlReturn(FetchInRowset(SQL_FETCH_FIRST, 0)); }
BOOL CODBCObject::FetchLast() { return m_scrollable && CheckSqlReturn(FetchInRowset(SQL_FETCH_LAST, 0)); }
BOOL CODBCObject::FetchPrior() { return m_scrollable && CheckSqlReturn(FetchInRowset(SQL_FETCH_PRIOR, 0)); }
BOOL CODBCObject::FetchAbsolute(long long row) {
    return m_scrollable && CheckSqlReturn(FetchInRowset(SQL_FETCH_ABSOLUTE, row));
}
BOOL CODBCObject::FetchRelative(long long rows) {
    return m_scrollable && CheckSqlReturn(FetchInRowset(SQL_FETCH_RELATIVE, rows));
}

BOOL CODBCObject::MoveWithinRowset(int delta) {
    if (!m_rowStatus || m_rowsFetched == kNothingFetched) return FALSE;
    const long long fetched = static_cast<long long>(m_rowsFetched);
    long long index = m_currentRow;
    for (;;) {
        index += delta;
        if (index < 0 || index >= fetched || index >= m_rowsetSize) return FALSE;
        m_currentRow = static_cast<int>(index);
        unsigned short state = m_rowStatus[m_currentRow];
        if ((state != SQL_ROW_DELETED && state != SQL_ROW_ERROR) || delta == 0) return TRUE;
    }
}

long long CODBCObject::GetRowNumber(int kind) {
    if (m_rowsFetched == kNothingFetched) return -1;
    SQLULEN number = 0;
    if (!CheckSqlReturn(OdbcGetStmtAttr(SQL_ATTR_ROW_NUMBER, &number))) return -1;
    long long n = static_cast<long long>(number);
    // Row numbers start at 1: 0 or a negative number (also one the driver wrote as 32 bits)
    // means the driver cannot tell, which counts as a refusal.
    if (n <= 0 || ((number >> 32) == 0 && static_cast<std::int32_t>(number) < 0)) return -1;
    if (kind == 1) return n + m_currentRow;
    if (kind == 2) return n + static_cast<long long>(m_rowsFetched) - 1;
    return n;
}

BOOL CODBCObject::MoreResults() {
    if (!CheckSqlReturn(OdbcMoreResults())) return FALSE;
    m_rowsFetched = kNothingFetched;
    return TRUE;
}

long long CODBCObject::GetRowCount() {
    SQLLEN count = 0;
    return CheckSqlReturn(OdbcRowCount(&count)) ? static_cast<long long>(count) : -1;
}

int CODBCObject::GetResultColumnCount() {
    SQLSMALLINT count = 0;
    return CheckSqlReturn(OdbcNumResultCols(&count)) ? count : -1;
}

int CODBCObject::GetParameterCount() {
    SQLSMALLINT count = 0;
    return CheckSqlReturn(OdbcNumParams(&count)) ? count : -1;
}
