// The create-table script of a folder link run on every driver: it makes the table the mapping
// describes, and names from Outlook (with quotes, blanks, statement text) stay names.
#include <gtest/gtest.h>

#include <vector>

#include "framework/data/odbcobject.h"
#include "ledgerlane/config/tablescript.h"
#include "support/db_backend_test.h"

namespace {

class CreateTableScriptDb : public orvtest::DbBackendTest {
protected:
    CString Quote(CODBCObject& o) {
        CString quote;
        EXPECT_TRUE(o.GetIdentifierQuoteChar(&quote));
        return quote;
    }
    static CString Q(const CString& name, const CString& quote) {
        CString doubled = name;
        doubled.Replace(quote, quote + quote);
        return quote + doubled + quote;
    }
};

TEST_P(CreateTableScriptDb, ScriptMakesTheMappedTableWithNamesKeptWhole) {
    CODBCObject o;
    Connect(o);
    const CString quote = Quote(o);
    ASSERT_FALSE(quote.IsEmpty());
    ASSERT_TRUE(o.ExecDirect(L"create table sentinel (n int)", FALSE));

    const CString table = L"\\Personal Folders\\Contacts \"x` y";
    const std::vector<CScriptRow> rows = {
        {L"Full Name", L"varchar"},
        {L"Importance", L"long"},
        {L"Sensitivity", L"number"},
        {L"Private", L"bit"},
        {L"O\"Bri`en", L"varchar"},
        {L"x\" int, y` int); drop table sentinel; --", L"varchar"},
    };
    const CString script = CreateTableScript(table, rows, quote);
    ASSERT_TRUE(o.ExecDirect(script, FALSE)) << orv::WideToUtf8(script.GetString());

    // Every column by its exact name, and the types take their values.
    const CString columns = Q(L"ov_FullName", quote) + L", " + Q(L"ov_Importance", quote) + L", " +
                            Q(L"ov_Sensitivity", quote) + L", " + Q(L"ov_Private", quote) + L", " +
                            Q(L"ov_O\"Bri`en", quote) + L", " + Q(L"ov_x\"int,y`int;droptablesentinel;--", quote);
    ASSERT_TRUE(o.ExecDirect(L"insert into " + Q(table, quote) + L" (" + columns +
                                 L") values ('" + CString(L'a', 256) + L"', 7, 42, 'Y', 'q', 'r')",
                             FALSE));
    // The row is found by every column's value: the names hold and the types took the values.
    const CString where = Q(L"ov_FullName", quote) + L" = '" + CString(L'a', 256) + L"' and " +
                          Q(L"ov_Importance", quote) + L" = 7 and " + Q(L"ov_Sensitivity", quote) + L" = 42 and " +
                          Q(L"ov_Private", quote) + L" = 'Y' and " + Q(L"ov_O\"Bri`en", quote) + L" = 'q' and " +
                          Q(L"ov_x\"int,y`int;droptablesentinel;--", quote) + L" = 'r'";
    ASSERT_TRUE(o.ExecDirect(L"select count(*) from " + Q(table, quote) + L" where " + where));
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"1");
    o.CloseStatement();
    // The statement text inside a name did nothing.
    EXPECT_TRUE(o.ExecDirect(L"select n from sentinel"));
}

ORV_DB_SUITE(CreateTableScriptDb);

}  // namespace
