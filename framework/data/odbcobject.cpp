#include "framework/data/odbcobject.h"

#include <cstdlib>
#include <vector>

#include "base/textconv.h"
#include "framework/core/loadconsts.h"
#include "framework/data/dbseams.h"
#include "process/process.h"
#include "sync/afxmt.h"

using orvodbc::SQLAllocHandle;
using orvodbc::SQLConnectW;
using orvodbc::SQLDataSourcesW;
using orvodbc::SQLDisconnect;
using orvodbc::SQLDriverConnectW;
using orvodbc::SQLExecDirectW;
using orvodbc::SQLFetch;
using orvodbc::SQLFreeHandle;
using orvodbc::SQLFreeStmt;
using orvodbc::SQLGetConnectAttrW;
using orvodbc::SQLGetData;
using orvodbc::SQLGetFunctions;
using orvodbc::SQLGetInfoW;
using orvodbc::SQLHENV;
using orvodbc::SQLHSTMT;
using orvodbc::SQLINTEGER;
using orvodbc::SQLLEN;
using orvodbc::SQLPOINTER;
using orvodbc::SQLRETURN;
using orvodbc::SQLSMALLINT;
using orvodbc::SQLSetConnectAttrW;
using orvodbc::SQLSetEnvAttr;
using orvodbc::SQLSetStmtAttrW;
using orvodbc::SQLTransact;
using orvodbc::SQLUINTEGER;
using orvodbc::SQLULEN;
using orvodbc::SQLUSMALLINT;
using orvodbc::SQLWCHAR;
using namespace orv::dbseam;

IMPLEMENT_DYNAMIC(CODBCObject, CSQLObject)

namespace {

// Guarded by the module's ODBC environment lock (g_odbcEnvironmentLock).
struct EnvironmentState {
    SQLHENV handle = nullptr;
    CHndUsersBase* users = nullptr;
};

// Ready before any static initialiser runs (constant-initialised, nothing to destroy), and
// gone with the module: a module that is unloaded leaves no block behind.
EnvironmentState& Env() {
    static constinit EnvironmentState state;
    return state;
}

constexpr int kConnectOutChars = 1024;
constexpr int kInfoChars = 512;


CString WindowsUserName() {
    std::vector<WCHAR> buffer(30);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!GetUserNameW(buffer.data(), &size)) {
        buffer.assign(size + 1, 0);
        size = static_cast<DWORD>(buffer.size());
        if (!GetUserNameW(buffer.data(), &size)) return CString();
    }
    return CString(buffer.data());
}

bool IsEmptyText(LPCWSTR text) { return !text || !*text; }

// Whether `name`, folded to lower case as CString::MakeLower folds it, contains `lowerPart`
// (written in lower case). Asked on every statement's close: nothing is copied.
bool NameHas(const CString& name, std::wstring_view lowerPart) {
    const std::wstring& text = name.str();
    if (lowerPart.size() > text.size()) return false;
    for (size_t at = 0; at + lowerPart.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < lowerPart.size() && orv::CharTraitsOf<wchar_t>::Lower(text[at + i]) == lowerPart[i]) ++i;
        if (i == lowerPart.size()) return true;
    }
    return false;
}

}  // namespace

// ---- connection strings -------------------------------------------------------------------

CString QuoteConnectStringValue(LPCWSTR value) {
    std::wstring_view v(value ? value : L"");
    bool quote = v.find_first_of(L";={}") != std::wstring_view::npos ||
                 (!v.empty() && (v.front() == L' ' || v.back() == L' '));
    if (!quote) return CString(std::wstring(v).c_str());
    std::wstring out = L"{";
    for (wchar_t c : v) {
        out += c;
        if (c == L'}') out += L'}';
    }
    out += L'}';
    return CString(out.c_str());
}

CString HideConnectStringSecrets(LPCWSTR text) {
    std::wstring out(text ? text : L"");
    const auto lower = [](wchar_t c) { return orv::CharTraitsOf<wchar_t>::Lower(c); };
    // Whether a password key starts at `at`; `valueAt` is then where its value begins.
    const auto keyAt = [&](std::size_t at, std::size_t& valueAt) {
        for (std::wstring_view key : {std::wstring_view(L"pwd"), std::wstring_view(L"password")}) {
            if (at + key.size() > out.size()) continue;
            std::size_t i = 0;
            while (i < key.size() && lower(out[at + i]) == key[i]) ++i;
            if (i < key.size()) continue;
            std::size_t eq = at + key.size();
            while (eq < out.size() && out[eq] == L' ') ++eq;
            if (eq < out.size() && out[eq] == L'=') {
                valueAt = eq + 1;
                return true;
            }
        }
        return false;
    };
    for (std::size_t at = 0; at < out.size(); ++at) {
        std::size_t start = 0;
        if (!keyAt(at, start)) continue;
        std::size_t v = start;
        while (v < out.size() && out[v] == L' ') ++v;
        std::size_t end;
        if (v < out.size() && out[v] == L'{') {
            // A braced value runs to its closing brace ("}}" stands for one brace inside it),
            // whatever ";" it holds; an unclosed one to the end of the text.
            end = v + 1;
            while (end < out.size()) {
                if (out[end] == L'}') {
                    if (end + 1 < out.size() && out[end + 1] == L'}') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else {
            end = out.find(L';', v);
            if (end == std::wstring::npos) end = out.size();
        }
        out.replace(start, end - start, L"***");
        at = start + 2;
    }
    return CString(out.c_str());
}

BOOL GetConnectStringValue(LPCWSTR connectString, LPCWSTR key, CString& out) {
    std::wstring_view s(connectString ? connectString : L"");
    std::wstring k(key ? key : L"");
    if (k.empty() || k.back() != L'=') k += L'=';
    std::size_t pos = 0;
    while (pos <= s.size()) {
        // one attribute: key=value, value possibly in braces
        std::size_t eq = s.find(L'=', pos);
        if (eq == std::wstring_view::npos) return FALSE;
        // the attribute name with its "=", blanks around the name left out
        std::wstring_view name = s.substr(pos, eq - pos);
        while (!name.empty() && name.front() == L' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
        std::size_t v = eq + 1;
        std::wstring value;
        std::size_t next;
        if (v < s.size() && s[v] == L'{') {
            std::size_t i = v + 1;
            for (; i < s.size(); ++i) {
                if (s[i] == L'}') {
                    if (i + 1 < s.size() && s[i + 1] == L'}') {
                        value += L'}';
                        ++i;
                        continue;
                    }
                    break;
                }
                value += s[i];
            }
            next = s.find(L';', i);
        } else {
            next = s.find(L';', v);
            value = std::wstring(s.substr(v, next == std::wstring_view::npos ? std::wstring_view::npos : next - v));
        }
        if (name.size() + 1 == k.size() && k.compare(0, name.size(), name) == 0) {
            out = value.c_str();
            return TRUE;
        }
        if (next == std::wstring_view::npos) return FALSE;
        pos = next + 1;
    }
    return FALSE;
}

namespace {

// The driver manager's installer library, loaded once and kept for the process: drivers load
// and unload it with each of their connections, and it never frees what it caches, which would
// go astray each time it is unloaded.
HMODULE OdbcInstallerLibrary() {
    static HMODULE library = ::LoadLibraryW(L"libodbcinst.so.2");
    return library;
}

}  // namespace

BOOL ReadOdbcIniValue(LPCWSTR section, LPCWSTR key, CString& out) {
    using ConfigModeFn = int (*)(unsigned short);
    using ProfileFn = int (*)(const char*, const char*, const char*, char*, int, const char*);
    HMODULE library = OdbcInstallerLibrary();
    if (!library) return FALSE;
    static auto setMode = reinterpret_cast<ConfigModeFn>(reinterpret_cast<void*>(::GetProcAddress(library, "SQLSetConfigMode")));
    static auto getString = reinterpret_cast<ProfileFn>(
        reinterpret_cast<void*>(::GetProcAddress(library, "SQLGetPrivateProfileString")));
    if (!setMode || !getString) return FALSE;
    setMode(0 /* ODBC_BOTH_DSN */);
    std::string s = orv::WideToUtf8(section ? section : L"");
    std::string k = orv::WideToUtf8(key ? key : L"");
    char buffer[261] = {};
    int n = getString(s.c_str(), k.c_str(), "", buffer, 260, "ODBC.INI");
    out = orv::Utf8ToWide(std::string_view(buffer, n >= 0 && n <= 260 ? static_cast<std::size_t>(n) : std::strlen(buffer))).c_str();
    return n >= 0;
}

// ---- environment ---------------------------------------------------------------------------

CODBCObject::CODBCObject() { AddEnvironmentHandleUser(); }

void CODBCObject::AddEnvironmentHandleUser() {
    EnvironmentState& env = Env();
    CSingleLock guard(&orv::core::OdbcEnvironmentLock(), TRUE);
    if (!env.users) env.users = new CHndUsersBase;
    env.users->AddUser(nullptr);
}

CODBCObject::~CODBCObject() {
    DropKeptStatements();
    CloseStatement();
    if (m_statement) OdbcFreeStmt(SQL_DROP);
    if (ReleaseConnectionUser() && m_connection) {
        if (SQL_SUCCEEDED(OdbcDisconnect())) FreeConnectionHandle();
    }
    m_connection = nullptr;
    EnvironmentState& env = Env();
    CSingleLock guard(&orv::core::OdbcEnvironmentLock(), TRUE);
    if (env.users && env.users->RemoveUser(nullptr) == 0 && env.users->IsEmpty()) {
        if (env.handle) OdbcFreeEnv();
        env.handle = nullptr;
        delete env.users;
        env.users = nullptr;
    }
}

SQLHENV CODBCObject::GetEnvironmentHandle() {
    EnvironmentState& env = Env();
    CSingleLock guard(&orv::core::OdbcEnvironmentLock(), TRUE);
    return env.handle;
}

int CODBCObject::GetEnvironmentUserCount() {
    EnvironmentState& env = Env();
    CSingleLock guard(&orv::core::OdbcEnvironmentLock(), TRUE);
    return env.users ? env.users->GetUserCount(nullptr) : 0;
}

BOOL CODBCObject::AllocEnvironment() {
    EnvironmentState& env = Env();
    CSingleLock guard(&orv::core::OdbcEnvironmentLock(), TRUE);
    if (env.handle) return TRUE;
    OdbcInstallerLibrary();
    SQLRETURN rc = OdbcAllocEnv();
    if (SQL_SUCCEEDED(rc))
        rc = SQLSetEnvAttr(env.handle, SQL_ATTR_ODBC_VERSION,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(m_odbcVersion)), 0);
    return CheckSqlReturn(rc);
}

// ---- thin wrappers -------------------------------------------------------------------------

SQLRETURN CODBCObject::OdbcAllocEnv() {
    EnvironmentState& env = Env();
    CSingleLock guard(&orv::core::OdbcEnvironmentLock(), TRUE);
    return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env.handle);
}

SQLRETURN CODBCObject::OdbcFreeEnv() {
    EnvironmentState& env = Env();
    CSingleLock guard(&orv::core::OdbcEnvironmentLock(), TRUE);
    SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_ENV, env.handle);
    if (SQL_SUCCEEDED(rc)) env.handle = nullptr;
    return rc;
}

SQLRETURN CODBCObject::OdbcAllocConnect() {
    return SQLAllocHandle(SQL_HANDLE_DBC, GetEnvironmentHandle(), &m_connection);
}

SQLRETURN CODBCObject::OdbcAllocStmt() {
    m_idleOwn = nullptr;  // a new handle may have a freed one's address
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &m_statement);
    if (SQL_SUCCEEDED(rc) && IsSQLServer()) {
        SQLRETURN a = SQLSetStmtAttrW(m_statement, 1229, reinterpret_cast<SQLPOINTER>(0), SQL_IS_UINTEGER);
        if (!SQL_SUCCEEDED(a)) {
            CString text;
            GetDiagnosticText(text, nullptr, FALSE);
            DbWriteTrace(text);
        }
    }
    return rc;
}

SQLRETURN CODBCObject::OdbcSetConnectAttr(SQLINTEGER attribute, SQLULEN value) {
    return SQLSetConnectAttrW(m_connection, attribute, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
}

SQLRETURN CODBCObject::OdbcSetConnectAttrText(SQLINTEGER attribute, LPCWSTR value) {
    orv::OdbcText text(value ? value : L"");
    return SQLSetConnectAttrW(m_connection, attribute, text.get(), SQL_NTS);
}

SQLRETURN CODBCObject::OdbcGetConnectOption(SQLUSMALLINT option, SQLPOINTER value) {
    // Read as a connection attribute: some drivers (MariaDB's) have no wide entry point for the
    // older option call, which then answers SQL_INVALID_HANDLE. A text option's buffer holds
    // the longest option text, as the older call promises.
    const bool text = option == SQL_CURRENT_QUALIFIER || option == SQL_OPT_TRACEFILE || option == SQL_TRANSLATE_DLL;
    const SQLINTEGER bytes = text ? static_cast<SQLINTEGER>((SQL_MAX_OPTION_STRING_LENGTH + 1) * sizeof(SQLWCHAR)) : 0;
    return SQLGetConnectAttrW(m_connection, option, value, bytes, nullptr);
}

SQLRETURN CODBCObject::OdbcDriverConnect(LPCWSTR in, CString& out, SQLUSMALLINT completion) {
    orv::OdbcText text(in ? in : L"");
    std::vector<SQLWCHAR> buffer(kConnectOutChars, 0);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLDriverConnectW(m_connection, nullptr, text.get(), SQL_NTS, buffer.data(),
                                     kConnectOutChars - 1, &length, completion);
    if (SQL_SUCCEEDED(rc)) out = orv::FromOdbcText(buffer.data(), length, kConnectOutChars - 1).c_str();
    return rc;
}

SQLRETURN CODBCObject::OdbcConnect(LPCWSTR dsn, LPCWSTR login, LPCWSTR password) {
    orv::OdbcText d(dsn ? dsn : L""), l(login ? login : L""), p(password ? password : L"");
    return SQLConnectW(m_connection, d.get(), SQL_NTS, l.get(), SQL_NTS, p.get(), SQL_NTS);
}

SQLRETURN CODBCObject::OdbcGetFunctions(SQLUSMALLINT function, SQLUSMALLINT* supported) {
    return SQLGetFunctions(m_connection, function, supported);
}

SQLRETURN CODBCObject::OdbcDataSources(SQLUSMALLINT direction, SQLWCHAR* name, SQLSMALLINT nameChars,
                                       SQLSMALLINT* nameLength, SQLWCHAR* description, SQLSMALLINT descriptionChars,
                                       SQLSMALLINT* descriptionLength) {
    return SQLDataSourcesW(GetEnvironmentHandle(), direction, name, nameChars, nameLength, description,
                           descriptionChars, descriptionLength);
}

SQLRETURN CODBCObject::OdbcTransact(SQLUSMALLINT type) {
    return SQLTransact(GetEnvironmentHandle(), m_connection, type);
}

SQLRETURN CODBCObject::OdbcDisconnect() { return SQLDisconnect(m_connection); }

SQLRETURN CODBCObject::OdbcFreeStmt(SQLUSMALLINT option) {
    if (option == SQL_DROP) {
        ForgetIdleOwn();
        SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
        m_statement = nullptr;
        return rc;
    }
    return SQLFreeStmt(m_statement, option);
}

SQLRETURN CODBCObject::OdbcFreeConnect() { return SQLFreeHandle(SQL_HANDLE_DBC, m_connection); }

BOOL CODBCObject::GetInfoString(SQLUSMALLINT infoType, CString& out) {
    std::vector<SQLWCHAR> buffer(kInfoChars, 0);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfoW(m_connection, infoType, buffer.data(),
                               static_cast<SQLSMALLINT>(kInfoChars * sizeof(SQLWCHAR)), &length);
    if (CheckSqlReturn(rc)) {
        out = orv::FromOdbcText(buffer.data(), length / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)), kInfoChars).c_str();
        return TRUE;
    }
    out.Empty();
    return FALSE;
}

BOOL CODBCObject::GetIdentifierQuoteChar(CString* quote) {
    CString text;
    GetInfoString(SQL_IDENTIFIER_QUOTE_CHAR, text);
    if (quote) *quote = text;
    return !text.IsEmpty();
}

// ---- connection users ----------------------------------------------------------------------

void CODBCObject::RegisterConnectionUser() {
    if (m_connectionUsers) ReleaseConnectionUser();
    m_connectionUsers = new CHndUsers;
    m_connectionUsers->AddUser(m_connection);
}

BOOL CODBCObject::ReleaseConnectionUser() {
    if (!m_connectionUsers) return FALSE;
    if (m_connectionUsers->RemoveUser(m_connection) == 0) {
        if (m_connectionUsers->IsEmpty()) delete m_connectionUsers;
        m_connectionUsers = nullptr;
        return TRUE;
    }
    m_connectionUsers = nullptr;
    return FALSE;
}

BOOL CODBCObject::FreeConnectionHandle() {
    if (!m_connection) return TRUE;
    BOOL ok = CheckSqlReturn(OdbcFreeConnect());
    m_connection = nullptr;
    return ok;
}

BOOL CODBCObject::AllocConnection() {
    Disconnect();
    return CheckSqlReturn(OdbcAllocConnect());
}

BOOL CODBCObject::Disconnect() {
    DropKeptStatements();
    CloseStatement();
    DropKeptColumnBindings();  // another connection may name other columns by the same text
    if (m_statement) {
        CheckSqlReturn(OdbcFreeStmt(SQL_DROP));
        m_statement = nullptr;
    }
    if (ReleaseConnectionUser() && m_connection) {
        if (!CheckSqlReturn(OdbcDisconnect())) return FALSE;
        FreeConnectionHandle();
    }
    m_connection = nullptr;
    return TRUE;
}

// ---- connecting ----------------------------------------------------------------------------

BOOL CODBCObject::BuildFileDsnConnectString(CString& out, LPCWSTR dsn, LPCWSTR login, LPCWSTR password,
                                            BOOL checkFileDsn) {
    LPCWSTR key = L"DSN";
    if (checkFileDsn) {
        CString driver;
        if (!ReadOdbcIniValue(dsn, L"Driver", driver) || driver.IsEmpty()) key = L"FILEDSN";
    }
    out.Format(L"%s=%s;%s=%s;%s=%s", key, static_cast<LPCWSTR>(QuoteConnectStringValue(dsn)), L"UID",
               static_cast<LPCWSTR>(QuoteConnectStringValue(login)), L"PWD",
               static_cast<LPCWSTR>(QuoteConnectStringValue(password)));
    return TRUE;
}

CString RowBlockConnectOptions(const CString& driverName, int rows) {
    CString name = driverName;
    name.MakeLower();
    if (rows < 1 || name.Find(L"psqlodbc") < 0) return CString();
    CString options;
    options.Format(L"UseDeclareFetch=1;Fetch=%d", rows);
    return options;
}

BOOL CODBCObject::PrepareDriverOptions(LPCWSTR dsn, CString* connectString) {
    CString driver;
    ReadOdbcIniValue(dsn, L"Driver", driver);
    driver.MakeLower();
    if (driver.Find(L"sqlsrv32") >= 0) {
        CheckSqlReturn(OdbcSetConnectAttr(1222, 0));
        if (connectString) *connectString += L";APP=" + QuoteConnectStringValue(DbGetAppName());
    }
    CheckSqlReturn(OdbcSetConnectAttr(SQL_ATTR_ODBC_CURSORS, SQL_CUR_USE_IF_NEEDED));
    return TRUE;
}

BOOL CODBCObject::SetDriverOptions() {
    auto trace = [this](SQLRETURN rc) {
        if (!CheckSqlReturn(rc)) {
            CString text;
            GetDiagnosticText(text, nullptr, FALSE);
            DbWriteTrace(text);
        }
    };
    if (IsSQLServer()) {
        trace(OdbcSetConnectAttr(1202, 0));
        trace(OdbcSetConnectAttr(1204, 1));
    } else if (IsMySQLFamily()) {
        // Generated literals double only "'": the server must not read "\" as an escape.
        // Where the mode cannot be set, UsesBackslashEscapes tells the literal builders to
        // double "\" as well.
        m_asyncExecution = FALSE;
        SQLHSTMT stmt = nullptr;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &stmt))) {
            orv::OdbcText sql(L"SET sql_mode='NO_BACKSLASH_ESCAPES'");
            SQLRETURN rc = SQLExecDirectW(stmt, sql.get(), SQL_NTS);
            if (SQL_SUCCEEDED(rc)) m_noBackslashEscapes = TRUE;
            std::swap(stmt, m_statement);  // diagnostics of that statement
            trace(rc);
            std::swap(stmt, m_statement);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
    }
    return TRUE;
}

BOOL CODBCObject::ReadDBMSName() {
    if (GetInfoString(SQL_DBMS_NAME, m_dbmsName)) {
        DbWriteTrace(L"DBMSName: " + m_dbmsName);
        return TRUE;
    }
    m_dbmsName.Empty();
    DbWriteTrace(L"Unknown DBMSName!");
    return FALSE;
}

BOOL CODBCObject::IsSQLServer() { return NameHas(m_dbmsName, L"microsoft sql"); }
BOOL CODBCObject::IsMySQL() { return NameHas(m_dbmsName, L"mysql"); }
BOOL CODBCObject::IsMySQLFamily() { return NameHas(m_dbmsName, L"mysql") || NameHas(m_dbmsName, L"mariadb"); }
BOOL CODBCObject::UsesBackslashEscapes() { return IsMySQLFamily() && !m_noBackslashEscapes; }
BOOL CODBCObject::TakesNarrowStatementText() const { return IsSQLite(); }
BOOL CODBCObject::IsSQLite() const { return NameHas(m_dbmsName, L"sqlite"); }
BOOL CODBCObject::IsFileMaker() { return NameHas(m_dbmsName, L"filemaker"); }

void CODBCObject::ReportConnectFailure(BOOL showErrors, CString* errorText) {
    if (errorText) {
        GetDiagnosticText(*errorText, nullptr, FALSE);
    } else if (!showErrors) {
        CString text;
        GetDiagnosticText(text, nullptr, FALSE);
        DbWriteTrace(text);
    } else {
        DbReportConnectionError(*this);
        CloseStatement();
    }
}

BOOL CODBCObject::ConnectCommon(ConnectKind kind, LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database,
                                int timeout, BOOL showErrors, CString* errorText, BOOL readOnly,
                                LPCWSTR connectString, CString* browseResult) {
    SetStatus(DBSTATUS_SUCCESS);
    m_noBackslashEscapes = FALSE;
    m_driverAsync = kAsyncUnknown;
    if (!AllocEnvironment() || !AllocConnection()) return FALSE;
    CheckSqlReturn(OdbcSetConnectAttr(SQL_ATTR_LOGIN_TIMEOUT, static_cast<SQLULEN>(timeout)));
    CheckSqlReturn(OdbcSetConnectAttr(SQL_ATTR_CONNECTION_TIMEOUT, static_cast<SQLULEN>(timeout)));

    CString text;
    if (kind == ConnectKind::String || kind == ConnectKind::Browse) {
        text = connectString ? connectString : L"";
    } else {
        BuildFileDsnConnectString(text, dsn, login, password, FALSE);
        PrepareDriverOptions(dsn, &text);
        if (!m_connectOptions.IsEmpty()) text += L";" + m_connectOptions;
        if (kind == ConnectKind::DataSource && readOnly)
            CheckSqlReturn(OdbcSetConnectAttr(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY));
    }
    CString completed;
    SQLUSMALLINT completion = kind == ConnectKind::DataSource ? SQL_DRIVER_NOPROMPT : SQL_DRIVER_COMPLETE;
    SQLRETURN rc = kind == ConnectKind::Browse ? OdbcBrowseConnect(text, completed)
                                               : OdbcDriverConnect(text, completed, completion);
    if (!CheckSqlReturn(rc)) {  // SQL_NEED_DATA of a browse counts as a failure
        ReportConnectFailure(showErrors, errorText);
        int status = GetStatus();
        if (rc == SQL_NEED_DATA) OdbcDisconnect();  // ends the browse, so the handle can be freed
        FreeConnectionHandle();
        SetStatus(status);  // the caller reads why the connect failed
        return FALSE;
    }

    if (kind == ConnectKind::String) {
        GetConnectStringValue(completed, L"UID", m_login);
        GetConnectStringValue(completed, L"PWD", m_password);
    } else if (kind == ConnectKind::Browse) {
        if (browseResult) *browseResult = completed;
        if (!GetConnectStringValue(completed, L"UID", m_login)) m_login = WindowsUserName();
    } else {
        m_connectString = completed;
        m_dataSource = dsn ? dsn : L"";
        if (!IsEmptyText(login))
            m_login = login;
        else if (!GetConnectStringValue(completed, L"UID", m_login))
            m_login = WindowsUserName();
        m_password = password ? password : L"";
    }
    RegisterConnectionUser();
    ReadDBMSName();

    auto fail = [&]() {
        ReportConnectFailure(showErrors, errorText);
        Disconnect();
        return FALSE;
    };
    bool switchDatabase = !IsEmptyText(database);
    if (!SetDriverOptions()) return fail();
    if (kind == ConnectKind::DataSource && switchDatabase && !SetCurrentCatalog(database)) return fail();
    if (!AllocStatement()) return fail();
    if (kind == ConnectKind::Completion && switchDatabase && !SetCurrentCatalog(database))
        ReportConnectFailure(showErrors, errorText);
    return TRUE;
}

BOOL CODBCObject::ConnectDataSource(LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database, int timeout,
                                    BOOL showErrors, CString* errorText, BOOL readOnly) {
    return ConnectCommon(ConnectKind::DataSource, dsn, login, password, database, timeout, showErrors, errorText,
                         readOnly, nullptr);
}

BOOL CODBCObject::ConnectWithCompletion(LPCWSTR dsn, LPCWSTR login, LPCWSTR password, LPCWSTR database,
                                        int timeout, BOOL showErrors, CString* errorText) {
    return ConnectCommon(ConnectKind::Completion, dsn, login, password, database, timeout, showErrors, errorText,
                         FALSE, nullptr);
}

BOOL CODBCObject::ConnectWithString(LPCWSTR connectString, int timeout, BOOL showErrors, CString* errorText) {
    return ConnectCommon(ConnectKind::String, nullptr, nullptr, nullptr, nullptr, timeout, showErrors, errorText,
                         FALSE, connectString);
}

BOOL CODBCObject::ConnectDefault(LPCWSTR login, LPCWSTR password) {
    return ConnectDataSource(nullptr, login, password, nullptr, 30, FALSE, nullptr, FALSE);
}

// ---- clones --------------------------------------------------------------------------------

CSQLObject* CODBCObject::Clone() {
    auto* clone = new CODBCObject;
    clone->CopySettings(*this);
    return clone;
}

void CODBCObject::CopySettings(CODBCObject& source) {
    Disconnect();
    SetStatus(DBSTATUS_SUCCESS);
    m_connectionUsers = source.m_connectionUsers;
    m_login = source.m_login;
    m_password = source.m_password;
    SetFormatValues(source.GetFormatValues());
    SetRowsetSize(source.GetRowsetSize());
    SetQueryTimeout(source.GetQueryTimeout());
    m_asyncExecution = source.m_asyncExecution;
    if (m_connectionUsers) m_connectionUsers->AddUser(source.m_connection);
    m_connection = source.m_connection;
    m_statement = nullptr;
    m_dbmsName = source.m_dbmsName;
    m_connectString = source.m_connectString;
    m_dataSource = source.m_dataSource;
    m_showExecutingText = source.m_showExecutingText;
    m_noBackslashEscapes = source.m_noBackslashEscapes;
    m_driverAsync = source.m_driverAsync;
}

// ---- information ---------------------------------------------------------------------------

BOOL CODBCObject::SetCurrentCatalog(LPCWSTR name) {
    SQLWCHAR current[257] = {};
    if (!CheckSqlReturn(OdbcGetConnectOption(SQL_CURRENT_QUALIFIER, current))) return TRUE;
    if (orv::FromOdbcText(current, -1, 257) == std::wstring(name ? name : L"")) return TRUE;
    return CheckSqlReturn(OdbcSetConnectAttrText(SQL_CURRENT_QUALIFIER, name));
}

BOOL CODBCObject::GetDatabaseName(CString& name) { return GetInfoString(SQL_DATABASE_NAME, name); }

BOOL CODBCObject::GetDatabaseUserName(CString& name) { return GetInfoString(SQL_USER_NAME, name); }

CString CODBCObject::GetDriverName() {
    CString name;
    GetInfoString(SQL_DRIVER_NAME, name);
    return name;
}

BOOL CODBCObject::GetDataSourceName(CString& name) {
    if (!GetInfoString(SQL_DATA_SOURCE_NAME, name)) return FALSE;
    if (name.IsEmpty()) name = m_dataSource;
    return TRUE;
}

BOOL CODBCObject::GetSearchEscape(CString& escape) { return GetInfoString(SQL_SEARCH_PATTERN_ESCAPE, escape); }

CString CODBCObject::GetStoredIdentifier(const CString& name) {
    SQLUSMALLINT identifierCase = 0;
    if (!m_connection || !SQL_SUCCEEDED(SQLGetInfoW(m_connection, SQL_IDENTIFIER_CASE, &identifierCase,
                                                    sizeof(identifierCase), nullptr)))
        return name;
    CString stored = name;
    if (identifierCase == SQL_IC_UPPER) stored.MakeUpper();
    if (identifierCase == SQL_IC_LOWER) stored.MakeLower();
    return stored;
}

BOOL CODBCObject::SupportsLocking(int kind) {
    if (kind != 2) return TRUE;
    SQLUINTEGER mask = 0;
    if (!CheckSqlReturn(SQLGetInfoW(m_connection, SQL_LOCK_TYPES, &mask, sizeof(mask), nullptr))) return FALSE;
    return (mask & SQL_LCK_EXCLUSIVE) ? TRUE : FALSE;
}

BOOL CODBCObject::SupportsTablePrivileges() {
    SQLUSMALLINT supported = SQL_FALSE;
    if (!CheckSqlReturn(OdbcGetFunctions(SQL_API_SQLTABLEPRIVILEGES, &supported))) return FALSE;
    return supported ? TRUE : FALSE;
}

BOOL CODBCObject::CheckOdbcVersion(CString& driverVersion, CString* managerVersion, CString* neededVersion) {
    if (neededVersion) *neededVersion = L"2.00";
    auto read = [this](SQLUSMALLINT info, CString& out) {
        if (GetInfoString(info, out)) return true;
        CString text;
        GetDiagnosticText(text, nullptr, FALSE);
        DbWriteTrace(text);
        out.Empty();
        return false;
    };
    CString manager;
    bool ok = read(SQL_ODBC_VER, manager);
    if (managerVersion) *managerVersion = manager;
    ok = read(SQL_DRIVER_ODBC_VER, driverVersion) && ok;
    if (!ok) return FALSE;
    auto number = [](const CString& text) { return text.IsEmpty() ? 0.0 : std::wcstod(text, nullptr); };
    return number(manager) >= 2.0 && number(driverVersion) >= 2.0;
}

BOOL CODBCObject::CheckDriverVersion(CString* managerVersion, CString* neededVersion) {
    CString driverVersion;
    return CheckOdbcVersion(driverVersion, managerVersion, neededVersion);
}

BOOL CODBCObject::GetDataSourceEntry(int direction, CString& name, CString* description) {
    if (!AllocEnvironment()) return FALSE;
    SQLWCHAR n[33] = {}, d[33] = {};
    SQLSMALLINT nl = 0, dl = 0;
    SQLRETURN rc = OdbcDataSources(static_cast<SQLUSMALLINT>(direction), n, 33, &nl, d, 33, &dl);
    if (!CheckSqlReturn(rc)) return FALSE;
    name = orv::FromOdbcText(n, -1, 33).c_str();
    if (description) *description = orv::FromOdbcText(d, -1, 33).c_str();
    return TRUE;
}

// ---- privileges ----------------------------------------------------------------------------

BOOL CODBCObject::QueryTablePrivileges(LPCWSTR table) {
    SetRowsetSize(1);
    if (!AllocStatement()) return FALSE;
    m_scrollable = FALSE;
    return CheckSqlReturn(OdbcTablePrivileges(nullptr, nullptr, table));
}

BOOL CODBCObject::FetchTablePrivilege(CString& table, int* privilege, LPCWSTR user) {
    auto column = [this](SQLUSMALLINT col, CString& out) {
        SQLWCHAR buffer[129] = {};
        SQLLEN indicator = 0;
        if (!CheckSqlReturn(SQLGetData(m_statement, col, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator))) return false;
        out = indicator == SQL_NULL_DATA ? L"" : orv::FromOdbcText(buffer, -1, 129).c_str();
        return true;
    };
    for (;;) {
        if (!column(3, table)) return FALSE;
        if (user) {
            CString grantee;
            if (!column(5, grantee)) return FALSE;
            if (grantee != user) {
                if (!CheckSqlReturn(SQLFetch(m_statement))) return FALSE;
                continue;
            }
        }
        break;
    }
    CString kind;
    if (!column(6, kind)) return FALSE;
    int bits = 0;
    if (kind.CompareNoCase(L"SELECT") == 0 || kind.CompareNoCase(L"REFERENCES") == 0) bits = 8;
    else if (kind.CompareNoCase(L"INSERT") == 0) bits = 4;
    else if (kind.CompareNoCase(L"UPDATE") == 0) bits = 16;
    else if (kind.CompareNoCase(L"DELETE") == 0) bits = 1;
    if (privilege) *privilege = bits;
    return TRUE;
}
