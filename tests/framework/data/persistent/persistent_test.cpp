// The persistent object on real SQLite3 tables: aliases, table names, load, save, delete and
// count of rows, record states, the optimistic version check, paging through a list, rights
// from the privilege catalogue and linked objects.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/loadconsts.h"
#include "framework/core/ovapp.h"
#include "framework/core/records.h"
#include "framework/data/blob.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/listlinks.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "persistent_rows.h"
#include "framework/data/sqlite_connection.h"
#include "ui/msgbox.h"

namespace {

using namespace persisttest;

class PersistentRows : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"PersistentTest");
        ASSERT_TRUE(orvtest::RegisterSqliteConnection(*m_app, "rows" + std::to_string(++counter_)));
        orv::MessageBoxSink::Reset();
        m_sql = m_app->FindConnection(nullptr);
        ASSERT_NE(m_sql, nullptr);
        Run(L"CREATE TABLE Orders (Id INTEGER, Name VARCHAR(40), Amount DOUBLE, Version INTEGER, CustomerId INTEGER, Notes TEXT, Photo LONGVARBINARY)");
        Run(L"CREATE TABLE Customers (Id INTEGER, Name VARCHAR(40))");
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        if (m_app) m_app->ExitInstance();
    }
    void Run(const wchar_t* sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    long long Count(const wchar_t* where) {
        CString sql = CString(L"SELECT COUNT(*) FROM Orders WHERE ") + where;
        EXPECT_TRUE(m_sql->ExecDirect(sql));
        CString text;
        EXPECT_TRUE(m_sql->FetchNext());
        m_sql->GetColumnText(1, text, DBFT_VARCHAR);
        // Read to the end: the SQLite3 driver turns the cancel of a statement closed with rows
        // pending into an interruption of the next statement on another handle.
        EXPECT_FALSE(m_sql->FetchNext());
        m_sql->CloseStatement();
        return wcstoll(text, nullptr, 10);
    }
    // A new order row (state 3) with all rights.
    void MakeNew(CSuperPersistentObject& row, const wchar_t* id, const wchar_t* name, const wchar_t* amount) {
        DefineOrder(row);
        row.SetPermission(DBRIGHT_ALL, TRUE);
        row.SetRecordState(PORECORD_NEW);
        row.SetFieldCurrentText(kId, id);
        row.SetFieldCurrentText(kName, name);
        row.SetFieldCurrentText(kAmount, amount);
    }

    // Row 1 loaded, open for change, under the optimistic version check (an order row unless
    // the row's fields are defined already).
    void EditWithVersionCheck(CSuperPersistentObject& row, bool defineOrder = true) {
        if (defineOrder) DefineOrder(row, true);
        row.SetPermission(DBRIGHT_ALL, TRUE);
        CMapWordToString key = Key(L"1");
        ASSERT_TRUE(row.LoadRecord(&key));
        row.SetRecordState(PORECORD_EDIT_DELETE);
        row.SetLockMode(POLOCK_OPTIMISTIC);
        ASSERT_TRUE(row.BeginEdit());
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
    static inline int counter_ = 0;
};

// Runs first in its program (and alone under ctest), so the process-wide pool is fresh.
// The alias pool is process-wide: the sequence runs in a fresh process of its own (the
// program started again for this test alone), whatever ran before it.
void AliasSequence() {
    auto a = std::make_unique<CSuperPersistentObject>();
    auto b = std::make_unique<CSuperPersistentObject>();
    auto c = std::make_unique<CSuperPersistentObject>();
    CString alias;
    a->GetTableAlias(alias);
    EXPECT_EQ(Narrow(alias), "T0");
    c->GetTableAlias(alias);
    EXPECT_EQ(Narrow(alias), "T2");
    EXPECT_EQ(g_tableAliasPool.GetSize(), 0);
    b.reset();  // its alias goes to the module's pool
    ASSERT_EQ(g_tableAliasPool.GetSize(), 1);
    EXPECT_EQ(Narrow(g_tableAliasPool.GetAt(0)), "T1");
    CSuperPersistentObject d;
    d.GetTableAlias(alias);
    EXPECT_EQ(Narrow(alias), "T1");
    EXPECT_EQ(g_tableAliasPool.GetSize(), 0);
    CSuperPersistentObject named;
    named.SetTableAlias(L"Own");  // the pool is empty again: T3 was made and is replaced
    named.GetTableAlias(alias);
    EXPECT_EQ(Narrow(alias), "Own");
    a.reset();
    c.reset();
    CSuperPersistentObject e;
    e.GetTableAlias(alias);
    EXPECT_EQ(Narrow(alias), "T0");
}

TEST(PersistentAlias, NumberedAliasesAreReusedOldestFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AliasSequence();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PersistentRows, TableNamesFromTextOrStringTableAndQuoted) {
    CSuperPersistentObject row;
    CString table;
    row.SetDefinitionId(kOrders);
    EXPECT_EQ(Narrow(row.GetRawTableName()), "Orders");  // the definition id's text
    row.SetRawTableName(L"owner.orders");
    row.GetTableName(table);
    EXPECT_EQ(Narrow(table), "owner.orders");
    row.SetQuoteIdentifiers(TRUE);
    row.GetTableName(table);
    EXPECT_EQ(Narrow(table), "\"owner\".\"orders\"");
    // a quote inside a name is doubled, so the name cannot end its identifier early
    row.SetRawTableName(L"od\"d.x\"; drop table t; --");
    row.GetTableName(table);
    EXPECT_EQ(Narrow(table), "\"od\"\"d\".\"x\"\"; drop table t; --\"");
    CSuperPersistentObject nameless;
    nameless.SetDefinitionId(999);
    EXPECT_TRUE(nameless.GetRawTableName().IsEmpty());
}

TEST_F(PersistentRows, InsertLoadUpdateCountAndDeleteOneRow) {
    CSuperPersistentObject fresh;
    EXPECT_EQ(fresh.GetRecordState(), PORECORD_NONE);
    EXPECT_FALSE(fresh.SaveRecord(nullptr, nullptr));

    CSuperPersistentObject row;
    MakeNew(row, L"7", L"O'Brien", L"12.5");
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(row.GetRecordState(), PORECORD_EDIT_DELETE);
    EXPECT_TRUE(row.IsUnchanged());
    EXPECT_EQ(Count(L"Id = 7 AND Name = 'O''Brien' AND Amount = 12.5"), 1);

    // another object finds it by key record
    CSuperPersistentObject other;
    DefineOrder(other);
    CMapWordToString key = Key(L"7");
    ASSERT_TRUE(other.LoadRecord(&key));
    CString text;
    other.GetFieldCurrentText(kName, text);
    EXPECT_EQ(Narrow(text), "O'Brien");
    other.GetFieldStoredText(kAmount, text);
    EXPECT_EQ(wcstod(text, nullptr), 12.5);
    EXPECT_EQ(other.CountByKey(&key), 1);
    EXPECT_EQ(other.CountByKey(nullptr), 1);
    EXPECT_EQ(other.CountRows(L"Amount > 100"), 0);
    EXPECT_EQ(other.CountRows(orv::TextOrId()), 1);
    CSuperPersistentObject absent;
    DefineOrder(absent);
    CMapWordToString missing = Key(L"8");
    EXPECT_FALSE(absent.LoadRecord(&missing));

    // unchanged: nothing runs
    other.SetRecordState(PORECORD_EDIT);
    rows = 0;
    ASSERT_TRUE(other.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, -2);
    EXPECT_FALSE(other.NeedsSaving());

    other.SetFieldCurrentText(kName, L"Smith \\ Sons");
    EXPECT_TRUE(other.NeedsSaving());
    ASSERT_TRUE(other.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(other.GetRecordState(), PORECORD_EDIT);  // 2 stays 2
    EXPECT_EQ(Count(L"Name = 'Smith \\ Sons'"), 1);

    ASSERT_TRUE(other.DeleteRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    other.GetFieldStoredText(kId, text);
    EXPECT_TRUE(text.IsEmpty());  // the fields are emptied
    EXPECT_EQ(Count(L"1 = 1"), 0);
}

TEST_F(PersistentRows, StateAfterSavingANewRowFollowsTheRights) {
    struct Case {
        DWORD rights;
        BOOL readOnly;
        int state;
    } cases[] = {
        {DBRIGHT_ALL, FALSE, PORECORD_EDIT_DELETE},
        {DBRIGHT_UPDATE | DBRIGHT_INSERT, FALSE, PORECORD_EDIT},
        {DBRIGHT_INSERT | DBRIGHT_DELETE, FALSE, PORECORD_SHOWN},
    };
    int id = 0;
    for (const Case& c : cases) {
        CSuperPersistentObject row;
        MakeNew(row, std::to_wstring(++id).c_str(), L"x", L"1");
        row.SetPermission(DBRIGHT_ALL, FALSE);
        row.SetPermission(c.rights, TRUE);
        ASSERT_TRUE(row.SaveRecord(nullptr, nullptr));
        EXPECT_EQ(row.GetRecordState(), c.state) << "rights " << c.rights;
    }
    // a read-only object shows 1 and never saves
    CSuperPersistentObject row;
    MakeNew(row, L"9", L"x", L"1");
    row.MakeReadOnly();
    EXPECT_EQ(row.GetRecordState(), PORECORD_SHOWN);
    EXPECT_FALSE(row.SaveRecord(nullptr, nullptr));
    EXPECT_FALSE(row.IsAccessAllowed(DBRIGHT_UPDATE, nullptr));
    EXPECT_TRUE(row.IsAccessAllowed(DBRIGHT_SELECT, nullptr));
    EXPECT_EQ(Count(L"Id = 9"), 0);
}

// Values that could change what a statement does never reach it.
TEST_F(PersistentRows, IllFormedKeyValuesBuildNoStatement) {
    Run(L"INSERT INTO Orders (Id, Name) VALUES (1, 'a')");
    Run(L"INSERT INTO Orders (Id, Name) VALUES (2, 'b')");
    CSuperPersistentObject row;
    DefineOrder(row);
    CMapWordToString key;
    key.SetAt(kId, L"1 OR 1=1");
    key.SetAt(kName, L"a");
    long long rows = 0;
    EXPECT_FALSE(row.DeleteRecord(&key, &rows));
    EXPECT_EQ(row.CountByKey(&key), -1);
    EXPECT_EQ(Count(L"1 = 1"), 2);

    CSuperPersistentObject bad;
    MakeNew(bad, L"3", L"c", L"0; DROP TABLE Orders");
    EXPECT_FALSE(bad.SaveRecord(nullptr, nullptr));
    EXPECT_EQ(Count(L"1 = 1"), 2);

    // a field without a column takes no part, whatever it holds
    CSuperPersistentObject loose;
    MakeNew(loose, L"3", L"c", L"1");
    ASSERT_TRUE(loose.AddField(50, DBFT_INT, 4, FALSE, FALSE, 0, 0, FALSE, FALSE));
    loose.SetFieldCurrentText(50, L"x");
    ASSERT_TRUE(loose.SaveRecord(nullptr, nullptr));
    EXPECT_EQ(Count(L"Id = 3"), 1);
}

TEST_F(PersistentRows, OptimisticCheckAsksBeforeOverwritingAnotherUsersChange) {
    Run(L"INSERT INTO Orders (Id, Name, Version) VALUES (1, 'mine', 1)");
    CSuperPersistentObject row;
    ASSERT_NO_FATAL_FAILURE(EditWithVersionCheck(row));
    EXPECT_TRUE(row.IsEditing());
    CString version;
    ASSERT_TRUE(row.GetVersionMap().Lookup(L"Version", version));
    EXPECT_EQ(Narrow(version), "0x1");

    Run(L"UPDATE Orders SET Version = 2, Name = 'theirs' WHERE Id = 1");  // another user
    row.SetFieldCurrentText(kName, L"changed");
    orv::MessageBoxSink::ScriptAnswers({IDNO});
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, -1);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind(L"Data has been changed by another user.", 0), 0u);
    EXPECT_EQ(Count(L"Name = 'theirs'"), 1);
    EXPECT_FALSE(row.IsUnchanged());  // nothing was stored: the edit is still a change

    orv::MessageBoxSink::ScriptAnswers({IDYES});
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Count(L"Name = 'changed'"), 1);
    EXPECT_TRUE(row.IsUnchanged());
    EXPECT_EQ(row.GetRecordState(), PORECORD_EDIT_DELETE);

    // an empty version is tested with IS NULL; a matching row asks nothing
    Run(L"UPDATE Orders SET Version = NULL WHERE Id = 1");
    orv::MessageBoxSink::Reset();
    row.SetFieldStoredText(kVersion, L"");
    row.SetFieldCurrentText(kVersion, L"");
    ASSERT_TRUE(row.BeginEdit());
    ASSERT_TRUE(row.GetVersionMap().Lookup(L"Version", version));
    EXPECT_TRUE(version.IsEmpty());
    row.SetFieldCurrentText(kName, L"again");
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
    EXPECT_TRUE(row.EndEdit());
    EXPECT_FALSE(row.IsEditing());
    EXPECT_EQ(row.GetVersionMap().GetCount(), 0);
}

TEST_F(PersistentRows, OptimisticCheckRefusesAVersionThatIsNoHexLiteral) {
    Run(L"INSERT INTO Orders (Id, Name, Version) VALUES (1, 'mine', 1)");
    Run(L"INSERT INTO Orders (Id, Name, Version) VALUES (2, 'other', 1)");
    CSuperPersistentObject row;
    ASSERT_NO_FATAL_FAILURE(EditWithVersionCheck(row));
    // a version value taken from outside must not become part of the WHERE clause
    row.SetFieldStoredText(kVersion, L"1 OR 1=1");
    row.SetFieldCurrentText(kName, L"changed");
    long long rows = 0;
    EXPECT_FALSE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(Count(L"Name = 'changed'"), 0);
    EXPECT_EQ(Count(L"Name = 'other'"), 1);
    EXPECT_FALSE(row.IsUnchanged());
}

TEST_F(PersistentRows, OptimisticCheckNamesTheVersionColumnAsTheStatementDoes) {
    Run(L"CREATE TABLE Quoted (Id INTEGER, Name VARCHAR(40), \"Row Version\" INTEGER)");
    Run(L"INSERT INTO Quoted VALUES (1, 'mine', 7)");
    CSuperPersistentObject row;
    row.SetRawTableName(L"Quoted");
    row.SetQuoteIdentifiers(TRUE);
    ASSERT_TRUE(row.AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(row.AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(row.AddField(kVersion, DBFT_TIMESTAMP, 8, FALSE, FALSE, 0, 0, FALSE, FALSE));
    row.GetField(kVersion)->SetName(L"Row Version");
    ASSERT_NO_FATAL_FAILURE(EditWithVersionCheck(row, false));
    row.SetFieldCurrentText(kName, L"changed");
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

TEST_F(PersistentRows, RowVersionMarkersInUserSqlTakeHexadecimalValuesOnly) {
    Run(L"INSERT INTO Orders (Id, Name, Version) VALUES (1, 'mine', 26)");
    Run(L"INSERT INTO Orders (Id, Name, Version) VALUES (2, 'other', 1)");
    CSuperPersistentObject row;
    DefineOrder(row, true);
    const CString command = L"UPDATE Orders SET Name = 'changed' WHERE Version = 0x#4";
    row.SetFieldCurrentText(kVersion, L"1A");
    CString sql = command;
    ASSERT_TRUE(row.PrepareUserSql(sql));
    EXPECT_EQ(row.ExecuteStatement(sql), 1);
    EXPECT_EQ(Count(L"Name = 'changed'"), 1);

    // a row version is written without quotes: anything but hexadecimal digits is refused
    row.SetFieldCurrentText(kVersion, L"1 OR 1=1");
    sql = command;
    EXPECT_FALSE(row.PrepareUserSql(sql));
    EXPECT_EQ(sql, command);
    EXPECT_EQ(Count(L"Name = 'other'"), 1);
}

TEST_F(PersistentRows, BeginEditNeedsAnOpenRow) {
    CSuperPersistentObject row;
    DefineOrder(row);
    EXPECT_FALSE(row.BeginEdit());  // state 7
    row.SetRecordState(PORECORD_EDIT);
    EXPECT_TRUE(row.BeginEdit());  // no guard
    EXPECT_FALSE(row.IsEditing());
    row.SetLockMode(POLOCK_OPTIMISTIC);
    EXPECT_FALSE(row.BeginEdit());  // no version field
    EXPECT_TRUE(row.HasLockMode());
}

TEST_F(PersistentRows, RightsFromThePrivilegeCatalogueMatchTheTableOnly) {
    Run(L"CREATE TABLE order_items (Id INTEGER)");
    Run(L"CREATE TABLE orderXitems (Id INTEGER)");
    CSuperPersistentObject row;
    row.SetRawTableName(L"order_items");
    row.SetPermission(DBRIGHT_EXECUTE, TRUE);  // cleared first
    ASSERT_TRUE(row.ReadTablePrivileges(nullptr, nullptr));
    EXPECT_EQ(row.GetPermissions(), static_cast<DWORD>(DBRIGHT_DELETE | DBRIGHT_INSERT | DBRIGHT_SELECT | DBRIGHT_UPDATE));
    CSuperPersistentObject none;
    none.SetRawTableName(L"no_such_table");
    ASSERT_TRUE(none.ReadTablePrivileges(nullptr, nullptr));
    EXPECT_EQ(none.GetPermissions(), 0u);
    CSuperPersistentObject lost;
    lost.SetConnectionName(L"Elsewhere");
    EXPECT_FALSE(lost.ReadTablePrivileges(nullptr, nullptr));
}

TEST_F(PersistentRows, SettingsTravelWithCopiesButTheSqlObjectDoesNot) {
    CSuperPersistentObject row;
    MakeNew(row, L"1", L"a", L"2");
    row.SetLockMode(POLOCK_OPTIMISTIC);
    row.SetPageSize(20);
    row.SetQuoteIdentifiers(TRUE);
    row.SetLiteralAffixes(L"N", L"");
    row.AddRequiredRights(kCustomers, DBRIGHT_SELECT);
    ASSERT_NE(row.GetSQLObject(), nullptr);
    std::unique_ptr<CSuperPersistentObject> copy(row.CloneRecord());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPermissions(), static_cast<DWORD>(DBRIGHT_ALL));
    EXPECT_EQ(copy->GetRecordState(), PORECORD_NEW);
    EXPECT_EQ(copy->GetLockMode(), POLOCK_OPTIMISTIC);
    EXPECT_EQ(copy->GetPageSize(), 20);
    EXPECT_TRUE(copy->UsesQuoteIdentifiers());
    CString prefix, suffix, text;
    copy->GetLiteralAffixes(prefix, suffix);
    EXPECT_EQ(Narrow(prefix), "N");
    EXPECT_EQ(copy->GetRequiredRights(kCustomers), DBRIGHT_SELECT);
    ASSERT_TRUE(copy->GetFieldCurrentText(kName, text));
    EXPECT_EQ(Narrow(text), "a");
    EXPECT_EQ(copy->GetField(kName)->GetOwner(), copy.get());
    EXPECT_NE(copy->GetSQLObject(), row.GetSQLObject());
    // the copy saves on its own
    copy->SetQuoteIdentifiers(FALSE);
    copy->SetLiteralAffixes(L"", L"");
    ASSERT_TRUE(copy->SaveRecord(nullptr, nullptr));
    EXPECT_EQ(Count(L"Id = 1"), 1);
}

// Orders and Customers registered as prototypes; the order reaches its customer by link 1.
TEST_F(PersistentRows, LinkedObjectsComeFromPrototypesAndRecordsTranslateAcrossLinks) {
    auto* customers = new CSuperPersistentObject;
    customers->SetDefinitionId(kCustomers);
    ASSERT_TRUE(customers->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(customers->AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(m_app->RegisterPrototype(customers));
    Run(L"INSERT INTO Customers (Id, Name) VALUES (4, 'Acme')");

    CSuperPersistentObject order;
    DefineOrder(order);
    EXPECT_EQ(order.AddLink(kCustomers, 0), 2);
    EXPECT_EQ(order.AddLink(kCustomers, 2), 0);
    EXPECT_FALSE(order.AddField(9, DBFT_INT, 4, FALSE, FALSE, 7, 1, FALSE, FALSE));
    EXPECT_EQ(order.GetField(9), nullptr);
    EXPECT_EQ(order.GetLinkedObject(7), nullptr);

    CSuperPersistentObject* customer = order.GetLinkedObject(1);
    ASSERT_NE(customer, nullptr);
    EXPECT_NE(customer, customers);
    EXPECT_EQ(order.GetLinkedObject(1), customer);
    EXPECT_EQ(customer->GetDefinitionId(), kCustomers);

    // the order's foreign key, keyed by the customer's field ids, loads the customer
    order.SetFieldCurrentText(kCustomer, L"4");
    order.SetFieldCurrentText(kName, L"order name");
    CMapWordToString record;
    ASSERT_TRUE(order.GetLinkCurrentValues(1, record, TRUE));
    EXPECT_EQ(record.GetCount(), 1);
    ASSERT_TRUE(customer->LoadRecord(&record));
    CString name;
    customer->GetFieldCurrentText(kName, name);
    EXPECT_EQ(Narrow(name), "Acme");
    EXPECT_TRUE(customer->KeyMatchesRecord(record));

    // translation: own foreign field ids to the customer's ids and back
    CMapWordToString own;
    own.SetAt(kCustomer, L"4");
    own.SetAt(kName, L"ignored");
    ASSERT_TRUE(order.MapRecordThroughLink(own, 1));
    CString value;
    EXPECT_EQ(own.GetCount(), 1);
    ASSERT_TRUE(own.Lookup(kId, value));
    EXPECT_EQ(Narrow(value), "4");
    CMapWordToString plain;
    plain.SetAt(kName, L"x");
    EXPECT_FALSE(order.MapRecordThroughLink(plain, 0));
    EXPECT_EQ(plain.GetCount(), 1);
    ASSERT_TRUE(order.MapRecordToLink(own, 1));
    ASSERT_TRUE(own.Lookup(kCustomer, value));
    EXPECT_EQ(Narrow(value), "4");
    CMapWordToString forCustomer;  // through the links that lead to the customer's definition
    forCustomer.SetAt(kCustomer, L"4");
    ASSERT_TRUE(order.MapRecordForDefinition(forCustomer, customer));
    EXPECT_TRUE(forCustomer.Lookup(kId, value));

    order.DeleteLinkedObjects();
    CSuperPersistentObject* again = order.GetLinkedObject(1);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(order.LinksToDefinition(kCustomers, FALSE));
    EXPECT_FALSE(order.LinksToDefinition(kOrders, TRUE));

    // an empty key value matches nothing, even an empty record value
    CSuperPersistentObject empty;
    DefineOrder(empty);
    CMapWordToString emptyKey = Key(L"");
    EXPECT_FALSE(empty.KeyMatchesRecord(emptyKey));
}

TEST_F(PersistentRows, StatementTextsListTheirColumnsWithLongDataLast) {
    CSuperPersistentObject row;
    DefineOrder(row);
    ASSERT_TRUE(row.AddField(kNotes, DBFT_BLOBVARCHAR, 1000, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(row.AddField(kPhoto, DBFT_BLOBBINARY, 0, FALSE, FALSE, 0, 0, FALSE, FALSE));
    row.GetField(kAmount)->SetPermission(DBRIGHT_SELECT, FALSE);
    row.SetFieldStoredText(kId, L"5");
    CString sql;
    ASSERT_TRUE(row.BuildSelectStatement(sql, nullptr));
    EXPECT_EQ(Narrow(sql), "SELECT Id,Name,CustomerId,Photo,Notes FROM Orders WHERE Id=5");
    EXPECT_EQ(row.GetSelectedFields().GetSize(), 5);
    EXPECT_EQ(row.GetSelectedFields()[3], row.GetField(kPhoto));

    CMapWordToString unknown;
    unknown.SetAt(99, L"1");
    sql = L"untouched";
    EXPECT_FALSE(row.BuildSelectStatement(sql, &unknown));
    EXPECT_FALSE(row.BuildDeleteStatement(sql, &unknown));
    EXPECT_FALSE(row.BuildUpdateStatement(sql, &unknown));
    EXPECT_EQ(Narrow(sql), "untouched");
    ASSERT_TRUE(row.BuildKeyCountStatement(sql, &unknown));
    EXPECT_EQ(Narrow(sql), "SELECT COUNT(*) FROM Orders");
    CMapWordToString byName;
    byName.SetAt(kName, L"a'b");  // a field without its key flag still filters
    ASSERT_TRUE(row.BuildDeleteStatement(sql, &byName));
    EXPECT_EQ(Narrow(sql), "DELETE FROM Orders WHERE Name='a''b'");

    row.OnRecordLoaded();
    EXPECT_FALSE(row.BuildUpdateStatement(sql, nullptr));
    EXPECT_EQ(Narrow(sql), "UPDATE Orders SET  WHERE Id=5");
    row.SetFieldCurrentText(kName, L"x");
    row.SetFieldCurrentText(kAmount, L"");
    ASSERT_TRUE(row.BuildUpdateStatement(sql, nullptr));
    EXPECT_EQ(Narrow(sql), "UPDATE Orders SET Name='x' WHERE Id=5");
    ASSERT_TRUE(row.BuildCountStatement(sql, orv::TextOrId(kCustomers)));
    EXPECT_EQ(Narrow(sql), "SELECT COUNT(*) FROM Orders WHERE Customers");
    ASSERT_TRUE(row.BuildCountStatement(sql, orv::TextOrId(L"")));
    EXPECT_EQ(Narrow(sql), "SELECT COUNT(*) FROM Orders");

    CSuperPersistentObject empty;
    empty.SetDefinitionId(kOrders);
    ASSERT_TRUE(empty.BuildInsertStatement(sql));
    EXPECT_EQ(Narrow(sql), "INSERT INTO Orders () VALUES()");
}

TEST_F(PersistentRows, LongValuesTravelAsParametersAndReadBack) {
    CSuperPersistentObject row;
    MakeNew(row, L"1", L"long", L"");
    ASSERT_TRUE(row.AddField(kNotes, DBFT_BLOBVARCHAR, 1000, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(row.AddField(kPhoto, DBFT_BLOBBINARY, 0, FALSE, FALSE, 0, 0, FALSE, FALSE));
    std::wstring notes;
    while (notes.size() < 501) notes += L"caf\u00e9 \U0001F600 ";
    row.SetFieldCurrentText(kNotes, notes.c_str());
    const unsigned char photo[] = {0, 1, 2, 0xFF, 0};
    auto* bytes = static_cast<unsigned char*>(row.GetField(kPhoto)->GetBlob().Alloc(sizeof(photo)));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, photo, sizeof(photo));
    row.GetField(kPhoto)->GetBlob().Unlock();
    CString sql;
    ASSERT_TRUE(row.BuildInsertStatement(sql));
    EXPECT_EQ(Narrow(sql), "INSERT INTO Orders (Id,Name,Notes,Photo) VALUES(1,'long',?,?)");
    EXPECT_TRUE(row.HasStatementParameters());
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Count(L"length(Photo) = 5 AND length(Notes) > 500"), 1);

    CSuperPersistentObject other;
    DefineOrder(other);
    ASSERT_TRUE(other.AddField(kNotes, DBFT_BLOBVARCHAR, 1000, FALSE, FALSE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(other.AddField(kPhoto, DBFT_BLOBBINARY, 0, FALSE, FALSE, 0, 0, FALSE, FALSE));
    CMapWordToString key = Key(L"1");
    ASSERT_TRUE(other.LoadRecord(&key));
    CString text;
    other.GetFieldCurrentText(kNotes, text);
    EXPECT_EQ(std::wstring(text.GetString()), notes);
    CBlob& blob = other.GetField(kPhoto)->GetBlob();
    ASSERT_EQ(blob.GetSize(), sizeof(photo));
    EXPECT_EQ(std::memcmp(blob.Lock(), photo, sizeof(photo)), 0);
    blob.Unlock();

    // the record leaves the long values out
    CMapWordToString record;
    other.GetValuesToRecord(record, TRUE);
    EXPECT_FALSE(record.Lookup(kPhoto, text));
    EXPECT_TRUE(record.Lookup(kNotes, text));
}

// A list column that shows one field's stored value (what the views' list links give).
class ValueColumn : public CListFieldLink {
public:
    ValueColumn(CSuperPersistentObject& row, WORD fieldId, WORD linkId, int* deleted)
        : m_row(row), m_fieldId(fieldId), m_linkId(linkId), m_deleted(deleted) {}
    ~ValueColumn() override { ++*m_deleted; }
    void AddDisplayTexts(CStringArray& texts) const override {
        CString value;
        m_row.GetFieldStoredText(m_fieldId, value);
        texts.Add(value);
    }
    void AddFieldIds(CWordArray& ids) const override { ids.Add(m_fieldId); }
    void AddLinkIds(CWordArray& ids) const override {
        if (m_linkId) ids.Add(m_linkId);
    }
    void AddKeyIds(CWordArray& ids) const override { ids.Add(m_linkId ? static_cast<WORD>(kId) : m_fieldId); }

private:
    CSuperPersistentObject& m_row;
    WORD m_fieldId, m_linkId;
    int* m_deleted;
};

// The caption, key text and mail subject of a loaded row come from the list's columns.
TEST_F(PersistentRows, KeyTextsOfALoadedRowComeFromTheListColumns) {
    Run(L"INSERT INTO Orders (Id, Name, CustomerId) VALUES (12, 'Lamps', 3)");
    CSuperPersistentObject row;
    DefineOrder(row);
    row.SetPermission(DBRIGHT_ALL, TRUE);
    CMapWordToString key = Key(L"12");
    ASSERT_TRUE(row.LoadRecord(&key));
    int deleted = 0;
    row.SetListFieldLinks({new ValueColumn(row, kName, 0, &deleted), new ValueColumn(row, kId, 0, &deleted),
                           new ValueColumn(row, kCustomer, 1, &deleted)});

    CString text;
    ASSERT_TRUE(row.GetKeyText(text));
    EXPECT_EQ(Narrow(text), "Lamps\t12\t3");
    ASSERT_TRUE(row.BuildRecordText(text, 0, 0));
    EXPECT_EQ(Narrow(text), "Lamps\t12\t3");
    CString subject, body, path, name;
    ASSERT_TRUE(row.GetMailFields(0, subject, body, path, name));
    EXPECT_EQ(Narrow(subject), "Lamps\t12\t3");
    CStringArray texts;
    CMapWordToString record;
    ASSERT_TRUE(row.GetKeyTexts(texts, record));
    ASSERT_EQ(texts.GetSize(), 3);
    ASSERT_EQ(record.GetCount(), 1);  // and the key fields' stored values
    ASSERT_TRUE(record.Lookup(kId, text));
    EXPECT_EQ(Narrow(text), "12");

    ASSERT_TRUE(row.GetListText(text));
    EXPECT_EQ(Narrow(text), "Lamps\t12\t3");
    CMapWordToString values;
    ASSERT_TRUE(row.GetRowText(text, values));  // the list text and every stored value
    EXPECT_EQ(Narrow(text), "Lamps\t12\t3");
    ASSERT_TRUE(values.Lookup(kName, text));
    EXPECT_EQ(Narrow(text), "Lamps");
    ASSERT_TRUE(values.Lookup(kCustomer, text));
    EXPECT_EQ(Narrow(text), "3");
    CWordArray ids;
    ASSERT_TRUE(row.GetListFieldIds(ids));
    ASSERT_EQ(ids.GetSize(), 3);
    EXPECT_EQ(ids[0], kName);
    EXPECT_EQ(ids[2], kCustomer);
    ASSERT_TRUE(row.GetListLinkIds(ids));
    ASSERT_EQ(ids.GetSize(), 1);
    EXPECT_EQ(ids[0], 1);
    ASSERT_TRUE(row.CollectListLinkKeys(ids));
    ASSERT_EQ(ids.GetSize(), 3);
    EXPECT_EQ(row.FindListIndex(kId), 2);  // the last position
    EXPECT_EQ(row.FindListIndex(kName), 0);
    EXPECT_EQ(row.FindListIndex(kAmount), -1);

    // A new row is untitled whatever the columns show.
    row.SetRecordState(PORECORD_NEW);
    ASSERT_TRUE(row.BuildRecordText(text, 0, 0));
    EXPECT_EQ(Narrow(text), "<untitled>");

    // Handing over new links deletes the old ones; a reset deletes the rest.
    row.SetListFieldLinks({new ValueColumn(row, kName, 0, &deleted)});
    EXPECT_EQ(deleted, 3);
    row.ResetAll();
    EXPECT_EQ(deleted, 4);
    EXPECT_TRUE(row.GetListFieldLinks().empty());
    // Without links and without list definitions there are no list texts to give.
    EXPECT_FALSE(row.GetListTexts(texts));
    EXPECT_FALSE(row.GetRowText(text, values));
    EXPECT_EQ(texts.GetSize(), 0);
    EXPECT_FALSE(row.GetListFieldIds(ids));
}

TEST_F(PersistentRows, FieldsRecordsAndCaptions) {
    CSuperPersistentObject row;
    DefineOrder(row);
    CString text;
    row.SetRecordState(PORECORD_NEW);
    ASSERT_TRUE(row.BuildRecordText(text, 0, 0));
    EXPECT_EQ(Narrow(text), "<untitled>");
    row.SetRecordState(PORECORD_EDIT);
    row.SetFieldStoredText(kId, L"12");
    CMapWordToString keys;
    ASSERT_TRUE(row.GetKeyValues(keys));
    ASSERT_TRUE(keys.Lookup(kId, text));
    EXPECT_EQ(Narrow(text), "12");

    CMapWordToString record;
    record.SetAt(kName, L"n");
    record.SetAt(99, L"ignored");
    EXPECT_TRUE(row.SetValuesFromRecord(record, FALSE));
    EXPECT_EQ(row.FindFieldByColumnName(L"name"), row.GetField(kName));
    EXPECT_EQ(row.FindFieldByColumnName(L"nothing"), nullptr);
    ASSERT_TRUE(row.GetFieldCurrentText(kName, text));
    EXPECT_EQ(Narrow(text), "n");
    EXPECT_FALSE(row.GetFieldCurrentText(99, text));
    EXPECT_FALSE(row.SetFieldCurrentText(99, L"x"));
    CMapWordToString unknown;
    unknown.SetAt(99, L"x");
    EXPECT_FALSE(row.SetValuesFromRecord(unknown, TRUE));

    // the link's values, emptied where the record has none
    CMapWordToString link;
    link.SetAt(kCustomer, L"3");
    ASSERT_TRUE(row.SetLinkCurrentValues(1, link, FALSE));
    ASSERT_TRUE(row.GetLinkCurrentValues(1, record, FALSE));
    ASSERT_TRUE(record.Lookup(kCustomer, text));
    EXPECT_EQ(Narrow(text), "3");
    ASSERT_TRUE(row.SetLinkCurrentValues(1, CMapWordToString(), FALSE));
    row.GetFieldCurrentText(kCustomer, text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(row.GetLinkCurrentValues(0, record, FALSE));

    ASSERT_TRUE(row.RemoveField(kName));
    EXPECT_FALSE(row.RemoveField(kName));
    EXPECT_EQ(row.GetField(kName), nullptr);
    row.AddRequiredRights(kCustomers, DBRIGHT_SELECT);
    row.AddRequiredRights(kCustomers, DBRIGHT_UPDATE);
    EXPECT_EQ(row.GetRequiredRights(kCustomers), DBRIGHT_SELECT | DBRIGHT_UPDATE);
    EXPECT_TRUE(row.RemoveRequiredRights(kCustomers));
    EXPECT_FALSE(row.RemoveRequiredRights(kCustomers));
    ASSERT_TRUE(row.ResetAll());
    EXPECT_EQ(row.GetField(kId), nullptr);
}

// Counting on one object leaves no cancelled statement behind that another object's next
// statement on the same connection would run into.
TEST_F(PersistentRows, CountsLeaveTheConnectionUsableForOtherObjects) {
    Run(L"INSERT INTO Orders (Id, Name) VALUES (1, 'a')");
    Run(L"INSERT INTO Orders (Id, Name) VALUES (2, 'b')");
    CSuperPersistentObject counter, reader;
    DefineOrder(counter);
    DefineOrder(reader);
    CMapWordToString key = Key(L"2");
    EXPECT_EQ(counter.CountRows(orv::TextOrId()), 2);
    ASSERT_TRUE(reader.LoadRecord(&key));
    EXPECT_EQ(counter.CountByKey(&key), 1);
    EXPECT_FALSE(counter.HasSQLError());
    ASSERT_TRUE(reader.LoadRecord(&key));
}

// The order needs to read its customer; a prototype that cannot, or none, takes that right away.
TEST_F(PersistentRows, DependentRightsFollowThePrototypesOfLinkedObjects) {
    CSuperPersistentObject order;
    DefineOrder(order);
    order.SetPermission(DBRIGHT_ALL, TRUE);
    ASSERT_TRUE(order.CheckLinkedObjectRights());
    EXPECT_EQ(order.GetPermissions(), static_cast<DWORD>(DBRIGHT_ALL & ~DBRIGHT_SELECT));  // no Customers prototype

    auto* customers = new CSuperPersistentObject;
    customers->SetDefinitionId(kCustomers);
    ASSERT_EQ(customers->AddLink(kOrders, 0), 1);  // and back: a cycle of links
    ASSERT_TRUE(customers->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(customers->AddField(kCustomer, DBFT_INT, 4, FALSE, FALSE, 1, kId, FALSE, FALSE));
    customers->SetPermission(DBRIGHT_ALL, TRUE);
    ASSERT_TRUE(m_app->RegisterPrototype(customers));
    auto* orders = new CSuperPersistentObject;
    DefineOrder(*orders);
    orders->SetPermission(DBRIGHT_ALL, TRUE);
    ASSERT_TRUE(m_app->RegisterPrototype(orders));

    order.SetPermission(DBRIGHT_ALL, TRUE);
    ASSERT_TRUE(order.CheckLinkedObjectRights());
    EXPECT_EQ(order.GetPermissions(), static_cast<DWORD>(DBRIGHT_ALL));
    customers->SetPermission(DBRIGHT_UPDATE, FALSE);
    order.AddRequiredRights(kCustomers, DBRIGHT_UPDATE);  // the map's bits replace the select right
    ASSERT_TRUE(order.CheckLinkedObjectRights());
    EXPECT_EQ(order.GetPermissions(), static_cast<DWORD>(DBRIGHT_ALL & ~DBRIGHT_UPDATE));
}

// A row class that refuses changes to rows of other users.
class OwnRowsOnly : public CSuperPersistentObject {
public:
    BOOL CheckAccessHook(DWORD bits, CMapWordToString* record) override {
        CString id;
        return !(bits & DBRIGHT_WRITING) || !record || !record->Lookup(kId, id) || id == L"1";
    }
};

TEST_F(PersistentRows, AccessHookAndLinkIdsAtTheirLimits) {
    OwnRowsOnly row;
    DefineOrder(row);
    row.SetPermission(DBRIGHT_ALL, TRUE);
    CMapWordToString mine = Key(L"1"), theirs = Key(L"2");
    EXPECT_TRUE(row.IsAccessAllowed(DBRIGHT_UPDATE, &mine));
    EXPECT_FALSE(row.IsAccessAllowed(DBRIGHT_UPDATE, &theirs));
    EXPECT_TRUE(row.IsAccessAllowed(DBRIGHT_SELECT, &theirs));
    row.SetPermission(DBRIGHT_UPDATE, FALSE);
    EXPECT_FALSE(row.IsAccessAllowed(DBRIGHT_UPDATE, &mine));

    // a new row of another user is saved, then only shown
    row.SetPermission(DBRIGHT_ALL, TRUE);
    row.SetRecordState(PORECORD_NEW);
    row.SetFieldCurrentText(kId, L"2");
    ASSERT_TRUE(row.SaveRecord(nullptr, nullptr));
    EXPECT_EQ(row.GetRecordState(), PORECORD_SHOWN);

    CSuperPersistentObject links;
    EXPECT_EQ(links.AddLink(kCustomers, 0), 1);
    EXPECT_EQ(links.AddLink(kCustomers, 0), 2);
    EXPECT_EQ(links.AddLink(kCustomers, 2), 0);
    EXPECT_EQ(links.AddLink(kOrders, 0xFFFF), 0xFFFF);
    EXPECT_EQ(links.AddLink(kOrders, 0), 0);  // no id above the highest
    CWordArray ids;
    ASSERT_TRUE(links.GetLinkIds(ids, kOrders));
    ASSERT_EQ(ids.GetSize(), 1);
    EXPECT_EQ(ids[0], 0xFFFF);
    EXPECT_EQ(links.GetLinkDefinitionId(2), kCustomers);
    EXPECT_EQ(links.GetLinkDefinitionId(3), 0);
}

}  // namespace
