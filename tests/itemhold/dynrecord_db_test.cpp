// The item module's table record on every driver: user commands whose values cannot change
// the statement, the WHERE filter that narrows the key row and never widens it, the bare BIT
// value of a MySQL-family server, timestamps as ODBC literals, and a column's new-value
// statement.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/appfactory_app.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/linkconn/linkconn_test_util.h"
#include "framework/data/persistent.h"
#include "itemhold/dbconnection.h"
#include "itemhold/dynfieldinfo.h"
#include "itemhold/dynrecord.h"
#include "sql_probe.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace {

using itemhold::CDynamicFieldInformation;
using itemhold::CMySQLBitDynamicFieldInformation;
using linktest::Narrow;
using linktest::RecordingHandler;

using RecordApp = orvtest::AppFactoryApp;

class ItemRecord : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<RecordApp>(L"ItemRecord");
        m_link = std::make_unique<itemhold::CDBConnection>(&m_handler, FALSE);
        CString dsn = Dsn(), login = User(), password = Password();
        ASSERT_EQ(m_link->Connect(dsn, login, password, FALSE, FALSE), S_OK)
            << (m_handler.reports.empty() ? "" : m_handler.reports[0]);
    }
    void TearDown() override {
        m_link.reset();
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }
    CSQLObject* Named() { return m_app->FindConnection(L"D_CONNECT"); }
    void Run(const CString& sql) { orvtest::RunSql(Named(), sql); }
    CString Scalar(const CString& sql) { return orvtest::ScalarSql(Named(), sql); }
    // The link's record of `table` (names unquoted).
    itemhold::CDynamicPersistentObject* Record(const wchar_t* table) {
        auto* record = dynamic_cast<itemhold::CDynamicPersistentObject*>(m_link->GetTableRecord(table, FALSE, FALSE));
        EXPECT_NE(record, nullptr);
        if (record) record->SetPermission(DBRIGHT_ALL, TRUE);
        return record;
    }
    // order_lines: id, name, country; five rows of three countries.
    itemhold::CDynamicPersistentObject* MakeLines() {
        Run(L"CREATE TABLE order_lines (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40), country CHAR(6))");
        Run(L"INSERT INTO order_lines VALUES (1, 'Ann', 'NL'), (2, 'Bob', 'DE'), (3, 'Cy', 'NL'), (4, 'Di', 'BE'), "
            L"(5, 'Ed', 'NL')");
        itemhold::CDynamicPersistentObject* record = Record(L"order_lines");
        record->AddField(L"id", 4, 10, TRUE, TRUE);
        record->AddField(L"name", 12, 40, FALSE, FALSE);
        record->AddField(L"country", 1, 6, FALSE, FALSE);
        return record;
    }
    static CMapWordToString KeyOf(const wchar_t* id) {
        CMapWordToString key;
        key.SetAt(itemhold::DYNREC_FIRST_FIELD_NUMBER, id);
        return key;
    }

    RecordingHandler m_handler;
    std::unique_ptr<RecordApp> m_app;
    std::unique_ptr<itemhold::CDBConnection> m_link;
};

TEST_P(ItemRecord, TheFilterNarrowsTheKeyRowAndNeverWidensIt) {
    itemhold::CDynamicPersistentObject* record = MakeLines();
    record->SetWhereFilter(L"country = 'NL' OR name = 'Bob' order by name");

    // Di (BE) lies outside the filter: no row comes, not Bob's that the OR names.
    CMapWordToString key = KeyOf(L"4");
    EXPECT_FALSE(record->LoadRecord(&key));
    key = KeyOf(L"3");
    ASSERT_TRUE(record->LoadRecord(&key));
    EXPECT_EQ(CString(record->FindFieldByName(L"name")->GetValueText()), CString(L"Cy"));
    EXPECT_EQ(CString(record->FindFieldByName(L"country")->GetValueText()), CString(L"NL"));  // blanks go

    // A delete by key takes its row alone (the filter's ORDER BY is no part of a DELETE).
    long long rows = -1;
    key = KeyOf(L"4");
    ASSERT_TRUE(record->DeleteRecord(&key, &rows));
    EXPECT_EQ(rows, 0);
    key = KeyOf(L"3");
    ASSERT_TRUE(record->DeleteRecord(&key, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM order_lines"), CString(L"4"));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM order_lines WHERE name = 'Bob'"), CString(L"1"));

    // Ignoring the filter for loads and deletes reaches the row outside it.
    record->SetNoFilterOnSelect(TRUE);
    key = KeyOf(L"4");
    ASSERT_TRUE(record->LoadRecord(&key));
    record->SetNoFilterOnDelete(TRUE);
    ASSERT_TRUE(record->DeleteRecord(&key, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM order_lines"), CString(L"3"));
}

TEST_P(ItemRecord, UserCommandValuesStayValues) {
    const CString binary = LongBinaryType();
    Run(L"CREATE TABLE people (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(80), amount DECIMAL(10,2), notes " +
        CString(LongTextType()) + L", picture " + binary + L")");
    itemhold::CDynamicPersistentObject* record = Record(L"people");
    CDynamicFieldInformation* id = record->AddField(L"id", 4, 10, TRUE, TRUE);
    CDynamicFieldInformation* name = record->AddField(L"name", 12, 80, FALSE, FALSE);
    CDynamicFieldInformation* amount = record->AddField(L"amount", 3, 10, FALSE, FALSE);
    CDynamicFieldInformation* notes = record->AddField(L"notes", -1, 0, FALSE, FALSE);
    CDynamicFieldInformation* picture = record->AddField(L"picture", -4, 0, FALSE, FALSE);
    record->SetInsertCommand(
        L"INSERT INTO people (id, name, amount, notes, picture) VALUES ('@id', '@name', '@amount', '@notes', '@picture')");
    CStringArray trace;
    record->SetTraceLines(&trace);

    const CString hostile = L"O'Brien\\'); DELETE FROM people; --";
    const std::wstring note(600, L'n');
    id->SetNewValue(L"1");
    name->SetNewValue(hostile);
    amount->SetNewValue(L"2.5");
    notes->SetNewValue(CString(note.c_str()));
    *static_cast<unsigned char*>(picture->GetBlob().Alloc(1)) = 0x7F;  // a one-byte picture is a value
    picture->SetModified(TRUE);
    record->SetRecordState(PORECORD_NEW);
    long long rows = 0;
    ASSERT_TRUE(record->SaveRecord(nullptr, &rows)) << (trace.GetSize() ? Narrow(trace[0]) : "");
    EXPECT_EQ(rows, 1);
    ASSERT_EQ(trace.GetSize(), 1);
    EXPECT_EQ(trace[0].Find(L"'O''Brien"), trace[0].Find(L"'O'") ) << Narrow(trace[0]);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM people"), CString(L"1"));
    EXPECT_EQ(Scalar(L"SELECT name FROM people WHERE id = 1"), hostile);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM people WHERE notes IS NOT NULL AND picture IS NOT NULL"), CString(L"1"));
    EXPECT_EQ(Scalar(L"SELECT amount FROM people WHERE id = 1").Left(3), CString(L"2.5"));

    // Binary data reads back as the UTF-16 text it holds, up to its first NUL.
    id->SetNewValue(L"3");
    amount->SetNewValue(L"");
    const unsigned char bytes[] = {'h', 0, 'i', 0, 0, 0, 'z'};
    std::memcpy(picture->GetBlob().Alloc(sizeof bytes), bytes, sizeof bytes);
    record->SetRecordState(PORECORD_NEW);
    ASSERT_TRUE(record->SaveRecord(nullptr, &rows));
    CMapWordToString three = KeyOf(L"3");
    ASSERT_TRUE(record->LoadRecord(&three));
    EXPECT_EQ(picture->GetBlob().GetSize(), sizeof bytes);
    CStringArray names, values;
    ASSERT_TRUE(record->GetFieldNamesAndValues(names, values, FALSE));
    ASSERT_EQ(values.GetSize(), 5);
    EXPECT_EQ(names[4], CString(L"picture"));
    EXPECT_EQ(values[4], CString(L"hi"));
    EXPECT_EQ(values[1], hostile);
    ASSERT_TRUE(record->GetFieldNamesAndValues(names, values, TRUE));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(values[0], CString(L"3"));
    Run(L"DELETE FROM people WHERE id = 3");

    // A number that is no number never reaches the database.
    id->SetNewValue(L"2");
    amount->SetNewValue(L"1, NULL, NULL); DELETE FROM people; --");
    record->SetRecordState(PORECORD_NEW);
    EXPECT_FALSE(record->SaveRecord(nullptr, &rows));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM people"), CString(L"1"));

    // A long value whose marker stands twice is bound at both places.
    record->SetUpdateCommand(
        L"UPDATE people SET notes = '@notes' WHERE id = '@id' AND (notes IS NULL OR notes <> '@notes')");
    CMapWordToString one = KeyOf(L"1");
    ASSERT_TRUE(record->LoadRecord(&one));
    notes->SetNewValue(CString(std::wstring(700, L'm').c_str()));
    record->SetRecordState(PORECORD_EDIT);
    ASSERT_TRUE(record->SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT length(notes) FROM people WHERE id = 1"), CString(L"700"));

    // A user UPDATE of a row whose values did not change sends nothing.
    record->SetUpdateCommand(L"UPDATE people SET name = '@name' WHERE id = '@id'");
    CMapWordToString key = KeyOf(L"1");
    ASSERT_TRUE(record->LoadRecord(&key));
    record->SetRecordState(PORECORD_EDIT);
    trace.RemoveAll();
    ASSERT_TRUE(record->SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, -2);
    EXPECT_EQ(trace.GetSize(), 0);
    record->SetTraceLines(nullptr);
}

TEST_P(ItemRecord, ABitColumnOfAMySqlFamilyServerTakesTheBareDigit) {
    Run(CString(L"CREATE TABLE flags (id INTEGER, flag ") +
        (backend() == orvtest::Backend::Sqlite ? L"BIT" : L"BIT(1)") + L", mask " +
        (backend() == orvtest::Backend::Sqlite ? L"BIT" : L"BIT(8)") + L")");
    itemhold::CDynamicPersistentObject* record = Record(L"flags");
    record->AddField(L"id", 4, 10, TRUE, TRUE);
    CDynamicFieldInformation* flag = record->AddField(L"flag", -7, 1, FALSE, FALSE);
    CDynamicFieldInformation* mask = record->AddField(L"mask", -7, 8, FALSE, FALSE);
    const bool mysql = backend() == orvtest::Backend::MariaDb;
    EXPECT_EQ(flag->IsKindOf(RUNTIME_CLASS(CMySQLBitDynamicFieldInformation)) != FALSE, mysql);
    EXPECT_FALSE(mask->IsKindOf(RUNTIME_CLASS(CMySQLBitDynamicFieldInformation)));
    EXPECT_EQ(flag->GetType(), static_cast<UINT>(DBFT_CHAR));

    record->SetInsertCommand(L"INSERT INTO flags (id, flag) VALUES ('@id', '@flag')");
    record->FindFieldByName(L"id")->SetNewValue(L"1");
    flag->SetNewValue(L"1");
    CString column, text;
    ASSERT_TRUE(flag->GetSqlValueText(column, text));
    EXPECT_EQ(text, mysql ? CString(L"1") : CString(L"'1'"));
    record->SetRecordState(PORECORD_NEW);
    long long rows = 0;
    ASSERT_TRUE(record->SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM flags WHERE id = 1"), CString(L"1"));

    // On the MySQL-family server a bit that is no digit is refused, not written bare.
    if (mysql) {
        flag->SetNewValue(L"1) , (2, 1");
        record->FindFieldByName(L"id")->SetNewValue(L"3");
        record->SetRecordState(PORECORD_NEW);
        EXPECT_FALSE(record->SaveRecord(nullptr, &rows));
        EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM flags"), CString(L"1"));
    }
}

TEST_P(ItemRecord, TimestampsGoAsOdbcLiteralsAndReadBack) {
    Run(CString(L"CREATE TABLE events (id INTEGER NOT NULL PRIMARY KEY, happened ") + TimestampType() + L")");
    Run(L"INSERT INTO events (id) VALUES (1)");
    itemhold::CDynamicPersistentObject* record = Record(L"events");
    record->AddField(L"id", 4, 10, TRUE, TRUE);
    CDynamicFieldInformation* happened = record->AddField(L"happened", 93, 19, FALSE, FALSE);
    record->SetUpdateCommand(L"UPDATE events SET happened = '@happened' WHERE id = '@id'");
    CMapWordToString key = KeyOf(L"1");
    ASSERT_TRUE(record->LoadRecord(&key));
    happened->SetNewValue(L"20240105 10:20:30");
    record->SetRecordState(PORECORD_EDIT);
    long long rows = 0;
    ASSERT_TRUE(record->SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    ASSERT_TRUE(record->LoadRecord(&key));
    EXPECT_EQ(CString(happened->GetValueText()).Left(17), CString(L"20240105 10:20:30"));
}

TEST_P(ItemRecord, AColumnsNewValueStatementGivesItsValue) {
    itemhold::CDynamicPersistentObject* record = MakeLines();
    CDynamicFieldInformation* id = dynamic_cast<CDynamicFieldInformation*>(record->FindFieldByName(L"id"));
    ASSERT_NE(id, nullptr);
    id->SetNewValueStatement(L"SELECT MAX(id) + 1 FROM order_lines");
    CString error;
    ASSERT_TRUE(id->RunNewValueStatement(error)) << Narrow(error);
    EXPECT_EQ(CString(id->GetNewValueText()), CString(L"6"));

    id->SetNewValueStatement(L"SELECT nosuchcolumn FROM order_lines");
    EXPECT_FALSE(id->RunNewValueStatement(error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(CString(id->GetNewValueText()), CString(L"6"));

    CDynamicFieldInformation alone(L"x");
    alone.SetNewValueStatement(L"SELECT 1");
    EXPECT_FALSE(alone.RunNewValueStatement(error));
}

ORV_DB_SUITE(ItemRecord);

}  // namespace
