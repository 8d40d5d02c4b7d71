// Statement, block-fetch and long-data scenarios run against each real driver (SQLite3 and
// PostgreSQL): the callers connect the object to a fresh database and name the column types
// of long text and long binary on that database.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/odbcobject.h"

namespace stmtcases {

struct LongTypes {
    const wchar_t* text;    // long text column type
    const wchar_t* binary;  // long binary column type
    bool textLengthKnown = true;  // the driver's length of a long text can be trusted (progress shown)
};

// UTF-16 copy of wide text, as text parameters are bound.
std::u16string U16(const wchar_t* text);

// CODBCObject with a view of its parameter records and a count of block fetches.
class ProbeObject : public CODBCObject {
public:
    int extendedFetches = 0;
    orvodbc::SQLRETURN OdbcExtendedFetch(orvodbc::SQLUSMALLINT orientation, orvodbc::SQLLEN offset,
                                         orvodbc::SQLULEN* rowsFetched, orvodbc::SQLUSMALLINT* rowStatus) override {
        ++extendedFetches;
        return CODBCObject::OdbcExtendedFetch(orientation, offset, rowsFetched, rowStatus);
    }
    CDBParameter* Parameter(int number) {
        return number <= m_parameters.GetSize() ? static_cast<CDBParameter*>(m_parameters[number - 1]) : nullptr;
    }
    void ShowExecutingText(BOOL on) { m_showExecutingText = on; }
};

void Exec(CODBCObject& o, const wchar_t* sql);
// The object's status message (the driver's diagnostics after a failure).
std::string Message(CODBCObject& o);

// Each test gets a data source of its own on a fresh SQLite3 file database.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void Connect(CODBCObject& o);
    CString dsn_;
};
// Prepared INSERT with bound long, double, text and NULL parameters, read back.
void PreparedParametersAndNull(CODBCObject& o);
// `rows` rows read with FetchNext over a scrollable cursor (rowset 50) and forward-only.
void BlockFetchPartialBlocks(ProbeObject& o, int rows);
// Long text (non-ASCII, several MB) and long binary values written at execution time in
// pieces and read back byte-exact, with progress both ways.
void LongDataRoundTrip(CODBCObject& o, const LongTypes& types);
// Long values of every row of a scrollable block (rowset 50) belong to that row, whether the
// driver reads long data inside a block or not.
void LongValuesOfEachRowOfABlock(CODBCObject& o, const LongTypes& types);

}  // namespace stmtcases
