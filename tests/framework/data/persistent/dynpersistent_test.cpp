// The dynamic persistent object and the query conditions on real SQLite3 tables: the WHERE
// filter, user commands with '@Column' markers and hostile values, the own save with its
// trace lines and rows-affected rule, row reading, clones, and the condition texts and
// placeholders of user SQL.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/core/records.h"
#include "framework/core/strhelpers.h"
#include "framework/data/conditionsources.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "persistent_rows.h"
#include "framework/data/sqlite_connection.h"
#include "framework/views/columndefs.h"
#include "framework/views/listdef.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace {

using namespace persisttest;

enum : WORD { pId = 1, pName = 2, pCountry = 3, pNotes = 4, pScore = 5 };

// Each test has a home of its own: the profile settings it writes are gone with it.
class DynamicRows : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = std::make_unique<orvtest::ScopedHome>("dynrows");
        m_app = std::make_unique<COVApp>(L"DynamicTest");
        ASSERT_TRUE(orvtest::RegisterSqliteConnection(*m_app, "dyn" + std::to_string(++counter_)));
        orv::MessageBoxSink::Reset();
        m_sql = m_app->FindConnection(nullptr);
        ASSERT_NE(m_sql, nullptr);
        Run(L"CREATE TABLE People (Id INTEGER, Name VARCHAR(40), Country VARCHAR(10), Notes TEXT, Score DOUBLE)");
        Run(L"INSERT INTO People VALUES (1, 'Ann  ', 'NL', 'n1', 1.5)");
        Run(L"INSERT INTO People VALUES (2, 'Bob', 'DE', 'n2', 2)");
        Run(L"INSERT INTO People VALUES (7, 'Cy', 'NL', 'n7', 3)");
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        if (m_app) m_app->ExitInstance();
    }
    void Run(const wchar_t* sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    CString Scalar(const wchar_t* sql) {
        EXPECT_TRUE(m_sql->ExecDirect(sql));
        CString text;
        if (m_sql->FetchNext()) m_sql->GetColumnText(1, text, DBFT_VARCHAR);
        while (m_sql->FetchNext()) {
        }
        m_sql->CloseStatement();
        return text;
    }
    static void Define(CDynamicPersistentObject& row) {
        row.SetRawTableName(L"People");
        row.SetPermission(DBRIGHT_ALL, TRUE);
        struct Column { WORD id; UINT type; BOOL key; const wchar_t* name; };
        for (const Column& c : {Column{pId, DBFT_INT, TRUE, L"Id"}, Column{pName, DBFT_VARCHAR, FALSE, L"Name"},
                                Column{pCountry, DBFT_VARCHAR, FALSE, L"Country"},
                                Column{pNotes, DBFT_BLOBVARCHAR, FALSE, L"Notes"},
                                Column{pScore, DBFT_DOUBLE, FALSE, L"Score"}}) {
            ASSERT_TRUE(row.AddField(c.id, c.type, 40, FALSE, c.key, 0, 0, FALSE, FALSE));
            row.GetField(c.id)->SetName(c.name);
        }
    }
    std::unique_ptr<orvtest::ScopedHome> m_home;  // (ends after the application)
    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
    static inline int counter_ = 0;
};

TEST_F(DynamicRows, ShortAliasesGetTheSuffixAndSettingsComeFromTheProfile) {
    CDynamicPersistentObject row;
    CString alias;
    row.GetTableAlias(alias);
    EXPECT_GE(alias.GetLength(), 3);
    if (alias.GetLength() == 4) {
        EXPECT_EQ(alias.Right(2), CString(L"OV"));
    }
    EXPECT_TRUE(row.IsOwnDefinitionsOnly());
    EXPECT_FALSE(row.GetIgnoreRowsAffected());
    EXPECT_EQ(static_cast<int>(m_app->GetProfileInt(L"Settings", L"IgnoreRowsAffected", -1)), 0);
    m_app->WriteProfileInt(L"Settings", L"IgnoreRowsAffected", 1);
    CDynamicPersistentObject second;
    EXPECT_TRUE(second.GetIgnoreRowsAffected());
}

TEST_F(DynamicRows, TheWhereFilterNarrowsSelectAndDeleteUnlessSwitchedOff) {
    CDynamicPersistentObject row;
    Define(row);
    row.SetWhereFilter(L"Country='NL' order by Name");
    CString sql;
    ASSERT_TRUE(row.BuildSelectStatement(sql, nullptr));
    EXPECT_EQ(sql.Right(35), CString(L" and (Country='NL' \n) order by Name")) << Narrow(sql);

    row.SetWhereFilter(L"Country='NL'");
    CMapWordToString key;
    key.SetAt(pId, L"2");
    EXPECT_FALSE(row.LoadRecord(&key));  // Bob is outside the filter
    key.SetAt(pId, L"1");
    ASSERT_TRUE(row.LoadRecord(&key));
    EXPECT_EQ(CString(row.GetField(pName)->GetValueText()), CString(L"Ann"));  // trailing blanks go
    EXPECT_TRUE(row.GetReadErrors().IsEmpty());

    long long rows = 0;
    key.SetAt(pId, L"2");
    ASSERT_TRUE(row.DeleteRecord(&key, &rows));
    EXPECT_EQ(rows, 0);
    row.SetNoFilterOnDelete(TRUE);
    ASSERT_TRUE(row.DeleteRecord(&key, &rows));
    EXPECT_EQ(rows, 1);
    row.SetNoFilterOnSelect(TRUE);
    ASSERT_TRUE(row.BuildSelectStatement(sql, nullptr));
    EXPECT_EQ(sql.Find(L"Country='NL'"), -1);
}

// A filter with OR stays one condition beside the key: a DELETE of one row never reaches
// the rows that the OR names, and a load finds only the row of its key.
TEST_F(DynamicRows, AFilterWithOrNarrowsTheKeyConditionAndNeverWidensIt) {
    CDynamicPersistentObject row;
    Define(row);
    row.SetWhereFilter(L"Country='NL' OR Country='DE' -- both countries\n order by Name");
    CMapWordToString key;
    key.SetAt(pId, L"1");
    ASSERT_TRUE(row.LoadRecord(&key));
    EXPECT_EQ(CString(row.GetField(pName)->GetValueText()), CString(L"Ann"));

    row.SetWhereFilter(L"Country='XX' or Name='Ann' or Name='order by'");
    key.SetAt(pId, L"2");
    EXPECT_FALSE(row.LoadRecord(&key));  // Bob is outside the filter; no other row comes instead

    row.SetWhereFilter(L"Country='NL' OR Country='DE'");
    long long rows = 0;
    key.SetAt(pId, L"7");
    ASSERT_TRUE(row.DeleteRecord(&key, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT count(*) FROM People"), CString(L"2"));

    // The same for a search by values.
    row.SetWhereFilter(L"Country='XX' OR Country='DE'");
    row.GetField(pName)->SetValue(L"Ann");
    CStringArray columns;
    columns.Add(L"Name");
    CSQLObject* query = row.SelectByValues(columns, FALSE);
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query->FetchNext());
    query->CloseStatement();
}

TEST_F(DynamicRows, UserCommandsTakeLiteralsOfTheRowAndRefuseHostileNumbers) {
    CDynamicPersistentObject row;
    Define(row);
    CStringArray trace;
    row.SetTraceLines(&trace);
    row.SetUpdateCommand(L"UPDATE People SET Name='@Name', Notes='@Notes' WHERE Id='@Id'");
    CMapWordToString key;
    key.SetAt(pId, L"7");
    ASSERT_TRUE(row.LoadRecord(&key));
    row.SetRecordState(PORECORD_EDIT_DELETE);

    // An unchanged row saves nothing.
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, -2);
    EXPECT_EQ(trace.GetSize(), 0);

    const std::wstring note(600, L'x');
    row.SetFieldCurrentText(pName, L"O'Brien'); DELETE FROM People; --");
    row.SetFieldCurrentText(pNotes, note.c_str());
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    ASSERT_EQ(trace.GetSize(), 1);
    EXPECT_EQ(trace[0], CString(L"Trace: UPDATE People SET Name='O''Brien''); DELETE FROM People; --', Notes=? WHERE Id=7"));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM People"), CString(L"3"));
    EXPECT_EQ(Scalar(L"SELECT Name FROM People WHERE Id=7"), CString(L"O'Brien'); DELETE FROM People; --"));
    EXPECT_EQ(Scalar(L"SELECT length(Notes) FROM People WHERE Id=7"), CString(L"600"));
    EXPECT_EQ(row.GetRecordState(), PORECORD_EDIT_DELETE);

    // A key that is no number never reaches the database.
    row.SetFieldCurrentText(pId, L"7 OR 1=1");
    row.SetFieldCurrentText(pName, L"Zed");
    EXPECT_FALSE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM People WHERE Name='Zed'"), CString(L"0"));

    // A user DELETE takes the values of the record it is given.
    row.SetDeleteCommand(L"DELETE FROM People WHERE Id='@Id' AND Country='@Country'");
    CMapWordToString victim;
    victim.SetAt(pId, L"1");
    victim.SetAt(pCountry, L"NL");
    ASSERT_TRUE(row.DeleteRecord(&victim, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM People WHERE Id=1"), CString(L"0"));
}

TEST_F(DynamicRows, ParametersFollowTheOrderOfTheirMarkers) {
    CDynamicPersistentObject row;
    Define(row);
    ASSERT_TRUE(row.AddField(6, DBFT_BLOBVARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
    row.GetField(6)->SetName(L"Extra");
    Run(L"ALTER TABLE People ADD COLUMN Extra TEXT");
    row.SetInsertCommand(L"INSERT INTO People (Extra, Notes, Id) VALUES ('@Extra', '@Notes', '@Id')");
    row.SetRecordState(PORECORD_NEW);
    row.SetFieldCurrentText(pId, L"9");
    row.SetFieldCurrentText(pNotes, std::wstring(550, L'n').c_str());
    row.SetFieldCurrentText(6, std::wstring(700, L'e').c_str());
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT length(Notes) || '/' || length(Extra) || '/' || substr(Extra,1,1) FROM People WHERE Id=9"),
              CString(L"550/700/e"));
}

TEST_F(DynamicRows, AValueThatLooksLikeAMarkerStaysAValueAndEveryLongMarkerIsBound) {
    CDynamicPersistentObject row;
    Define(row);
    row.SetInsertCommand(L"INSERT INTO People (Id, Name, Country, Notes) "
                         L"SELECT '@Id', '@Name', '@Country', '@Notes' WHERE length('@Notes') > 0");
    row.SetRecordState(PORECORD_NEW);
    row.SetFieldCurrentText(pId, L"11");
    row.SetFieldCurrentText(pName, L"'@Country'");
    row.SetFieldCurrentText(pCountry, L"NL");
    row.SetFieldCurrentText(pNotes, std::wstring(520, L'q').c_str());
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT Name || '/' || Country || '/' || length(Notes) FROM People WHERE Id=11"),
              CString(L"'@Country'/NL/520"));
}

TEST_F(DynamicRows, UnreadableColumnsAreCollectedAndTheRowIsStillRead) {
    // A short field over a long column: the column cannot be read as short text.
    Run(L"ALTER TABLE People ADD COLUMN Memo TEXT");
    Run(L"UPDATE People SET Memo='m', Name='Bob   ' WHERE Id=2");
    CDynamicPersistentObject row;
    Define(row);
    ASSERT_TRUE(row.AddField(6, DBFT_VARCHAR, 10, FALSE, FALSE, 0, 0, FALSE, FALSE));
    row.GetField(6)->SetName(L"Memo");
    CMapWordToString key;
    key.SetAt(pId, L"2");
    ASSERT_TRUE(row.LoadRecord(&key));
    EXPECT_EQ(row.GetReadErrors(), CString(L"can't read data for column:Memo"));
    EXPECT_EQ(CString(row.GetField(pName)->GetValueText()), CString(L"Bob"));
    EXPECT_EQ(CString(row.GetField(pNotes)->GetValueText()), CString(L"n2"));  // the walk went on
    key.SetAt(pId, L"7");
    row.RemoveField(6);
    ASSERT_TRUE(row.LoadRecord(&key));
    EXPECT_TRUE(row.GetReadErrors().IsEmpty());
}

TEST_F(DynamicRows, ReplaceFieldMarkerListsParametersInTheOrderOfTheirMarkers) {
    struct Row : CDynamicPersistentObject {
        const CPtrArray& Parameters() const { return m_longParameters; }
    } row;
    Define(row);
    ASSERT_TRUE(row.AddField(6, DBFT_BLOBVARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
    row.GetField(6)->SetName(L"Extra");
    row.SetFieldCurrentText(pNotes, std::wstring(600, L'n').c_str());
    row.SetFieldCurrentText(6, std::wstring(600, L'e').c_str());
    row.SetFieldCurrentText(pName, L"x");
    CString command = L"UPDATE People SET Extra='@Extra', Name='@Name', Notes='@Notes' WHERE '@Missing'";
    std::vector<std::pair<CFieldInformation*, int>> positions;
    ASSERT_TRUE(row.ReplaceFieldMarker(row.GetField(pNotes), command, positions));
    ASSERT_TRUE(row.ReplaceFieldMarker(row.GetField(pName), command, positions));
    ASSERT_TRUE(row.ReplaceFieldMarker(row.GetField(6), command, positions));
    EXPECT_EQ(command, CString(L"UPDATE People SET Extra=?, Name='x', Notes=? WHERE '@Missing'"));
    ASSERT_EQ(row.Parameters().GetSize(), 2);
    EXPECT_EQ(row.Parameters()[0], row.GetField(6));
    EXPECT_EQ(row.Parameters()[1], row.GetField(pNotes));
}

TEST_F(DynamicRows, AUserInsertFillsNewKeysAndIgnoreRowsAffectedCountsAnUnknownCountAsOne) {
    CDynamicPersistentObject row;
    Define(row);
    row.GetField(pId)->SetNewKeyOnInsert(TRUE);
    row.SetInsertCommand(L"INSERT INTO People (Id, Name) VALUES ('@Id', '@Name')");
    row.SetRecordState(PORECORD_NEW);
    row.SetFieldCurrentText(pName, L"New");
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT Name FROM People WHERE Id=8"), CString(L"New"));
    EXPECT_EQ(CString(row.GetField(pId)->GetValueText()), CString(L"8"));
}

// The SQLite3 driver always tells the row count; this statement object answers -1 as a
// driver does that cannot tell it (the statements still run on the real database).
class UnknownCountSql : public CODBCObject {
public:
    long long GetRowCount() override { return -1; }
};

class UnknownCountRow : public CDynamicPersistentObject {
public:
    explicit UnknownCountRow(CODBCObject* connection) : m_connection(connection) {}
    CSQLObject* GetSQLObject() override {
        if (!m_sqlObject) {
            auto* sql = new UnknownCountSql;
            sql->CopySettings(*m_connection);
            m_sqlObject = sql;
        }
        return m_sqlObject;
    }
    CODBCObject* m_connection;
};

TEST_F(DynamicRows, AnUnknownRowCountFailsUnlessIgnoreRowsAffectedIsSet) {
    auto* connection = dynamic_cast<CODBCObject*>(m_sql);
    ASSERT_NE(connection, nullptr);
    for (const bool ignore : {false, true}) {
        m_app->WriteProfileInt(L"Settings", L"IgnoreRowsAffected", ignore ? 1 : 0);
        UnknownCountRow row(connection);
        Define(row);
        ASSERT_EQ(row.GetIgnoreRowsAffected(), ignore ? TRUE : FALSE);
        row.SetRecordState(PORECORD_NEW);
        row.SetFieldCurrentText(pId, ignore ? L"21" : L"20");
        row.SetFieldCurrentText(pName, L"Quiet");
        long long rows = 0;
        EXPECT_EQ(row.SaveRecord(nullptr, &rows), ignore ? TRUE : FALSE);
        EXPECT_EQ(rows, ignore ? 1 : -1);
        // The value counts as stored only after a save that succeeded.
        EXPECT_EQ(CString(row.GetField(pName)->GetValueText()), ignore ? CString(L"Quiet") : CString());
    }
}

TEST_F(DynamicRows, SelectByValuesUsesTheListedColumnsAndTheFilterBeforeItsOrder) {
    CDynamicPersistentObject row;
    Define(row);
    row.SetWhereFilter(L"Country='NL' ORDER BY Name");
    row.GetField(pName)->SetValue(L"C");
    row.GetField(pCountry)->SetValue(L"DE");  // not listed: no condition
    CStringArray columns;
    columns.Add(L"Name");
    CSQLObject* query = row.SelectByValues(columns, TRUE);
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(query->FetchNext());
    ASSERT_TRUE(row.ReadValuesFromQuery());
    // The record's list query over its default list definition: every column the record
    // lists, long text too (read last), qualified by the record's alias.
    EXPECT_EQ(CString(row.GetField(pId)->GetValueText()), CString(L"7"));
    EXPECT_EQ(CString(row.GetField(pName)->GetValueText()), CString(L"Cy"));
    EXPECT_EQ(CString(row.GetField(pNotes)->GetValueText()), CString(L"n7"));
    EXPECT_FALSE(query->FetchNext());
    auto* list = dynamic_cast<CListDefinition*>(row.GetCurrentListDefinition());
    ASSERT_NE(list, nullptr);
    CUIntArray listed;
    list->GetFieldIds(listed);
    ASSERT_EQ(listed.GetSize(), 5);
    EXPECT_EQ(list->FindColumn(pCountry)->GetCaption(), CString(L"Country"));
    const CPtrArray& selected = row.GetSelectedFields();
    ASSERT_EQ(selected.GetSize(), 5);
    EXPECT_EQ(selected[4], row.GetField(pNotes));
    query->CloseStatement();
    CString stored;
    row.GetStoredCondition().Resolve(stored);
    EXPECT_TRUE(stored.IsEmpty());

    row.GetField(pName)->SetValue(L"Cy");
    query = row.SelectByValues(columns, FALSE);
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->FetchNext());
    query->CloseStatement();

    CStringArray names, values;
    ASSERT_TRUE(row.GetFieldNamesAndValues(names, values, TRUE));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], CString(L"Id"));
    EXPECT_EQ(row.FindFieldByName(L"Country"), row.GetField(pCountry));
    EXPECT_EQ(row.FindFieldByName(L"country"), nullptr);
    EXPECT_EQ(row.FindFieldByName(L""), nullptr);
}

TEST_F(DynamicRows, AClonKeepsSettingsAndTheAttachmentChild) {
    CDynamicPersistentObject row;
    Define(row);
    row.SetWhereFilter(L"Country='NL'");
    row.SetUpdateCommand(L"UPDATE People SET Name='@Name' WHERE Id='@Id'");
    auto* child = new CDynamicPersistentObject;
    Define(*child);
    child->GetSQLObject();
    row.SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, child);
    std::unique_ptr<CSuperPersistentObject> copy(row.CloneRecord());
    auto* dynamic = dynamic_cast<CDynamicPersistentObject*>(copy.get());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetWhereFilter(), CString(L"Country='NL'"));
    EXPECT_EQ(dynamic->GetUpdateCommand(), row.GetUpdateCommand());
    EXPECT_NE(dynamic->FindFieldByName(L"Name"), nullptr);
    CDynamicPersistentObject* childCopy = dynamic->GetChildRecord(DYNOBJ_ATTACHMENT_CHILD);
    ASSERT_NE(childCopy, nullptr);
    EXPECT_NE(childCopy, child);
    EXPECT_NE(childCopy->FindFieldByName(L"Notes"), nullptr);
}

TEST_F(DynamicRows, FieldsAreFoundByExactNameFirstInIdOrderWhateverChangedBetweenLookUps) {
    CDynamicPersistentObject row;
    Define(row);
    // Each step changes the record or a name, then every look-up of the table must answer
    // as a walk over the fields in id order would.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<const wchar_t*, int>> expected;  // name, field id (-1: none)
    };
    const std::vector<Step> steps = {
        {"as defined", [] {}, {{L"Name", pName}, {L"name", -1}, {L"Nam", -1}, {L"", -1}, {L"Score", pScore}}},
        {"a later field takes a name in use", [&] { row.GetField(pScore)->SetName(L"Name"); },
         {{L"Name", pName}, {L"Score", -1}}},
        {"the first holder renamed", [&] { row.GetField(pName)->SetName(L"Full name"); },
         {{L"Name", pScore}, {L"Full name", pName}}},
        {"a field with a lower id added under the name",
         [&] {
             ASSERT_TRUE(row.AddField(0, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
             row.GetField(0)->SetName(L"Name");
         },
         {{L"Name", 0}}},
        {"that field removed", [&] { ASSERT_TRUE(row.RemoveField(0)); }, {{L"Name", pScore}}},
        {"a field replaced under its id", [&] {
             ASSERT_TRUE(row.AddField(pCountry, DBFT_VARCHAR, 10, FALSE, FALSE, 0, 0, FALSE, FALSE));
         },
         {{L"Country", -1}, {L"Name", pScore}}},
        {"a name with a NUL inside compares up to the NUL",
         [&] { row.GetField(pNotes)->SetName(CString(L"Memo\0tail", 9)); },
         {{L"Memo", pNotes}, {L"Notes", -1}}},
        {"all fields gone", [&] { row.DeleteAllFields(); }, {{L"Name", -1}, {L"Id", -1}}},
    };
    for (const Step& step : steps) {
        step.change();
        for (const auto& [name, id] : step.expected) {
            CFieldInformation* want = id < 0 ? nullptr : row.GetField(static_cast<WORD>(id));
            if (id >= 0) { ASSERT_NE(want, nullptr) << step.what; }
            EXPECT_EQ(row.FindFieldByName(name), want) << step.what << ": " << Narrow(name);
        }
    }
}

// ---- query conditions and placeholders ----------------------------------------------------------

class TestLink : public CConditionFieldLink {
public:
    explicit TestLink(CFieldInformation* field, TCHAR separator = 0, short decimals = 0)
        : m_field(field), m_separator(separator), m_decimals(decimals) {}
    CFieldInformation* GetFieldInformation() const override { return m_field; }
    BOOL GetNumberFormat(TCHAR& separator, short& decimals) const override {
        if (!m_separator) return FALSE;
        separator = m_separator;
        decimals = m_decimals;
        return TRUE;
    }
    CString GetFilterValue() const override { return m_value; }
    CString GetFilterOperator() const override { return m_op; }
    CFieldInformation* m_field;
    TCHAR m_separator;
    short m_decimals;
    CString m_value, m_op;
};

TEST_F(DynamicRows, TypedSearchTextBecomesConditionsPerColumn) {
    CDynamicPersistentObject row;
    Define(row);
    CString alias;
    row.GetTableAlias(alias);
    const CString a = alias + L".";
    const CString e = L" ESCAPE '!'";
    TestLink name(row.GetField(pName)), country(row.GetField(pCountry)), id(row.GetField(pId)),
        score(row.GetField(pScore)), euro(row.GetField(pScore), L',', 1), none(nullptr);
    struct Case {
        const wchar_t* text;
        std::vector<CConditionFieldLink*> links;
        CString expected;
    } cases[] = {
        {L"An", {&name}, a + L"Name LIKE 'An%'" + e},
        {L"An-NL", {&name, &country}, a + L"Name LIKE 'An%'" + e + L" AND " + a + L"Country LIKE 'NL%'" + e},
        {L"An-NL-x", {&name, &country}, a + L"Name LIKE 'An%'" + e + L" AND " + a + L"Country LIKE 'NL%'" + e},
        {L"An", {&name, &country}, a + L"Name LIKE 'An%'" + e},
        {L"A-B\x01" L"C", {&name, &country}, a + L"Name LIKE 'A-B%'" + e + L" AND " + a + L"Country LIKE 'C%'" + e},
        {L"12ab", {&id}, a + L"Id=12"},
        {L"ab", {&id}, CString()},
        {L"ab", {&score}, a + L"Score=0"},
        {L"EUR 12,50", {&euro}, a + L"Score=12.5"},
        {L"An-NL", {&name, &none}, CString()},
        {L"O'B", {&name}, a + L"Name LIKE 'O''B%'" + e},
        // "%", "_" and the escape character in the typed text match only themselves
        {L"5%_!", {&name}, a + L"Name LIKE '5!%!_!!%'" + e},
        {L"", {&name}, CString()},
    };
    for (const Case& c : cases) {
        CString condition = L"stale";
        EXPECT_TRUE(row.BuildSearchCondition(condition, orv::TextOrId(c.text), &c.links, L'-'));
        EXPECT_EQ(condition, c.expected) << Narrow(CString(c.text)) << " -> " << Narrow(condition);
    }
}

TEST_F(DynamicRows, RecordDefinitionAndLinkConditions) {
    CDynamicPersistentObject row;
    Define(row);
    CString alias;
    row.GetTableAlias(alias);
    row.GetField(pName)->SetValue(L"kept");

    CMapWordToString parent;
    parent.SetAt(pName, L"Ann");
    parent.SetAt(99, L"nobody");
    CStringArray conditions;
    ASSERT_TRUE(row.BuildValueConditions(conditions, parent, FALSE));
    ASSERT_EQ(conditions.GetSize(), 1);
    EXPECT_EQ(conditions[0], alias + L".Name<>'Ann'");
    EXPECT_EQ(CString(row.GetField(pName)->GetValueText()), CString(L"kept"));
    CMapWordToString unknown;
    unknown.SetAt(99, L"x");
    EXPECT_FALSE(row.BuildValueConditions(conditions, unknown, TRUE));

    struct Definition : CConditionDefinition {
        CMapWordToString values, operators;
        const CMapWordToString& GetCriteriaValues() const override { return values; }
        const CMapWordToString& GetCriteriaOperators() const override { return operators; }
    } definition;
    definition.values.SetAt(pScore, L"2");
    definition.operators.SetAt(pScore, L">");
    definition.values.SetAt(pCountry, L"NL");
    CStringArray criteria;
    CPtrArray fields;
    row.AddDefinitionCriteria(&definition, criteria, fields);
    ASSERT_EQ(criteria.GetSize(), 2);
    EXPECT_EQ(fields.GetSize(), 2);
    EXPECT_NE(FindInStringArray(alias + L".Score>2", criteria, TRUE), -1);
    EXPECT_NE(FindInStringArray(alias + L".Country='NL'", criteria, TRUE), -1);

    TestLink isNull(row.GetField(pNotes)), equalsEmpty(row.GetField(pName)), foreign(nullptr);
    isNull.m_op = L"is not null";
    equalsEmpty.m_op = L"=";
    CDynamicPersistentObject other;
    Define(other);
    TestLink elsewhere(other.GetField(pName));
    elsewhere.m_op = L"=";
    elsewhere.m_value = L"x";
    std::vector<CConditionFieldLink*> links{&isNull, &equalsEmpty, &elsewhere, &foreign};
    CStringArray linkConditions;
    CPtrArray linkFields;
    row.AddLinkConditions(linkConditions, &links, linkFields, nullptr);
    ASSERT_EQ(linkConditions.GetSize(), 1);
    EXPECT_EQ(linkConditions[0].Find(L"Notes"), alias.GetLength() + 1);
    EXPECT_NE(linkConditions[0].Find(L"IS NOT NULL"), -1) << Narrow(linkConditions[0]);

    row.SetStoredCondition(L"Score > 1");
    CStringArray stored;
    row.AddStoredCondition(stored);
    ASSERT_EQ(stored.GetSize(), 1);
    EXPECT_EQ(stored[0], CString(L"Score > 1"));
}

TEST_F(DynamicRows, PlaceholdersOfUserSqlMatchWholeNumbersAndValuesStayLiterals) {
    auto* customers = new CSuperPersistentObject;
    customers->SetDefinitionId(kCustomers);
    ASSERT_TRUE(customers->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(m_app->RegisterPrototype(customers));
    CDynamicPersistentObject row;
    Define(row);
    ASSERT_EQ(row.AddLink(kCustomers, 1), 1);
    ASSERT_EQ(row.AddLink(kCustomers, 12), 12);
    CString own, one, twelve;
    row.GetTableAlias(own);
    row.GetLinkedObject(1)->GetTableAlias(one);
    row.GetLinkedObject(12)->GetTableAlias(twelve);

    CString sql = L"select * from People @THISTABLE, C @1, C @12 where @thistable.x=@012 and @7=1";
    ASSERT_TRUE(row.SubstituteSqlPlaceholders(sql));
    EXPECT_EQ(sql, L"select * from People " + own + L", C " + one + L", C " + twelve +
                       L" where @thistable.x=@012 and @7=1");

    row.SetFieldCurrentText(pName, L"O'Brien");
    row.SetFieldCurrentText(pId, L"5");
    row.SetFieldCurrentText(pCountry, L"");
    sql = L"where Name='#2' and Id=#1 and Id=#12 and Country='#3'";
    ASSERT_TRUE(row.PrepareUserSql(sql));
    EXPECT_EQ(sql, CString(L"where Name='O''Brien' and Id=5 and Id=#12 and Country=''"));

    row.SetFieldCurrentText(pId, L"5 OR 1=1");
    sql = L"delete from People where Id=#1";
    EXPECT_FALSE(row.ResolveFieldMarkers(sql));
    EXPECT_EQ(sql, CString(L"delete from People where Id=#1"));
}

}  // namespace
