// The sample values of a column of the linked table: up to 25 distinct values, fetched through
// the link's connection (CDBConnection::GetDistinctValues, the names quoted there) for the
// floating values window and the value list dialog.
//
// CSampleValues::Fetch(connection, data source, login, password, table, column, quote
// identifiers, rows, useCache):
// - S_FALSE with nothing fetched when a fetch is already running (a request that comes in
//   through the message loop during a long query), when no column is given, or when useCache
//   is set and the same column's last fetch gave at least one row (the rows shown stay).
// - Otherwise the connection's identifier quoting is set as the page's check box says and the
//   values are fetched: S_OK with the rows, the column and its row count remembered. A fetch
//   that fails answers its failure (the connection's handler has reported it) and forgets the
//   cache: a failure is never shown as an empty column, nor kept as its answer.
// Clear(): forgets the cache (the values window emptied).
#pragma once

#include "base/cstring.h"
#include "com/comtypes.h"

class CDBConnection;
class CRowsArray;

class CSampleValues {
public:
    HRESULT Fetch(CDBConnection& connection, const CString& dataSource, const CString& login,
                  const CString& password, const CString& table, LPCTSTR column, BOOL quoteIdentifiers,
                  CRowsArray& rows, BOOL useCache);
    void Clear() {
        m_column.Empty();
        m_rows = 0;
    }
    const CString& GetColumn() const { return m_column; }
    int GetRowCount() const { return m_rows; }

private:
    CString m_column;
    int m_rows = 0;
    bool m_busy = false;
};
