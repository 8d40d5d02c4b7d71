// Outer joins in SELECT statements: "*=" criteria become LEFT/INNER JOIN ... ON chains, and
// the rewritten statements run on a real SQLite3 database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/textconv.h"
#include "framework/data/odbcobject.h"
#include "stmt_cases.h"
#include "support/text.h"

using orvtest::Narrow;

namespace {


CStringArray Items(std::initializer_list<const wchar_t*> items) {
    CStringArray out;
    for (const wchar_t* item : items) out.Add(item);
    return out;
}

TEST(ParseJoinCondition, AliasesOfBothSides) {
    struct Case {
        const wchar_t* condition;
        BOOL result;
        const wchar_t* left;
        const wchar_t* right;
    };
    const Case cases[] = {
        {L"A.ID*=B.REF", TRUE, L"A", L"B"},
        {L"T1.ID=T10.REF", TRUE, L"T1", L"T10"},
        {L"A.X<=B.Y", TRUE, L"A", L"B"},           // any operator ending in "="
        {L"NOT A.ID=B.REF", TRUE, L"A", L"B"},     // the left alias starts after the blank
        {L"upper(A.N)=B.N", TRUE, L"upper(A", L"B"},  // the left side is not checked
        {L"A.ID *= B.REF", FALSE, L"A", L""},      // blank after the operator
        {L"A.ID=5", FALSE, L"A", L""},
        {L"A.ID=5.5", FALSE, L"A", L""},           // a number is no alias
        {L"A.ID='x.y'", FALSE, L"A", L""},
        {L"A.ID=B_2.X", FALSE, L"A", L""},         // letters and digits only
        {L"A.NAME", FALSE, L"A", L""},             // no "="
        {L"(A.NAME", FALSE, L"", L""},
        {L"ID=5", FALSE, L"", L""},                // no "."
        {L"", FALSE, L"", L""},
    };
    for (const auto& c : cases) {
        CString left = L"stale", right = L"stale";
        EXPECT_EQ(ParseJoinCondition(c.condition, left, right), c.result) << Narrow(c.condition);
        EXPECT_STREQ(left, c.left) << Narrow(c.condition);
        EXPECT_STREQ(right, c.right) << Narrow(c.condition);
    }
    CString left, right;
    EXPECT_FALSE(ParseJoinCondition(nullptr, left, right));
}

TEST(OuterJoinRewrite, StatementCases) {
    struct Case {
        const char* name;
        std::vector<const wchar_t*> tables;
        std::vector<const wchar_t*> criteria;
        const wchar_t* statement;
    };
    const Case cases[] = {
        {"outer join and a plain criterion",
         {L"CUSTOMER C", L"ADDRESS A"},
         {L"C.ID*=A.CUSTID", L"C.NAME LIKE 'X%'"},
         L"select C.NAME from CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID where C.NAME LIKE 'X%'"},
        {"an inner condition from an outer-joined alias is outer too",
         {L"CUSTOMER C", L"ADDRESS A", L"COUNTRY K"},
         {L"C.ID*=A.CUSTID", L"A.COUNTRYID=K.ID"},
         L"select C.NAME from (CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID) LEFT JOIN COUNTRY K ON "
         L"A.COUNTRYID=K.ID"},
        {"an inner condition from the main table stays inner",
         {L"CUSTOMER C", L"ADDRESS A", L"KIND S"},
         {L"C.ID*=A.CUSTID", L"C.KIND=S.CODE"},
         L"select C.NAME from (CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID) INNER JOIN KIND S ON "
         L"C.KIND=S.CODE"},
        {"two conditions between the same aliases make one ON clause",
         {L"CUSTOMER C", L"ADDRESS A"},
         {L"C.ID*=A.CUSTID", L"C.REGION=A.REGION"},
         L"select C.NAME from CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID AND C.REGION=A.REGION"},
        {"a table outside the joins stays a separate FROM item in front",
         {L"CUSTOMER C", L"NOTES N", L"ADDRESS A"},
         {L"C.ID*=A.CUSTID", L"N.ID=1"},
         L"select C.NAME from NOTES N,CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID where N.ID=1"},
        {"without the outer-join operator nothing is rewritten",
         {L"CUSTOMER C", L"ADDRESS A"},
         {L"C.ID=A.CUSTID", L"C.NAME LIKE 'X%'"},
         L"select C.NAME from CUSTOMER C,ADDRESS A where C.ID=A.CUSTID and C.NAME LIKE 'X%'"},
        {"aliases T1 and T10 each find their own table",
         {L"ADDRESS T10", L"CUSTOMER T1"},
         {L"T1.ID*=T10.CUSTID"},
         L"select C.NAME from CUSTOMER T1 LEFT JOIN ADDRESS T10 ON T1.ID=T10.CUSTID"},
        {"an alias inside a longer alias is not its qualifier",
         {L"CUSTOMER C", L"ADDRESS A", L"ACCOUNT AC"},
         {L"C.ID*=A.CUSTID", L"A.ID=AC.ADDRID"},
         L"select C.NAME from (CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID) LEFT JOIN ACCOUNT AC ON "
         L"A.ID=AC.ADDRID"},
        {"an unreadable outer join leaves the statement as given",
         {L"CUSTOMER C", L"ADDRESS A"},
         {L"C.NAME LIKE 'X%'", L"C.ID *= A.CUSTID"},
         L"select C.NAME from CUSTOMER C,ADDRESS A where C.NAME LIKE 'X%' and C.ID *= A.CUSTID"},
        {"a join condition with a table name for qualifier stays a criterion",
         {L"CUSTOMER C", L"ADDRESS A", L"PRICES"},
         {L"C.ID*=A.CUSTID", L"PRICES.KIND=C.KIND"},
         L"select C.NAME from PRICES,CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID where PRICES.KIND=C.KIND"},
        {"no table carries the aliases: tables and conditions stay as given",
         {L"CUSTOMER", L"ADDRESS A"},
         {L"CUSTOMER.ID*=A.CUSTID"},
         L"select C.NAME from CUSTOMER,ADDRESS A where CUSTOMER.ID*=A.CUSTID"},
    };
    CODBCObject o;
    for (const auto& c : cases) {
        CStringArray tables, criteria;
        for (const wchar_t* t : c.tables) tables.Add(t);
        for (const wchar_t* t : c.criteria) criteria.Add(t);
        CString out;
        EXPECT_TRUE(o.BuildSelectStatement(out, Items({L"C.NAME"}), tables, criteria)) << c.name;
        EXPECT_STREQ(out, c.statement) << c.name;
    }
}

TEST(OuterJoinRewrite, JoinClauseListsAndFailure) {
    CODBCObject o;
    CStringArray newTables, newCriteria;
    newTables.Add(L"stale");
    ASSERT_TRUE(o.BuildJoinClause(Items({L"CUSTOMER C", L"ADDRESS A"}), Items({L"C.ID*=A.CUSTID", L"C.X=1"}),
                                  newTables, newCriteria));
    ASSERT_EQ(newTables.GetSize(), 1);
    EXPECT_STREQ(newTables[0], L"CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID");
    ASSERT_EQ(newCriteria.GetSize(), 1);
    EXPECT_STREQ(newCriteria[0], L"C.X=1");

    EXPECT_FALSE(o.BuildJoinClause(Items({L"CUSTOMER C", L"ADDRESS A"}), Items({L"C.X=1", L"C.ID *= A.CUSTID"}),
                                   newTables, newCriteria));
    ASSERT_EQ(newTables.GetSize(), 2);
    EXPECT_STREQ(newTables[1], L"ADDRESS A");
    ASSERT_EQ(newCriteria.GetSize(), 2);
    EXPECT_STREQ(newCriteria[1], L"C.ID *= A.CUSTID");
}

class SqliteOuterJoin : public stmtcases::SqliteTest {
protected:
    void SetUp() override {
        SqliteTest::SetUp();
        Connect(o_);
        for (const wchar_t* sql : {
                 L"create table CUSTOMER (ID integer, NAME varchar(20), KIND integer)",
                 L"create table ADDRESS (CUSTID integer, CITY varchar(20), COUNTRYID integer)",
                 L"create table COUNTRY (ID integer, NAME varchar(20))",
                 L"create table KIND (CODE integer, LABEL varchar(20))",
                 L"insert into CUSTOMER values (1, 'Ann', 1), (2, 'Bob', 2), (3, 'Cy', 1)",
                 L"insert into ADDRESS values (1, 'Ede', 10), (2, 'Oslo', 99)",
                 L"insert into COUNTRY values (10, 'NL')",
                 L"insert into KIND values (1, 'retail')",
             })
            stmtcases::Exec(o_, sql);
    }

    // Rows of the statement built from the lists, ordered by C.ID, each row its values
    // joined with "|" (NULL as the empty text).
    std::vector<std::string> Rows(std::initializer_list<const wchar_t*> columns,
                                  std::initializer_list<const wchar_t*> tables,
                                  std::initializer_list<const wchar_t*> criteria, CString* statement = nullptr) {
        CString sql;
        o_.BuildOrderedSelect(sql, Items(columns), Items(tables), Items(criteria), Items({L"C.ID"}));
        if (statement) *statement = sql;
        std::vector<std::string> rows;
        if (!o_.ExecDirect(sql)) {
            CString message;
            o_.GetStatusMessage(message, nullptr, FALSE);
            ADD_FAILURE() << Narrow(sql) << ": " << Narrow(message);
            return rows;
        }
        while (o_.FetchNext()) {
            std::string row;
            for (int c = 1; c <= static_cast<int>(columns.size()); ++c) {
                CString value;
                o_.GetColumnText(c, value, DBFT_VARCHAR);
                row += (c > 1 ? "|" : "") + Narrow(value);
            }
            rows.push_back(row);
        }
        o_.CloseStatement();
        return rows;
    }

    CODBCObject o_;
};

TEST_F(SqliteOuterJoin, RewrittenStatementsKeepRowsWithoutPartner) {
    using Rows_ = std::vector<std::string>;
    CString sql;
    EXPECT_EQ(Rows({L"C.NAME", L"A.CITY"}, {L"CUSTOMER C", L"ADDRESS A"}, {L"C.ID*=A.CUSTID"}, &sql),
              (Rows_{"Ann|Ede", "Bob|Oslo", "Cy|"}));
    EXPECT_STREQ(sql, L"select C.NAME,A.CITY from CUSTOMER C LEFT JOIN ADDRESS A ON C.ID=A.CUSTID order by C.ID");

    // the country joins onto an outer-joined address: rows without either stay
    EXPECT_EQ(Rows({L"C.NAME", L"A.CITY", L"K.NAME"}, {L"CUSTOMER C", L"ADDRESS A", L"COUNTRY K"},
                   {L"C.ID*=A.CUSTID", L"A.COUNTRYID=K.ID"}),
              (Rows_{"Ann|Ede|NL", "Bob|Oslo|", "Cy||"}));

    // an inner join from the main table drops rows without partner; plain criteria still filter
    EXPECT_EQ(Rows({L"C.NAME", L"A.CITY", L"S.LABEL"}, {L"CUSTOMER C", L"ADDRESS A", L"KIND S"},
                   {L"C.ID*=A.CUSTID", L"C.KIND=S.CODE", L"C.NAME<>'Ann'"}),
              (Rows_{"Cy||retail"}));

    // a table outside the joins stays a separate FROM item
    EXPECT_EQ(Rows({L"C.NAME", L"K.NAME"}, {L"CUSTOMER C", L"COUNTRY K", L"ADDRESS A"},
                   {L"C.ID*=A.CUSTID", L"K.ID=10", L"C.ID>1"}),
              (Rows_{"Bob|NL", "Cy|NL"}));
}

}  // namespace
