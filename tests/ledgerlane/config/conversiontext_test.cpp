// Conversion texts of column links: which kind a field and column make, the texts written by
// each kind and read back, and texts that must be refused with nothing changed.
#include <gtest/gtest.h>

#include <vector>

#include "../app_fixture.h"
#include "framework/outlook/dbfieldlink.h"
#include "ledgerlane/config/conversiontext.h"
#include "support/scoped_home.h"

namespace {

TEST(ConversionKindTest, OutlookTypeAndColumnChooseTheKind) {
    struct Case {
        int outlookType, sqlType;
        const wchar_t* valueList;
        ConversionKind kind;
    } const cases[] = {
        {1, 12, L"FALSE\t0\tTRUE\t1", ConversionKind::YesNoList}, {2, 4, L"", ConversionKind::ValueList},
        {7, 3, L"", ConversionKind::ValueList},                     {4, 12, L"", ConversionKind::DateFormat},
        {5, 93, L"", ConversionKind::DateFormat},                   {6, -7, L"", ConversionKind::DateFormat},
        {3, 93, L"SMTP", ConversionKind::DateFormat},               {3, 91, L"", ConversionKind::DateFormat},
        {3, 12, L"SMTP", ConversionKind::EmailSmtp},                {3, 12, L"smtp", ConversionKind::NotPossible},
        {3, 12, L"", ConversionKind::NotPossible},                  {8, 12, L"", ConversionKind::ArraySeparator},
        {0, 12, L"", ConversionKind::None},                         {9, -4, L"", ConversionKind::None},
        {42, 12, L"", ConversionKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, ConversionKindOf(c.outlookType, c.sqlType, c.valueList))
            << c.outlookType << "/" << c.sqlType;
}

TEST(DateConversionTextTest, FormatsAndMarkersWrittenAndReadBack) {
    struct Case {
        const wchar_t* format;
        bool utc;
        const wchar_t* stored;  // what the dialog stores
    } const cases[] = {
        {L"%d-%B-%Y", false, L"%d-%B-%Y"},
        {L"%d-%B-%Y", true, L"%d-%B-%Y[UTC_DB_VALUES]"},
        {L"", true, L"[UTC_DB_VALUES]"},  // the marker alone on a date column
        {L"", false, L""},
        {L"secs %TIME since", true, L"%TIME[UTC_DB_VALUES]"},
        {L"%TIME_TO_LOCAL", true, L"%TIME_TO_LOCAL"},  // never with the marker
        {L"x%TIME_TO_LOCALy", false, L"%TIME_TO_LOCAL"},
    };
    for (const Case& c : cases) {
        const CString stored = MakeDateConversion(c.format, c.utc);
        EXPECT_EQ(CString(c.stored), stored) << c.format;
        CString format;
        bool utc = false;
        SplitDateConversion(stored, format, utc);
        EXPECT_EQ(MakeDateConversion(format, utc), stored) << c.format;
    }
    // Markers are removed wherever they stand, also when one holds another.
    CString format;
    bool utc = false;
    SplitDateConversion(L"%Y[UTC_[UTC_DB_VALUES]DB_VALUES]%m", format, utc);
    EXPECT_EQ(CString(L"%Y%m"), format);
    EXPECT_TRUE(utc);
}

class DateFormatCheckTest : public orvtest::LedgerlaneAppTest {
protected:
    orvtest::ScopedHome m_home{"dateformat"};
};

TEST_F(DateFormatCheckTest, TestValueMustSurviveTheFormat) {
    struct Case {
        const wchar_t* format;
        int kind;
        UINT expected;
    } const cases[] = {
        {L"%d-%B-%Y", 4, 0u},
        {L"%d-%B-%Y", 6, 0u},  // the date parts come back though the time is lost
        {L"%H:%M:%S", 5, 0u},
        {L"%H:%M:%S", 6, 0u},  // the time parts come back
        {L"%Y-%m-%d %H:%M:%S", 6, 0u},
        {L"%Y-%m-%d %H:%M:%S", 3, 0u},
        {L"%Y", 4, IDS_CONV_DATE_NOT_PARSED},
        {L"", 4, IDS_CONV_DATE_AS_TEXT},
        {L"no codes", 6, IDS_CONV_DATE_NOT_PARSED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CheckDateFormat(c.format, c.kind)) << c.format << " kind " << c.kind;
    CString example;
    EXPECT_EQ(0u, CheckDateFormat(L"%d-%m-%Y", 4, &example));
    EXPECT_EQ(CString(L"09-01-2006"), example);

    // The dialog's OK check by the column's SQL type.
    struct ColumnCase {
        const wchar_t* format;
        int kind, sqlType;
        UINT expected;
    } const columns[] = {
        {L"%d-%m-%Y", 4, 12, 0u},
        {L"%Y", 4, 12, IDS_CONV_DATE_NOT_PARSED},
        {L"", 4, 12, 0u},  // an empty format is stored without a check
        {L"%d-%m-%Y", 4, 93, IDS_CONV_NOT_POSSIBLE},
        {L"%Y-%m-%d", 3, 93, 0u},
        {L"%d-%m-%Y", 4, -7, IDS_CONV_NOT_POSSIBLE},
        {L"%d-%m-%Y", 4, -4, IDS_CONV_NOT_POSSIBLE},
        {L"%d-%m-%Y", 4, 0, IDS_CONV_NOT_POSSIBLE},
    };
    for (const ColumnCase& c : columns)
        EXPECT_EQ(c.expected, CheckDateConversionForColumn(c.format, c.kind, c.sqlType))
            << c.format << " kind " << c.kind << " type " << c.sqlType;
}

TEST(ValueListConversionTest, ValuesWrittenAndReadBackByPosition) {
    std::vector<CValueListRow> rows;
    ReadValueList(L"ImportanceLow\t0\tImportanceNormal\t1\tImportanceHigh\t2", rows);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(CString(L"ImportanceNormal"), rows[1].description);
    EXPECT_EQ(CString(L"1"), rows[1].outlookValue);

    struct Case {
        const wchar_t* stored;
        std::vector<const wchar_t*> shown;
    } const cases[] = {
        {L"L,N,H", {L"L", L"N", L"H"}},
        {L"L,N,H,X", {L"L", L"N", L"H"}},  // more values than pairs: only the first ones
        {L"L", {L"L", L"", L""}},          // fewer: the rest open empty
        {L"", {L"", L"", L""}},
    };
    for (const Case& c : cases) {
        FillDbValues(rows, c.stored);
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(CString(c.shown[i]), rows[i].dbValue) << c.stored;
    }

    // Odd TAB parts or no list: no rows.
    ReadValueList(L"FALSE\t0\tTRUE", rows);
    EXPECT_TRUE(rows.empty());
    ReadValueList(L"", rows);
    EXPECT_TRUE(rows.empty());
}

TEST(ValueListConversionTest, TextsThatWouldNotReadBackAreRefused) {
    std::vector<CValueListRow> rows;
    ReadValueList(L"ImportanceLow\t0\tImportanceNormal\t1\tImportanceHigh\t2", rows);
    struct Case {
        std::vector<const wchar_t*> values;
        UINT expected;
        const wchar_t* text;
    } const cases[] = {
        {{L"L", L"N", L"H"}, 0u, L"L,N,H"},
        {{L"", L"", L""}, 0u, L""},
        {{L"L", L"", L"H"}, IDS_CONV_VALUES_MISSING, L""},
        {{L"", L"N", L"H"}, IDS_CONV_VALUES_MISSING, L""},  // a gap before the first value too
        {{L"L", L"N", L""}, IDS_CONV_VALUES_MISSING, L""},
        {{L"L", L"N,M", L"H"}, IDS_CONV_VALUE_HAS_COMMA, L""},
        {{L",", L"", L""}, IDS_CONV_VALUE_HAS_COMMA, L""},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].dbValue = c.values[i];
        CString text = L"unchanged?";
        EXPECT_EQ(c.expected, MakeValueListConversion(rows, text)) << c.text;
        EXPECT_EQ(CString(c.text), text);
        if (c.expected == 0) {
            // What is written reads back into the same rows.
            std::vector<CValueListRow> back = rows;
            FillDbValues(back, text);
            for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].dbValue, back[i].dbValue);
        }
    }

    // The column's own check of the list.
    CDBFieldLink bit;
    bit.m_sqlType = -7;
    EXPECT_EQ(0u, CheckValueListConversion(L"0,1", bit, true));
    EXPECT_EQ(IDS_CONV_NOT_A_BIT, CheckValueListConversion(L"0,2", bit, true));
    CDBFieldLink number;
    number.m_sqlType = 4;
    EXPECT_EQ(IDS_CONV_DIGITS_ONLY, CheckValueListConversion(L"1,x", number, false));
    CDBFieldLink text;
    text.m_sqlType = 12;
    text.m_size = 1;
    EXPECT_EQ(IDS_CONV_TOO_LONG, CheckValueListConversion(L"L,NN", text, false));
}

TEST_F(DateFormatCheckTest, RefusedTextsLeaveTheColumnAsItWas) {
    std::vector<CValueListRow> rows;
    ReadValueList(L"ImportanceLow\t0\tImportanceNormal\t1\tImportanceHigh\t2", rows);
    struct Case {
        int sqlType, size;
        std::vector<const wchar_t*> values;
        UINT expected;
        const wchar_t* after;
    } const cases[] = {
        {12, 10, {L"L", L"N", L"H"}, 0u, L"L,N,H"},
        {12, 10, {L"L", L"", L"H"}, IDS_CONV_VALUES_MISSING, L"old[UTC_DB_VALUES]"},
        {12, 10, {L"L", L"N,M", L"H"}, IDS_CONV_VALUE_HAS_COMMA, L"old[UTC_DB_VALUES]"},
        {12, 1, {L"L", L"NN", L"H"}, IDS_CONV_TOO_LONG, L"old[UTC_DB_VALUES]"},
        {4, 0, {L"1", L"x", L"3"}, IDS_CONV_DIGITS_ONLY, L"old[UTC_DB_VALUES]"},
        {4, 0, {L"", L"", L""}, 0u, L""},
    };
    for (const Case& c : cases) {
        CDBFieldLink column;
        column.m_sqlType = c.sqlType;
        column.m_size = c.size;
        column.SetConversion(L"old[UTC_DB_VALUES]");
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].dbValue = c.values[i];
        EXPECT_EQ(c.expected, StoreValueListConversion(column, rows, false)) << c.after;
        EXPECT_EQ(CString(c.after), column.GetConversion(TRUE));
    }

    struct DateCase {
        const wchar_t* format;
        bool utc;
        int kind, sqlType;
        UINT expected;
        const wchar_t* after;
    } const dates[] = {
        {L"%d-%m-%Y", true, 4, 12, 0u, L"%d-%m-%Y[UTC_DB_VALUES]"},
        {L"%Y", false, 4, 12, IDS_CONV_DATE_NOT_PARSED, L"%H"},
        {L"%d-%m-%Y", false, 4, 93, IDS_CONV_NOT_POSSIBLE, L"%H"},
        {L"", true, 3, 93, 0u, L"[UTC_DB_VALUES]"},
        {L"%TIME_TO_LOCAL", true, 6, -5, 0u, L"%TIME_TO_LOCAL"},
    };
    for (const DateCase& c : dates) {
        CDBFieldLink column;
        column.m_sqlType = c.sqlType;
        column.SetConversion(L"%H");
        EXPECT_EQ(c.expected, StoreDateConversion(column, c.format, c.utc, c.kind)) << c.format;
        EXPECT_EQ(CString(c.after), column.GetConversion(TRUE)) << c.format;
    }
}

TEST(OtherConversionTextTest, SeparatorAndSmtp) {
    EXPECT_EQ(CString(L","), SeparatorOf(L""));
    EXPECT_EQ(CString(L" | "), SeparatorOf(L" | "));
    EXPECT_EQ(CString(L"SMTP"), MakeSmtpConversion(true));
    EXPECT_EQ(CString(), MakeSmtpConversion(false));
    EXPECT_TRUE(IsSmtpConversion(L"SMTP"));
    EXPECT_FALSE(IsSmtpConversion(L"smtp"));
    EXPECT_FALSE(IsSmtpConversion(L"SMTP[UTC_DB_VALUES]"));
}

}  // namespace
