// Reading catalog results in the database tests: every row of the object's current result
// as texts (NULL as an empty text), read with SQLFetch/SQLGetData (CatalogRows) or, for a
// result whose columns the object has bound, with FetchNext/GetRowValues (BoundRows); one
// column of such rows; a statement run directly and closed; a connection to a new database.
#pragma once

#include <string>
#include <vector>

#include "framework/data/odbcobject.h"

namespace orvtest {

using CatalogTable = std::vector<std::vector<std::wstring>>;

CatalogTable CatalogRows(CODBCObject& o);
CatalogTable BoundRows(CODBCObject& o);
// Column `column` (1-based) of each row.
std::vector<std::wstring> CatalogColumn(const CatalogTable& rows, int column);
bool ExecSql(CODBCObject& o, const std::wstring& sql);
// Connects o to a new SQLite3 database under a data source name not used before (the driver
// manager keeps ODBC.INI answers a while, so names are not reused).
bool ConnectNewSqlite(CODBCObject& o);

}  // namespace orvtest
