#include "odbc_catalog_rows.h"

#include "base/textconv.h"
#include "support/odbc_test_env.h"

namespace orvtest {

CatalogTable CatalogRows(CODBCObject& o) {
    CatalogTable rows;
    orvodbc::SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(orvodbc::SQLNumResultCols(o.GetStatement(), &columns))) return rows;
    while (SQL_SUCCEEDED(orvodbc::SQLFetch(o.GetStatement()))) {
        std::vector<std::wstring> row;
        for (orvodbc::SQLUSMALLINT c = 1; c <= columns; ++c) {
            orvodbc::SQLWCHAR buffer[512] = {};
            orvodbc::SQLLEN indicator = 0;
            orvodbc::SQLGetData(o.GetStatement(), c, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
            row.push_back(indicator == SQL_NULL_DATA ? std::wstring() : orv::FromOdbcText(buffer, -1, 512));
        }
        rows.push_back(row);
    }
    o.CloseStatement();
    return rows;
}

CatalogTable BoundRows(CODBCObject& o) {
    CatalogTable rows;
    while (o.FetchNext()) {
        CStringArray values;
        if (!o.GetRowValues(values)) break;
        std::vector<std::wstring> row;
        for (INT_PTR i = 0; i < values.GetSize(); ++i) row.push_back(values[i].GetString());
        rows.push_back(row);
    }
    o.CloseStatement();
    return rows;
}

std::vector<std::wstring> CatalogColumn(const CatalogTable& rows, int column) {
    std::vector<std::wstring> values;
    for (const auto& row : rows) values.push_back(row.at(static_cast<size_t>(column - 1)));
    return values;
}

bool ExecSql(CODBCObject& o, const std::wstring& sql) {
    orv::OdbcText text(sql);
    BOOL ok = o.CheckSqlReturn(orvodbc::SQLExecDirectW(o.GetStatement(), text.get(), SQL_NTS));
    o.CloseStatement();
    return ok;
}

bool ConnectNewSqlite(CODBCObject& o) {
    static int counter = 0;
    const std::string name = "newlite" + std::to_string(++counter);
    AddSqliteDsn(name);
    return o.ConnectDataSource(orv::Utf8ToWide(name).c_str(), L"", L"", nullptr, 5, FALSE, nullptr, FALSE);
}

}  // namespace orvtest
