#include "framework/data/ovsqlobject.h"

#include <cwchar>

#include "afx/winapp.h"
#include "framework/core/adminoptions.h"
#include "framework/data/sqltrace.h"

using orvodbc::SQLINTEGER;
using orvodbc::SQLRETURN;

IMPLEMENT_DYNAMIC(COVSQLObject, CODBCObject)

namespace {

constexpr int kDefaultVarcharLength = 128;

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

// ---- construction and settings -------------------------------------------------------------

COVSQLObject::COVSQLObject(BOOL execInThread) : m_execInThread(execInThread) {
    m_showExecutingText = FALSE;
    ReadSettings();
}

COVSQLObject::~COVSQLObject() = default;

void COVSQLObject::ReadSettings() {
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
    auto* clone = new COVSQLObject(FALSE);
    clone->CopySettings(*this);
    clone->m_breakChecker = m_breakChecker;
    clone->m_sqlServerMode = m_sqlServerMode;
    clone->m_execInThread = m_execInThread;
    clone->m_defaultVarcharLength = m_defaultVarcharLength;
    return clone;
}

// ---- connecting ----------------------------------------------------------------------------

BOOL COVSQLObject::ConnectDataSource(LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database, int timeout,
                                     BOOL showErrors, CString* errorText, BOOL readOnly) {
    CString masked(L'*', password ? static_cast<int>(wcslen(password)) : 0);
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
        if (IsMySQL()) return TRUE;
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

int COVSQLObject::GetDefaultVarcharLength() { return IsFileMaker() ? m_defaultVarcharLength : -1; }

BOOL COVSQLObject::GetIdentifierQuoteChar(CString* quote) {
    CString text;
    GetInfoString(SQL_IDENTIFIER_QUOTE_CHAR, text);
    if (quote) *quote = text;
    return !text.IsEmpty();
}

BOOL COVSQLObject::RunsInThread() { return m_execInThread && !UsesAsyncExecution(); }
