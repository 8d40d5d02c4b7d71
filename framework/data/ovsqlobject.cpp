#include "framework/data/ovsqlobject.h"

#include <atomic>
#include <cwchar>

#include "afx/winapp.h"
#include "framework/core/adminoptions.h"
#include "framework/data/hndusers.h"
#include "framework/data/sqltrace.h"
#include "win/message.h"

using orvodbc::SQLRETURN;

IMPLEMENT_DYNAMIC(COVSQLObject, CODBCObject)

namespace {

constexpr int kDefaultVarcharLength = 128;
// Statement attribute of the SQL Server driver (cursor options) and its fast forward-only value.
constexpr orvodbc::SQLINTEGER kSqlServerCursorOptions = 1230;
constexpr orvodbc::SQLULEN kFastForwardOnly = 1;

// The current user's administrator settings (no application object: the defaults).
int GetAdminInt(LPCWSTR entry, int defaultValue) {
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(GetAdminOptionsSection(), entry, defaultValue)) : defaultValue;
}

void WriteAdminInt(LPCWSTR entry, int value) {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(GetAdminOptionsSection(), entry, value);
}

// A setting whose unset value (-1) is written back as `writeBack` and answered as such.
int GetAdminIntOrWriteBack(LPCWSTR entry, int writeBack) {
    int value = GetAdminInt(entry, -1);
    if (value != -1) return value;
    WriteAdminInt(entry, writeBack);
    return writeBack;
}

}  // namespace

// ---- execution thread ----------------------------------------------------------------------

CSQLExecThread::CSQLExecThread(COVSQLObject* owner, LPCWSTR text) : m_owner(owner), m_text(text) {}

int CSQLExecThread::Run() { return m_text ? m_owner->BaseOdbcExecDirect(m_text) : m_owner->BaseFetchNext(); }

BOOL CSQLExecThread::RunAndPump(CStatementWorker& worker) {
    if (!worker.Post(this)) return FALSE;
    // A quit request taken off the queue here is meant for the thread's own message loop:
    // it is posted again once the statement has run.
    bool quit = false;
    int quitCode = 0;
    // The first WaitDone spins a short while: a call that returns at once needs no event.
    HANDLE done = worker.WaitDone(0) ? nullptr : worker.GetDoneEvent();
    while (done && !worker.WaitDone(0)) {
        DWORD r = ::MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT, MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        if (r != WAIT_OBJECT_0 + 1) continue;  // the call ended (seen by WaitDone) or the wait failed
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            ::DispatchMessageW(&msg);
        }
    }
    m_return = worker.GetCallResult();
    if (quit) ::PostQuitMessage(quitCode);
    return TRUE;
}

// ---- construction and settings -------------------------------------------------------------

COVSQLObject::COVSQLObject(BOOL execInThread) : m_execInThread(execInThread) {
    m_showExecutingText = FALSE;
    ReadSettings();
}

COVSQLObject::COVSQLObject(const COVSQLObject& settings, SettingsCopy)
    : m_sqlServerMode(settings.m_sqlServerMode),
      m_forceForwardOnly(settings.m_forceForwardOnly),
      m_execInThread(settings.m_execInThread),
      m_defaultVarcharLength(settings.m_defaultVarcharLength),
      m_breakChecker(settings.m_breakChecker) {
    m_showExecutingText = FALSE;
}

namespace {
std::atomic<long> g_settingsReads{0};
}  // namespace

long COVSQLObject::GetSettingsReadCount() { return g_settingsReads.load(); }

COVSQLObject::~COVSQLObject() = default;

void COVSQLObject::ReadSettings() {
    ++g_settingsReads;
    int trace = GetAdminInt(L"SQLTrace", 2);
    if (trace >= 2)
        WriteAdminInt(L"SQLTrace", 0);
    else
        SetTraceMode(trace == 1 ? TRACE_FILE : TRACE_OFF);
    if (GetAdminIntOrWriteBack(L"BlockSQLServerFastForward", 0) == 1) m_sqlServerMode = 4;
    m_forceForwardOnly = GetAdminIntOrWriteBack(L"ForceForwardOnly", 0) == 1;
    int length = GetAdminIntOrWriteBack(L"DefaultDBVarcharLength", kDefaultVarcharLength);
    m_defaultVarcharLength = length < 1 ? kDefaultVarcharLength : length;
}

CSQLObject* COVSQLObject::Clone() {
    // The administrator settings were read when the connection's object was made: a clone on
    // the same connection takes them over instead of reading the profile again.
    auto* clone = new COVSQLObject(*this, SettingsCopy{});
    clone->CopySettings(*this);
    return clone;
}

// ---- connecting ----------------------------------------------------------------------------

BOOL COVSQLObject::ConnectDataSource(LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database, int timeout,
                                     BOOL showErrors, CString* errorText, BOOL readOnly) {
    // The same mask whatever the password, so that not even its length shows.
    const CString masked = password && *password ? L"***" : L"";
    m_lastCall.Format(L"Connect DSN:%s, Login:%s, Password:%s,Database: %s TimeOut:%d", dsn ? dsn : L"",
                      login ? login : L"", static_cast<LPCWSTR>(masked), database ? database : L"", timeout);
    if (!CODBCObject::ConnectDataSource(dsn, login, password, database, timeout, showErrors, errorText, readOnly))
        return FALSE;
    if (m_sqlServerMode == 0) DecideSqlServerMode();
    return TRUE;
}

void COVSQLObject::DecideSqlServerMode() {
    if (!IsSQLServer()) {
        m_sqlServerMode = 4;
        return;
    }
    CString version;
    GetInfoString(SQL_DBMS_VER, version);
    m_sqlServerMode = SqlServerModeOfVersion(version);
}

int COVSQLObject::SqlServerModeOfVersion(const CString& version) {
    if (version.IsEmpty()) return 1;
    long major = wcstol(version, nullptr, 10);
    return major >= 8 ? 3 : major >= 7 ? 2 : 1;
}

BOOL COVSQLObject::SetDriverOptions() {
    if (m_skipMySQLOptions) {
        m_skipMySQLOptions = FALSE;
        if (IsMySQLFamily()) return TRUE;
    }
    return CODBCObject::SetDriverOptions();
}

BOOL COVSQLObject::BuildFileDsnConnectString(CString& out, LPCWSTR dsn, LPCWSTR login, LPCWSTR password, BOOL) {
    return CODBCObject::BuildFileDsnConnectString(out, dsn, login, password, TRUE);
}

// ---- diagnostics ---------------------------------------------------------------------------

BOOL COVSQLObject::GetDiagnosticText(CString& text, int* native, BOOL stripPrefixes) {
    BOOL result = CODBCObject::GetDiagnosticText(text, native, stripPrefixes);
    if (!m_lastCall.IsEmpty()) {
        CString base = text;
        text.Format(L"Database call:\n%s\n\n%s", static_cast<LPCWSTR>(m_lastCall), static_cast<LPCWSTR>(base));
        static const CString marker = L"BEGIN_WARNING_ONLY:";
        int at = text.Find(marker);
        if (at >= 0) text = text.Mid(at + marker.GetLength());
    }
    return result;
}

BOOL COVSQLObject::GetDiagnosticTextAndDisconnect(CString& text, int* native, BOOL stripPrefixes) {
    BOOL result = GetDiagnosticText(text, native, stripPrefixes);
    Disconnect();
    return result;
}

BOOL COVSQLObject::IsBreakRequested() {
    if (m_breakChecker) return m_breakChecker->IsAborted();
    return CODBCObject::IsBreakRequested();
}

BOOL COVSQLObject::IsBreakPossible() { return m_breakChecker ? TRUE : CODBCObject::IsBreakPossible(); }

int COVSQLObject::GetDefaultVarcharLength() { return IsFileMaker() ? m_defaultVarcharLength : -1; }

BOOL COVSQLObject::RunsInThread() { return m_execInThread && !UsesAsyncExecution(); }

BOOL COVSQLObject::RunOnExecThread(LPCWSTR sql, int& result) {
    CSQLExecThread call(this, sql);
    CStatementWorkerLease worker(m_connectionUsers ? &m_connectionUsers->GetStatementWorkers() : nullptr);
    if (!call.RunAndPump(*worker)) return FALSE;
    result = call.GetReturn();
    return TRUE;
}

// ---- statements ----------------------------------------------------------------------------

BOOL COVSQLObject::ExecuteKept(LPCWSTR sql, const std::function<BOOL()>& bind, long long& rows) {
    m_lastCall = sql ? sql : L"";
    return CODBCObject::ExecuteKept(sql, bind, rows);
}

BOOL COVSQLObject::ExecuteKeptQuery(LPCWSTR sql, const std::function<BOOL()>& bind) {
    m_lastCall = sql ? sql : L"";
    return CODBCObject::ExecuteKeptQuery(sql, bind);
}

SQLRETURN COVSQLObject::OdbcPrepare(LPCWSTR sql) {
    m_lastCall = sql ? sql : L"";
    return CODBCObject::OdbcPrepare(sql);
}

SQLRETURN COVSQLObject::OdbcExecDirect(LPCWSTR sql) {
    m_lastCall = sql ? sql : L"";
    int result = 0;
    if (RunsInThread() && RunOnExecThread(m_lastCall, result)) return static_cast<SQLRETURN>(result);
    return BaseOdbcExecDirect(sql);
}

BOOL COVSQLObject::FetchNext() {
    int result = 0;
    if (RunsInThread() && RunOnExecThread(nullptr, result)) return result;
    return BaseFetchNext();
}

SQLRETURN COVSQLObject::BaseOdbcExecDirect(LPCWSTR sql) { return CODBCObject::OdbcExecDirect(sql); }

BOOL COVSQLObject::BaseFetchNext() { return CODBCObject::FetchNext(); }

BOOL COVSQLObject::SetCursorType(int kind) {
    const int asked = kind;
    if (m_forceForwardOnly) kind = DBCURSOR_FORWARD_ONLY;
    BOOL result = CODBCObject::SetCursorType(kind);
    if (!m_blockFastCursor && asked == DBCURSOR_FORWARD_ONLY && (m_sqlServerMode == 2 || m_sqlServerMode == 3)) {
        // The SQL Server driver's cursor options: fast forward-only. A refusal is only traced.
        if (!CheckSqlReturn(OdbcSetStmtAttr(kSqlServerCursorOptions, kFastForwardOnly))) {
            CString text;
            GetDiagnosticText(text, nullptr, FALSE);
            WriteTrace(text);
        }
    }
    return result;
}

BOOL COVSQLObject::CloseStatement() {
    // The close of a kept query puts the own statement back, closed before the kept one ran
    // and idle since: it has no further result to move on to.
    const bool keptQuery = m_openKept.open;
    BOOL result = CODBCObject::CloseStatement();
    if (!m_statement || keptQuery) return result;
    // A statement with further result sets closes once more; a refusal to move on is no
    // failure of the close and leaves the close's status.
    int status = GetStatus();
    if (MoreResults()) return CODBCObject::CloseStatement();
    SetStatus(status);
    return result;
}

BOOL COVSQLObject::FreeColumnBindings() {
    if (m_statement && m_bindings.GetSize() == 0 && IsMySQLFamily()) return TRUE;
    return CODBCObject::FreeColumnBindings();
}

BOOL COVSQLObject::FreeParameters() {
    if (m_statement && m_parameters.GetSize() == 0 && IsMySQLFamily()) return TRUE;
    return CODBCObject::FreeParameters();
}

// ---- result columns ------------------------------------------------------------------------

CDBColumnBinding* COVSQLObject::CreateColumnBinding() {
    CDBColumnBinding* binding = CODBCObject::CreateColumnBinding();
    if (binding) binding->defaultSize = m_defaultVarcharLength;
    return binding;
}

BOOL COVSQLObject::CanReuseColumnBindings() { return GetTraceMode() == TRACE_OFF; }

BOOL COVSQLObject::DescribeColumn(int column, CDBColumnInfo& info) {
    BOOL result = CODBCObject::DescribeColumn(column, info);
    if (GetTraceMode() != TRACE_OFF) {
        CString line;
        line.Format(L"Index:%u Col.Name:%s Label:%s Type:%s Org.Type:%d Precision:%lu DisplaySize:%ld Default Size: %u",
                    static_cast<unsigned>(column), info.name, info.label, GetDBFieldTypeName(info.fieldType),
                    static_cast<int>(info.sqlType), static_cast<unsigned>(info.columnSize),
                    static_cast<int>(info.displaySize), static_cast<unsigned>(info.defaultSize));
        WriteTrace(line);
    }
    return result;
}
