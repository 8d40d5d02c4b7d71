// The persistent object on every driver: a row's round trip with quotes and backslashes
// (literal and parameter texts the server must read as they are meant), and paging through a
// list; repeated lookups by key keep their column bindings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/ovapp.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "persistent_rows.h"
#include "support/db_backend_test.h"

namespace {

using namespace persisttest;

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
    auto load = [&](const wchar_t* id) -> std::string {
        CMapWordToString key = Key(id);
        if (!row.LoadRecord(&key)) return "none";
        CString name, amount, customer;
        row.GetFieldCurrentText(kName, name);
        row.GetFieldCurrentText(kAmount, amount);
        row.GetFieldCurrentText(kCustomer, customer);
        return Narrow(name) + "|" + Narrow(amount) + "|" + Narrow(customer);
    };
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

ORV_DB_SUITE(Persistent);

}  // namespace
