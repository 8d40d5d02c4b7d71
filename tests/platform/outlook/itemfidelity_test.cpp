// Items answer as the mail client's do: a contact's names follow its name parts, dates of the
// property accessor are UTC, computed fields (UnRead, StartUTC...) are listed and kept, a
// daily series has no weekdays, an address entry's change is its recipient's, names without an
// at sign resolve through the address book's directory, stores tell their own type, and typed
// calls take a failure set up for them.
#include <cstdlib>
#include <functional>
#include <map>

#include "mapi/addrbook.h"
#include "outlook/olinterfaces.h"
#include "platform/outlook/outlook_fixture.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

// Runs a test in a time zone away from UTC (so that local and UTC dates differ).
class ZoneGuard {
public:
    explicit ZoneGuard(const char* tz) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (m_had) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// ---- contact names ---------------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> writes;  // in this order
    const wchar_t* fullName;
    const wchar_t* subject;
    const wchar_t* fileAs;
};

TEST_F(OutlookTest, AContactsFullNameSubjectAndFileAsFollowItsNameParts) {
    const NameCase cases[] = {
        {"first and last", {{L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}}, L"Ada Lovelace", L"Ada Lovelace",
         L"Lovelace, Ada"},
        {"every part",
         {{L"Title", L"Dr."}, {L"FirstName", L"Ada"}, {L"MiddleName", L"B."}, {L"LastName", L"King"},
          {L"Suffix", L"Jr."}},
         L"Dr. Ada B. King Jr.", L"Dr. Ada B. King Jr.", L"King, Ada B."},
        {"last name only", {{L"LastName", L"Lovelace"}}, L"Lovelace", L"Lovelace", L"Lovelace"},
        {"a company without names", {{L"CompanyName", L"Analytical Engines"}}, L"", L"", L"Analytical Engines"},
        {"a full name of its own stays",
         {{L"FullName", L"The Countess"}, {L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}}, L"The Countess",
         L"The Countess", L"Lovelace, Ada"},
        {"a subject and file-as of their own stay",
         {{L"Subject", L"Mine"}, {L"FileAs", L"Filed"}, {L"FirstName", L"Ada"}, {L"LastName", L"Lovelace"}},
         L"Ada Lovelace", L"Mine", L"Filed"},
        {"a changed part changes the derived names",
         {{L"FirstName", L"Ada"}, {L"LastName", L"Byron"}, {L"LastName", L"Lovelace"}}, L"Ada Lovelace",
         L"Ada Lovelace", L"Lovelace, Ada"},
        {"a full name without parts files itself", {{L"FullName", L"Ada Lovelace"}}, L"Ada Lovelace", L"Ada Lovelace",
         L"Ada Lovelace"},
    };
    for (const NameCase& c : cases) {
        Obj contact = NewItem(Folder(olFolderContacts), olContactItem);
        for (auto& [field, value] : c.writes) ASSERT_EQ(S_OK, contact.put(field, value)) << c.what;
        ASSERT_EQ(S_OK, contact.call(L"Save"));
        Obj again = ns.obj(L"GetItemFromID", {contact.text(L"EntryID").c_str()});
        EXPECT_EQ(c.fullName, again.text(L"FullName")) << c.what;
        EXPECT_EQ(c.subject, again.text(L"Subject")) << c.what;
        EXPECT_EQ(c.fileAs, again.text(L"FileAs")) << c.what;
    }
}

TEST_F(OutlookTest, AContactsNameFormsAreMadeOfItsNameParts) {
    Obj contact = NewItem(Folder(olFolderContacts), olContactItem);
    ASSERT_EQ(S_OK, contact.put(L"FirstName", L"Ada"));
    ASSERT_EQ(S_OK, contact.put(L"LastName", L"Lovelace"));
    ASSERT_EQ(S_OK, contact.put(L"Suffix", L"Jr."));
    ASSERT_EQ(S_OK, contact.put(L"CompanyName", L"Engines"));
    const std::pair<const wchar_t*, const wchar_t*> forms[] = {
        {L"LastNameAndFirstName", L"Lovelace, Ada"},        {L"LastFirstNoSpace", L"LovelaceAda"},
        {L"LastFirstSpaceOnly", L"Lovelace Ada"},           {L"LastFirstAndSuffix", L"Lovelace, Ada Jr."},
        {L"LastFirstNoSpaceAndSuffix", L"LovelaceAda Jr."}, {L"CompanyAndFullName", L"Engines (Lovelace, Ada)"},
        {L"FullNameAndCompany", L"Lovelace, Ada (Engines)"}, {L"CompanyLastFirstNoSpace", L"Engines (LovelaceAda)"},
        {L"CompanyLastFirstSpaceOnly", L"Engines (Lovelace Ada)"},
        {L"LastFirstNoSpaceCompany", L"LovelaceAda (Engines)"},
        {L"LastFirstSpaceOnlyCompany", L"Lovelace Ada (Engines)"}};
    for (auto& [name, text] : forms) EXPECT_EQ(text, contact.text(name)) << std::string(name, name + wcslen(name));
    EXPECT_EQ(DISP_E_EXCEPTION, Put(contact.get(), L"LastFirstNoSpace", L"x").hr);
}

// ---- dates ---------------------------------------------------------------------------------

TEST_F(OutlookTest, ThePropertyAccessorReadsAndWritesDatesInUtc) {
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    Obj appt = NewItem(Folder(olFolderCalendar), olAppointmentItem);
    const double local = 46000.5;  // 2025-12-09 12:00 local: 11:00 UTC (winter)
    ASSERT_EQ(S_OK, appt.put(L"Start", _variant_t(local, VT_DATE)));
    Obj accessor = appt.obj(L"PropertyAccessor");
    const std::wstring start = L"http://schemas.microsoft.com/mapi/id/{00062002-0000-0000-C000-000000000046}/820D0040";
    Result read = accessor.get(L"GetProperty", {start.c_str()});
    ASSERT_EQ(S_OK, read.hr);
    ASSERT_EQ(VT_DATE, read.value.vt);
    EXPECT_NEAR(local - 1.0 / 24, read.value.date, 1e-6);
    EXPECT_NEAR(local - 1.0 / 24, appt.get(L"StartUTC").value.date, 1e-6);
    // Written in UTC, shown by the item in local time.
    ASSERT_EQ(S_OK, accessor.call(L"SetProperty", {start.c_str(), _variant_t(46001.25, VT_DATE)}));
    EXPECT_NEAR(46001.25 + 1.0 / 24, appt.get(L"Start").value.date, 1e-6);
    ASSERT_EQ(S_OK, appt.put(L"EndUTC", _variant_t(46001.5, VT_DATE)));
    EXPECT_NEAR(46001.5 + 1.0 / 24, appt.get(L"End").value.date, 1e-6);
    EXPECT_NEAR(46001.5 + 1.0 / 24, appt.get(L"EndInEndTimeZone").value.date, 1e-6);
}

// ---- computed fields -----------------------------------------------------------------------

TEST_F(OutlookTest, MailAndTaskItemsListUnReadAndKeepItThroughTheirProperties) {
    for (auto [type, folder] : {std::pair{olMailItem, olFolderInbox}, std::pair{olTaskItem, olFolderTasks}}) {
        Obj item = NewItem(Folder(folder), _variant_t(LONG(type)));
        Obj properties = item.obj(L"ItemProperties");
        const LONG count = properties.get(L"Count").value.lVal;
        bool listed = false;
        for (LONG i = 0; i < count; ++i) listed |= properties.obj(L"Item", {i}).text(L"Name") == L"UnRead";
        EXPECT_TRUE(listed) << type;
        Obj unread = properties.obj(L"Item", {L"UnRead"});
        ASSERT_EQ(S_OK, unread.put(L"Value", true));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        Obj again = ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()});
        EXPECT_EQ(VARIANT_TRUE, again.get(L"UnRead").value.boolVal) << type;
        ASSERT_EQ(S_OK, again.put(L"UnRead", false));
        EXPECT_EQ(VARIANT_FALSE, again.obj(L"ItemProperties").obj(L"Item", {L"UnRead"}).get(L"Value").value.boolVal);
    }
}

TEST_F(OutlookTest, CodedFieldsOfTheFieldListKeepTheirValues) {
    struct Case {
        LONG type, folder;
        const wchar_t* field;
        LONG value;
    };
    const Case cases[] = {{olMailItem, olFolderInbox, L"BodyFormat", 2},     {olMailItem, olFolderInbox, L"FlagStatus", 2},
                          {olMailItem, olFolderInbox, L"FlagIcon", 6},       {olMailItem, olFolderInbox, L"RemoteStatus", 3},
                          {olNoteItem, olFolderNotes, L"Color", 4},          {olAppointmentItem, olFolderCalendar, L"NetMeetingType", 2}};
    for (const Case& c : cases) {
        Obj item = NewItem(Folder(c.folder), _variant_t(c.type));
        ASSERT_EQ(S_OK, item.put(c.field, c.value)) << std::string(c.field, c.field + wcslen(c.field));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        Obj again = ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()});
        EXPECT_EQ(c.value, again.get(c.field).value.lVal) << std::string(c.field, c.field + wcslen(c.field));
    }
    // The flag status is the message's PR_FLAG_STATUS, which the link reads by its tag.
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    ASSERT_EQ(S_OK, mail.put(L"FlagStatus", LONG(1)));
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    Ptr<IMessage> m;
    OpenMessage(mail.text(L"EntryID"), m);
    EXPECT_EQ(1, MapiLong(m.get(), PROP_TAG(PT_LONG, 0x1090)));
}

// ---- recurrence ----------------------------------------------------------------------------

TEST_F(OutlookTest, ADailyPatternHasNoWeekdays) {
    Obj appt = NewItem(Folder(olFolderCalendar), olAppointmentItem);
    ASSERT_EQ(S_OK, appt.put(L"Start", _variant_t(46000.375, VT_DATE)));
    ASSERT_EQ(S_OK, appt.put(L"End", _variant_t(46000.5, VT_DATE)));
    Obj pattern = appt.obj(L"GetRecurrencePattern");
    EXPECT_NE(0, pattern.get(L"DayOfWeekMask").value.lVal);  // weekly on the start's weekday
    ASSERT_EQ(S_OK, pattern.put(L"RecurrenceType", LONG(0)));  // olRecursDaily
    ASSERT_EQ(S_OK, pattern.put(L"Interval", LONG(2)));
    ASSERT_EQ(S_OK, appt.call(L"Save"));
    Obj again = ns.obj(L"GetItemFromID", {appt.text(L"EntryID").c_str()});
    Obj read = again.obj(L"GetRecurrencePattern");
    EXPECT_EQ(0, read.get(L"RecurrenceType").value.lVal);
    EXPECT_EQ(0, read.get(L"DayOfWeekMask").value.lVal);
    EXPECT_EQ(2, read.get(L"Interval").value.lVal);
    // Back to weekly: the weekdays are the caller's to give again.
    ASSERT_EQ(S_OK, read.put(L"RecurrenceType", LONG(1)));
    ASSERT_EQ(S_OK, read.put(L"DayOfWeekMask", LONG(2 | 8)));
    EXPECT_EQ(2 | 8, read.get(L"DayOfWeekMask").value.lVal);
}

// ---- recipients and the address book ---------------------------------------------------------

TEST_F(OutlookTest, ChangingAnAddressEntryChangesItsRecipient) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    Obj recip = mail.obj(L"Recipients").obj(L"Add", {L"Ada <ada@example.org>"});
    ASSERT_EQ(VARIANT_TRUE, recip.get(L"Resolve").value.boolVal);
    Obj entry = recip.obj(L"AddressEntry");
    ASSERT_EQ(S_OK, entry.put(L"Address", L"countess@example.org"));
    EXPECT_EQ(L"countess@example.org", entry.text(L"Address"));
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    Obj again = ns.obj(L"GetItemFromID", {mail.text(L"EntryID").c_str()});
    Obj stored = again.obj(L"Recipients").obj(L"Item", {1});
    EXPECT_EQ(L"countess@example.org", stored.text(L"Address"));
    EXPECT_EQ(L"countess@example.org", stored.obj(L"AddressEntry").text(L"Address"));
    Ptr<IMessage> m;
    OpenMessage(mail.text(L"EntryID"), m);
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, m->GetRecipientTable(MAPI_UNICODE, table.put()));
    LPSRowSet rows = nullptr;
    SizedSPropTagArray(1, cols) = {1, {PR_EMAIL_ADDRESS_W}};
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    ASSERT_EQ(1u, rows->cRows);
    EXPECT_STREQ(L"countess@example.org", rows->aRow[0].lpProps[0].Value.lpszW);
    FreeProws(rows);
}

class DirectoryTest : public OutlookTest {
protected:
    void SetUp() override {
        OutlookTest::SetUp();
        orv::mapi::SetDirectoryUsers({{L"Jane Doe", L"jdoe", L"jane.doe@example.org"},
                                      {L"Ada Lovelace", L"ada", L"ada@example.org"}});
    }
    void TearDown() override {
        orv::mapi::SetDirectoryUsers({});
        OutlookTest::TearDown();
    }
};

TEST_F(DirectoryTest, NamesWithoutAnAtSignResolveToExchangeUsersWithTheirSmtpAddress) {
    for (const wchar_t* text : {L"Jane Doe", L"jdoe", L"/o=Orvantis/ou=Directory/cn=Recipients/cn=jdoe"}) {
        Obj recip = ns.obj(L"CreateRecipient", {text});
        ASSERT_EQ(VARIANT_TRUE, recip.get(L"Resolve").value.boolVal) << std::string(text, text + wcslen(text));
        EXPECT_EQ(L"Jane Doe", recip.text(L"Name"));
        EXPECT_EQ(L"/o=Orvantis/ou=Directory/cn=Recipients/cn=jdoe", recip.text(L"Address"));
        Obj entry = recip.obj(L"AddressEntry");
        EXPECT_EQ(L"EX", entry.text(L"Type"));
        // The SMTP address as the system reads it: through the entry's property accessor and
        // through its MAPI object.
        Result smtp = entry.obj(L"PropertyAccessor").get(L"GetProperty",
                                                           {L"http://schemas.microsoft.com/mapi/proptag/0x39FE001E"});
        EXPECT_EQ(L"jane.doe@example.org", Text(smtp));
        Result unk = entry.get(L"MAPIOBJECT");
        ASSERT_EQ(VT_UNKNOWN, unk.value.vt);
        Ptr<IMAPIProp> prop;
        ASSERT_EQ(S_OK, unk.value.punkVal->QueryInterface(IID_IMAPIProp, reinterpret_cast<void**>(prop.put())));
        EXPECT_EQ(L"jane.doe@example.org", MapiText(prop.get(), PR_SMTP_ADDRESS_W));
        // The entry again by its id.
        Obj byId = ns.obj(L"GetAddressEntryFromID", {entry.text(L"ID").c_str()});
        EXPECT_EQ(L"Jane Doe", byId.text(L"Name"));
        EXPECT_EQ(L"/o=Orvantis/ou=Directory/cn=Recipients/cn=jdoe", byId.text(L"Address"));
    }
    EXPECT_EQ(VARIANT_FALSE, ns.obj(L"CreateRecipient", {L"Nobody Known"}).get(L"Resolve").value.boolVal);
}

TEST_F(DirectoryTest, ASharedMailboxOwnerResolvesAndOpensTheSharedFolder) {
    std::vector<BYTE> second;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Jane Doe", STORE_UNCOMPRESSED_RTF, false, &second));
    ASSERT_EQ(S_OK, test::SetExchangeStoreType(app.get(), olPrimaryExchangeMailbox));
    Obj recip = ns.obj(L"CreateRecipient", {L"jdoe"});
    ASSERT_EQ(VARIANT_TRUE, recip.get(L"Resolve").value.boolVal);
    Obj cal = ns.obj(L"GetSharedDefaultFolder", {_variant_t(recip.get()), olFolderCalendar});
    ASSERT_TRUE(cal);
    EXPECT_NE(Folder(olFolderCalendar).text(L"StoreID"), cal.text(L"StoreID"));
    // Each store tells its own type: the shared mailbox beside the primary one.
    EXPECT_EQ(olExchangeMailbox, cal.obj(L"Store").get(L"ExchangeStoreType").value.lVal);
    EXPECT_EQ(olPrimaryExchangeMailbox, Folder(olFolderCalendar).obj(L"Store").get(L"ExchangeStoreType").value.lVal);
    ASSERT_EQ(S_OK, test::SetStoreExchangeType(app.get(), second, olAdditionalExchangeMailbox));
    EXPECT_EQ(olAdditionalExchangeMailbox, cal.obj(L"Store").get(L"ExchangeStoreType").value.lVal);
    EXPECT_EQ(olPrimaryExchangeMailbox, Folder(olFolderCalendar).obj(L"Store").get(L"ExchangeStoreType").value.lVal);
    EXPECT_EQ(VARIANT_FALSE, cal.obj(L"Store").get(L"IsDataFileStore").value.boolVal);
}

TEST_F(OutlookTest, AFurtherStoreBesideADataFileIsADataFileAndAPublicStoreIsPublic) {
    std::vector<BYTE> mailbox, pub;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Archive", 0, false, &mailbox));
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Public Folders", STORE_PUBLIC_FOLDERS, true, &pub));
    Obj stores = ns.obj(L"Folders");
    std::map<std::wstring, LONG> types;
    for (LONG i = 1; i <= stores.get(L"Count").value.lVal; ++i) {
        Obj top = stores.obj(L"Item", {i});
        types[top.text(L"Name")] = top.obj(L"Store").get(L"ExchangeStoreType").value.lVal;
    }
    EXPECT_EQ(olNotExchange, types[L"Archive"]);
    EXPECT_EQ(olExchangePublicFolder, types[L"Public Folders"]);
}

// ---- typed calls -----------------------------------------------------------------------------

TEST_F(OutlookTest, TypedCallsTakeAFailureSetUpForTheirMember) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    _MailItem* typed = nullptr;
    ASSERT_EQ(S_OK, mail.get()->QueryInterface(IID__MailItem, reinterpret_cast<void**>(&typed)));
    struct Case {
        const wchar_t* member;
        std::function<HRESULT()> call;
    };
    BSTR text = nullptr;
    const Case cases[] = {
        {L"Save", [&] { return typed->Save(); }},
        {L"Subject", [&] { return typed->get_Subject(&text); }},
        {L"HTMLBody", [&] {
             BSTR v = SysAllocString(L"<p/>");
             HRESULT hr = typed->put_HTMLBody(v);
             SysFreeString(v);
             return hr;
         }},
        {L"Delete", [&] { return typed->Delete(); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, test::FailNextCall(app.get(), c.member, MAPI_E_NETWORK_ERROR));
        EXPECT_EQ(MAPI_E_NETWORK_ERROR, c.call()) << std::string(c.member, c.member + wcslen(c.member));
        IErrorInfo* info = nullptr;
        ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
        BSTR desc = nullptr;
        info->GetDescription(&desc);
        EXPECT_NE(nullptr, desc);
        SysFreeString(desc);
        info->Release();
        // Once only.
        EXPECT_EQ(S_OK, c.call()) << std::string(c.member, c.member + wcslen(c.member));
        SysFreeString(text);
        text = nullptr;
    }
    typed->Release();
}

}  // namespace
