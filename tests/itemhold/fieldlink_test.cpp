// Field link conversions in both directions: column types, empty and no-date values,
// truncation with its warning, decimal commas, lists, key values, date-time tolerance and
// dates under two regional settings and time zones.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "com/oledate.h"
#include "com/safearray.h"
#include "framework/core/adminoptions.h"
#include "framework/core/core_test_util.h"
#include "framework/core/regional_fixture.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/sessiondata.h"
#include "support/text.h"

namespace {

using itemhold::CDB_FieldLink;
using itemhold::kNoDate;
using orvtest::ItemholdAppTest;

using orvtest::Narrow;

CDB_FieldLink MakeLink(int sqlType, int size, LPCTSTR conversion) {
    CDB_FieldLink link;
    link.m_sqlType = sqlType;
    link.m_columnSize = size;
    link.m_outlookFieldName = L"Subject";
    link.SetConversion(conversion);
    return link;
}

class FieldLinkTest : public ItemholdAppTest {};

TEST_F(FieldLinkTest, ConvertToDBValueByColumnType) {
    struct Case { int sqlType; int size; LPCTSTR conversion; LPCTSTR in; LPCTSTR out; int warnings; };
    const Case cases[] = {
        {12, 0, L"", L"", L"", 0},
        {12, 0, L"", L"abc  ", L"abc", 0},
        {12, 0, L"", L"abc \t ", L"abc", 0},           // trailing blanks and tabs go
        {12, 0, L"", L"abc\t", L"abc\t", 0},           // a tab alone stays
        {-9, 10, L"", L"123456789012345", L"1234567890", 1},
        {1, 3, L"", L"abc", L"abc", 0},
        {-1, 0, L"", L"1,5", L"1,5", 0},
        {8, 0, L"", L"1,5", L"1.5", 0},
        {3, 0, L"", L"1.234,5", L"1.234.5", 0},
        {4, 0, L"", L"1,5", L"1,5", 0},
        {-5, 0, L"", L"-12", L"-12", 0},
        {-7, 0, L"", L"1 ", L"1 ", 0},
        {93, 0, L"", L"20010203 04:05:06", L"20010203 04:05:06", 0},
        {91, 0, L"", L"20010203", L"20010203", 0},
        {92, 0, L"", L"04:05:06", L"04:05:06", 0},
        {93, 0, L"", L"no date", L"45010101 00:00:00", 0},
        {92, 0, L"%H:%M", L"no time", L"00:00:00", 0},
    };
    for (const Case& c : cases) {
        CDB_FieldLink link = MakeLink(c.sqlType, c.size, c.conversion);
        EXPECT_EQ(Narrow(link.ConvertToDBValue(c.in, nullptr)), Narrow(c.out)) << Narrow(c.in) << " type " << c.sqlType;
        EXPECT_EQ(link.m_warnings.GetSize(), c.warnings) << Narrow(c.in);
    }
}

TEST_F(FieldLinkTest, TruncationWarningNamesFieldAndLengths) {
    CDB_FieldLink link = MakeLink(12, 10, L"");
    EXPECT_EQ(Narrow(link.ConvertToDBValue(L"abcdefghijklmno", nullptr)), "abcdefghij");
    ASSERT_EQ(link.m_warnings.GetSize(), 1);
    EXPECT_EQ(Narrow(link.m_warnings[0]),
              "Field:Subject. Outlook value length 15, Max.dB column length 10. String truncated.");
}

TEST_F(FieldLinkTest, SmtpWithoutItemWarnsAndGoesOnAsText) {
    CDB_FieldLink link = MakeLink(12, 4, L"SMTP");
    EXPECT_EQ(Narrow(link.ConvertToDBValue(L"Jane Doe ", nullptr)), "Jane");
    ASSERT_EQ(link.m_warnings.GetSize(), 2);
    EXPECT_EQ(Narrow(link.m_warnings[0]), "Wrong SMTP param");
    // "smtp" is no SMTP request
    CDB_FieldLink lower = MakeLink(12, 0, L"smtp");
    EXPECT_EQ(Narrow(lower.ConvertToDBValue(L"Jane", nullptr)), "Jane");
    EXPECT_EQ(lower.m_warnings.GetSize(), 0);
}

// Session data without an Outlook session: SMTP resolution gives the text back.
class NoOutlookSession : public itemhold::CSyncSessionData {
public:
    ::CExchangeFolderInfo* GetFolderInfo() override { return &folder; }
    const ::COutlookUserInfo* GetOutlookUserInfo() override { return &user; }
    BOOL StorePrimKeys(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, BOOL&) override { return FALSE; }
    BOOL ReadPrimKeys(LPCTSTR, CString&, CString&) override { return FALSE; }
    ::CExchangeFolderInfo folder;
    ::COutlookUserInfo user;
};

TEST_F(FieldLinkTest, SmtpResultIsStoredAsResolved) {
    NoOutlookSession session;
    itemhold::COutlookItemWrapper item(&session);
    CDB_FieldLink link = MakeLink(12, 4, L"SMTP");
    // the resolver's answer is neither trimmed nor cut
    EXPECT_EQ(Narrow(link.ConvertToDBValue(L"Jane Doe ", &item)), "Jane Doe ");
    EXPECT_EQ(link.m_warnings.GetSize(), 0);
    // the item of a running MAPI read resolves when the caller gives none
    link.m_pReadingItem = &item;
    EXPECT_EQ(Narrow(link.ConvertToDBValue(L"Jane Doe", nullptr)), "Jane Doe");
    EXPECT_EQ(link.m_warnings.GetSize(), 0);
}

TEST_F(FieldLinkTest, UtcMarkerRemovedEverywhere) {
    CDB_FieldLink link;
    link.SetConversion(L"[UTC_DB_VALUES]%d.%m.%Y[UTC_DB_VALUES] %H:%M");
    EXPECT_EQ(Narrow(link.m_conversion), "%d.%m.%Y %H:%M");
    EXPECT_EQ(link.m_utcValues, 1);
    link.SetConversion(L"%d.%m.%Y");
    EXPECT_EQ(link.m_utcValues, 0);
}

TEST_F(FieldLinkTest, ReadOnlyTagsFromTheModuleSet) {
    CDB_FieldLink link;
    link.SetMapiTag(0x00360003, 0);
    EXPECT_EQ(link.m_readOnlyTag, 1);
    link.SetMapiTag(0x0037001F, 0);
    EXPECT_EQ(link.m_readOnlyTag, 0);
    link.SetMapiTag(0x0037001F, 1);
    EXPECT_EQ(link.m_readOnlyTag, 1);
    EXPECT_TRUE(link.IsMapiPropertyAccess(nullptr));
    link.SetMapiTag(0, 0);
    EXPECT_FALSE(link.IsMapiPropertyAccess(nullptr));
}

TEST_F(FieldLinkTest, ListsBothWays) {
    CDB_FieldLink yesNo = MakeLink(12, 0, L"No,Yes");
    EXPECT_EQ(Narrow(yesNo.EnumToText(0)), "No");
    EXPECT_EQ(Narrow(yesNo.EnumToText(1)), "Yes");
    EXPECT_EQ(Narrow(yesNo.EnumToText(5)), "");
    EXPECT_EQ(yesNo.TextToEnum(L"yes"), 1);
    EXPECT_EQ(yesNo.TextToEnum(L"maybe"), 0);
    EXPECT_THROW(yesNo.EnumToText(-1), CException*);

    CDB_FieldLink plain = MakeLink(4, 0, L"");
    EXPECT_EQ(Narrow(plain.EnumToText(42)), "42");
    EXPECT_EQ(plain.TextToEnum(L"17abc"), 17);
    EXPECT_EQ(plain.TextToEnum(L""), 0);
    EXPECT_EQ(plain.TextToEnum(L"abc"), 0);

    CDB_FieldLink sensitivity = MakeLink(12, 0, L"Normal,Personal,Private,Confidential");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sensitivity.TextToEnum(sensitivity.EnumToText(i)), i);
}

TEST_F(FieldLinkTest, KeyValues) {
    struct Case { int sqlType; LPCTSTR text; BOOL valid; };
    const Case cases[] = {
        {4, L"12", TRUE}, {4, L"-12", TRUE}, {-5, L"-", FALSE}, {4, L"--12", FALSE}, {4, L"1-2", FALSE},
        {5, L"+3", FALSE}, {4, L"", FALSE}, {2, L"12.5.3", TRUE}, {3, L"1,5", TRUE}, {8, L".,", FALSE},
        {8, L"1e5", FALSE}, {-11, L"A1234567-1234-1234-1234-123456789012", TRUE}, {-11, L"-123", FALSE},
        {-7, L"1", TRUE}, {-7, L"2", FALSE}, {-7, L"10", FALSE}, {12, L"anything", TRUE}, {93, L"x", TRUE},
        {9, L"20010203", TRUE},
    };
    for (const Case& c : cases) {
        CDB_FieldLink link = MakeLink(c.sqlType, 0, L"");
        link.m_key = 1;
        EXPECT_EQ(link.IsValidKeyValue(c.text), c.valid) << Narrow(c.text) << " type " << c.sqlType;
    }
    CDB_FieldLink notKey = MakeLink(4, 0, L"");
    EXPECT_FALSE(notKey.IsValidKeyValue(L"12"));
}

TEST_F(FieldLinkTest, SameDateTimeWithTolerance) {
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"MaxTimeDifferenceSeconds", 5);
    CDB_FieldLink link;
    EXPECT_TRUE(link.IsSameDateTime(L"20010203 04:05:06", L"20010203 04:05:11"));
    EXPECT_FALSE(link.IsSameDateTime(L"20010203 04:05:06", L"20010203 04:05:12"));
    EXPECT_FALSE(link.IsSameDateTime(L"20010203 04:05:06", L"20010204 04:05:06"));
    EXPECT_TRUE(link.IsSameDateTime(L"0405", L"0405"));
    EXPECT_FALSE(link.IsSameDateTime(L"04:05:06", L"04:05:07"));  // 16 characters or less: equal only
    // read once per link
    m_app->WriteProfileInt(GetAdminOptionsSection(), L"MaxTimeDifferenceSeconds", 0);
    EXPECT_TRUE(link.IsSameDateTime(L"20010203 04:05:06", L"20010203 04:05:11"));

    m_app->WriteProfileInt(GetAdminOptionsSection(), L"MaxTimeDifferenceSeconds", -4);
    CDB_FieldLink fresh;
    EXPECT_EQ(fresh.GetMaxTimeDifferenceSeconds(), 1);
    EXPECT_EQ(static_cast<int>(m_app->GetProfileInt(GetAdminOptionsSection(), L"MaxTimeDifferenceSeconds", -9)), 1);
}

SAFEARRAY* TextSafeArray(std::initializer_list<LPCWSTR> items) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(items.size()));
    LONG i = 0;
    for (LPCWSTR item : items) {
        BSTR text = SysAllocString(item);
        SafeArrayPutElement(array, &i, text);
        SysFreeString(text);
        ++i;
    }
    return array;
}

TEST_F(FieldLinkTest, VariantsByType) {
    CDB_FieldLink list = MakeLink(12, 0, L"No,Yes");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    EXPECT_EQ(Narrow(list.VariantToDBValue(v, nullptr)), "Yes");
    v.boolVal = VARIANT_FALSE;
    EXPECT_EQ(Narrow(list.VariantToDBValue(v, nullptr)), "No");

    CDB_FieldLink number = MakeLink(8, 0, L"");
    v.vt = VT_I4;
    v.lVal = -7;
    EXPECT_EQ(Narrow(number.VariantToDBValue(v, nullptr)), "-7");
    v.vt = VT_R8;
    v.dblVal = 1.5;
    EXPECT_EQ(Narrow(number.VariantToDBValue(v, nullptr)), "1.500000");
    v.vt = VT_CY;
    v.cyVal.int64 = -123456;  // -12.3456
    EXPECT_EQ(Narrow(number.VariantToDBValue(v, nullptr)), "-12.345600");
    v.vt = VT_I1;
    v.cVal = 'x';
    CDB_FieldLink text = MakeLink(12, 0, L"");
    EXPECT_EQ(Narrow(text.VariantToDBValue(v, nullptr)), "x");
    v.vt = VT_EMPTY;
    EXPECT_EQ(Narrow(text.VariantToDBValue(v, nullptr)), "");

    VARIANT a;
    VariantInit(&a);
    a.vt = VT_ARRAY | VT_BSTR;
    a.parray = TextSafeArray({L"", L"a", L"b"});
    EXPECT_EQ(Narrow(text.VariantToDBValue(a, nullptr)), "a,b");
    VariantClear(&a);
    a.vt = VT_ARRAY | VT_BSTR;
    a.parray = TextSafeArray({L"a", L"", L"b"});
    EXPECT_EQ(Narrow(text.VariantToDBValue(a, nullptr)), "a,,b");
    CDB_FieldLink keywords = MakeLink(12, 0, L"; ");
    EXPECT_EQ(Narrow(keywords.VariantToDBValue(a, nullptr)), "a; ; b");
    VariantClear(&a);

    a.vt = VT_ARRAY | VT_UI1;
    a.parray = SafeArrayCreateVector(VT_UI1, 0, 5);
    void* data = nullptr;
    SafeArrayAccessData(a.parray, &data);
    memcpy(data, "ab\0cd", 5);
    SafeArrayUnaccessData(a.parray);
    EXPECT_EQ(Narrow(text.VariantToDBValue(a, nullptr)), "ab");
    VariantClear(&a);
}

TEST_F(FieldLinkTest, NoDateAndEmptyValues) {
    for (int type : {1, 12, 4, 8, 9, 91, 92, 93, -2, 0}) {
        CDB_FieldLink link = MakeLink(type, 0, L"%d.%m.%Y");
        link.m_utcValues = 1;
        EXPECT_EQ(Narrow(link.DateToDBValue(kNoDate, -1)), "") << type;
        EXPECT_EQ(link.DBValueToDate(L"", -1), kNoDate) << type;
    }
    // a date for a character column without a format gives an empty text
    CDB_FieldLink noFormat = MakeLink(12, 0, L"");
    EXPECT_EQ(Narrow(noFormat.DateToDBValue(COleDateTime(2001, 2, 3, 4, 5, 6).m_dt, -1)), "");
    // a text that a date-time column cannot read is a conversion error
    CDB_FieldLink column = MakeLink(93, 0, L"");
    try {
        column.DBValueToDate(L"tomorrow", -1);
        FAIL() << "no conversion error";
    } catch (COleDispatchException* e) {
        EXPECT_EQ(e->m_wCode, 11000);
        EXPECT_EQ(Narrow(e->m_strDescription), "Conversion error, Invalid value:tomorrow");
        e->Delete();
    }
}

// A time part out of range is a text the column cannot read: the conversion error (or the
// no-date value), never the field information's own failure.
TEST_F(FieldLinkTest, TimePartsOutOfRangeAreUnreadable) {
    const struct {
        int type;
        LPCTSTR text;
    } cases[] = {{92, L"24:59"}, {92, L"10:75"}, {93, L"20010203 25:00:00"}, {93, L"20010203 04:05:61"}};
    for (const auto& c : cases) {
        CDB_FieldLink link = MakeLink(c.type, 0, L"");
        bool conversionError = false;
        double date = 0;
        try {
            date = link.DBValueToDate(c.text, -1);
        } catch (COleDispatchException* e) {
            EXPECT_EQ(e->m_wCode, 11000) << Narrow(c.text);
            conversionError = true;
            e->Delete();
        } catch (const CAtlException&) {
            ADD_FAILURE() << "the field information's failure escaped for " << Narrow(c.text);
            continue;
        }
        EXPECT_TRUE(conversionError || date == kNoDate) << Narrow(c.text);
    }
    // Two texts of one length whose times cannot be read are not the same time.
    CDB_FieldLink link = MakeLink(93, 0, L"");
    EXPECT_FALSE(link.IsSameDateTime(L"20010203 04:305:00", L"20010203 04:306:00"));
}

// A link whose item read fails, and one whose read succeeds.
class CFailingLink : public CDB_FieldLink {
public:
    BOOL GetItemValue(CString&, itemhold::COutlookItemWrapper*) override {
        AfxThrowOleDispatchException(11000, L"read failed");
    }
};
class CReadingLink : public CDB_FieldLink {
public:
    BOOL GetItemValue(CString& value, itemhold::COutlookItemWrapper*) override {
        value = L"value";
        return TRUE;
    }
};

TEST_F(FieldLinkTest, TryGetItemValueTurnsFailuresIntoText) {
    CFailingLink failing;
    CString value, error;
    EXPECT_FALSE(failing.TryGetItemValue(value, nullptr, &error));
    EXPECT_NE(Narrow(error).find("read failed"), std::string::npos);
    EXPECT_FALSE(failing.TryGetItemValue(value, nullptr, nullptr));
    CReadingLink reading;
    error.Empty();
    EXPECT_TRUE(reading.TryGetItemValue(value, nullptr, &error));
    EXPECT_EQ(Narrow(value), "value");
    EXPECT_TRUE(error.IsEmpty());
}

// Dates under two regional settings and two time zones.
struct LinkDateSetting {
    const char* tz;
    int winterHours;
    orvtest::RegionalSettings regional;
};

class FieldLinkDates : public ItemholdAppTest, public ::testing::WithParamInterface<LinkDateSetting> {
protected:
    void SetUp() override {
        ItemholdAppTest::SetUp();
        orvtest::ApplyRegionalSettings(GetParam().regional);
    }
    void TearDown() override {
        orvtest::ClearRegionalSettings();
        ItemholdAppTest::TearDown();
    }
    orvtest::TimeZoneScope m_zone{GetParam().tz};
};

TEST_P(FieldLinkDates, DatesBothWaysByColumnType) {
    const double when = COleDateTime(2001, 2, 3, 14, 5, 6).m_dt;
    struct Case { int sqlType; int size; LPCTSTR conversion; LPCTSTR text; };
    const Case cases[] = {
        {93, 0, L"", L"20010203 14:05:06"},
        {11, 0, L"", L"20010203 14:05:06"},
        {12, 0, L"%d.%m.%Y %H:%M:%S", L"03.02.2001 14:05:06"},
        {-9, 0, L"%Y-%m-%d %H:%M:%S", L"2001-02-03 14:05:06"},
        {4, 0, L"%TIME", nullptr},
        {8, 0, L"%Y%m%d%H%M%S", L"20010203140506"},
    };
    for (const Case& c : cases) {
        CDB_FieldLink link = MakeLink(c.sqlType, c.size, c.conversion);
        const CString text = link.DateToDBValue(when, -1);
        if (c.text) {
            EXPECT_EQ(Narrow(text), Narrow(c.text)) << c.sqlType;
        }
        EXPECT_NEAR(link.DBValueToDate(text, -1), when, 1.0 / 86400 / 2) << Narrow(text);
    }
    CDB_FieldLink date = MakeLink(91, 0, L"");
    EXPECT_EQ(Narrow(date.DateToDBValue(when, -1)), "20010203");
    EXPECT_EQ(date.DBValueToDate(L"20010203", -1), COleDateTime(2001, 2, 3, 0, 0, 0).m_dt);
    CDB_FieldLink time = MakeLink(92, 0, L"");
    EXPECT_EQ(Narrow(time.DateToDBValue(when, -1)), "14:05:06");
    EXPECT_NEAR(time.DBValueToDate(L"14:05:06", -1), COleDateTime(1899, 12, 30, 14, 5, 6).m_dt, 1e-6);
    // a character column cuts the formatted date to its size, without a warning
    CDB_FieldLink cut = MakeLink(12, 10, L"%d.%m.%Y %H:%M");
    EXPECT_EQ(Narrow(cut.DateToDBValue(when, -1)), "03.02.2001");
    EXPECT_EQ(cut.m_warnings.GetSize(), 0);
}

TEST_P(FieldLinkDates, OutlookTextIntoDateColumns) {
    // the format's mask settles the order of day and month whatever the regional setting
    CDB_FieldLink dayFirst = MakeLink(93, 0, L"%d.%m.%Y");
    EXPECT_EQ(Narrow(dayFirst.ConvertToDBValue(L"03.02.2001 14:05", nullptr)), "20010203 14:05:00");
    CDB_FieldLink dateOnly = MakeLink(91, 0, L"%d.%m.%Y");
    EXPECT_EQ(Narrow(dateOnly.ConvertToDBValue(L"03.02.2001", nullptr)), "20010203");
    // and back: the column text shown with the format
    CDB_FieldLink shown = MakeLink(93, 0, L"%d.%m.%Y %H:%M");
    EXPECT_EQ(Narrow(shown.DBValueToOutlookText(L"20010203 14:05:06")), "03.02.2001 14:05");
    EXPECT_EQ(Narrow(shown.DBValueToOutlookText(L"")), "");
    CDB_FieldLink plain = MakeLink(12, 0, L"%d.%m.%Y");
    EXPECT_EQ(Narrow(plain.DBValueToOutlookText(L"20010203 14:05:06")), "20010203 14:05:06");
}

TEST_P(FieldLinkDates, UtcValuesMoveByTheZoneOffset) {
    const int offset = GetParam().winterHours;
    const double local = COleDateTime(2001, 2, 3, 12, 0, 0).m_dt;
    CDB_FieldLink link = MakeLink(93, 0, L"[UTC_DB_VALUES]");
    const CString text = link.DateToDBValue(local, -1);
    CString expected;
    expected.Format(L"20010203 %02d:00:00", 12 - offset);
    EXPECT_EQ(Narrow(text), Narrow(expected));
    EXPECT_NEAR(link.DBValueToDate(text, -1), local, 1e-6);
    EXPECT_EQ(Narrow(link.ConvertToDBValue(L"20010203 12:00:00", nullptr)), Narrow(expected));
    expected.Format(L"20010203 %02d:00:00", 12 + offset);
    EXPECT_EQ(Narrow(link.DBValueToOutlookText(L"20010203 12:00:00")), Narrow(expected));
    // a time alone moves on 1899-12-30 and keeps only its time of day; a date alone keeps its date
    CDB_FieldLink time = MakeLink(92, 0, L"[UTC_DB_VALUES]%H:%M");
    expected.Format(L"%02d:30:00", (24 - offset) % 24);  // 00:30 local: the day before in UTC east of Greenwich
    EXPECT_EQ(Narrow(time.ConvertToDBValue(L"00:30", nullptr)), Narrow(expected));
    CDB_FieldLink date = MakeLink(91, 0, L"[UTC_DB_VALUES]%d.%m.%Y");
    EXPECT_EQ(Narrow(date.ConvertToDBValue(L"03.02.2001", nullptr)), offset > 0 ? "20010202" : "20010203");
    // the no-date value is never shifted
    EXPECT_EQ(Narrow(link.DateToDBValue(kNoDate, -1)), "");
}

INSTANTIATE_TEST_SUITE_P(Regional, FieldLinkDates,
                         ::testing::Values(LinkDateSetting{"CET-1CEST,M3.5.0,M10.5.0/3", 1,
                                                   {L"dd.MM.yyyy", L".", L"1", "DMY"}},
                                           LinkDateSetting{"EST5EDT,M3.2.0,M11.1.0", -5,
                                                   {L"M/d/yyyy", L":", L"0", "MDY12h"}}),
                         [](const auto& info) { return std::string(info.param.regional.name); });

}  // namespace
