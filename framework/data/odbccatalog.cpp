// Browsing connect, catalog queries and file data sources of CODBCObject.
#include <vector>

#include "framework/data/odbcobject.h"
#include "process/fileapi.h"

using orvodbc::SQLBrowseConnectW;
using orvodbc::SQLColumnsW;
using orvodbc::SQLForeignKeysW;
using orvodbc::SQLPrimaryKeysW;
using orvodbc::SQLRETURN;
using orvodbc::SQLSMALLINT;
using orvodbc::SQLStatisticsW;
using orvodbc::SQLTablePrivilegesW;
using orvodbc::SQLTablesW;
using orvodbc::SQLUSMALLINT;
using orvodbc::SQLWCHAR;

namespace {

constexpr int kBrowseOutChars = 2000;

// A text argument of a catalog function: null (length 0) when not given, else SQL_NTS.
class CatalogArg {
public:
    explicit CatalogArg(LPCWSTR text) : m_given(text != nullptr), m_text(text ? text : L"") {}
    SQLWCHAR* get() { return m_given ? m_text.get() : nullptr; }
    SQLSMALLINT length() const { return static_cast<SQLSMALLINT>(m_given ? SQL_NTS : 0); }

private:
    bool m_given;
    orv::OdbcText m_text;
};

LPCWSTR GivenOrNull(LPCWSTR text) { return text && *text ? text : nullptr; }

}  // namespace

SQLRETURN CODBCObject::OdbcBrowseConnect(LPCWSTR in, CString& out) {
    orv::OdbcText text(in ? in : L"");
    std::vector<SQLWCHAR> buffer(kBrowseOutChars + 1, 0);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLBrowseConnectW(m_connection, text.get(), SQL_NTS, buffer.data(), kBrowseOutChars, &length);
    out = orv::FromOdbcText(buffer.data(), -1, kBrowseOutChars).c_str();
    return rc;
}

SQLRETURN CODBCObject::OdbcTables(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table, LPCWSTR types) {
    CatalogArg c(catalog), s(schema), t(table), y(types);
    return SQLTablesW(m_statement, c.get(), c.length(), s.get(), s.length(), t.get(), t.length(), y.get(), y.length());
}

SQLRETURN CODBCObject::OdbcTablePrivileges(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table) {
    CatalogArg c(catalog), s(schema), t(table);
    return SQLTablePrivilegesW(m_statement, c.get(), c.length(), s.get(), s.length(), t.get(), t.length());
}

SQLRETURN CODBCObject::OdbcColumns(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table, LPCWSTR column) {
    CatalogArg c(catalog), s(schema), t(table), n(column);
    return SQLColumnsW(m_statement, c.get(), c.length(), s.get(), s.length(), t.get(), t.length(), n.get(),
                       n.length());
}

SQLRETURN CODBCObject::QueryColumns(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table, LPCWSTR column) {
    return OdbcColumns(GivenOrNull(catalog), GivenOrNull(schema), GivenOrNull(table), GivenOrNull(column));
}

SQLRETURN CODBCObject::OdbcStatistics(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table, SQLUSMALLINT unique,
                                      SQLUSMALLINT accuracy) {
    CatalogArg c(catalog), s(schema), t(table);
    return SQLStatisticsW(m_statement, c.get(), c.length(), s.get(), s.length(), t.get(), t.length(), unique,
                          accuracy);
}

SQLRETURN CODBCObject::OdbcPrimaryKeys(LPCWSTR catalog, LPCWSTR schema, LPCWSTR table) {
    CatalogArg c(catalog), s(schema), t(table);
    return SQLPrimaryKeysW(m_statement, c.get(), c.length(), s.get(), s.length(), t.get(), t.length());
}

SQLRETURN CODBCObject::OdbcForeignKeys(LPCWSTR pkCatalog, LPCWSTR pkSchema, LPCWSTR pkTable, LPCWSTR fkCatalog,
                                       LPCWSTR fkSchema, LPCWSTR fkTable) {
    CatalogArg pc(pkCatalog), ps(pkSchema), pt(pkTable), fc(fkCatalog), fs(fkSchema), ft(fkTable);
    return SQLForeignKeysW(m_statement, pc.get(), pc.length(), ps.get(), ps.length(), pt.get(), pt.length(),
                           fc.get(), fc.length(), fs.get(), fs.length(), ft.get(), ft.length());
}

BOOL CODBCObject::ConnectBrowse(CString& connectString, int timeout, int, CString* errorText) {
    CString text(connectString);
    return ConnectCommon(ConnectKind::Browse, nullptr, nullptr, nullptr, nullptr, timeout, FALSE, errorText, FALSE,
                         text, &connectString);
}

BOOL CODBCObject::QueryPrimaryKeys(LPCWSTR table, LPCWSTR schema) {
    SetRowsetSize(1);
    if (!AllocStatement()) return FALSE;
    m_scrollable = FALSE;
    if (!CheckSqlReturn(OdbcPrimaryKeys(nullptr, GivenOrNull(schema), GivenOrNull(table)))) return FALSE;
    return BindColumns(GetDefaultTextLength(), FALSE);
}

BOOL CODBCObject::QueryTableColumns(LPCWSTR table, LPCWSTR schema) {
    SetRowsetSize(1);
    if (!AllocStatement()) return FALSE;
    m_scrollable = FALSE;
    if (!CheckSqlReturn(QueryColumns(nullptr, schema, table, nullptr))) return FALSE;
    return BindColumns(GetDefaultTextLength(), FALSE);
}

// ---- file data sources ---------------------------------------------------------------------

BOOL GetDefaultFileDsnDirectory(CString& out) { return ReadOdbcIniValue(L"ODBC File DSN", L"DefaultDSNDir", out); }

BOOL ListFileDsns(CStringArray& names) {
    CString directory;
    if (!GetDefaultFileDsnDirectory(directory) || directory.IsEmpty()) return names.GetSize() > 1;
    if ( directory[directory.GetLength() - 1] != L'/' &&
        directory[directory.GetLength() - 1] != L'\\')
        directory += L'/';
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(directory + L"*.dsn", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            CString name(data.cFileName);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L"..") continue;
            names.Add(name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return names.GetSize() > 1;
}
