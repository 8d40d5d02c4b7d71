// Item module helpers: recipient texts resolved over the emulated object model, string arrays
// in and out of VARIANTs, blank texts, Outlook dates and the error texts.
#include <gtest/gtest.h>

#include "com/oledate.h"
#include "com/safearray.h"
#include "framework/core/utilities.h"
#include "framework/outlook/dispwrappers.h"
#include "framework/outlook/olversion.h"
#include "itemhold/itemhelpers.h"
#include "mapi/mapicode.h"
#include "platform/outlook/outlook_fixture.h"
#include "ui/msgbox.h"

namespace {

using namespace itemhold;
using oltest::Obj;
using oltest::Ptr;

std::vector<std::wstring> Texts(const CStringArray& items) {
    std::vector<std::wstring> out;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) out.emplace_back(items[i].GetString());
    return out;
}

class RecipientHelpersTest : public oltest::OutlookTest {
protected:
    void SetUp() override {
        OutlookTest::SetUp();
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(L"16.0.0.0");
    }
    void TearDown() override {
        orv::outlook::detail::ResetOutlookVersion();
        OutlookTest::TearDown();
    }
    // A recipient of the namespace, not resolved yet; the caller releases it.
    Recipient* NewRecipient(const wchar_t* text) {
        Obj created = ns.obj(L"CreateRecipient", {text});
        Recipient* recipient = nullptr;
        EXPECT_EQ(S_OK, created.get()->QueryInterface(IID_Recipient, reinterpret_cast<void**>(&recipient)));
        return recipient;
    }
    CStringArray warnings;
};

TEST_F(RecipientHelpersTest, ListKeepsItsPartsAndWarnsOncePerUnresolvedName) {
    struct Case {
        const wchar_t* text;
        const wchar_t* result;
        std::vector<std::wstring> warnings;
    } cases[] = {
        {L"", L"", {}},
        {L"jane@example.com", L"jane@example.com", {}},
        {L"Jane Roe", L"Jane Roe", {L"Can't resolve Recepient: Jane Roe"}},
        {L"a@example.com;Jane Roe;;b@example.com", L"a@example.com;Jane Roe;;b@example.com",
         {L"Can't resolve Recepient: Jane Roe"}},
        {L"Jane;Bob;", L"Jane;Bob;", {L"Can't resolve Recepient: Jane", L"Can't resolve Recepient: Bob"}},
    };
    for (const Case& c : cases) {
        warnings.RemoveAll();
        EXPECT_STREQ(c.result, ResolveRecipientsToSmtp(ns.get(), c.text, warnings)) << c.text;
        EXPECT_EQ(c.warnings, Texts(warnings)) << c.text;
    }
}

TEST_F(RecipientHelpersTest, WithoutNamespaceNamesStayAsTheyWere) {
    EXPECT_STREQ(L"Jane;x@example.com", ResolveRecipientsToSmtp(nullptr, L"Jane;x@example.com", warnings));
    EXPECT_EQ(std::vector<std::wstring>{L"Can't resolve Recepient: Jane"}, Texts(warnings));
}

TEST_F(RecipientHelpersTest, ResolvedRecipientGivesItsSmtpAddress) {
    Recipient* recipient = NewRecipient(L"Jane Roe <jane@example.com>");
    ASSERT_NE(nullptr, recipient);
    CString address;
    GetRecipientSmtpAddress(recipient, address, warnings);  // resolves it first
    EXPECT_STREQ(L"jane@example.com", address);
    EXPECT_EQ(0, warnings.GetSize());
    VARIANT_BOOL resolved = VARIANT_FALSE;
    EXPECT_EQ(S_OK, recipient->get_Resolved(&resolved));
    EXPECT_EQ(VARIANT_TRUE, resolved);
    recipient->Release();
}

TEST_F(RecipientHelpersTest, UnresolvedRecipientWarnsOnEachPathAndKeepsItsAddress) {
    // Outlook 2007 and later: the address entry of an unresolved recipient is missing.
    Recipient* recipient = NewRecipient(L"Jane Roe");
    ASSERT_NE(nullptr, recipient);
    CString address = L"before";
    GetRecipientSmtpAddress(recipient, address, warnings);
    ASSERT_EQ(2, warnings.GetSize());
    EXPECT_STREQ(L"Can't resolve to SMTP from: Jane Roe", warnings[0]);
    EXPECT_EQ(0, warnings[1].Find(L"Can't resolve Recepient: ")) << warnings[1].GetString();
    EXPECT_NE(-1, warnings[1].Find(L" [Error: ")) << warnings[1].GetString();

    // Outlook 2003: the address goes through the recipient's session, whose failure is a warning.
    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"11.0.0.0");
    warnings.RemoveAll();
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Session", MAPI_E_CALL_FAILED));
    GetRecipientSmtpAddress(recipient, address, warnings);
    ASSERT_EQ(2, warnings.GetSize());
    CString expected;
    expected.Format(L"Can't resolve Recepient: %s [Error: ", address.GetString());
    EXPECT_EQ(0, warnings[1].Find(expected)) << warnings[1].GetString();
    EXPECT_NE(-1, warnings[1].Find(L"Session")) << warnings[1].GetString();
    recipient->Release();
}

TEST_F(RecipientHelpersTest, ExchangeAddressOfOlderOutlookWarnsThroughTheListResolution) {
    const wchar_t* dn = L"/o=Contoso/ou=Exchange/cn=Recipients/cn=jroe";
    Obj mail = NewItem(Folder(orv::outlook::olFolderInbox), _variant_t(LONG(orv::outlook::olMailItem)));
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    {
        Ptr<IMessage> m;
        OpenMessage(mail.text(L"EntryID"), m);
        BYTE eid[] = {0, 0, 0, 0, 0xDC, 0xA7, 0x40, 0xC8, 1, 2, 3, 4};
        SPropValue rp[5] = {};
        rp[0].ulPropTag = PR_DISPLAY_NAME_W;
        rp[0].Value.lpszW = const_cast<LPWSTR>(L"Jane Roe");
        rp[1].ulPropTag = PR_EMAIL_ADDRESS_W;
        rp[1].Value.lpszW = const_cast<LPWSTR>(dn);
        rp[2].ulPropTag = PR_ADDRTYPE_W;
        rp[2].Value.lpszW = const_cast<LPWSTR>(L"EX");
        rp[3].ulPropTag = PR_RECIPIENT_TYPE;
        rp[3].Value.l = MAPI_TO;
        rp[4].ulPropTag = PR_ENTRYID;
        rp[4].Value.bin = {sizeof(eid), eid};
        ADRLIST adr{1, {{0, 5, rp}}};
        ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_ADD, &adr));
        ASSERT_EQ(S_OK, m->SaveChanges(0));
    }
    Obj reread = ns.obj(L"GetItemFromID", {mail.text(L"EntryID").c_str()});
    Obj first = reread.obj(L"Recipients").obj(L"Item", {LONG(1)});
    Recipient* recipient = nullptr;
    ASSERT_EQ(S_OK, first.get()->QueryInterface(IID_Recipient, reinterpret_cast<void**>(&recipient)));

    CString address;
    GetRecipientSmtpAddress(recipient, address, warnings);  // Outlook 2016: the entry's reader passes no list
    EXPECT_STREQ(dn, address);
    EXPECT_EQ(0, warnings.GetSize());

    orv::outlook::detail::ResetOutlookVersion();
    SetOutlookVersion(L"11.0.0.0");
    GetRecipientSmtpAddress(recipient, address, warnings);
    EXPECT_STREQ(dn, address);
    EXPECT_EQ(std::vector<std::wstring>{std::wstring(L"Can't resolve to SMTP from: ") + dn}, Texts(warnings));
    recipient->Release();
}

TEST_F(RecipientHelpersTest, EnsureResolvedResolvesOrWarnsWithTheName) {
    Recipient* good = NewRecipient(L"jane@example.com");
    Recipient* bad = NewRecipient(L"Jane Roe");
    ASSERT_TRUE(good && bad);
    EXPECT_TRUE(EnsureRecipientResolved(good, warnings));
    EXPECT_TRUE(EnsureRecipientResolved(good, warnings));  // already resolved
    EXPECT_EQ(0, warnings.GetSize());
    EXPECT_FALSE(EnsureRecipientResolved(bad, warnings));
    EXPECT_EQ(std::vector<std::wstring>{L"Can't resolve to SMTP from: Jane Roe"}, Texts(warnings));
    warnings.RemoveAll();
    EXPECT_FALSE(EnsureRecipientResolved(nullptr, warnings));
    ASSERT_EQ(1, warnings.GetSize());
    EXPECT_EQ(0, warnings[0].Find(L"Can't resolve Recepient:  [Error: "));
    good->Release();
    bad->Release();
}

TEST_F(RecipientHelpersTest, ItemGettersReachTheItem) {
    Obj item = NewItem(Folder(orv::outlook::olFolderContacts), _variant_t(LONG(orv::outlook::olContactItem)));
    ASSERT_EQ(S_OK, item.put(L"Body", L"Met at the fair.\r\n \t\n"));
    ASSERT_EQ(S_OK, item.put(L"Subject", L"Jane"));
    ASSERT_EQ(S_OK, item.put(L"Email1Address", L"jane@example.com"));
    item.get()->AddRef();
    orv::late::_ContactItem contact(item.get());
    EXPECT_STREQ(L"Met at the fair.", contact.GetBody());
    EXPECT_STREQ(L"Jane", contact.GetSubject());
    EXPECT_STREQ(L"jane@example.com", contact.GetEmail1Address());
    EXPECT_STREQ(L"IPM.Contact", contact.GetMessageClass());
    EXPECT_EQ(0, contact.GetSensitivity());
    EXPECT_FALSE(contact.GetSaved());
    contact.Save();
    EXPECT_TRUE(contact.GetSaved());
    contact.SetMessageClass(L"IPM.Contact.Special");
    EXPECT_STREQ(L"IPM.Contact.Special", contact.GetMessageClass());
}

// ---- string arrays in VARIANTs

VARIANT ArrayOf(std::vector<const wchar_t*> texts) {
    CStringArray items;
    for (const wchar_t* t : texts) items.Add(t);
    VARIANT v;
    VariantInit(&v);
    StringArrayToVariant(items, &v);
    return v;
}

TEST(StringArrayVariantTest, ReadTakesTheArrayAndHandsItBackUnlessReleased) {
    VARIANT v = ArrayOf({L"a", L"", L"c"});
    CStringArray items;
    items.Add(L"kept");
    ASSERT_TRUE(ReadStringArray(&v, items, FALSE));
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"a", L"", L"c"}), Texts(items));
    ASSERT_EQ(VT_ARRAY | VT_BSTR, v.vt);  // handed back
    items.RemoveAll();
    ASSERT_TRUE(ReadStringArray(&v, items, TRUE));
    EXPECT_EQ(3, items.GetSize());
    EXPECT_EQ(VT_EMPTY, v.vt);  // taken out and destroyed
}

TEST(StringArrayVariantTest, ReadRefusesOtherVariantsAndLeavesEverythingAlone) {
    CStringArray items;
    items.Add(L"x");
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"a");
    EXPECT_FALSE(ReadStringArray(&text, items, TRUE));
    EXPECT_EQ(VT_BSTR, text.vt);
    VariantClear(&text);

    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    VARIANT grid;
    VariantInit(&grid);
    grid.vt = VT_ARRAY | VT_BSTR;
    grid.parray = SafeArrayCreate(VT_BSTR, 2, bounds);
    EXPECT_FALSE(ReadStringArray(&grid, items, TRUE));
    EXPECT_EQ(VT_ARRAY | VT_BSTR, grid.vt);
    VariantClear(&grid);

    VARIANT empty;
    VariantInit(&empty);
    EXPECT_FALSE(ReadStringArray(&empty, items, TRUE));
    EXPECT_FALSE(ReadStringArray(nullptr, items, TRUE));
    EXPECT_EQ(std::vector<std::wstring>{L"x"}, Texts(items));
}

TEST(StringArrayVariantTest, AppendGrowsAnArrayOrStartsOne) {
    EXPECT_EQ(E_INVALIDARG, AppendToStringVariant(L"a", nullptr));
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 7;
    ASSERT_EQ(S_OK, AppendToStringVariant(L"first", &v));
    ASSERT_EQ(S_OK, AppendToStringVariant(L"", &v));
    ASSERT_EQ(S_OK, AppendToStringVariant(L"third", &v));
    CStringArray items;
    ASSERT_TRUE(ReadStringArray(&v, items, TRUE));
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"", L"third"}), Texts(items));
}

// ---- texts and dates

TEST(ItemTextHelpersTest, BlankTextIsOnlyBlanksTabsAndLineBreaks) {
    struct Case {
        const wchar_t* text;
        BOOL blank;
    } cases[] = {{L"", TRUE}, {nullptr, TRUE}, {L" \t\r\n", TRUE}, {L"  x ", FALSE}, {L"\v", FALSE}, {L";", FALSE}};
    for (const Case& c : cases) EXPECT_EQ(c.blank, IsBlankText(c.text)) << (c.text ? c.text : L"(null)");
}

TEST(ItemTextHelpersTest, NoDateIsTheEmptyTextBothWays) {
    EXPECT_STREQ(L"", FormatOutlookDate(kNoDate, L"%Y-%m-%d"));
    EXPECT_EQ(kNoDate, ParseOutlookDate(L"", 0));
    EXPECT_EQ(kNoDate, ParseOutlookDate(nullptr, 0));
    EXPECT_EQ(kNoDate, ParseOutlookDate(L"not a date", 0));
    const DATE when = COleDateTime(2024, 3, 5, 14, 30, 0).m_dt;
    const CString text = FormatOutlookDate(when, L"%Y-%m-%d %H:%M:%S");
    EXPECT_STREQ(L"2024-03-05 14:30:00", text);
    EXPECT_DOUBLE_EQ(when, ParseOutlookDate(text, 0));
}

TEST(ItemTextHelpersTest, FileExceptionTextNamesThePathWhenTheExceptionHasNone) {
    CFileException unnamed(CFileException::fileNotFound);
    const CString text = GetFileExceptionText(L"/tmp/keys.dat", unnamed);
    EXPECT_NE(-1, text.Find(L"/tmp/keys.dat")) << text.GetString();
    CFileException named(CFileException::accessDenied, -1, L"/tmp/other.dat");
    EXPECT_NE(-1, GetFileExceptionText(L"/tmp/keys.dat", named).Find(L"/tmp/other.dat"));
}

class ReadOnlyFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override { orv::MessageBoxSink::Reset(); }
};

TEST_F(ReadOnlyFolderTest, TextIsShownWithWarningIconUnlessCancelled) {
    HRESULT hr = S_OK;
    const CString text = ReportReadOnlyFolderError(_com_error(E_ACCESSDENIED), &hr);
    EXPECT_EQ(E_ACCESSDENIED, hr);
    EXPECT_NE(-1, text.Find(L"\r\n This is a read only folder. Synchronizing will be possible only in one direction "
                            L"Outlook->Database. Please use Primary Key File storage: Options->Advanced"));
    EXPECT_NE(0, text.Find(L"\r\n"));  // the error's text comes first
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(text.GetString(), orv::MessageBoxSink::Shown()[0].text);
    EXPECT_EQ(MB_ICONWARNING, orv::MessageBoxSink::Shown()[0].type & MB_ICONMASK);

    ReportReadOnlyFolderError(_com_error(E_ABORT), &hr);
    EXPECT_EQ(E_ABORT, hr);
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
}

}  // namespace
