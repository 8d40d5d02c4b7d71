#include "demo_database.h"

#include <sql.h>
#include <sqlext.h>

#include "support/odbc_test_env.h"

namespace orvdemo {

Database::Database(const std::string& dsn, const std::string& user, const std::string& password,
                   std::function<void(const std::string&)> fail)
    : m_fail(std::move(fail)) {
    orvtest::KeepOdbcInstallerLoaded();  // this program connects with plain ODBC calls
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    m_env = env;
    m_dbc = dbc;
    std::string connect = "DSN=" + dsn;
    if (!user.empty()) connect += ";UID=" + user + ";PWD={" + password + "}";
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr,
                                          0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) m_fail("cannot connect to the data source " + dsn + ": " + Diagnostics(SQL_HANDLE_DBC, dbc));
}

Database::~Database() {
    SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc));
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(m_env));
}

std::string Database::Diagnostics(short handleType, void* handle) const {
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(handleType, handle, 1, state, &native, text, sizeof text, &length))) return "";
    return reinterpret_cast<const char*>(text);
}

void Database::Exec(const std::string& sql) { Rows(sql); }

std::vector<std::vector<std::string>> Database::Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &stmt);
    std::string text = sql;
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        m_fail(sql + ": " + Diagnostics(SQL_HANDLE_STMT, stmt));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rows;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
        std::vector<std::string> row;
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            char buffer[512] = {};
            SQLLEN length = 0;
            SQLGetData(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &length);
            row.emplace_back(length == SQL_NULL_DATA ? "" : buffer);
        }
        rows.push_back(std::move(row));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
}

}  // namespace orvdemo
