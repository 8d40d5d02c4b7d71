// The SQL fragments, literals, typed values and the unchanged test of field information.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/exceptions.h"
#include "framework/core/ovapp.h"
#include "framework/core/objectfactory.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcapi.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqlobject.h"
#include "framework/data/superpersistent.h"
#include "support/text.h"

using orvtest::Narrow;

namespace {

constexpr UINT kName = 501, kContacts = 502, kCountries = 503, kCode = 504, kCountryId = 505;


// A field named "Name" of the given type holding `newValue` as its new value.
std::unique_ptr<CFieldInformation> MakeField(UINT type, LPCTSTR newValue, bool odbc = true) {
    std::unique_ptr<CFieldInformation> field(odbc ? new CODBCFieldInformation : new CFieldInformation);
    field->SetAttributes(kContacts, kName, type, 50, FALSE, FALSE, 0, 0, 0);
    field->SetNewValue(newValue);
    return field;
}

// Expected text of a fragment, or nullptr when the operation must refuse.
void ExpectFragment(BOOL ok, const CString& out, const wchar_t* expected, const std::string& label) {
    if (!expected) {
        EXPECT_FALSE(ok) << label << " gave " << Narrow(out);
        return;
    }
    EXPECT_TRUE(ok) << label;
    if (ok) {
        EXPECT_EQ(Narrow(out), Narrow(expected)) << label;
    }
}

struct LiteralCase {
    UINT type;
    const wchar_t* value;
    const wchar_t* expected;  // the assignment; nullptr: refused
};

TEST(FieldInformationLiterals, AssignmentWritesEachTypeAsItsLiteral) {
    const LiteralCase cases[] = {
        {DBFT_VARCHAR, L"20240131", L"Name='20240131'"},
        {DBFT_DATE, L"20240131", L"Name={d '2024-01-31'}"},
        {DBFT_DATE, L"2024013", nullptr},
        {DBFT_TIME, L"14:05", L"Name={t '14:05:00'}"},
        {DBFT_SMALLTIME, L"14:05:30", L"Name={t '14:05:30'}"},
        {DBFT_TIME, L"9:5", nullptr},
        {DBFT_DATETIME, L"20240131 07:08", L"Name={ts '2024-01-31 07:08:00'}"},
        {DBFT_SMALLDATETIME, L"20240131 07:08:09", L"Name={ts '2024-01-31 07:08:09'}"},
        {DBFT_DATETIME, L"x", nullptr},
        // A time part out of range is refused, never thrown out of the statement builder.
        {DBFT_DATETIME, L"20240131 23:60", nullptr},
        {DBFT_DATETIME, L"20240131 24:60", nullptr},
        {DBFT_SMALLDATETIME, L"20240131 23:59:60", nullptr},
        {DBFT_DATETIME, L"20240131 24:00", nullptr},
        {DBFT_VARCHAR, L"O'Brien", L"Name='O''Brien'"},
        {DBFT_CHAR, L"'; DROP TABLE t; --", L"Name='''; DROP TABLE t; --'"},
        {DBFT_VARCHAR, L"back\\slash\\", L"Name='back\\slash\\'"},
        {DBFT_TIMESTAMP, L"1A2B", L"Name=0x1A2B"},
        {DBFT_TIMESTAMP, L"0x1A2B", L"Name=0x1A2B"},
        {DBFT_TIMESTAMP, L"1A2", L"Name=1A2"},
        {DBFT_TIMESTAMP, L"1A2B OR 1=1", nullptr},
        {DBFT_INT, L"42", L"Name=42"},
        {DBFT_SMALLINT, L"-7", L"Name=-7"},
        {DBFT_DOUBLE, L"-1.5e3", L"Name=-1.5e3"},
        {DBFT_FLOAT, L".25", L"Name=.25"},
        {DBFT_INT, L"1 OR 1=1", nullptr},
        {DBFT_INT, L"1;DELETE FROM t", nullptr},
        {DBFT_DOUBLE, L"1,5", nullptr},
        {DBFT_UNKNOWN, L"abc", nullptr},
        {DBFT_VARCHAR, L"", L"Name=NULL"},
        {DBFT_INT, L"", L"Name=NULL"},
        {DBFT_DATE, L"", L"Name=NULL"},
    };
    for (const auto& c : cases) {
        auto field = MakeField(c.type, c.value);
        CString out;
        BOOL ok = field->GetAssignment(out, FALSE);
        ExpectFragment(ok, out, c.expected, "type " + std::to_string(c.type) + " value " + Narrow(c.value));
    }
}

TEST(FieldInformationLiterals, BaseClassKeepsDatesAsQuotedTextAndJoinsWithEquals) {
    auto field = MakeField(DBFT_DATE, L"20240131", false);
    CString out;
    ASSERT_TRUE(field->GetAssignment(out, FALSE));
    EXPECT_EQ(Narrow(out), "Name='20240131'");
    CString op;
    EXPECT_FALSE(field->GetOuterJoinOperator(op));
    EXPECT_TRUE(op.IsEmpty());
}

TEST(FieldInformationLiterals, RequiredCharacterColumnsWriteEmptyAsEmptyText) {
    for (UINT type : {DBFT_CHAR, DBFT_VARCHAR, DBFT_BLOBVARCHAR, DBFT_INT}) {
        auto field = MakeField(type, L"");
        field->SetRequired(TRUE);
        CString out, name, literal;
        ASSERT_TRUE(field->GetAssignment(out, FALSE));
        BOOL pair = field->GetInsertPair(name, literal, FALSE);
        if (type == DBFT_INT) {
            EXPECT_EQ(Narrow(out), "Name=NULL");
            EXPECT_FALSE(pair);  // an empty value is left out of the INSERT
        } else {
            EXPECT_EQ(Narrow(out), "Name=''") << type;
            ASSERT_TRUE(pair);
            EXPECT_EQ(Narrow(literal), "''");
        }
    }
}

TEST(FieldInformationLiterals, InsertPairGivesNameAndLiteralOrLeavesTheColumnOut) {
    auto field = MakeField(DBFT_DATE, L"20240131");
    CString name, literal;
    ASSERT_TRUE(field->GetInsertPair(name, literal, FALSE));
    EXPECT_EQ(Narrow(name), "Name");
    EXPECT_EQ(Narrow(literal), "{d '2024-01-31'}");

    // the stored value on request
    field->SetValue(L"19991231");
    ASSERT_TRUE(field->GetInsertPair(name, literal, TRUE));
    EXPECT_EQ(Narrow(literal), "{d '1999-12-31'}");

    auto empty = MakeField(DBFT_VARCHAR, L"");
    EXPECT_FALSE(empty->GetInsertPair(name, literal, FALSE));
    auto number = MakeField(DBFT_INT, L"5 OR 1=1");
    EXPECT_FALSE(number->GetInsertPair(name, literal, FALSE));

    auto notStored = MakeField(DBFT_VARCHAR, L"x");
    notStored->SetNotStored(TRUE);
    CString out;
    EXPECT_FALSE(notStored->GetInsertPair(name, literal, FALSE));
    EXPECT_FALSE(notStored->GetAssignment(out, FALSE));
}

TEST(FieldInformationLiterals, LongTextAbove500CharactersTravelsAsParameter) {
    for (int length : {500, 501}) {
        auto field = MakeField(DBFT_BLOBVARCHAR, CString(L'x', length));
        field->SetSize(1000);
        EXPECT_FALSE(field->UsesBlob());
        CString out, name, literal;
        ASSERT_TRUE(field->GetAssignment(out, FALSE));
        ASSERT_TRUE(field->GetInsertPair(name, literal, FALSE));
        if (length == 500) {
            EXPECT_FALSE(field->NeedsParameter());
            EXPECT_EQ(out.GetLength(), 5 + 502);
            EXPECT_EQ(literal.GetLength(), 502);
        } else {
            EXPECT_TRUE(field->NeedsParameter());
            EXPECT_EQ(Narrow(out), "Name=?");
            EXPECT_EQ(Narrow(literal), "?");
        }
    }
    // Long text above 32767 characters and binaries live in the buffer: a parameter once it
    // holds a value, a binary of a single byte too.
    auto binary = MakeField(DBFT_BLOBBINARY, L"");
    EXPECT_TRUE(binary->UsesBlob());
    EXPECT_FALSE(binary->NeedsParameter());
    binary->GetBlob().Alloc(0);
    EXPECT_FALSE(binary->NeedsParameter());
    binary->GetBlob().Alloc(1);
    EXPECT_TRUE(binary->NeedsParameter());
    EXPECT_EQ(binary->GetLongValueBytes(), 1);
    binary->GetBlob().Alloc(2);
    EXPECT_TRUE(binary->NeedsParameter());
    CString out;
    ASSERT_TRUE(binary->GetAssignment(out, FALSE));
    EXPECT_EQ(Narrow(out), "Name=?");
    binary->Clear();
    EXPECT_FALSE(binary->GetBlob().HasBlock());
    EXPECT_FALSE(binary->NeedsParameter());
    auto bigText = MakeField(DBFT_BLOBVARCHAR, L"");
    bigText->SetSize(0x8000);
    EXPECT_TRUE(bigText->UsesBlob());
    // Text in the buffer: UTF-16 and a terminator; the terminator alone is the empty text.
    ASSERT_TRUE(orv::StoreOdbcText(bigText->GetBlob(), L""));
    EXPECT_EQ(bigText->GetBlob().GetSize(), 2u);
    EXPECT_FALSE(bigText->NeedsParameter());
    ASSERT_TRUE(orv::StoreOdbcText(bigText->GetBlob(), L"x\U0001F600"));
    EXPECT_EQ(bigText->GetBlob().GetSize(), 8u);
    EXPECT_TRUE(bigText->NeedsParameter());
    EXPECT_EQ(bigText->GetLongValueBytes(), 6);
}

struct ConditionCase {
    UINT type;
    const wchar_t* op;
    const wchar_t* value;
    const wchar_t* expected;
};

TEST(FieldInformationConditions, OperatorsOperandsAndNullTests) {
    const ConditionCase cases[] = {
        {DBFT_VARCHAR, L"=", L"Smith", L"T1OV.Name='Smith'"},
        {DBFT_VARCHAR, nullptr, L"Smith", L"T1OV.Name='Smith'"},
        {DBFT_VARCHAR, L"", L"Smith", L"T1OV.Name='Smith'"},
        {DBFT_VARCHAR, L"LIKE", L"Sm", L"T1OV.Name LIKE 'Sm%'"},
        {DBFT_VARCHAR, L"not like", L"Sm", L"T1OV.Name not like 'Sm%'"},
        {DBFT_VARCHAR, L"LIKE", L"O'B", L"T1OV.Name LIKE 'O''B%'"},
        {DBFT_VARCHAR, L"DIFFERENCE", L"Smith", L"DIFFERENCE(T1OV.Name,'Smith')>3"},
        {DBFT_VARCHAR, L"difference", L"Sm", L"T1OV.Name LIKE '%Sm%'"},
        {DBFT_VARCHAR, L"DIFFERENCE", L"%S", L"T1OV.Name LIKE '%S%'"},
        {DBFT_VARCHAR, L"=", L"", L"T1OV.Name IS NULL"},
        {DBFT_VARCHAR, L">", L"", L"T1OV.Name IS NULL"},
        {DBFT_VARCHAR, L"<>", L"", L"T1OV.Name IS NOT NULL"},
        {DBFT_VARCHAR, L"!=", L"", L"T1OV.Name IS NOT NULL"},
        {DBFT_VARCHAR, L"<>", L"x", L"T1OV.Name<>'x'"},
        {DBFT_VARCHAR, L"IS NOT NULL", L"ignored", L"T1OV.Name IS NOT NULL "},
        {DBFT_VARCHAR, L"IS NULL", L"", L"T1OV.Name IS NULL "},
        {DBFT_INT, L">=", L"10", L"T1OV.Name>=10"},
        {DBFT_INT, L"=", L"10 OR 1=1", nullptr},
        {DBFT_INT, L"IS NULL", L"not a number", L"T1OV.Name IS NULL "},
        {DBFT_DATE, L"<", L"20240131", L"T1OV.Name<{d '2024-01-31'}"},
        {DBFT_TIMESTAMP, L"=", L"00FF", L"T1OV.Name=0x00FF"},
    };
    for (const auto& c : cases) {
        auto field = MakeField(c.type, c.value);
        CString out;
        BOOL ok = field->GetCondition(out, L"T1OV", c.op, FALSE);
        ExpectFragment(ok, out, c.expected,
                       "op " + Narrow(c.op ? c.op : L"(null)") + " value " + Narrow(c.value));
    }
}

TEST(FieldInformationConditions, StoredValueOnRequestAndNoAlias) {
    auto field = MakeField(DBFT_INT, L"2");
    field->SetValue(L"1");
    CString out;
    ASSERT_TRUE(field->GetCondition(out, L"", L"=", TRUE));
    EXPECT_EQ(Narrow(out), "Name=1");
    ASSERT_TRUE(field->GetCondition(out, nullptr, L"=", FALSE));
    EXPECT_EQ(Narrow(out), "Name=2");
    ASSERT_TRUE(field->GetOrderByColumn(out, L"T3", FALSE));
    EXPECT_EQ(Narrow(out), "T3.Name DESC");
    ASSERT_TRUE(field->GetOrderByColumn(out, nullptr, TRUE));
    EXPECT_EQ(Narrow(out), "Name");
}

// An owner whose SQL object the test gives.
class TestOwner : public CSuperPersistentObject {
public:
    void GiveSQLObject(CSQLObject* sql) {
        delete m_sqlObject;
        m_sqlObject = sql;
    }
};

// An ODBC object that names a DBMS without connecting.
class NamedDbms : public CODBCObject {
public:
    explicit NamedDbms(LPCTSTR name, BOOL noBackslashEscapes) {
        m_dbmsName = name;
        m_noBackslashEscapes = noBackslashEscapes;
    }
};

TEST(FieldInformationOwner, QuotedIdentifiersAliasAndLiteralAffixes) {
    TestOwner owner;
    owner.SetQuoteIdentifiers(TRUE);
    owner.SetTableAlias(L"T1OV");
    owner.SetRawTableName(L"owner.orders");
    owner.SetLiteralAffixes(L"N", L"");
    CString table;
    owner.GetTableName(table);
    EXPECT_EQ(Narrow(table), "\"owner\".\"orders\"");

    auto field = MakeField(DBFT_VARCHAR, L"O'Brien");
    field->SetOwner(&owner);
    CString out, alias;
    field->GetOwnerAlias(alias);
    EXPECT_EQ(Narrow(alias), "T1OV");
    ASSERT_TRUE(field->GetSelectColumn(out, L"T1OV"));
    EXPECT_EQ(Narrow(out), "T1OV.\"Name\"");
    ASSERT_TRUE(field->GetCondition(out, L"T1OV", L"=", FALSE));
    EXPECT_EQ(Narrow(out), "T1OV.\"Name\"=N'O''Brien'");
    ASSERT_TRUE(field->GetAssignment(out, FALSE));
    EXPECT_EQ(Narrow(out), "\"Name\"=N'O''Brien'");
    ASSERT_TRUE(field->GetOrderByColumn(out, L"T1OV", TRUE));
    EXPECT_EQ(Narrow(out), "T1OV.\"Name\"");

    // a quote inside a column name is doubled
    auto odd = MakeField(DBFT_VARCHAR, L"x");
    odd->SetName(L"Na\"me");
    odd->SetOwner(&owner);
    ASSERT_TRUE(odd->GetSelectColumn(out, L"T1OV"));
    EXPECT_EQ(Narrow(out), "T1OV.\"Na\"\"me\"");

    // the same column named again follows its name and the owner's quote between the calls
    struct Step {
        const wchar_t* name;
        const wchar_t* quote;
        const wchar_t* alias;
        const char* expected;
    };
    const Step steps[] = {
        {L"Name", L"\"", nullptr, "\"Name\""},        {L"Name", L"\"", nullptr, "\"Name\""},
        {L"Name", L"`", nullptr, "`Name`"},            {L"Na`me", L"`", nullptr, "`Na``me`"},
        {L"Na`me", L"`", L"T1OV", "T1OV.`Na``me`"},    {L"Name", L"`", nullptr, "`Name`"},
        {L"Name", L"\"", L"", "\"Name\""},           {L"Title", L"\"", nullptr, "\"Title\""},
        {L"Name", L"\"", nullptr, "\"Name\""},
    };
    auto renamed = MakeField(DBFT_VARCHAR, L"x");
    renamed->SetOwner(&owner);
    for (const Step& step : steps) {
        renamed->SetName(step.name);
        owner.SetQuoteString(step.quote);
        ASSERT_TRUE(renamed->GetSelectColumn(out, step.alias));
        EXPECT_EQ(Narrow(out), step.expected) << Narrow(CString(step.name)) << " " << Narrow(CString(step.quote));
    }
    owner.SetQuoteString(L"\"");

    // without the read right the column keeps its place and yields NULL
    field->SetPermission(DBRIGHT_SELECT, FALSE);
    ASSERT_TRUE(field->GetSelectColumn(out, L"T1OV"));
    EXPECT_EQ(Narrow(out), "NULL as \"Name\"");
    owner.SetQuoteIdentifiers(FALSE);
    ASSERT_TRUE(field->GetSelectColumn(out, L"T1OV"));
    EXPECT_EQ(Narrow(out), "NULL as Name");
    field->SetPermission(DBRIGHT_SELECT, TRUE);
    ASSERT_TRUE(field->GetSelectColumn(out, L"T1OV"));
    EXPECT_EQ(Narrow(out), "T1OV.Name");

    // affixes go around character literals only
    auto number = MakeField(DBFT_INT, L"3");
    number->SetOwner(&owner);
    ASSERT_TRUE(number->GetAssignment(out, FALSE));
    EXPECT_EQ(Narrow(out), "Name=3");
}

TEST(FieldInformationOwner, BackslashesAreDoubledWhereTheServerReadsThemAsEscapes) {
    struct Case {
        const wchar_t* dbms;
        BOOL noBackslashEscapes;
        const char* expected;
    } cases[] = {
        {L"MySQL", FALSE, "Name='a\\\\'' OR 1=1 -- \\\\'"},
        {L"MariaDB", FALSE, "Name='a\\\\'' OR 1=1 -- \\\\'"},
        {L"MySQL", TRUE, "Name='a\\'' OR 1=1 -- \\'"},
        {L"PostgreSQL", FALSE, "Name='a\\'' OR 1=1 -- \\'"},
    };
    for (const auto& c : cases) {
        TestOwner owner;
        owner.GiveSQLObject(new NamedDbms(c.dbms, c.noBackslashEscapes));
        auto field = MakeField(DBFT_VARCHAR, L"a\\' OR 1=1 -- \\");
        field->SetOwner(&owner);
        CString out;
        ASSERT_TRUE(field->GetAssignment(out, FALSE));
        EXPECT_EQ(Narrow(out), c.expected) << Narrow(c.dbms);
    }
}

TEST(FieldInformationNames, NamesFromTheStringTableAndJoins) {
    CODBCFieldInformation field;
    field.SetAttributes(kContacts, kCountryId, DBFT_INT, 4, FALSE, FALSE, 1, kCountries, kCode);
    CString name;
    ASSERT_TRUE(field.GetColumnName(name, 0));
    EXPECT_EQ(Narrow(name), "CountryId");
    ASSERT_TRUE(field.GetColumnName(name, kCountries));
    EXPECT_EQ(Narrow(name), "Countries");
    EXPECT_FALSE(field.GetColumnName(name, 59999));
    EXPECT_TRUE(field.IsForeignKey());
    EXPECT_EQ(field.GetForeignColumnId(), kCode);

    CString out;
    ASSERT_TRUE(field.GetJoinCondition(out, L"T0", L"T1", FALSE));
    EXPECT_EQ(Narrow(out), "T0.CountryId*=T1.Code");
    ASSERT_TRUE(field.GetJoinCondition(out, L"T0", L"T1", TRUE));
    EXPECT_EQ(Narrow(out), "T0.CountryId=T1.Code");
    // without aliases and owner: the table names
    ASSERT_TRUE(field.GetJoinCondition(out, nullptr, nullptr, FALSE));
    EXPECT_EQ(Narrow(out), "Contacts.CountryId*=Countries.Code");
    field.SetRequired(TRUE);
    ASSERT_TRUE(field.GetJoinCondition(out, L"T0", L"T1", FALSE));
    EXPECT_EQ(Narrow(out), "T0.CountryId=T1.Code");
    // the foreign column defaults to the own column
    field.SetForeignColumnId(0);
    EXPECT_EQ(field.GetForeignColumnId(), kCountryId);
    ASSERT_TRUE(field.GetJoinCondition(out, L"T0", L"T1", FALSE));
    EXPECT_EQ(Narrow(out), "T0.CountryId=T1.CountryId");
    // base: inner join operator always
    CFieldInformation plain;
    plain.SetAttributes(kContacts, kCountryId, DBFT_INT, 4, FALSE, FALSE, 1, kCountries, kCode);
    ASSERT_TRUE(plain.GetJoinCondition(out, L"T0", L"T1", FALSE));
    EXPECT_EQ(Narrow(out), "T0.CountryId=T1.Code");
    // no foreign key, or a name that cannot be found: no join
    plain.SetForeignTableId(0);
    EXPECT_FALSE(plain.GetJoinCondition(out, L"T0", L"T1", FALSE));
    CODBCFieldInformation unnamed;
    unnamed.SetAttributes(kContacts, 59999, DBFT_INT, 4, FALSE, FALSE, 1, kCountries, kCode);
    EXPECT_FALSE(unnamed.GetJoinCondition(out, L"T0", L"T1", FALSE));
    EXPECT_FALSE(unnamed.GetSelectColumn(out, nullptr));
    EXPECT_FALSE(unnamed.GetCondition(out, nullptr, L"=", FALSE));
}

TEST(FieldInformationNames, SqlValueTextForUserCommands) {
    struct Case {
        UINT type;
        const wchar_t* value;
        const char* literal;  // nullptr: refused
    } cases[] = {
        {DBFT_VARCHAR, L"O'Brien", "'O''Brien'"},
        {DBFT_TIMESTAMP, L"1A2B", "'1A2B'"},
        {DBFT_INT, L"12", "12"},
        {DBFT_INT, L"12 OR 1=1", nullptr},
        {DBFT_DATE, L"20240131", "{d '2024-01-31'}"},
        {DBFT_VARCHAR, L"", "NULL"},
    };
    for (const auto& c : cases) {
        auto field = MakeField(c.type, c.value);
        field->SetName(L"Col");
        CString name, literal;
        BOOL ok = field->GetSqlValueText(name, literal);
        if (!c.literal) {
            EXPECT_FALSE(ok) << Narrow(c.value);
            continue;
        }
        ASSERT_TRUE(ok) << Narrow(c.value);
        EXPECT_EQ(Narrow(name), "Col");
        EXPECT_EQ(Narrow(literal), c.literal);
    }
}

TEST(FieldInformationValues, TypedSettersWriteTheValueTexts) {
    CFieldInformation field;
    field.SetType(DBFT_TIME);
    const CTime time(1980, 1, 1, 7, 8, 9);
    field.SetTimeValue(time);
    EXPECT_EQ(Narrow(field.GetValueText()), "07:08:09");
    field.SetType(DBFT_SMALLTIME);
    field.SetNewTimeValue(time);
    EXPECT_EQ(Narrow(field.GetNewValueText()), "07:08");
    field.SetType(DBFT_SMALLDATETIME);
    field.SetDateTimeValue(CDate(2024, 1, 31), time);
    EXPECT_EQ(Narrow(field.GetValueText()), "20240131 07:08");
    field.SetType(DBFT_DATETIME);
    field.SetNewDateTimeValue(CDate(), time);
    EXPECT_EQ(Narrow(field.GetNewValueText()), " 07:08:09");  // a null date leaves its part empty
    field.SetDateValue(CDate(2024, 2, 29));
    EXPECT_EQ(Narrow(field.GetValueText()), "20240229");
    field.SetDateValue(CDate());
    EXPECT_EQ(Narrow(field.GetValueText()), "");
    field.SetLongValue(-12);
    EXPECT_EQ(Narrow(field.GetValueText()), "-12");
    field.SetNewDoubleValue(1234.5678, 2);
    EXPECT_EQ(Narrow(field.GetNewValueText()), "1234.57");
    field.SetCharValue(L'Y');
    EXPECT_EQ(Narrow(field.GetValueText()), "Y");
    field.SetType(DBFT_CHAR);
    field.SetValue(L"abc  ");
    field.SetNewValue(CString(L"abc  "));
    EXPECT_EQ(Narrow(field.GetValueText()), "abc");
    EXPECT_EQ(Narrow(field.GetNewValueText()), "abc");
    field.SetType(DBFT_VARCHAR);
    field.SetValue(L"abc  ");
    EXPECT_EQ(field.GetValueLength(), 5);
}

TEST(FieldInformationValues, TypedGettersReadOrRefuse) {
    CFieldInformation field;
    int number = -1;
    double real = -1;
    WCHAR ch = 0;
    EXPECT_TRUE(field.GetLongValue(number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(field.GetDoubleValue(real));
    EXPECT_EQ(real, 0.0);
    EXPECT_FALSE(field.GetCharValue(ch));
    field.SetValue(L"42");
    EXPECT_TRUE(field.GetLongValue(number));
    EXPECT_EQ(number, 42);
    field.SetNewValue(L"2.5");
    EXPECT_TRUE(field.GetNewDoubleValue(real));
    EXPECT_EQ(real, 2.5);

    CDate date;
    for (const wchar_t* bad : {L"2024013", L"00000131", L"20240031", L"abcdefgh"}) {
        field.SetValue(bad);
        EXPECT_FALSE(field.GetDateValue(date)) << Narrow(bad);
    }
    field.SetValue(L"20240131");
    ASSERT_TRUE(field.GetDateValue(date));
    EXPECT_EQ(date, CDate(2024, 1, 31));

    CTime time;
    field.SetValue(L"07:08");
    ASSERT_TRUE(field.GetTimeValue(time));
    EXPECT_EQ(time, CTime(1980, 1, 1, 7, 8, 0));
    field.SetValue(L"7");
    EXPECT_FALSE(field.GetTimeValue(time));
    field.SetValue(L"24:00");
    EXPECT_THROW(field.GetTimeValue(time), CAtlException);
    field.SetValue(L"23:60");
    EXPECT_THROW(field.GetTimeValue(time), CAtlException);

    CDateTime dateTime;
    field.SetNewValue(L"20240131 07:08:09");
    ASSERT_TRUE(field.GetNewDateTimeValue(dateTime));
    EXPECT_EQ(dateTime.GetDate(), CDate(2024, 1, 31));
    EXPECT_EQ(dateTime.GetHour(), 7);
    EXPECT_EQ(dateTime.GetSecond(), 9);
    for (const wchar_t* bad : {L"20240131", L" 07:08", L"20240131 ", L"2024 07:08"}) {
        field.SetNewValue(bad);
        EXPECT_FALSE(field.GetNewDateTimeValue(dateTime)) << Narrow(bad);
        EXPECT_FALSE(field.ParseNewDateTimeValue(date, time)) << Narrow(bad);
    }
}

TEST(FieldInformationValues, UnchangedTestComparesByType) {
    struct Case {
        UINT type;
        const wchar_t* value;
        const wchar_t* newValue;
        BOOL unchanged;
    } cases[] = {
        {DBFT_INT, L"1", L"1", TRUE},     {DBFT_INT, L"1", L"2", FALSE},       {DBFT_INT, L"", L"0", FALSE},
        {DBFT_INT, L"", L"", TRUE},       {DBFT_DOUBLE, L"1.0", L"1", TRUE},   {DBFT_FLOAT, L"1.5", L"1.50", TRUE},
        {DBFT_DOUBLE, L"1", L"x", FALSE}, {DBFT_DOUBLE, L"", L"", TRUE},       {DBFT_VARCHAR, L"a", L"A", FALSE},
        {DBFT_VARCHAR, L"a", L"a", TRUE}, {DBFT_CHAR, L"", L"", TRUE},         {DBFT_TIMESTAMP, L"0A", L"0a", FALSE},
        {DBFT_DATE, L"20240131", L"20240131", TRUE}, {DBFT_DATE, L"20240131", L"", FALSE},
        {DBFT_TIME, L"07:08", L"07:08:00", TRUE},    {DBFT_TIME, L"07:08", L"07:09", FALSE},
        {DBFT_DATETIME, L"20240131 07:08", L"20240131 07:08:00", TRUE},
        {DBFT_DATETIME, L"20240131 07:08", L"20240201 07:08", FALSE},
        {DBFT_TIME, L"99:99", L"99:99", TRUE},       {DBFT_TIME, L"99:99", L"98:99", FALSE},
        {15, L"a", L"b", TRUE},
    };
    for (const auto& c : cases) {
        CFieldInformation field;
        field.SetType(c.type);
        field.SetValue(c.value);
        field.SetNewValue(c.newValue);
        EXPECT_EQ(field.IsValueUnchanged(), c.unchanged)
            << "type " << c.type << " " << Narrow(c.value) << " / " << Narrow(c.newValue);
    }
    // long data held in the buffer: unchanged means not modified
    CFieldInformation binary;
    binary.SetType(DBFT_BLOBBINARY);
    EXPECT_TRUE(binary.IsValueUnchanged());
    binary.SetModified(TRUE);
    EXPECT_FALSE(binary.IsValueUnchanged());
    binary.AcceptNewValue();
    EXPECT_FALSE(binary.IsModified());
    CFieldInformation text;
    text.SetType(DBFT_BLOBVARCHAR);
    text.SetNewValue(L"x");
    EXPECT_FALSE(text.IsValueUnchanged());
    text.SetSize(0x8000);
    EXPECT_TRUE(text.IsValueUnchanged());
}

TEST(FieldInformationValues, AcceptResetAndClear) {
    CFieldInformation field;
    field.SetValue(L"old");
    field.SetNewValue(L"new");
    field.SetModified(TRUE);
    EXPECT_TRUE(field.ResetNewValue());
    EXPECT_EQ(Narrow(field.GetNewValueText()), "old");
    EXPECT_FALSE(field.IsModified());
    field.SetNewValue(L"new");
    field.SetModified(TRUE);
    EXPECT_TRUE(field.AcceptNewValue());
    EXPECT_EQ(Narrow(field.GetValueText()), "new");
    EXPECT_FALSE(field.IsModified());
    field.SetModified(TRUE);
    field.Clear();
    EXPECT_EQ(field.GetValueLength() + field.GetNewValueLength(), 0);
    EXPECT_FALSE(field.IsModified());
    EXPECT_EQ(field.GetPermissions(), DBRIGHT_ALL);
}

TEST(FieldInformationFactory, TheFactoryMakesOdbcFieldsAndCloneCopiesThem) {
    COVApp app(L"FieldInfoTest");
    std::unique_ptr<CFieldInformation> field(app.GetObjectFactory()->CreateFieldInformation());
    ASSERT_NE(field, nullptr);
    EXPECT_NE(dynamic_cast<CODBCFieldInformation*>(field.get()), nullptr);

    TestOwner owner;
    field->SetAttributes(kContacts, kName, DBFT_VARCHAR, 40, TRUE, TRUE, 2, kCountries, kCode);
    field->SetOwner(&owner);
    field->SetValue(L"v");
    field->SetNewValue(L"n");
    field->SetNewKeyOnInsert(TRUE);
    field->SetNotStored(TRUE);
    field->SetPermission(DBRIGHT_UPDATE, FALSE);
    std::unique_ptr<CFieldInformation> copy(field->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<CODBCFieldInformation*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetOwner(), nullptr);
    EXPECT_EQ(copy->GetPermissions(), DBRIGHT_ALL & ~DBRIGHT_UPDATE);
    UINT t, c, type, size, relation, foreignTable, foreignColumn;
    BOOL required, key;
    copy->GetAttributes(t, c, type, size, required, key, relation, foreignTable, foreignColumn);
    EXPECT_EQ(t, kContacts);
    EXPECT_EQ(c, kName);
    EXPECT_EQ(type, static_cast<UINT>(DBFT_VARCHAR));
    EXPECT_EQ(size, 40u);
    EXPECT_TRUE(required && key);
    EXPECT_EQ(relation, 2u);
    EXPECT_EQ(foreignTable, kCountries);
    EXPECT_EQ(foreignColumn, kCode);
    EXPECT_EQ(Narrow(copy->GetValueText()), "v");
    EXPECT_EQ(Narrow(copy->GetNewValueText()), "n");
    EXPECT_TRUE(copy->IsNewKeyOnInsert());
    EXPECT_TRUE(copy->IsNotStored());
    EXPECT_EQ(Narrow(copy->GetName()), "Name");  // the name travels as text
    app.ExitInstance();
}

}  // namespace
