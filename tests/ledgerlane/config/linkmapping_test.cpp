// The column mapping of the folder link page without its window: the column choices (each
// column offered to one row only), rows and links in both directions, when a conversion
// applies, the stored table and typed table names, and the checks an Apply runs with their
// messages and questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app_fixture.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/config/linkmapping.h"
#include "support/scoped_home.h"
#include "ui/msgbox.h"

namespace {

std::vector<std::wstring> Items(const CStringArray& array) {
    std::vector<std::wstring> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) items.emplace_back(array[i].GetString());
    return items;
}

CStringArray& Fill(CStringArray& array, std::initializer_list<const wchar_t*> items) {
    array.RemoveAll();
    for (const wchar_t* item : items) array.Add(item);
    return array;
}

// Columns: name, SQL type, size, mandatory, key.
void AddColumn(CDBFieldLinkArray& columns, const wchar_t* name, int type, int size, int key = 0, int mandatory = 0) {
    CString line;
    line.Format(L"%s\t%d\t%d\t%d\t%d", name, type, size, mandatory, key);
    columns.AddFromColumnDescription(line);
}

class LinkMappingTest : public orvtest::LedgerlaneAppTest {
protected:
    void SetUp() override {
        orvtest::LedgerlaneAppTest::SetUp();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        orvtest::LedgerlaneAppTest::TearDown();
    }
    static std::vector<std::wstring> Shown() {
        std::vector<std::wstring> texts;
        for (const auto& box : orv::MessageBoxSink::Shown()) texts.push_back(box.text);
        return texts;
    }
    orvtest::ScopedHome m_home{"linkmapping"};
};

TEST_F(LinkMappingTest, ColumnChoicesAreSortedAfterAnEmptyEntryAndOfferedToOneRowOnly) {
    CDBFieldLinkArray columns;
    for (const wchar_t* name : {L"name", L"ID", L"age", L"Zip"}) AddColumn(columns, name, 12, 20);
    CStringArray choices;
    BuildColumnChoices(columns, choices);
    EXPECT_EQ((std::vector<std::wstring>{L"", L"ID", L"Zip", L"age", L"name"}), Items(choices));

    CStringArray linked, out;
    Fill(linked, {L"ID", L"", L"age"});
    struct Case {
        int row;
        std::vector<std::wstring> offered;
    } const cases[] = {
        {0, {L"", L"ID", L"Zip", L"name"}},  // its own column stays, the other row's goes
        {1, {L"", L"Zip", L"name"}},
        {2, {L"", L"Zip", L"age", L"name"}},
        {-1, {L"", L"Zip", L"name"}},  // no row selected: nothing taken is offered
    };
    for (const Case& c : cases) {
        ChoicesForRow(choices, linked, c.row, out);
        EXPECT_EQ(c.offered, Items(out)) << "row " << c.row;
    }
}

TEST_F(LinkMappingTest, RowsAndLinksMeetByTheirNames) {
    CDBFieldLinkArray columns;
    AddColumn(columns, L"Born", 93, 16);
    AddColumn(columns, L"Last", 12, 40);
    COutlookFieldLinkArray fields;
    COutlookFieldLink* birthday = fields.SetLink(L"Birthday", L"4", L"");
    COutlookFieldLink* name = fields.SetLink(L"LastName", L"3", L"");

    // Unlinked: cells 3 to 5 empty, no image; the hint in the comment.
    EXPECT_EQ(CString(L"LastName\tvarchar\t\t\t\tHint"), MappingRowText(*name, L"Hint"));
    EXPECT_EQ(0, MappingRowImage(*name));

    // A row names its column and conversion: the field is tied to it, the marker read.
    COutlookFieldLink* tied = SyncRowToLinks(L"birthday\tdate\tBORN\t\t%d.%m.%Y[UTC_DB_VALUES]\t", fields, columns);
    ASSERT_EQ(birthday, tied);
    ASSERT_EQ(columns.FindLink(L"Born"), birthday->m_column);
    EXPECT_EQ(CString(L"%d.%m.%Y"), birthday->m_column->GetConversion(FALSE));
    EXPECT_TRUE(birthday->m_column->m_utc);
    EXPECT_EQ(CString(L"Birthday\tdate\tBorn\t") + columns.FindLink(L"Born")->GetTypeName() +
                  L"\t%d.%m.%Y[UTC_DB_VALUES]\t",
              MappingRowText(*birthday, L""));
    EXPECT_EQ(1, MappingRowImage(*birthday));
    birthday->m_state = 1;
    EXPECT_EQ(2, MappingRowImage(*birthday));
    birthday->m_state = 2;
    EXPECT_EQ(3, MappingRowImage(*birthday));

    // The column taken away again; a row of an unknown field ties nothing.
    EXPECT_EQ(birthday, SyncRowToLinks(L"Birthday\tdate\t\tdatetime\t%d", fields, columns));
    EXPECT_EQ(nullptr, birthday->m_column);
    EXPECT_EQ(nullptr, SyncRowToLinks(L"Nickname\tvarchar\tLast", fields, columns));
    EXPECT_EQ(CString(L"Birthday\tdate\t\t\t\t"), RefreshRowTypes(L"Birthday\tdate\t\tdatetime\t%d", nullptr));
    EXPECT_EQ(CString(L"LastName\tvarchar\tLast\t") + columns.FindLink(L"Last")->GetTypeName() + L"\t\t",
              RefreshRowTypes(L"LastName\tvarchar\tLast", columns.FindLink(L"Last")));
}

TEST_F(LinkMappingTest, ConversionAppliesByColumnTypeAndFieldType) {
    struct Case {
        int sqlType;
        int fieldType;
        const wchar_t* valueList;
        const wchar_t* conversion;
        BOOL expected;
    } const cases[] = {
        {12, 3, L"", L"", FALSE},        {12, 3, L"SMTP", L"", TRUE},   {12, 2, L"", L"", TRUE},
        {-9, 4, L"", L"", TRUE},         {4, 2, L"", L"", FALSE},       {4, 2, L"Low\t0\tHigh\t1", L"", TRUE},
        {-7, 1, L"FALSE\t0\tTRUE\t1", L"", TRUE}, {4, 6, L"", L"", TRUE}, {4, 3, L"", L"", FALSE},
        {93, 3, L"", L"", TRUE},         {93, 2, L"", L"", FALSE},      {-2, 5, L"", L"", TRUE},
        {-4, 6, L"", L"", FALSE},        {-4, 6, L"", L"x", TRUE},  // a conversion there: always
    };
    for (const Case& c : cases) {
        CDBFieldLink column;
        column.m_sqlType = c.sqlType;
        column.SetConversion(c.conversion);
        COutlookFieldLink field;
        field.m_typeCode = c.fieldType;
        field.m_valueList = c.valueList;
        EXPECT_EQ(c.expected, CanConvertField(&field, &column)) << c.sqlType << " " << c.fieldType;
    }
    CDBFieldLink column;
    COutlookFieldLink field;
    EXPECT_FALSE(CanConvertField(nullptr, &column));
    EXPECT_FALSE(CanConvertField(&field, nullptr));
}

TEST_F(LinkMappingTest, StoredAndTypedTableNamesFindTheirEntries) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* listed;
        BOOL same;
    } const cases[] = {
        {L"contacts", L"Contacts", TRUE},    {L"dbo.contacts", L"DBO.Contacts", TRUE},
        {L"contacts", L"dbo.contacts", TRUE}, {L"contacts", L"dbo.", FALSE},
        {L"dbo.contacts", L"contacts", FALSE}, {L"", L"", FALSE}, {L"contact", L"contacts", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.same, IsStoredTable(c.stored, c.listed)) << c.stored << " " << c.listed;

    CStringArray entries;
    Fill(entries, {L"Accounts", L"contacts", L"ContactLog"});
    EXPECT_EQ(1, FindTypedEntry(entries, L"CONT"));
    EXPECT_EQ(2, FindTypedEntry(entries, L"log"));
    EXPECT_EQ(-1, FindTypedEntry(entries, L"zz"));
}

TEST_F(LinkMappingTest, ApplyChecksAskAndRefuseInTheirOrder) {
    // Id key, Tag mandatory; Name, Tag, Blob ordinary; two fields on "id" and "ID".
    auto build = [](CDBFieldLinkArray& columns, COutlookFieldLinkArray& fields, bool withKey, bool duplicate) {
        AddColumn(columns, L"ID", 4, 10, withKey ? 1 : 0);
        AddColumn(columns, L"Tag", 12, 10, 0, 1);
        AddColumn(columns, L"Name", 12, 40);
        AddColumn(columns, L"Photo", -4, 0);
        COutlookFieldLink* key = fields.SetLink(L"User1", L"3", L"");
        key->m_column = columns.FindLink(L"ID");
        fields.SetLink(L"LastName", L"3", L"")->m_column = columns.FindLink(duplicate ? L"id" : L"Name");
        fields.SetLink(L"Body", L"3", L"")->m_column = columns.FindLink(L"Photo");
    };
    struct Case {
        const char* name;
        bool withKey, duplicate;
        std::vector<int> answers;
        BOOL valid;
        std::vector<std::wstring> shown;
        int firstProblem;
    } const cases[] = {
        {"no key column", false, false, {}, FALSE, {L"The table must have at least one primary key"}, -1},
        {"mandatory column unlinked, No",
         true,
         false,
         {IDNO},
         FALSE,
         {L"The following primary keys/mandatory fields should also be linked or a statement assigned to, to "
          L"retrieve a new value:\nTag. \nOrvantis will be unable to insert new Items to the database.\nStore the "
          L"settings anyway?"},
         -1},
        {"mandatory column unlinked, Yes, binary warning",
         true,
         false,
         {IDYES},
         TRUE,
         {L"", L"blobbinary column Photo is mapped to Outlook field Body. Converting var. length binary values to "
               L"outlook may cause unexpected results!\n"},
         -1},
        {"one column for two fields",
         true,
         true,
         {IDYES},
         FALSE,
         {L"", L"", L"It is not allowed to link one database column to multiple outlook fields:\nUser1: ID\nLastName: ID"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        for (int answer : c.answers) orv::MessageBoxSink::ScriptAnswers({answer});
        CDBFieldLinkArray columns;
        COutlookFieldLinkArray fields;
        build(columns, fields, c.withKey, c.duplicate);
        int firstProblem = -2;
        EXPECT_EQ(c.valid, ValidateMapping(fields, columns, TRUE, TRUE, firstProblem));
        EXPECT_EQ(c.firstProblem, firstProblem);
        const std::vector<std::wstring> shown = Shown();
        ASSERT_EQ(c.shown.size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i)
            if (!c.shown[i].empty()) {
                EXPECT_EQ(c.shown[i], shown[i]) << i;
            }
    }

    // A link that need not be stored asks nothing and refuses nothing.
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    CDBFieldLinkArray columns;
    COutlookFieldLinkArray fields;
    build(columns, fields, false, true);
    int firstProblem = -2;
    EXPECT_TRUE(ValidateMapping(fields, columns, FALSE, TRUE, firstProblem));
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

TEST_F(LinkMappingTest, KeyColumnsWithAStatementOrAParentNeedNoField) {
    CDBFieldLinkArray columns;
    for (const wchar_t* name : {L"K1", L"K2", L"K3", L"K4", L"K5", L"K6", L"K7", L"K8", L"K9"}) AddColumn(columns, name, 4, 10, 1);
    columns.FindLink(L"K2")->m_newStatement = L"select max(K2)+1 from t";
    columns.FindLink(L"K3")->m_parentColumn = L"ID";
    COutlookFieldLinkArray fields;
    fields.SetLink(L"User1", L"3", L"")->m_column = columns.FindLink(L"k1");
    orv::MessageBoxSink::ScriptAnswers({IDNO});
    int firstProblem = -2;
    EXPECT_FALSE(ValidateMapping(fields, columns, TRUE, TRUE, firstProblem));
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_NE(std::wstring::npos, orv::MessageBoxSink::Shown()[0].text.find(L":\nK4,K5,K6,K7,K8,\nK9. \n"));
}

}  // namespace
