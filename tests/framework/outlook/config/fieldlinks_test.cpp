// Field links of the configuration side as tables of cases: SQL type names, the UTC marker,
// column descriptions, the conversion checks with their texts, the Outlook type codes, the
// value lists and the type of a user property.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/ovapp.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"

namespace {

class FieldLinksTest : public testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"FieldLinksTest"); }
    std::unique_ptr<COVApp> m_app;
};

CDBFieldLink Column(int sqlType, int size, const wchar_t* conversion = L"") {
    CDBFieldLink link;
    link.m_sqlType = sqlType;
    link.m_size = size;
    link.SetConversion(conversion);
    return link;
}

TEST(DBFieldLinkTest, SqlTypeNames) {
    struct Case {
        int type, size;
        const wchar_t* name;
    } cases[] = {
        {0, 10, L"unknown"},      {1, 10, L"char(10)"},       {-8, 0, L"char(MAX)"},   {12, 255, L"varchar(255)"},
        {-9, 0, L"varchar(MAX)"}, {2, 0, L"double"},          {3, 0, L"double"},       {8, 0, L"double"},
        {4, 0, L"int"},           {-5, 0, L"int"},            {5, 0, L"smallint"},     {-6, 0, L"smallint"},
        {6, 0, L"float"},         {7, 0, L"float"},           {9, 0, L"datetime"},     {11, 0, L"datetime"},
        {93, 0, L"datetime"},     {91, 0, L"date"},           {92, 0, L"time"},        {-11, 0, L"guid"},
        {-1, 0, L"blobvarchar"},  {-10, 0, L"blobvarchar"},   {-7, 0, L"bit"},         {-3, 0, L"blobbinary"},
        {-4, 0, L"blobbinary"},   {-2, 0, L"binary"},         {42, 7, L"varchar(7)"},  {-99, 0, L"varchar(MAX)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CString(c.name), Column(c.type, c.size).GetTypeName()) << c.type;
}

TEST(DBFieldLinkTest, UtcMarkerRoundTrip) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* bare;
        int utc;
        const wchar_t* withMarker;
    } cases[] = {
        {L"0,1[UTC_DB_VALUES]", L"0,1", 1, L"0,1[UTC_DB_VALUES]"},
        {L"0,1", L"0,1", 0, L"0,1"},
        {L"[UTC_DB_VALUES]%d.%m.%Y[UTC_DB_VALUES]", L"%d.%m.%Y", 1, L"%d.%m.%Y[UTC_DB_VALUES]"},
        {L"[UTC_DB_VALUES]", L"", 1, L"[UTC_DB_VALUES]"},
        {L"[utc_db_values]", L"[utc_db_values]", 0, L"[utc_db_values]"},  // case-sensitive
        // a marker inside another: the text left holds none
        {L"%d.%M[UTC_DB_VAL[UTC_DB_VALUES]UES]", L"%d.%M", 1, L"%d.%M[UTC_DB_VALUES]"},
    };
    for (const auto& c : cases) {
        CDBFieldLink link;
        link.SetConversion(c.stored);
        EXPECT_EQ(CString(c.bare), link.GetConversion(FALSE)) << c.stored;
        EXPECT_EQ(CString(c.withMarker), link.GetConversion(TRUE)) << c.stored;
        EXPECT_EQ(c.utc, link.m_utc) << c.stored;
    }
    CDBFieldLink link;
    link.SetConversion(L"Y,N[UTC_DB_VALUES]");
    link.SetConversion(L"Y,N");  // storing again without the marker clears the flag
    EXPECT_EQ(0, link.m_utc);
}

TEST(DBFieldLinkTest, ConversionListChecks) {
    struct Case {
        int type, size;
        const wchar_t* list;
        UINT whole;  // CheckLongConversion
        UINT yesNo;  // CheckBitConversion
    } cases[] = {
        {1, 1, L"Y,N", 0, 0},
        {1, 1, L"Yes,No", 60014, 60014},
        {-8, 3, L"Yes,No", 0, 0},
        {12, 10, L"", 0, 60017},
        {-1, 5, L"", 0, 60017},
        {12, 0, L"a much longer value than any size,x", 0, 0},  // (MAX): no limit
        {-10, 0, L"Yes,No", 0, 0},
        {4, 0, L"-1,0", 0, 0},
        {4, 0, L"1.5", 60015, 60015},
        {-5, 0, L"12,-", 60015, 60015},  // a lone "-" is not stripped and is no digit
        {5, 0, L"--1", 60015, 60015},
        {-6, 0, L"", 0, 0},
        {6, 0, L"1.5,abc", 60016, 60016},
        {8, 0, L"1.5,-2e3,7x", 0, 0},  // each value begins with a number
        {2, 0, L"", 0, 0},
        {-7, 0, L"0,1", 60002, 0},
        {-7, 0, L"0,2", 60002, 60013},
        {-7, 0, L"10", 60002, 60013},
        {-7, 0, L"", 60002, 0},
        {93, 0, L"0,1", 60002, 60002},
        {-2, 0, L"", 60002, 60002},
        {0, 0, L"1", 60002, 60002},
    };
    for (const auto& c : cases) {
        const CDBFieldLink link = Column(c.type, c.size);
        EXPECT_EQ(c.whole, link.CheckLongConversion(c.list)) << c.type << " [" << c.list << "]";
        EXPECT_EQ(c.yesNo, link.CheckBitConversion(c.list)) << c.type << " [" << c.list << "]";
    }
}

TEST(DBFieldLinkTest, ALoneMinusIsNoWholeNumber) {
    // "-" is one character: nothing is removed, and "-" is not a digit.
    EXPECT_EQ(60015u, Column(4, 0).CheckLongConversion(L"-"));
}

TEST_F(FieldLinksTest, DateConversionChecks) {
    struct Case {
        int sqlType;
        const wchar_t* format;
        int outlookType;
        BOOL ok;
        bool warns;
    } cases[] = {
        {93, L"", 6, TRUE, false},                      // a date-time column needs no format
        {91, L"", 4, TRUE, false},
        {12, L"", 6, FALSE, false},                     // a text column needs a format
        {12, L"%Y-%m-%d %H:%M:%S", 6, TRUE, false},
        {12, L"%Y-%m-%d", 6, TRUE, true},               // the date survives, the time does not
        {12, L"%Y-%m-%d", 4, TRUE, false},
        {12, L"%H:%M", 6, FALSE, false},                // the date is lost
        {12, L"%H:%M:%S", 5, TRUE, false},
        {4, L"%TIME", 6, TRUE, false},                  // seconds since 1970 in a number column
    };
    for (const auto& c : cases) {
        CDBFieldLink link = Column(c.sqlType, 50, c.format);
        COutlookFieldLink field;
        field.m_name = L"Start";
        link.m_outlookLink = &field;
        link.m_warning = L"old";
        EXPECT_EQ(c.ok, link.CheckDateConversion(c.outlookType)) << c.sqlType << " " << c.format;
        if (c.warns)
            EXPECT_EQ(CString(L"Datetime column Start will be converted to a Date value without complete Time info!"),
                      link.m_warning);
        else
            EXPECT_TRUE(link.m_warning.IsEmpty()) << c.format;
    }
}

TEST(DBFieldLinkArrayTest, ColumnDescriptions) {
    CDBFieldLinkArray columns;
    EXPECT_EQ(nullptr, columns.AddFromColumnDescription(L"id\t4\t10\t1"));       // four parts
    EXPECT_EQ(nullptr, columns.AddFromColumnDescription(L"\t4\t10\t1\t1"));      // no name
    CDBFieldLink* id = columns.AddFromColumnDescription(L"id\t4\t10\t1\t1\tignored");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ(CString(L"id"), id->m_columnName);
    EXPECT_EQ(4, id->m_sqlType);
    EXPECT_EQ(10, id->m_size);
    EXPECT_EQ(1, id->m_mandatory);
    EXPECT_EQ(1, id->m_primaryKey);
    CDBFieldLink* name = columns.AddFromColumnDescription(L"Name\t12\tx\t0\t");  // non-numbers count as 0
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(0, name->m_size);
    EXPECT_EQ(0, name->m_primaryKey);
    // The same name (any case) updates the link in place.
    EXPECT_EQ(name, columns.AddFromColumnDescription(L"NAME\t-9\t80\t1\t0"));
    EXPECT_EQ(2, columns.GetSize());
    EXPECT_EQ(CString(L"NAME"), name->m_columnName);
    EXPECT_EQ(-9, name->m_sqlType);
    EXPECT_EQ(80, name->m_size);
    EXPECT_EQ(name, columns.FindLink(L"name"));
    EXPECT_EQ(id, columns.FindLink(L"ID"));
    EXPECT_EQ(nullptr, columns.FindLink(L"other"));
}

TEST(DBFieldLinkArrayTest, ColumnDescriptionPartsKeepASixthText) {
    struct Case {
        const wchar_t* text;
        BOOL parsed;
        const wchar_t* name;
        int sqlType, size, mandatory, key;
        BOOL hasExtra;
        const wchar_t* extra;
    } cases[] = {
        {L"Id\t4\t10\t1\t1", TRUE, L"Id", 4, 10, 1, 1, FALSE, L""},
        {L"Id\t4\t10\t1\t1\t", TRUE, L"Id", 4, 10, 1, 1, TRUE, L""},
        {L"Id\t4\t10\t1\t1\tSELECT 1\tmore", TRUE, L"Id", 4, 10, 1, 1, TRUE, L"SELECT 1"},
        {L"\t\t\t\t", TRUE, L"", 0, 0, 0, 0, FALSE, L""},
        {L"Id\t4\t10\t1", FALSE, L"", 0, 0, 0, 0, FALSE, L""},
        {L"", FALSE, L"", 0, 0, 0, 0, FALSE, L""},
    };
    for (const Case& c : cases) {
        CColumnDescription parts;
        parts.name = L"stale";
        parts.hasExtra = TRUE;
        EXPECT_EQ(c.parsed, ParseColumnDescription(c.text, parts)) << c.text;
        EXPECT_EQ(CString(c.name), parts.name) << c.text;
        EXPECT_EQ(c.sqlType, parts.sqlType) << c.text;
        EXPECT_EQ(c.size, parts.size) << c.text;
        EXPECT_EQ(c.mandatory, parts.mandatory) << c.text;
        EXPECT_EQ(c.key, parts.primaryKey) << c.text;
        EXPECT_EQ(c.hasExtra, parts.hasExtra) << c.text;
        EXPECT_EQ(CString(c.extra), parts.extra) << c.text;
    }
}

TEST(DBFieldLinkArrayTest, SetLinkKeepsTypeAndSizeOfAnExistingLink) {
    CDBFieldLinkArray columns;
    EXPECT_EQ(nullptr, columns.SetLink(L"", L"4", L"0", L"", L""));
    CDBFieldLink* active = columns.SetLink(L"Active", L"-7", L"1", L"0,1[UTC_DB_VALUES]", nullptr);
    ASSERT_NE(nullptr, active);
    EXPECT_EQ(-7, active->m_sqlType);
    EXPECT_EQ(1, active->m_size);
    EXPECT_EQ(CString(L"0,1"), active->m_conversion);
    EXPECT_EQ(1, active->m_utc);
    EXPECT_TRUE(active->GetNewStatement().IsEmpty());
    EXPECT_EQ(active, columns.SetLink(L"ACTIVE", L"12", L"5", L"N,Y", L"'Y'"));
    EXPECT_EQ(CString(L"Active"), active->m_columnName);
    EXPECT_EQ(-7, active->m_sqlType);  // type and size only for a new link
    EXPECT_EQ(1, active->m_size);
    EXPECT_EQ(CString(L"N,Y"), active->m_conversion);
    EXPECT_EQ(0, active->m_utc);
    EXPECT_EQ(CString(L"'Y'"), active->GetNewStatement());
    CDBFieldLink* bare = columns.SetLink(L"Note", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(0, bare->m_sqlType);
    EXPECT_EQ(2, columns.GetSize());
    columns.DeleteAll();
    EXPECT_EQ(0, columns.GetSize());
}

TEST(OutlookFieldLinkTest, TypeNames) {
    const wchar_t* names[] = {L"unknown", L"bit",      L"long",         L"varchar", L"date",   L"time",
                              L"datetime", L"number", L"string array", L"binary",  L"unknown"};
    for (int code = 0; code <= 10; ++code) {
        COutlookFieldLink link;
        link.m_typeCode = code;
        EXPECT_EQ(CString(names[code]), link.GetTypeName()) << code;
    }
    COutlookFieldLink negative;
    negative.m_typeCode = -1;
    EXPECT_EQ(CString(L"unknown"), negative.GetTypeName());
}

TEST_F(FieldLinksTest, MappingChecks) {
    struct Case {
        int typeCode;
        int sqlType, size;
        const wchar_t* conversion;
        UINT id;
    } cases[] = {
        {1, -7, 1, L"0,1", 0},
        {1, -7, 1, L"0,2", 60013},
        {1, 12, 5, L"", 60017},
        {1, 12, 5, L"Y,N[UTC_DB_VALUES]", 0},  // the marker is not part of the list
        {2, 4, 0, L"-1,0", 0},
        {2, 4, 0, L"1.5", 60015},
        {2, 6, 0, L"1.5,abc", 60016},
        {4, -7, 0, L"", 60002},       // a date on a bit column
        {6, -11, 0, L"", 60002},
        {6, -3, 0, L"%Y", 60002},
        {4, 93, 0, L"whatever", 0},   // date columns pass without a look at the conversion
        {5, 92, 0, L"", 0},
        {6, 12, 20, L"", 60010},      // a date in a text column needs a format
        {6, 12, 20, L"%Y-%m-%d %H:%M:%S", 0},
        {5, 1, 20, L"%H:%M", 0},      // a time keeps its time
        {6, 1, 20, L"%H:%M", 60010},  // a date-time loses its date
        {3, 4, 0, L"abc", 0},         // other codes pass
        {8, -7, 0, L"", 0},
    };
    for (const auto& c : cases) {
        CDBFieldLink column = Column(c.sqlType, c.size, c.conversion);
        COutlookFieldLink field;
        field.m_typeCode = c.typeCode;
        field.m_column = &column;
        UINT id = 12345;
        EXPECT_EQ(c.id == 0, field.CheckConversion(&id) != FALSE) << c.typeCode << "/" << c.sqlType << " " << c.conversion;
        EXPECT_EQ(c.id, id) << c.typeCode << "/" << c.sqlType << " " << c.conversion;
        EXPECT_EQ(c.id ? 2 : 0, field.m_state);
        EXPECT_EQ(&field, column.m_outlookLink);
    }
    COutlookFieldLink unmapped;
    unmapped.m_typeCode = 4;
    UINT id = 99;
    EXPECT_TRUE(unmapped.CheckConversion(&id));
    EXPECT_EQ(0u, id);
    EXPECT_EQ(0, unmapped.m_state);
    EXPECT_TRUE(unmapped.CheckConversion(nullptr));
}

TEST(OutlookFieldLinkTest, UserPropertyTypes) {
    struct Case {
        const wchar_t* name;
        int propertyType;
        int code;
        UINT list;
    } cases[] = {
        {L"SentOn", 1, 6, 0},
        {L"sentOn", 1, 3, 0},  // names compare exactly
        {L"CreationTime", 1, 6, 0},
        {L"LastModificationTime", 1, 6, 0},
        {L"ReceivedTime", 1, 6, 0},
        {L"CreationTime", 5, 6, 0},
        {L"Status", 6, 1, 60106},  // yes/no wins over the name
        {L"Color", 3, 7, 60112},
        {L"Complete", 12, 7, 0},
        {L"Price", 14, 7, 0},
        {L"Duration", 7, 2, 0},
        {L"Categories", 11, 8, 0},
        {L"Status", 1, 3, 60103},
        {L"BusyStatus", 3, 7, 60102},
        {L"MeetingStatus", 3, 7, 60107},
        {L"NetMeetingType", 3, 7, 60109},
        {L"BodyFormat", 3, 7, 60104},
        {L"FlagIcon", 3, 7, 60105},
        {L"FlagStatus", 3, 7, 60111},
        {L"RemoteStatus", 3, 7, 60114},
        {L"Anything", 20, 3, 0},
        {L"Anything", 0, 3, 0},
    };
    for (const auto& c : cases) {
        UINT list = 777;
        EXPECT_EQ(c.code, OutlookPropertyToLinkType(c.name, c.propertyType, &list)) << c.name << " " << c.propertyType;
        EXPECT_EQ(c.list, list) << c.name << " " << c.propertyType;
    }
    EXPECT_EQ(6, OutlookPropertyToLinkType(L"SentOn", 1, nullptr));
}

TEST(OutlookFieldLinkArrayTest, SetFindAndColumnLinks) {
    COutlookFieldLinkArray fields;
    EXPECT_EQ(nullptr, fields.SetLink(L"", L"3", L""));
    COutlookFieldLink* busy = fields.SetLink(L"BusyStatus", L"2", L"Free\t0\tBusy\t2");
    ASSERT_NE(nullptr, busy);
    EXPECT_EQ(2, busy->m_typeCode);
    EXPECT_EQ(nullptr, busy->m_column);
    EXPECT_EQ(busy, fields.SetLink(L"busystatus", L"x", nullptr));
    EXPECT_EQ(CString(L"busystatus"), busy->m_name);
    EXPECT_EQ(0, busy->m_typeCode);
    EXPECT_TRUE(busy->m_valueList.IsEmpty());
    EXPECT_EQ(1, fields.GetSize());
    EXPECT_EQ(busy, fields.FindLink(L"BUSYSTATUS"));
    EXPECT_EQ(nullptr, fields.FindLink(L"Subject"));

    CDBFieldLinkArray columns;
    busy->m_column = columns.SetLink(L"Busy", L"4", L"0", L"", nullptr);
    EXPECT_TRUE(fields.IsColumnLinked(L"BUSY"));
    EXPECT_FALSE(fields.IsColumnLinked(L"Subject"));
}

TEST_F(FieldLinksTest, TextsComeFromTheModulesTable) {
    struct Case {
        UINT id;
        const wchar_t* text;
    } cases[] = {
        {60002, L"There is no conversion possible for this kind of database field."},
        {60010, L"Date must be converted from/to a string."},
        {60013, L"One of the values is not a bit (0 or 1)."},
        {60014, L"The size of the value is larger than the size in the database."},
        {60015, L"Only digits are allowed as value."},
        {60016, L"Only digits and decimal symbol are allowed."},
        {60017, L"The value must be converted to a string."},
        {60020, L"Datetime column %s will be converted to a Date value without complete Time info!"},
        {60102, L"Free\t0\tTentative\t1\tBusy\t2\tOutOfOffice\t3"},
        {60103, L"TaskNotStarted\t0\tTaskInProgress\t1\tTaskComplete\t2\tTaskWaiting\t3\tTaskDeferred\t4"},
        {60104, L"FormatUnspecified\t0\tFormatPlain\t1\tFormatHTML\t2\tFormatRichText\t3"},
        {60105, L"NoFlagIcon\t0\tPurpleFlagIcon\t1\tOrangeFlagIcon\t2\tGreenFlagIcon\t3\tYellowFlagIcon\t4\t"
                L"BlueFlagIcon\t5\tRedFlagIcon\t6"},
        {60106, L"FALSE\t0\tTRUE\t1"},
        {60107, L"NonMeeting\t0\tMeeting\t1\tMeetingReceived\t3\tMeetingCanceled\t5"},
        {60109, L"NetMeeting\t0\tNetShow\t1\tExchangeConferencing\t2"},
        {60111, L"NoFlag\t0\tFlagComplete\t1\tFlagMarked\t2"},
        {60112, L"Blue\t0\tGreen\t1\tPink\t2\tYellow\t3\tWhite\t4"},
        {60114, L"RemoteStatusNone\t0\tUnMarked\t1\tMarkedForDownload\t2\tMarkedForCopy\t3\tMarkedForDelete\t4"},
    };
    for (const auto& c : cases) {
        CString text;
        ASSERT_TRUE(m_app->LoadMessageText(text, c.id)) << c.id;
        EXPECT_EQ(CString(c.text), text) << c.id;
    }
}

}  // namespace
