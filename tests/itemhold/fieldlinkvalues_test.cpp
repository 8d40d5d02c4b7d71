// Field link values written into real items of the emulated object model and read back: the
// standard properties by field id, user-defined properties of every type, properties by name,
// session pseudo-fields, the HTML body, the comparison before a write and its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "base/codepage.h"
#include "base/exceptions.h"
#include "com/comvariant.h"
#include "com/oledate.h"
#include "com/safearray.h"
#include "itemhold/fieldlink.h"
#include "itemhold/itemhelpers.h"
#include "itemhold/itemwrapper.h"
#include "itemhold/standardfields.h"
#include "item_fixture.h"
#include "support/text.h"

namespace {

using namespace itemhold;
using oltest::Obj;
using oltest::Ptr;
namespace ol = orv::outlook;

using orvtest::Narrow;

// The parts of a link that decide how its value travels.
struct LinkSetup {
    int fieldId;
    LPCTSTR name = L"";
    int sqlType = 12;
    LPCTSTR conversion = L"";
    int outlookFieldType = 3;
    int propertyType = 0;
    int itemType = 2;
};

CDB_FieldLink MakeLink(const LinkSetup& setup) {
    CDB_FieldLink link;
    link.m_fieldId = setup.fieldId;
    link.m_outlookFieldName = setup.name;
    link.m_sqlType = setup.sqlType;
    link.SetConversion(setup.conversion);
    link.m_outlookFieldType = setup.outlookFieldType;
    link.m_propertyType = setup.propertyType;
    link.m_itemType = setup.itemType;
    return link;
}

// Whether two scalar VARIANTs hold the same type and value.
bool SameValue(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
    case VT_BSTR: return std::wstring(a.bstrVal ? a.bstrVal : L"") == std::wstring(b.bstrVal ? b.bstrVal : L"");
    case VT_I4: return a.lVal == b.lVal;
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_DATE: return a.date == b.date;
    case VT_BOOL: return a.boolVal == b.boolVal;
    case VT_CY: return a.cyVal.int64 == b.cyVal.int64;
    default: return false;
    }
}

// The text of a framework exception (deleted), empty when none was raised.
template <class F>
std::string RaisedText(F&& call) {
    try {
        call();
    } catch (CException* e) {
        wchar_t text[512] = {};
        e->GetErrorMessage(text, 512);
        e->Delete();
        return Narrow(std::wstring(text));
    }
    return std::string();
}

class FieldLinkValuesTest : public itemtest::ItemOutlookTest {
protected:
    void SetUp() override {
        ItemOutlookTest::SetUp();
        m_app = std::make_unique<orvtest::CTestItemholdApp>();
        ASSERT_TRUE(m_app->InitInstance());
    }
    void TearDown() override {
        CDB_FieldLink::SetComparisonTrace(FALSE);
        m_app->ExitInstance();
        m_app.reset();
        ItemOutlookTest::TearDown();
    }
    // A saved item of the folder; the session gets the folder's item type.
    Obj SavedItem(LONG folder, LONG type) {
        session.m_nItemType = static_cast<int>(type);
        return ItemOutlookTest::SavedItem(folder, type);
    }
    Obj SavedContact() { return SavedItem(ol::olFolderContacts, ol::olContactItem); }
    static bool Saved(const Obj& item) {
        oltest::Result r = item.get(L"Saved");
        return r.value.vt == VT_BOOL && r.value.boolVal == VARIANT_TRUE;
    }
    // A user property's value as the object model gives it (VT_EMPTY when there is none).
    static _variant_t UserValue(const Obj& item, const wchar_t* name) {
        Obj found(item.obj(L"UserProperties").get(L"Find", {name}));
        return found ? found.get(L"Value").value : _variant_t();
    }

    std::unique_ptr<orvtest::CTestItemholdApp> m_app;
};

TEST_F(FieldLinkValuesTest, StandardPropertiesTravelBothWaysThroughAContact) {
    struct Case {
        LinkSetup link;
        LPCTSTR written;
        const wchar_t* property;  // as the object model shows it
        _variant_t expected;
        LPCTSTR read;
    };
    const Case cases[] = {
        {{61549, L"First Name"}, L"Jane", L"FirstName", _variant_t(L"Jane"), L"Jane"},
        {{61521, L"Notes"}, L"Line one\r\n\r\n  ", L"Body", _variant_t(L"Line one\r\n\r\n  "), L"Line one"},
        {{61598, L"Subject"}, L"Hello", L"Subject", _variant_t(L"Hello"), L"Hello"},
        {{57400, L"Message Class(Form Description)"}, L"IPM.Contact.Custom", L"MessageClass",
         _variant_t(L"IPM.Contact.Custom"), L"IPM.Contact.Custom"},
        {{61520, L"Birthday", 91, L"", 4}, L"20010203", L"Birthday", _variant_t(COleDateTime(2001, 2, 3, 0, 0, 0).m_dt, VT_DATE),
         L"20010203"},
        {{61565, L"Importance", 12, L"Low,Normal,High", 2}, L"High", L"Importance", _variant_t(2L), L"High"},
        {{61552, L"Gender", 4, L"", 2}, L"2", L"Gender", _variant_t(2L), L"2"},
        {{61570, L"Journal", 12, L"No,Yes", 1}, L"Yes", L"Journal", _variant_t(true), L"Yes"},
        {{61570, L"Journal", 12, L"No,Yes", 1}, L"No", L"Journal", _variant_t(false), L"No"},
        {{61602, L"Unread", -7, L"", 1}, L"1", L"UnRead", _variant_t(true), L"1"},
        {{61602, L"Unread", -7, L"", 1}, L"0", L"UnRead", _variant_t(false), L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(CString(c.property)) + " <- " + Narrow(CString(c.written)));
        Obj item = SavedContact();
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, item);
        CDB_FieldLink link = MakeLink(c.link);
        EXPECT_TRUE(link.SetItemValue(c.written, &wrapper, FALSE));
        EXPECT_EQ(1, link.m_written);
        EXPECT_TRUE(SameValue(c.expected, item.get(c.property).value));
        CString read;
        EXPECT_TRUE(link.GetItemValue(read, &wrapper));
        EXPECT_EQ(Narrow(CString(c.read)), Narrow(read));
        EXPECT_EQ(0, link.m_warnings.GetSize());
    }
}

// Every scalar entry of the table reaches the property of its DISPID and reads back.
TEST_F(FieldLinkValuesTest, EveryScalarEntryOfTheTableRoundTrips) {
    Obj item = SavedContact();
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    int checked = 0;
    for (const CStandardField& field : StandardFields()) {
        CString value;
        int sqlType = 12, fieldType = 3;
        switch (field.kind) {
        case EStandardValue::Text:
        case EStandardValue::Body: value.Format(L"v%u", field.fieldId); break;
        case EStandardValue::Date: value = L"20100708", sqlType = 91, fieldType = 4; break;
        case EStandardValue::Number: value = L"1", sqlType = 4, fieldType = 2; break;
        case EStandardValue::YesNo: value = L"1", sqlType = 4, fieldType = 1; break;
        default: continue;  // composite, read-only or read through the wrapper
        }
        CDB_FieldLink link = MakeLink({static_cast<int>(field.fieldId), field.property, sqlType, L"", fieldType});
        ASSERT_TRUE(link.SetItemValue(value, &wrapper, FALSE)) << Narrow(CString(field.property));
        CString read;
        ASSERT_TRUE(link.GetItemValue(read, &wrapper));
        EXPECT_EQ(Narrow(value), Narrow(read)) << Narrow(CString(field.property));
        ++checked;
    }
    EXPECT_EQ(98, checked);
}

TEST_F(FieldLinkValuesTest, IdsWithoutAWriteEntryWriteNothing) {
    Obj item = SavedContact();
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    for (int id : {33063, 61796, 33073, 33067, 4711}) {
        CDB_FieldLink link = MakeLink({id, L"Pseudo"});
        EXPECT_TRUE(link.SetItemValue(L"anything", &wrapper, FALSE)) << id;
        EXPECT_EQ(1, link.m_written) << id;
    }
    EXPECT_TRUE(Saved(item));
    // without an item: nothing, and the written flag cleared
    CDB_FieldLink link = MakeLink({61549, L"First Name"});
    link.m_written = 1;
    EXPECT_FALSE(link.SetItemValue(L"Jane", nullptr, FALSE));
    EXPECT_EQ(0, link.m_written);
    // a wrapper without an item skips the put and answers TRUE
    COutlookItemWrapper empty(&session);
    EXPECT_TRUE(link.SetItemValue(L"Jane", &empty, FALSE));
}

TEST_F(FieldLinkValuesTest, CompareFirstLeavesAnEqualItemAlone) {
    Obj item = SavedContact();
    ASSERT_EQ(S_OK, item.put(L"FirstName", L"Jane"));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    CDB_FieldLink link = MakeLink({61549, L"First Name"});
    link.m_written = 1;
    EXPECT_TRUE(link.SetItemValue(L"Jane", &wrapper, TRUE));
    EXPECT_EQ(0, link.m_written);
    EXPECT_TRUE(Saved(item));

    EXPECT_TRUE(link.SetItemValue(L"John", &wrapper, TRUE));
    EXPECT_EQ(1, link.m_written);
    EXPECT_EQ(L"John", item.text(L"FirstName"));

    // writes not tracked: the flag is left as it is
    link.m_trackWrites = 0;
    link.m_written = 0;
    EXPECT_TRUE(link.SetItemValue(L"Jim", &wrapper, TRUE));
    EXPECT_EQ(0, link.m_written);
    EXPECT_EQ(L"Jim", item.text(L"FirstName"));
}

TEST_F(FieldLinkValuesTest, ComparisonRules) {
    struct Case {
        LinkSetup link;
        const wchar_t* property;
        _variant_t itemValue;
        LPCTSTR dbValue;
        bool equal;
    };
    const Case cases[] = {
        {{61549, L"First Name"}, L"FirstName", _variant_t(L""), L"", true},
        {{61549, L"First Name"}, L"FirstName", _variant_t(L""), L"Jane", false},
        {{61549, L"First Name"}, L"FirstName", _variant_t(L"Jane"), L"", false},
        {{61549, L"First Name"}, L"FirstName", _variant_t(L"Jane"), L"jane", false},  // case counts
        {{61549, L"First Name"}, L"FirstName", _variant_t(L"Jane"), L"Jane", true},
        {{61531, L"Business Home Page"}, L"BusinessHomePage", _variant_t(L"http://www.example.com"),
         L"www.example.com", true},
        {{61609, L"Personal Home Page"}, L"PersonalHomePage", _variant_t(L"https://example.org"), L"example.org", true},
        {{61531, L"Business Home Page"}, L"BusinessHomePage", _variant_t(L"http://www.example.com/a"),
         L"www.example.com", false},
        {{61549, L"First Name"}, L"FirstName", _variant_t(L"http://x"), L"x", false},  // no home page
        {{61576, L"Mobile Phone"}, L"MobileTelephoneNumber", _variant_t(L"+41 44 123 45 67"), L"+41441234567", true},
        {{61532, L"Business Phone"}, L"BusinessTelephoneNumber", _variant_t(L"044 123"), L"044123", true},
        {{61600, L"Telex"}, L"TelexNumber", _variant_t(L"+41 44 123 45 67"), L"+41441234567", false},
        {{61576, L"Mobile Phone"}, L"MobileTelephoneNumber", _variant_t(L"044 123"), L"044 124", false},
        // a date field compares dates: the column's date-time text against the date alone
        {{61520, L"Birthday", 93, L"", 4}, L"Birthday", _variant_t(COleDateTime(2001, 2, 3, 0, 0, 0).m_dt, VT_DATE),
         L"20010203", true},
        {{61520, L"Birthday", 93, L"", 4}, L"Birthday", _variant_t(COleDateTime(2001, 2, 3, 0, 0, 0).m_dt, VT_DATE),
         L"20010204", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(CString(c.property)) + " / " + Narrow(CString(c.dbValue)));
        Obj item = SavedContact();
        ASSERT_EQ(S_OK, item.put(c.property, c.itemValue));
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, item);
        CDB_FieldLink link = MakeLink(c.link);
        EXPECT_EQ(c.equal, link.IsItemValueEqual(c.dbValue, &wrapper) != FALSE);
        EXPECT_EQ(0, link.m_warnings.GetSize());
    }
}

TEST_F(FieldLinkValuesTest, NumbersCompareAsNumbersOnlyWhenBothAreNumbers) {
    Obj appointment = SavedItem(ol::olFolderCalendar, ol::olAppointmentItem);
    ASSERT_EQ(S_OK, appointment.put(L"BusyStatus", 2L));
    Obj user = appointment.obj(L"UserProperties").obj(L"Add", {L"Score", 3L});
    ASSERT_EQ(S_OK, user.put(L"Value", 12.7));
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, appointment);
    struct Case {
        LinkSetup link;
        LPCTSTR dbValue;
        bool equal;
    } cases[] = {
        {{65000, L"Score(User Defined Type)3", 8, L"", 7, 3}, L"12.7", true},
        {{65000, L"Score(User Defined Type)3", 8, L"", 7, 3}, L"12.70", true},
        {{65000, L"Score(User Defined Type)3", 8, L"", 7, 3}, L"12.8", false},
        {{65000, L"Score(User Defined Type)3", 8, L"", 7, 3}, L"12", false},
        // the entries of a value list are no numbers: "Free" is not the item's "Busy"
        {{70003, L"BusyStatus", 12, L"Free,Tentative,Busy,Out of Office", 7, 3}, L"Free", false},
        {{70003, L"BusyStatus", 12, L"Free,Tentative,Busy,Out of Office", 7, 3}, L"Busy", true},
    };
    for (const Case& c : cases) {
        CDB_FieldLink link = MakeLink(c.link);
        EXPECT_EQ(c.equal, link.IsItemValueEqual(c.dbValue, &wrapper) != FALSE) << Narrow(CString(c.dbValue));
    }
}

TEST_F(FieldLinkValuesTest, ComparisonTraceKeepsBothValuesCut) {
    Obj item = SavedContact();
    ASSERT_EQ(S_OK, item.put(L"FirstName", L"Jane"));
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    CDB_FieldLink link = MakeLink({61549, L"First Name"});
    EXPECT_FALSE(link.IsItemValueEqual(L"John", &wrapper));
    EXPECT_TRUE(link.m_comparisonText.IsEmpty());  // trace off

    CDB_FieldLink::SetComparisonTrace(TRUE);
    EXPECT_FALSE(link.IsItemValueEqual(L"John", &wrapper));
    EXPECT_EQ("Outlook Value:\"Jane\" DB Value:\"John\"", Narrow(link.m_comparisonText));
    const CString longText(L'x', 200);
    EXPECT_FALSE(link.IsItemValueEqual(longText, &wrapper));
    EXPECT_EQ("Outlook Value:\"Jane\" DB Value:\"" + std::string(150, 'x') + "\"", Narrow(link.m_comparisonText));
}

TEST_F(FieldLinkValuesTest, UserDefinedPropertiesOfEachType) {
    struct Case {
        LinkSetup link;
        LPCTSTR written;
        _variant_t expected;  // the property's value in the object model (keywords: see below)
        LPCTSTR read;
    };
    CY cents{};
    cents.int64 = 123400;
    const Case cases[] = {
        {{65000, L"Note(User Defined Type)1", 12, L"", 3, 1}, L"abc", _variant_t(L"abc"), L"abc"},
        // a number keeps its fraction
        {{65000, L"Score(User Defined Type)3", 12, L"", 7, 3}, L"12.7", _variant_t(12.7), L"12.700000"},
        {{65000, L"Score(User Defined Type)3", 8, L"", 7, 3}, L"-0.25", _variant_t(-0.25), L"-0.250000"},
        {{65000, L"Count(User Defined Type)20", 4, L"", 2, 20}, L"42", _variant_t(42L), L"42"},
        {{65000, L"Minutes(User Defined Type)7", 4, L"", 2, 7}, L"90", _variant_t(90L), L"90"},
        {{65000, L"Due(User Defined Type)5", 93, L"", 6, 5}, L"20010203 04:05:06",
         _variant_t(COleDateTime(2001, 2, 3, 4, 5, 6).m_dt, VT_DATE), L"20010203 04:05:06"},
        {{65000, L"Done(User Defined Type)6", 12, L"No,Yes", 1, 6}, L"Yes", _variant_t(true), L"Yes"},
        {{65000, L"Tags(User Defined Type)11", 12, L";", 8, 11}, L"a;b", _variant_t(), L"a;b"},
        {{65000, L"Share(User Defined Type)12", 8, L"", 7, 12}, L"50", _variant_t(50.0), L"50.000000"},
        {{65000, L"Budget(User Defined Type)14", 8, L"", 7, 14}, L"12.34", _variant_t(cents), L"12.340000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(CString(c.link.name)) + " <- " + Narrow(CString(c.written)));
        Obj item = SavedContact();
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, item);
        CDB_FieldLink link = MakeLink(c.link);
        ASSERT_TRUE(link.SetItemValue(c.written, &wrapper, TRUE));
        EXPECT_EQ(1, link.m_written);
        // the comparison found no property to read: warned, then added and written
        ASSERT_EQ(1, link.m_warnings.GetSize());
        EXPECT_EQ("Error get Outlook value. Column: " + Narrow(CString(c.link.name)) + " []", Narrow(link.m_warnings[0]));
        link.m_warnings.RemoveAll();
        CString name(c.link.name);
        name = name.Left(name.Find(L'('));
        _variant_t value = UserValue(item, name);
        if (c.link.propertyType == 11) {  // keywords: an array of texts
            EXPECT_EQ(VT_ARRAY | VT_BSTR, value.vt);
            CStringArray parts;
            ASSERT_TRUE(ReadStringArray(&value, parts, FALSE));
            ASSERT_EQ(2, parts.GetSize());
            EXPECT_EQ("a", Narrow(parts[0]));
            EXPECT_EQ("b", Narrow(parts[1]));
        } else {
            EXPECT_TRUE(SameValue(c.expected, value)) << value.vt;
        }
        CString read;
        EXPECT_TRUE(link.GetItemValue(read, &wrapper));
        EXPECT_EQ(Narrow(CString(c.read)), Narrow(read));
        // the value as written compares equal with what the item now holds: nothing is rewritten
        EXPECT_TRUE(link.IsItemValueEqual(c.written, &wrapper));
        EXPECT_EQ(0, link.m_warnings.GetSize());
    }
    // added to the item only, not to the folder's fields
    EXPECT_EQ(0L, Folder(ol::olFolderContacts).obj(L"UserDefinedProperties").get(L"Count").value.lVal);
}

TEST_F(FieldLinkValuesTest, UserPropertiesByNameOnly) {
    Obj item = SavedContact();
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    // a property the item does not have reads as nothing and is not added
    CDB_FieldLink missing = MakeLink({65001, L"Rank(User Defined Type)1", 12, L"", 3, 1});
    CString read = L"stale";
    EXPECT_FALSE(missing.GetItemValue(read, &wrapper));
    EXPECT_TRUE(read.IsEmpty());
    EXPECT_EQ(0L, item.obj(L"UserProperties").get(L"Count").value.lVal);
    EXPECT_TRUE(Saved(item));
    // names without the marker, or with the marker first, reach no property
    for (LPCTSTR name : {L"Rank", L"(User Defined Type)1"}) {
        CDB_FieldLink link = MakeLink({65002, name, 12, L"", 3, 1});
        EXPECT_FALSE(link.SetItemValue(L"x", &wrapper, FALSE)) << Narrow(CString(name));
        EXPECT_EQ(0, link.m_written);
        EXPECT_FALSE(link.GetItemValue(read, &wrapper));
    }
    EXPECT_EQ(0L, item.obj(L"UserProperties").get(L"Count").value.lVal);
    // a type without a conversion gives no value to put
    CDB_FieldLink unknownType = MakeLink({65003, L"Odd(User Defined Type)8", 12, L"", 3, 8});
    _variant_t value;
    EXPECT_FALSE(unknownType.TextToVariant(value, L"x"));
    EXPECT_EQ(VT_EMPTY, value.vt);
}

TEST_F(FieldLinkValuesTest, PropertiesByName) {
    Obj appointment = SavedItem(ol::olFolderCalendar, ol::olAppointmentItem);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, appointment);
    struct Case {
        LinkSetup link;
        LPCTSTR written;
        const wchar_t* property;
        _variant_t expected;
        LPCTSTR read;
    } cases[] = {
        {{70001, L"Location", 12, L"", 3, 1}, L"Room 1", L"Location", _variant_t(L"Room 1"), L"Room 1"},
        {{70002, L"BusyStatus", 12, L"Free,Tentative,Busy,Out of Office", 7, 3}, L"Busy", L"BusyStatus",
         _variant_t(2L), L"Busy"},
        {{70002, L"BusyStatus", 4, L"", 7, 3}, L"3", L"BusyStatus", _variant_t(3L), L"3"},
        {{70004, L"AllDayEvent", 12, L"No,Yes", 1, 6}, L"Yes", L"AllDayEvent", _variant_t(true), L"Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(CString(c.property)) + " <- " + Narrow(CString(c.written)));
        CDB_FieldLink link = MakeLink(c.link);
        EXPECT_TRUE(link.SetItemValue(c.written, &wrapper, TRUE));
        EXPECT_TRUE(SameValue(c.expected, appointment.get(c.property).value));
        CString read;
        EXPECT_TRUE(link.GetItemValue(read, &wrapper));
        EXPECT_EQ(Narrow(CString(c.read)), Narrow(read));
    }
}

TEST_F(FieldLinkValuesTest, AFailedReadBeforeAWriteIsWarnedAndTheWriteFails) {
    Obj item = SavedContact();
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    CDB_FieldLink link = MakeLink({70009, L"NoSuchProperty", 12, L"", 3, 1});
    CString read, error;
    EXPECT_FALSE(link.TryGetItemValue(read, &wrapper, &error));
    EXPECT_FALSE(error.IsEmpty());
    const std::string raised = RaisedText([&] { link.SetItemValue(L"x", &wrapper, TRUE); });
    EXPECT_FALSE(raised.empty());
    ASSERT_EQ(1, link.m_warnings.GetSize());
    EXPECT_EQ("Error get Outlook value. Column: NoSuchProperty [" + Narrow(error) + "]", Narrow(link.m_warnings[0]));
    EXPECT_EQ(0, link.m_written);
}

TEST_F(FieldLinkValuesTest, ABadDateTextIsAConversionErrorAndTheItemKeepsItsDate) {
    Obj item = SavedContact();
    const DATE birthday = COleDateTime(1990, 5, 6, 0, 0, 0).m_dt;
    ASSERT_EQ(S_OK, item.put(L"Birthday", _variant_t(birthday, VT_DATE)));
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    for (BOOL compareFirst : {FALSE, TRUE}) {
        CDB_FieldLink link = MakeLink({61520, L"Birthday", 91, L"", 4});
        EXPECT_EQ("Conversion error, Invalid value:not a date",
                  RaisedText([&] { link.SetItemValue(L"not a date", &wrapper, compareFirst); }));
        EXPECT_EQ(0, link.m_written);
        EXPECT_EQ(birthday, item.get(L"Birthday").value.date);
    }
}

TEST_F(FieldLinkValuesTest, SessionPseudoFieldsEntryIdAndAttachments) {
    session.m_folder.m_folderPath = L"\\\\Mailbox\\Contacts";
    session.m_folder.m_ownerName = L"Owner";
    session.m_folder.m_ownerEntryId = L"00AB";
    session.m_folder.m_userName = L"Folder User";
    session.m_folder.m_email = L"owner@example.com";
    session.m_user.m_userName = L"Jane";
    session.m_user.m_email = L"jane@example.com";
    session.m_strFolderName = L"Contacts";
    session.m_strComputerName = L"HOST";
    Obj item = SavedContact();
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    struct Case {
        int id;
        std::wstring expected;
    } cases[] = {
        {33063, L"\\\\Mailbox\\Contacts"}, {33064, L"Jane"},          {33065, L"HOST"},
        {33066, L"Contacts"},                {33068, L"Owner"},         {33069, L"00AB"},
        {33070, L"Folder User"},             {33071, L"jane@example.com"}, {33072, L"owner@example.com"},
        {33073, item.text(L"EntryID")},      {61796, L"0"},             {33067, L""},
        {1120, L""},                         {4711, L""},
    };
    for (const Case& c : cases) {
        CDB_FieldLink link = MakeLink({c.id, L"Pseudo"});
        CString read = L"stale";
        EXPECT_TRUE(link.GetItemValue(read, &wrapper)) << c.id;
        EXPECT_EQ(Narrow(c.expected), Narrow(read)) << c.id;
        CString direct;
        const bool session = c.id >= 33063 && c.id <= 33072;
        EXPECT_EQ(session ? Narrow(c.expected) : std::string(), Narrow(GetSessionFieldValue(direct, c.id, &this->session)));
        EXPECT_EQ(Narrow(direct), Narrow(GetSessionFieldValue(direct, c.id, &this->session)));
    }
    CString none = L"stale";
    EXPECT_TRUE(GetSessionFieldValue(none, 33064, nullptr).IsEmpty());
    EXPECT_TRUE(none.IsEmpty());

    const std::string path = ::testing::TempDir() + oltest::UniqueName("attached") + ".txt";
    std::ofstream(path) << "attached";
    ASSERT_EQ(S_OK, item.obj(L"Attachments").call(L"Add", {std::wstring(path.begin(), path.end()).c_str()}));
    std::remove(path.c_str());
    CDB_FieldLink count = MakeLink({61796, L"Attachments Count"});
    CString read;
    EXPECT_TRUE(count.GetItemValue(read, &wrapper));
    EXPECT_EQ("1", Narrow(read));
}

TEST_F(FieldLinkValuesTest, HtmlBodyThroughTheTypedWrapper) {
    // mail: the typed wrapper writes it
    Obj mail = SavedItem(ol::olFolderInbox, ol::olMailItem);
    COutlookItemWrapper mailWrapper(&session);
    Attach(mailWrapper, mail);
    CDB_FieldLink html = MakeLink({1120, L"HTMLBody"});
    EXPECT_TRUE(html.SetItemValue(L"<p>Hi</p>", &mailWrapper, FALSE));
    EXPECT_EQ(1, html.m_written);
    EXPECT_NE(std::wstring::npos, mail.text(L"HTMLBody").find(L"<p>Hi</p>"));
    CString read = L"stale";
    EXPECT_TRUE(html.GetItemValue(read, &mailWrapper));  // nothing is read without a tag
    EXPECT_TRUE(read.IsEmpty());

    // a contact's typed wrapper has no HTML body
    Obj contact = SavedContact();
    COutlookItemWrapper contactWrapper(&session);
    Attach(contactWrapper, contact);
    CDB_FieldLink contactHtml = MakeLink({1120, L"HTMLBody"});
    EXPECT_FALSE(contactHtml.SetItemValue(L"<p>Hi</p>", &contactWrapper, FALSE));
    EXPECT_EQ(0, contactHtml.m_written);
    EXPECT_EQ(0, contactHtml.m_warnings.GetSize());

    // no typed wrapper at all (Outlook 2003)
    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"11.0.0.0");
    Obj older = SavedItem(ol::olFolderInbox, ol::olMailItem);
    COutlookItemWrapper olderWrapper(&session);
    Attach(olderWrapper, older);
    CDB_FieldLink olderHtml = MakeLink({1120, L"HTMLBody"});
    EXPECT_FALSE(olderHtml.SetItemValue(L"<p>Hi</p>", &olderWrapper, FALSE));
    ASSERT_EQ(1, olderHtml.m_warnings.GetSize());
    EXPECT_EQ("Can't set HTMLBody value. Wrapper allocation failed", Narrow(olderHtml.m_warnings[0]));
}

TEST_F(FieldLinkValuesTest, MapiTagsWriteThroughTheWrapper) {
    Obj mail = SavedItem(ol::olFolderInbox, ol::olMailItem);
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, mail);
    CDB_FieldLink link = MakeLink({70005, L"Subject"});
    link.SetMapiTag(PR_SUBJECT_W, 0);
    EXPECT_TRUE(link.SetItemValue(L"through MAPI", &wrapper, FALSE));
    EXPECT_EQ(1, link.m_written);
    EXPECT_TRUE(wrapper.IsMapiChanged());
    wrapper.CommitMapiObject(TRUE);
    Ptr<IMessage> message;
    OpenMessage(mail.text(L"EntryID"), message);
    EXPECT_EQ(L"through MAPI", MapiText(message.get(), PR_SUBJECT_W));

    // the HTML body of a mail with its tag: written by the typed wrapper, read by its tag
    CDB_FieldLink html = MakeLink({1120, L"HTMLBody"});
    html.SetMapiTag(PR_RTF_COMPRESSED, 0);
    ASSERT_TRUE(html.SetItemValue(L"<p>Hi</p>", &wrapper, FALSE));
    EXPECT_FALSE(wrapper.IsMapiChanged());  // not through MAPI
    ASSERT_EQ(S_OK, mail.put(L"Body", L"Hi"));  // the text Outlook derives from the HTML
    CString htmlText;
    EXPECT_TRUE(html.GetItemValue(htmlText, &wrapper));
    EXPECT_NE(std::string::npos, Narrow(htmlText).find("<p>Hi</p>"));

    // a read-only tag is read through the object model by name
    CDB_FieldLink sensitivity = MakeLink({70006, L"Sensitivity", 4, L"", 2, 3});
    sensitivity.SetMapiTag(PR_SENSITIVITY, 0);
    ASSERT_TRUE(sensitivity.m_readOnlyTag);
    ASSERT_EQ(S_OK, mail.put(L"Sensitivity", 2L));
    CString read;
    EXPECT_TRUE(sensitivity.GetItemValue(read, &wrapper));
    EXPECT_EQ("2", Narrow(read));
}

TEST_F(FieldLinkValuesTest, RtfBodyLink) {
    Obj mail = SavedItem(ol::olFolderInbox, ol::olMailItem);
    ASSERT_EQ(S_OK, mail.put(L"Body", L"old text"));
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, mail);
    CDB_FieldLink rtf = MakeLink({70007, L"RTFBody", -1, L"", 3, 1});
    rtf.m_rtfBody = 1;
    EXPECT_TRUE(rtf.SetItemValue(L"", &wrapper, FALSE));
    EXPECT_EQ(L"", mail.text(L"Body"));

    // the text goes as the bytes of the ANSI code page, all of them
    const CString text = L"{\\rtf1 caf\u00e9}";
    _variant_t bytes;
    ASSERT_TRUE(rtf.TextToVariant(bytes, text));
    ASSERT_EQ(VT_ARRAY | VT_UI1, bytes.vt);
    const std::string expected = orv::WideToCodePage(text.GetString(), CP_THREAD_ACP);
    ASSERT_EQ(expected.size(), bytes.parray->rgsabound[0].cElements);
    EXPECT_EQ(0, std::memcmp(expected.data(), bytes.parray->pvData, expected.size()));
    _variant_t empty;
    ASSERT_TRUE(rtf.TextToVariant(empty, L""));
    ASSERT_EQ(VT_ARRAY | VT_UI1, empty.vt);
    EXPECT_EQ(0u, empty.parray->rgsabound[0].cElements);
}

// Composite fields go through their operations in both directions.
TEST_F(FieldLinkValuesTest, CompositeFieldsBothWays) {
    struct Case {
        LONG folder, itemType;
        LinkSetup link;
        LPCTSTR text;
    } cases[] = {
        {ol::olFolderDrafts, ol::olMailItem, {57401, L"To"}, L"ann@example.com;bob@example.com"},
        {ol::olFolderDrafts, ol::olMailItem, {57402, L"CC"}, L"carla@example.com"},
        {ol::olFolderDrafts, ol::olMailItem, {57403, L"BCC"}, L"dan@example.com"},
        {ol::olFolderDrafts, ol::olMailItem, {61799, L"ReplyRecipientEmails"}, L"desk@example.com;help@example.com"},
        {ol::olFolderCalendar, ol::olAppointmentItem, {1117, L"RequiredAttendees"}, L"eve@example.com"},
        {ol::olFolderCalendar, ol::olAppointmentItem, {115, L"OptionalAttendees"}, L"fay@example.com"},
        {ol::olFolderCalendar, ol::olAppointmentItem, {1118, L"Resources"}, L"room@example.com"},
        {ol::olFolderCalendar, ol::olAppointmentItem,
         {57404, L"RecurrencePattern", 12, L"", 3, 0, ol::olAppointmentItem},
         L"1,20260106,10:30:00,2,0,10,45,,20260317,11:15:00,,,,20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(CString(c.link.name)));
        Obj item = SavedItem(c.folder, c.itemType);
        if (c.itemType == ol::olAppointmentItem) {
            ASSERT_EQ(S_OK, item.put(L"Start", _variant_t(COleDateTime(2026, 1, 5, 9, 0, 0).m_dt, VT_DATE)));
            ASSERT_EQ(S_OK, item.put(L"End", _variant_t(COleDateTime(2026, 1, 5, 9, 15, 0).m_dt, VT_DATE)));
        }
        COutlookItemWrapper wrapper(&session);
        Attach(wrapper, item);
        CDB_FieldLink link = MakeLink(c.link);
        EXPECT_TRUE(link.SetItemValue(c.text, &wrapper, TRUE));
        EXPECT_EQ(1, link.m_written);
        CString read;
        EXPECT_TRUE(link.GetItemValue(read, &wrapper));
        EXPECT_EQ(Narrow(CString(c.text)), Narrow(read));
        // the same text again: equal, nothing written
        EXPECT_TRUE(link.SetItemValue(c.text, &wrapper, TRUE));
        EXPECT_EQ(0, link.m_written);
        EXPECT_EQ(0, link.m_warnings.GetSize());
    }
}

TEST_F(FieldLinkValuesTest, LastModificationKeepsTheDatabaseValueWhileTheItemIsUnchanged) {
    session.keyFile = true;
    Obj item = SavedContact();
    COutlookItemWrapper wrapper(&session);
    Attach(wrapper, item);
    CDB_FieldLink link = MakeLink({70010, L"LastModificationTime", 93, L"", 6, 5});
    link.SetMapiTag(PR_LAST_MODIFICATION_TIME, 0);
    ASSERT_TRUE(link.SetItemValue(L"20200101 10:00:00", &wrapper, FALSE));
    EXPECT_EQ(1, link.m_written);
    CString read;
    EXPECT_TRUE(link.GetItemValue(read, &wrapper));
    EXPECT_EQ("20200101 10:00:00", Narrow(read));
}

}  // namespace
