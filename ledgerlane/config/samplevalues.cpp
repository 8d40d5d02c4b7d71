#include "ledgerlane/config/samplevalues.h"

#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/data/dbconnection.h"

HRESULT CSampleValues::Fetch(CDBConnection& connection, const CString& dataSource, const CString& login,
                             const CString& password, const CString& table, LPCTSTR column, BOOL quoteIdentifiers,
                             CRowsArray& rows, BOOL useCache) {
    if (m_busy || !column || !*column) return S_FALSE;
    if (useCache && m_column == column && m_rows > 0) return S_FALSE;
    m_busy = true;
    struct Busy {
        bool& flag;
        ~Busy() { flag = false; }
    } busy{m_busy};
    connection.SetQuoteIdentifiers(quoteIdentifiers);
    CString source = dataSource, user = login, secret = password, tableName = table, columnName = column;
    HRESULT hr = S_OK;
    try {
        hr = connection.GetDistinctValues(source, user, secret, tableName, columnName, rows);
    } catch (const _com_error& error) {
        hr = error.Error();
    }
    secret.Empty();
    if (FAILED(hr)) {
        Clear();
        return hr;
    }
    m_column = column;
    m_rows = static_cast<int>(rows.GetSize());
    return S_OK;
}
