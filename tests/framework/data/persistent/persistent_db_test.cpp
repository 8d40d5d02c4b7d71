// The persistent object on every driver: a row's round trip with quotes and backslashes
// (literal and parameter texts the server must read as they are meant), and paging through a
// list; repeated lookups by key keep their column bindings.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/blob.h"
#include "framework/data/odbcapi.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "persistent_rows.h"
#include "support/db_backend_test.h"

namespace {

using namespace persisttest;

// The row of key `id` loaded into `row`: its name, amount and customer ("none": not found).
std::string Loaded(CSuperPersistentObject& row, const wchar_t* id) {
    CMapWordToString key = Key(id);
    if (!row.LoadRecord(&key)) return "none";
    CString name, amount, customer;
    row.GetFieldCurrentText(kName, name);
    row.GetFieldCurrentText(kAmount, amount);
    row.GetFieldCurrentText(kCustomer, customer);
    return Narrow(name) + "|" + Narrow(amount) + "|" + Narrow(customer);
}

// Counts the statements it prepares and runs directly (and, where asked, the closes of its
// statements); keeps statements prepared or not, as asked (not: the persistent objects send
// their values as literals).
class StatementCountingObject : public CODBCObject {
public:
    StatementCountingObject(bool keeps, int* prepared, int* direct, int* closes = nullptr)
        : m_keeps(keeps), m_prepared(prepared), m_direct(direct), m_closes(closes) {}
    CSQLObject* Clone() override {
        auto* clone = new StatementCountingObject(m_keeps, m_prepared, m_direct, m_closes);
        clone->CopySettings(*this);
        return clone;
    }
    orvodbc::SQLRETURN OdbcFreeStmt(orvodbc::SQLUSMALLINT option) override {
        if (option == SQL_CLOSE && m_closes) ++*m_closes;
        return CODBCObject::OdbcFreeStmt(option);
    }
    BOOL CanKeepStatements() override { return m_keeps; }
    orvodbc::SQLRETURN OdbcPrepare(LPCWSTR sql) override {
        ++*m_prepared;
        return CODBCObject::OdbcPrepare(sql);
    }
    orvodbc::SQLRETURN OdbcExecDirect(LPCWSTR sql) override {
        ++*m_direct;
        return CODBCObject::OdbcExecDirect(sql);
    }

private:
    bool m_keeps;
    int* m_prepared;
    int* m_direct;
    int* m_closes;
};

class Persistent : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<COVApp>(L"PersistentDbTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        Run(L"CREATE TABLE orders (Id INTEGER, Name VARCHAR(40), Amount DOUBLE PRECISION, CustomerId INTEGER)");
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        DbBackendTest::TearDown();
    }
    void Run(const CString& sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    // Two more connections: D_KEEPING keeps statements prepared, D_LITERAL sends values as
    // literals; each counts the statements it prepares and runs directly.
    void ConnectCounting(int* prepared, int* direct, int* literalPrepared, int* literalDirect) {
        auto* keeping = new StatementCountingObject(true, prepared, direct);
        auto* literal = new StatementCountingObject(false, literalPrepared, literalDirect);
        Connect(*keeping);
        Connect(*literal);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_KEEPING", keeping));
        ASSERT_TRUE(m_app->RegisterConnection(L"D_LITERAL", literal));
    }
    void Define(CSuperPersistentObject& row) {
        DefineOrder(row);
        row.SetRawTableName(L"orders");
        row.SetPermission(DBRIGHT_ALL, TRUE);
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
};

TEST_P(Persistent, RowRoundTripKeepsQuotesAndBackslashes) {
    const wchar_t* tricky = L"a\\' OR 1=1 -- \\";
    CSuperPersistentObject row;
    Define(row);
    row.SetRecordState(PORECORD_NEW);
    row.SetFieldCurrentText(kId, L"3");
    row.SetFieldCurrentText(kName, tricky);
    row.SetFieldCurrentText(kAmount, L"-1.25");
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(row.GetRecordState(), PORECORD_EDIT_DELETE);

    CSuperPersistentObject other;
    Define(other);
    CMapWordToString key = Key(L"3");
    ASSERT_TRUE(other.LoadRecord(&key));
    CString text;
    other.GetFieldCurrentText(kName, text);
    EXPECT_EQ(std::wstring(text.GetString()), std::wstring(tricky));
    EXPECT_EQ(other.CountByKey(&key), 1);
    CMapWordToString byName;
    byName.SetAt(kName, tricky);
    EXPECT_EQ(other.CountByKey(&byName), 1);

    other.SetRecordState(PORECORD_EDIT);
    other.SetFieldCurrentText(kAmount, L"2");
    ASSERT_TRUE(other.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(other.CountRows(L"Amount = 2"), 1);
    ASSERT_TRUE(other.DeleteRecord(&key, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(other.CountRows(orv::TextOrId()), 0);
}

TEST_P(Persistent, GoToRecordPagesThroughAList) {
    for (int i = 0; i < 120; ++i) {
        CString insert;
        insert.Format(L"INSERT INTO orders (Id, Name) VALUES (%d, 'row %d')", 119 - i, 119 - i);
        Run(insert);
    }
    CSuperPersistentObject row;
    Define(row);
    ASSERT_NE(row.OpenList(nullptr), nullptr);
    EXPECT_EQ(row.GetCurrentPage(), -1);
    CString id;
    auto at = [&](long long index) -> std::string {
        if (!row.GoToRecord(index)) return "none";
        row.GetFieldStoredText(kId, id);
        return Narrow(id);
    };
    EXPECT_EQ(at(5), "5");  // the first page is fetched, then the row is found on it
    EXPECT_EQ(row.GetCurrentPage(), 0);
    EXPECT_EQ(at(49), "49");
    EXPECT_EQ(at(60), "60");
    EXPECT_EQ(row.GetCurrentPage(), 1);
    EXPECT_EQ(at(10), "10");
    EXPECT_EQ(at(110), "110");
    EXPECT_EQ(row.GetCurrentPage(), 2);
    EXPECT_EQ(at(55), "55");
    EXPECT_EQ(at(0), "0");
    EXPECT_EQ(at(-1), "119");
    EXPECT_EQ(row.GetCurrentPage(), 2);
    EXPECT_EQ(at(200), "none");
    EXPECT_TRUE(row.CloseQuery());

    // a stored condition narrows the list
    row.SetStoredCondition(L"Id >= 100");
    ASSERT_NE(row.OpenList(nullptr), nullptr);
    EXPECT_EQ(at(0), "100");
    EXPECT_EQ(at(-1), "119");
    EXPECT_EQ(at(20), "none");
}

// An SQL object that counts the columns it describes (its clones count into the same counter).
class DescribeCountingObject : public CODBCObject {
public:
    explicit DescribeCountingObject(int* described) : m_described(described) {}
    CSQLObject* Clone() override {
        auto* clone = new DescribeCountingObject(m_described);
        clone->CopySettings(*this);
        return clone;
    }
    BOOL DescribeColumn(int column, CDBColumnInfo& info) override {
        ++*m_described;
        return CODBCObject::DescribeColumn(column, info);
    }

private:
    int* m_described;
};

// A lookup by key run again with other keys binds the columns it described the first time
// again; the values are each row's own (a NULL after a value reads empty), also after other
// statements of the same object in between.
TEST_P(Persistent, LookupsByKeyKeepTheirColumnBindings) {
    int described = 0;
    auto* counting = new DescribeCountingObject(&described);
    Connect(*counting);
    ASSERT_TRUE(m_app->RegisterConnection(L"D_COUNTING", counting));
    Run(L"INSERT INTO orders (Id, Name, Amount, CustomerId) VALUES (1, 'first', 1.5, 7)");
    Run(L"INSERT INTO orders (Id, Name) VALUES (2, 'second')");
    Run(L"INSERT INTO orders (Id, Name, Amount) VALUES (3, 'third', 3.25)");
    CSuperPersistentObject row;
    Define(row);
    ASSERT_TRUE(row.SetConnectionName(L"D_COUNTING"));
    auto load = [&](const wchar_t* id) { return Loaded(row, id); };
    EXPECT_EQ(load(L"1"), "first|1.5|7");
    const int columns = described;
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(load(L"2"), "second||");
    EXPECT_EQ(described, columns);

    // an UPDATE and a count on the same object in between
    row.SetRecordState(PORECORD_EDIT);
    row.SetFieldCurrentText(kName, L"changed");
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    CMapWordToString all;
    EXPECT_EQ(row.CountByKey(&all), 3);
    const int afterCount = described;
    EXPECT_EQ(load(L"3"), "third|3.25|");
    EXPECT_EQ(load(L"2"), "changed||");
    EXPECT_EQ(load(L"9"), "none");
    EXPECT_EQ(load(L"1"), "first|1.5|7");
    EXPECT_EQ(described, afterCount);
}

// Lookups by key whose columns change between them (a column's read right taken and given
// back, a field pointed at another column and back) read each time the columns they name now:
// nothing kept from an earlier lookup's columns or statement stands in for them.
TEST_P(Persistent, LookupsByKeyFollowTheirColumnsWhenTheseChange) {
    Run(L"INSERT INTO orders (Id, Name, Amount, CustomerId) VALUES (1, 'first', 1.5, 7)");
    Run(L"INSERT INTO orders (Id, Name, Amount) VALUES (3, 'third', 3.25)");
    CSuperPersistentObject row;
    Define(row);
    auto load = [&](const wchar_t* id) {
        // a column not read leaves its field as it was: emptied first
        for (WORD field : {kName, kAmount, kCustomer}) row.GetField(field)->ClearValue();
        return Loaded(row, id);
    };
    CFieldInformation* amount = row.GetField(kAmount);
    CFieldInformation* name = row.GetField(kName);
    const CString ownName = name->GetName();
    const struct {
        const char* step;
        std::function<void()> change;
        const wchar_t* id;
        const char* expected;
    } steps[] = {
        {"first lookup", [] {}, L"1", "first|1.5|7"},
        {"same columns", [] {}, L"3", "third|3.25|"},
        {"amount not readable", [&] { amount->SetPermission(DBRIGHT_SELECT, FALSE); }, L"1", "first||7"},
        {"still not readable", [] {}, L"3", "third||"},
        {"amount readable again", [&] { amount->SetPermission(DBRIGHT_SELECT, TRUE); }, L"1", "first|1.5|7"},
        {"name reads CustomerId", [&] { name->SetName(L"CustomerId"); }, L"1", "7|1.5|7"},
        {"and again", [] {}, L"3", "|3.25|"},
        {"name back", [&] { name->SetName(ownName); }, L"3", "third|3.25|"},
        {"amount not readable once more", [&] { amount->SetPermission(DBRIGHT_SELECT, FALSE); }, L"3", "third||"},
        {"readable, other row", [&] { amount->SetPermission(DBRIGHT_SELECT, TRUE); }, L"1", "first|1.5|7"},
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(load(s.id), s.expected) << s.step;
    }
}

// A kept query's columns stay bound for its next run only while nothing else binds or unbinds
// its statement: the same text run between two such runs as a statement without result (its
// close unbinds the columns) or with a result of no known shape (bound to buffers of its own,
// freed at its close) leaves the next run reading the right values.
// Saves one after another close each its own kept statement once: the SQL object's own
// statement, closed by the first of them and not used since, is not closed again for every
// row. A query the object ran in between is closed before the next save, and the object's
// own statement serves queries as before.
TEST_P(Persistent, SavesInARowCloseOnlyTheirOwnStatementsAndTheObjectsQueriesStillRun) {
    int prepared = 0, direct = 0, closes = 0;
    auto* counting = new StatementCountingObject(true, &prepared, &direct, &closes);
    Connect(*counting);
    ASSERT_TRUE(m_app->RegisterConnection(L"D_COUNTING", counting));
    CSuperPersistentObject row;
    Define(row);
    ASSERT_TRUE(row.SetConnectionName(L"D_COUNTING"));
    auto save = [&](const wchar_t* id) {
        row.SetRecordState(PORECORD_NEW);
        row.SetFieldCurrentText(kId, id);
        row.SetFieldCurrentText(kName, CString(L"Order ") + id);
        return row.SaveRecord(nullptr, nullptr) != FALSE;
    };
    ASSERT_TRUE(save(L"1"));
    CSQLObject* sql = row.GetSQLObject();
    ASSERT_NE(sql, nullptr);
    ASSERT_TRUE(sql->ExecDirect(L"SELECT Id FROM orders ORDER BY Id"));
    ASSERT_TRUE(sql->FetchNext());
    const int beforeQueryClosed = closes;
    ASSERT_TRUE(save(L"2"));
    EXPECT_EQ(closes - beforeQueryClosed, 2) << "the open query, then the save's statement";
    const int beforeRow = closes;
    ASSERT_TRUE(save(L"3") && save(L"4") && save(L"5"));
    EXPECT_EQ(closes - beforeRow, 3);

    ASSERT_TRUE(sql->ExecDirect(L"SELECT COUNT(*) FROM orders"));
    CString count;
    ASSERT_TRUE(sql->FetchNext() && sql->GetColumnText(1, count, DBFT_VARCHAR));
    EXPECT_EQ(Narrow(count), "5");
    sql->CloseStatement();
    EXPECT_EQ(Loaded(row, L"4"), "Order 4||");
}

TEST_P(Persistent, AKeptQueryBindsItsColumnsAgainAfterItsStatementRanOtherwise) {
    Run(L"INSERT INTO orders (Id, Name) VALUES (1, 'one')");
    Run(L"INSERT INTO orders (Id, Name) VALUES (2, 'two')");
    const CString sql = L"SELECT Name, Id FROM orders WHERE Id=?";
    const CString shape = L"SELECT Name, Id FROM orders";
    LONG id = 0;
    auto bind = [&] { return m_sql->BindParameter(1, DBFT_INT, DBFT_INT, &id, 0, DBPARAM_INPUT, FALSE); };
    auto query = [&](LONG wanted, bool shaped) -> std::string {
        id = wanted;
        if (shaped) m_sql->SetResultShape(shape);
        const BOOL ran = m_sql->ExecuteKeptQuery(sql, bind);
        m_sql->SetResultShape(nullptr);
        if (!ran) return "failed";
        std::string out = "none";
        CString name, number;
        if (m_sql->FetchNext() && m_sql->GetColumnText(1, name, DBFT_VARCHAR) &&
            m_sql->GetColumnText(2, number, DBFT_VARCHAR))
            out = Narrow(name) + "/" + Narrow(number);
        while (m_sql->FetchNext()) {
        }
        m_sql->CloseStatement();
        return out;
    };
    auto asStatement = [&](LONG wanted) {
        id = wanted;
        long long rows = 0;
        EXPECT_TRUE(m_sql->ExecuteKept(sql, bind, rows));
    };
    EXPECT_EQ(query(1, true), "one/1");
    EXPECT_EQ(query(2, true), "two/2");
    asStatement(1);
    EXPECT_EQ(query(1, true), "one/1");
    EXPECT_EQ(query(2, false), "two/2");
    EXPECT_EQ(query(1, true), "one/1");
    EXPECT_EQ(query(2, true), "two/2");
    EXPECT_EQ(query(3, true), "none");
    EXPECT_EQ(query(1, true), "one/1");
}

// LoadRecord sends key values that have a bound form as parameters of a statement it keeps
// prepared; it finds the same rows, fails the same way and reads an empty key as NULL just
// as the statement with the values written as literals does.
TEST_P(Persistent, LookupsByKeyFindWithBoundValuesWhatLiteralsFind) {
    enum : WORD { kCode = 11, kNum = 12, kLabel = 13, kTag = 14 };
    Run(L"CREATE TABLE lookups (Code VARCHAR(40), Num INTEGER, Label VARCHAR(40), Tag CHAR(8))");
    const std::wstring quoted = L"O'Brien \u00C6r\u00F8 \u65E5\u672C \u20AC";
    const CString quotedSql = CString(L"'") + CString(std::wstring(L"O''Brien \u00C6r\u00F8 \u65E5\u672C \u20AC").c_str()) + L"'";
    Run(L"INSERT INTO lookups (Code, Num, Label, Tag) VALUES (" + quotedSql + L", 1, 'quoted', 'ab')");
    Run(L"INSERT INTO lookups (Code, Num, Label) VALUES ('plain', 42, 'plain')");
    Run(L"INSERT INTO lookups (Num, Label) VALUES (7, 'null code')");
    Run(L"INSERT INTO lookups (Code, Num, Label) VALUES ('', 8, 'empty code')");
    Run(L"INSERT INTO lookups (Code, Num, Label) VALUES ('big', 1234567890, 'big')");

    int prepared = 0, direct = 0, literalPrepared = 0, literalDirect = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectCounting(&prepared, &direct, &literalPrepared, &literalDirect));
    auto define = [](CSuperPersistentObject& row, const wchar_t* connection) {
        row.SetDefinitionId(kOrders);
        row.SetRawTableName(L"lookups");
        row.SetPermission(DBRIGHT_ALL, TRUE);
        const struct { WORD id; UINT type; const wchar_t* name; } fields[] = {
            {kCode, DBFT_VARCHAR, L"Code"}, {kNum, DBFT_INT, L"Num"}, {kLabel, DBFT_VARCHAR, L"Label"},
            {kTag, DBFT_CHAR, L"Tag"}};
        for (const auto& f : fields) {
            ASSERT_TRUE(row.AddField(f.id, f.type, 40, FALSE, f.id == kCode, 0, 0, FALSE, FALSE));
            row.GetField(f.id)->SetName(f.name);
        }
        ASSERT_TRUE(row.SetConnectionName(connection));
    };
    CSuperPersistentObject bound, literalRow;
    define(bound, L"D_KEEPING");
    define(literalRow, L"D_LITERAL");
    auto load = [](CSuperPersistentObject& row, WORD field, const std::wstring& value) -> std::string {
        CMapWordToString key;
        key.SetAt(field, value.c_str());
        if (!row.LoadRecord(&key)) return row.LoadFoundNoRow() ? "no row" : "failed";
        CString label;
        row.GetFieldCurrentText(kLabel, label);
        return Narrow(label);
    };

    const struct {
        WORD field;
        std::wstring value;
        const char* expected;  // null: whatever the literal statement finds on this server
    } cases[] = {
        {kCode, quoted, "quoted"},            // quotes and text beyond ASCII
        {kNum, L"42", "plain"},               // a number
        {kNum, L"-42", "no row"},
        {kCode, L"nobody", "no row"},         // a missing row
        {kNum, L"999", "no row"},
        {kCode, L"", "null code"},            // an empty key asks for NULL, not for the empty text
        {kNum, L"1234567890", "big"},         // ten digits: an integer of 64 bits
        {kNum, L"12a", "failed"},             // no number: refused before any statement
        {kTag, L"ab", nullptr},               // a padded character column, as the server compares it
        {kTag, L"ab      ", nullptr},
    };
    for (const auto& c : cases) {
        const std::string literalResult = load(literalRow, c.field, c.value);
        const std::string boundResult = load(bound, c.field, c.value);
        EXPECT_EQ(boundResult, literalResult) << "key " << Narrow(CString(c.value.c_str()));
        if (c.expected) { EXPECT_EQ(boundResult, c.expected) << "key " << Narrow(CString(c.value.c_str())); }
    }
    // The literal object ran every lookup directly; the keeping one prepared one statement
    // per statement text ("Code=?", "Code IS NULL", "Num=?", "Tag=?") and ran none directly.
    EXPECT_EQ(literalPrepared, 0);
    EXPECT_EQ(prepared, 4);
    EXPECT_EQ(direct, 0);

    // A bound lookup leaves the object ready for any other statement: a save, a count.
    ASSERT_EQ(load(bound, kNum, L"42"), "plain");
    bound.SetRecordState(PORECORD_EDIT);
    bound.SetFieldCurrentText(kLabel, L"changed");
    long long rows = 0;
    ASSERT_TRUE(bound.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(bound.CountRows(L"Label = 'changed'"), 1);
    EXPECT_EQ(load(bound, kNum, L"42"), "changed");

    // A dynamic object's lookup keeps its WHERE filter; a filter holding "?" keeps the
    // literal statement (its marks are not ours to bind).
    struct FilterCase {
        const wchar_t* filter;
        const wchar_t* code;
        const char* expected;
        int directRuns;  // lookups run directly
    };
    for (const FilterCase& f : {FilterCase{L"Num < 100 or Num is null", L"plain", "changed", 0},
                                FilterCase{L"Num < 100 or Num is null", L"big", "no row", 0},
                                FilterCase{L"Num < 100 or Num is null", L"", "null code", 0},
                                FilterCase{L"Label <> '?'", L"big", "big", 1}}) {
        CDynamicPersistentObject dynamic;
        define(dynamic, L"D_KEEPING");
        dynamic.SetWhereFilter(f.filter);
        const int before = direct;
        EXPECT_EQ(load(dynamic, kCode, f.code), f.expected) << Narrow(CString(f.filter));
        EXPECT_EQ(direct - before, f.directRuns) << Narrow(CString(f.filter));
    }
}

// Saves whose values all have a bound form run as kept statements with typed parameters:
// decimals of many digits, integers of 64 bits and wider, dates with and without a time
// (before 1970, far ahead), times, NULLs, long texts beyond ASCII of 0 to 100,000 characters
// (in the value and in the long-value buffer) and binary values with zero bytes. Every row
// they insert or update reads back exactly as the row the statement with literals wrote.
TEST_P(Persistent, SavesWithBoundValuesStoreWhatLiteralsStore) {
    enum : WORD { kKey = 21, kNum = 22, kWhole = 23, kWide = 24, kDay = 25, kStamp = 26, kClock = 27, kNote = 28,
                  kBody = 29, kData = 30 };
    Run(CString(L"CREATE TABLE saved (K INTEGER, Num NUMERIC(38,12), Whole BIGINT, Wide NUMERIC(30,0), Day DATE, ") +
        L"Stamp " + TimestampType() + L", Clock TIME, Note " + LongTextType() + L", Body " + LongTextType() +
        L", Data " + LongBinaryType() + L")");
    int prepared = 0, direct = 0, literalPrepared = 0, literalDirect = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectCounting(&prepared, &direct, &literalPrepared, &literalDirect));
    const struct {
        WORD id;
        UINT type;
        UINT size;
        const wchar_t* name;
    } fields[] = {{kKey, DBFT_INT, 4, L"K"},          {kNum, DBFT_DOUBLE, 8, L"Num"},
                  {kWhole, DBFT_INT, 8, L"Whole"},    {kWide, DBFT_DOUBLE, 8, L"Wide"},
                  {kDay, DBFT_DATE, 8, L"Day"},       {kStamp, DBFT_DATETIME, 17, L"Stamp"},
                  {kClock, DBFT_TIME, 8, L"Clock"},   {kNote, DBFT_BLOBVARCHAR, 8000, L"Note"},
                  {kBody, DBFT_BLOBVARCHAR, 200000, L"Body"}, {kData, DBFT_BLOBBINARY, 0, L"Data"}};
    auto define = [&](CSuperPersistentObject& row, const wchar_t* connection) {
        row.SetDefinitionId(kOrders);
        row.SetRawTableName(L"saved");
        row.SetPermission(DBRIGHT_ALL, TRUE);
        for (const auto& f : fields) {
            ASSERT_TRUE(row.AddField(f.id, f.type, f.size, FALSE, f.id == kKey, 0, 0, FALSE, FALSE));
            row.GetField(f.id)->SetName(f.name);
        }
        ASSERT_TRUE(row.SetConnectionName(connection));
    };
    // Text beyond ASCII (two-byte, three-byte and four-byte UTF-8, quotes) of the given length.
    auto text = [](std::size_t length) {
        const std::wstring pattern = L"\u00E9a'\u20AC\u65E5\U0001F600 \\";
        std::wstring out;
        while (out.size() < length) out += pattern;
        out.resize(length);
        return out;
    };
    struct Values {
        std::wstring num, whole, wide, day, stamp, clock, note, body;
        std::vector<unsigned char> data;
    };
    const std::vector<Values> cases = {
        {L"12345678901234567890.123456789012", L"9223372036854775807", L"-123456789012345678901234567890",
         L"19691231", L"19000101 00:00:00", L"00:00:00", L"", L"", {}},
        {L"-0.000000000001", L"-9223372036854775808", L"1000000000000000000", L"99991231", L"99991231 23:59:59",
         L"23:59:59", text(1), text(1), {0}},
        {L"0", L"0", L"0", L"20260216", L"20260216", L"12:30", text(4000), text(4000), {0, 1, 0, 255}},
        {L" 1.5e3 ", L"-1234567890", L"+42", L"19700101", L"19700101 00:00:01", L"07:08:09", text(600),
         text(100000), std::vector<unsigned char>(70000, 0)},
        {L"", L"", L"", L"", L"", L"", L"", L"", {}},
    };
    auto set = [&](CSuperPersistentObject& row, const Values& v) {
        row.SetFieldCurrentText(kNum, v.num.c_str());
        row.SetFieldCurrentText(kWhole, v.whole.c_str());
        row.SetFieldCurrentText(kWide, v.wide.c_str());
        row.SetFieldCurrentText(kDay, v.day.c_str());
        row.SetFieldCurrentText(kStamp, v.stamp.c_str());
        row.SetFieldCurrentText(kClock, v.clock.c_str());
        row.SetFieldCurrentText(kNote, v.note.c_str());
        CFieldInformation* body = row.GetField(kBody);
        ASSERT_TRUE(orv::StoreOdbcText(body->GetBlob(), v.body));
        if (v.body.empty()) body->GetBlob().Free();
        body->SetModified(TRUE);
        CFieldInformation* data = row.GetField(kData);
        data->GetBlob().Free();
        if (!v.data.empty()) {
            void* bytes = data->GetBlob().Alloc(v.data.size());
            ASSERT_NE(bytes, nullptr);
            std::memcpy(bytes, v.data.data(), v.data.size());
            data->GetBlob().Unlock();
        }
        data->SetModified(TRUE);
    };
    // Row `id` as the server gives it back: each short column as text, the long ones through
    // a persistent object (the texts, and the binary value's bytes as numbers).
    CSuperPersistentObject reader;
    define(reader, L"D_LITERAL");
    auto readBack = [&](int id) {
        std::vector<std::wstring> out;
        const CString sql = L"SELECT Num, Whole, Wide, Day, Stamp, Clock FROM saved WHERE K = " +
                            CString(std::to_wstring(id).c_str());
        EXPECT_TRUE(m_sql->ExecDirect(sql));
        EXPECT_TRUE(m_sql->FetchNext());
        for (int column = 1; column <= 6; ++column) {
            CString value;
            EXPECT_TRUE(m_sql->GetColumnText(column, value, DBFT_VARCHAR));
            out.emplace_back(value.GetString());
        }
        while (m_sql->FetchNext()) {
        }
        m_sql->CloseStatement();
        CMapWordToString key;
        key.SetAt(kKey, std::to_wstring(id).c_str());
        EXPECT_TRUE(reader.LoadRecord(&key));
        for (WORD field : {kNum, kWhole, kWide, kDay, kStamp, kClock, kNote}) {
            CString value;
            reader.GetFieldCurrentText(field, value);
            out.emplace_back(value.GetString());
        }
        out.push_back(orv::OdbcTextOf(reader.GetField(kBody)->GetBlob()));
        const CBlob& blob = reader.GetField(kData)->GetBlob();
        const auto* bytes = static_cast<const unsigned char*>(blob.GetData());
        std::wstring data;
        for (std::size_t i = 0; bytes && i < blob.GetSize(); ++i) data += std::to_wstring(bytes[i]) + L",";
        out.push_back(data);
        return out;
    };
    auto save = [&](const wchar_t* connection, int id, const Values& v, bool insert) {
        CSuperPersistentObject row;
        define(row, connection);
        CMapWordToString key;
        key.SetAt(kKey, std::to_wstring(id).c_str());
        if (insert) {
            row.SetRecordState(PORECORD_NEW);
            row.SetFieldCurrentText(kKey, std::to_wstring(id).c_str());
        } else {
            EXPECT_TRUE(row.LoadRecord(&key));
            row.SetRecordState(PORECORD_EDIT);
        }
        set(row, v);
        long long rows = 0;
        EXPECT_TRUE(row.SaveRecord(insert ? nullptr : &key, &rows)) << id << (insert ? " insert" : " update");
        EXPECT_EQ(rows, 1) << id;
    };
    // Column by column, a difference shown by its length and start.
    auto same = [](const std::vector<std::wstring>& bound, const std::vector<std::wstring>& literal,
                   const char* what) {
        static const char* const kColumns[] = {"Num", "Whole", "Wide", "Day", "Stamp", "Clock", "loaded Num",
                                               "loaded Whole", "loaded Wide", "loaded Day", "loaded Stamp",
                                               "loaded Clock", "loaded Note", "loaded Body", "loaded Data"};
        ASSERT_EQ(bound.size(), literal.size());
        for (std::size_t c = 0; c < bound.size(); ++c)
            EXPECT_TRUE(bound[c] == literal[c])
                << what << " " << kColumns[c] << ": " << bound[c].size() << " characters "
                << Narrow(CString(bound[c].substr(0, 40).c_str())) << " against " << literal[c].size() << " "
                << Narrow(CString(literal[c].substr(0, 40).c_str()));
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const int id = static_cast<int>(i) * 2 + 1;
        save(L"D_LITERAL", id, cases[i], true);
        const int savesBefore = direct;
        save(L"D_KEEPING", id + 1, cases[i], true);
        same(readBack(id + 1), readBack(id), "insert");
        // The same rows updated to the next case's values (the last case's NULLs to the first).
        const Values& next = cases[(i + 1) % cases.size()];
        save(L"D_LITERAL", id, next, false);
        save(L"D_KEEPING", id + 1, next, false);
        same(readBack(id + 1), readBack(id), "update");
        // The keeping object's saves and lookups ran as prepared statements only.
        EXPECT_EQ(direct, savesBefore);
    }
}

ORV_DB_SUITE(Persistent);

}  // namespace
