// Outlook object helpers against the emulated object model: resolved recipients, the shared
// default folder of a second store, and an address entry's SMTP address by each of its paths.
#include <gtest/gtest.h>

#include "com/comerror.h"
#include "com/comstr.h"
#include "framework/outlook/olhelpers.h"
#include "mapi/mapicode.h"
#include "platform/outlook/outlook_fixture.h"

namespace oltest {
namespace {

class OutlookHelpersTest : public OutlookTest {
protected:
    // The address entry of a recipient resolved from `text`.
    Obj EntryOf(const wchar_t* text) {
        Obj recipient = ns.obj(L"CreateRecipient", {text});
        EXPECT_EQ(S_OK, recipient.call(L"Resolve"));
        return recipient.obj(L"AddressEntry");
    }
    void FailOnce(const wchar_t* member) {
        ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), member, MAPI_E_CALL_FAILED));
    }
    // True when the one-time failure set for `member` has not been taken yet.
    static bool Pending(const Obj& object, const wchar_t* member) { return FAILED(object.get(member).hr); }
};

std::wstring Text(BSTR b) {
    std::wstring s = b ? b : L"";
    SysFreeString(b);
    return s;
}

TEST_F(OutlookHelpersTest, ResolvedRecipientIsReturnedWithItsAddress) {
    Recipient* recipient = CreateResolvedRecipient(ns.get(), L"Jane Roe <jane@example.com>");
    ASSERT_NE(nullptr, recipient);
    BSTR b = nullptr;
    ASSERT_EQ(S_OK, recipient->get_Address(&b));
    EXPECT_EQ(L"jane@example.com", Text(b));
    ASSERT_EQ(S_OK, recipient->get_Name(&b));
    EXPECT_EQ(L"Jane Roe", Text(b));
    VARIANT_BOOL resolved = VARIANT_FALSE;
    EXPECT_EQ(S_OK, recipient->get_Resolved(&resolved));
    EXPECT_EQ(VARIANT_TRUE, resolved);
    recipient->Release();
}

TEST_F(OutlookHelpersTest, UnresolvableOrFailingRecipientGivesNull) {
    EXPECT_EQ(nullptr, CreateResolvedRecipient(ns.get(), L"Jane Roe"));
    EXPECT_EQ(nullptr, CreateResolvedRecipient(ns.get(), L""));  // Outlook refuses an empty name
    EXPECT_EQ(nullptr, CreateResolvedRecipient(nullptr, L"jane@example.com"));
    FailOnce(L"Resolve");
    EXPECT_EQ(nullptr, CreateResolvedRecipient(ns.get(), L"jane@example.com"));
    Recipient* again = CreateResolvedRecipient(ns.get(), L"jane@example.com");
    EXPECT_NE(nullptr, again);
    if (again) again->Release();
}

TEST_F(OutlookHelpersTest, SharedDefaultFolderOpensInTheOtherUsersStore) {
    std::vector<BYTE> storeEid;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"bob@example.com", 0, false, &storeEid));
    Recipient* bob = CreateResolvedRecipient(ns.get(), L"Bob Stone <bob@example.com>");
    ASSERT_NE(nullptr, bob);
    MAPIFolder* calendar = OpenSharedDefaultFolder(ns.get(), bob, orv::outlook::olFolderCalendar);
    ASSERT_NE(nullptr, calendar);
    BSTR b = nullptr;
    ASSERT_EQ(S_OK, calendar->get_StoreID(&b));
    const std::wstring storeId = Text(b);
    EXPECT_NE(Folder(orv::outlook::olFolderCalendar).text(L"StoreID"), storeId);
    std::wstring expected(storeEid.size() * 2 + 1, L'\0');
    HexFromBin(storeEid.data(), static_cast<int>(storeEid.size()), expected.data());
    expected.resize(storeEid.size() * 2);
    EXPECT_EQ(expected, storeId);
    LONG type = -1;
    EXPECT_EQ(S_OK, calendar->get_DefaultItemType(&type));
    EXPECT_EQ(orv::outlook::olAppointmentItem, type);
    calendar->Release();

    EXPECT_EQ(nullptr, OpenSharedDefaultFolder(nullptr, bob, orv::outlook::olFolderCalendar));
    FailOnce(L"GetSharedDefaultFolder");
    EXPECT_EQ(nullptr, OpenSharedDefaultFolder(ns.get(), bob, orv::outlook::olFolderCalendar));
    bob->Release();

    Recipient* nobody = CreateResolvedRecipient(ns.get(), L"nobody@example.com");  // no store of that name
    ASSERT_NE(nullptr, nobody);
    EXPECT_EQ(nullptr, OpenSharedDefaultFolder(ns.get(), nobody, orv::outlook::olFolderCalendar));
    nobody->Release();
}

TEST_F(OutlookHelpersTest, PropertyAccessorAnswerIsTakenWithoutReadingAddress) {
    Obj entry = EntryOf(L"Jane Roe <jane@example.com>");
    ASSERT_TRUE(entry);
    FailOnce(L"Address");
    EXPECT_STREQ(L"jane@example.com", GetAddressEntrySmtpAddress(entry.get()));
    EXPECT_TRUE(Pending(entry, L"Address"));
}

TEST_F(OutlookHelpersTest, WithoutPropertyAccessorTheAddressIsTaken) {
    Obj entry = EntryOf(L"Jane Roe <jane@example.com>");
    ASSERT_TRUE(entry);
    FailOnce(L"PropertyAccessor");  // as an older Outlook without accessors
    EXPECT_STREQ(L"jane@example.com", GetAddressEntrySmtpAddress(entry.get()));

    ASSERT_EQ(S_OK, entry.put(L"Address", L""));  // no accessor answer and no address
    EXPECT_STREQ(L"", GetAddressEntrySmtpAddress(entry.get()));
}

TEST_F(OutlookHelpersTest, DistinguishedNameGoesThroughResolution) {
    Obj entry = EntryOf(L"Jane Roe <jane@example.com>");
    ASSERT_TRUE(entry);
    const wchar_t* dn = L"/o=Contoso/ou=Exchange/cn=Recipients/cn=jroe";
    ASSERT_EQ(S_OK, entry.put(L"Address", dn));
    FailOnce(L"CreateRecipient");
    // The object model cannot resolve the name (it has no "@"): it stays as it was, and the
    // resolution asked Outlook for a recipient (the one-time failure was taken).
    EXPECT_STREQ(dn, GetAddressEntrySmtpAddress(entry.get()));
    EXPECT_EQ(S_OK, Call(ns.get(), L"CreateRecipient", {L"x@example.com"}).hr);
}

TEST_F(OutlookHelpersTest, FailingAddressRaisesComErrorWithOutlooksText) {
    Obj entry = EntryOf(L"Jane Roe <jane@example.com>");
    ASSERT_TRUE(entry);
    FailOnce(L"PropertyAccessor");
    FailOnce(L"Address");
    try {
        GetAddressEntrySmtpAddress(entry.get());
        ADD_FAILURE() << "no error";
    } catch (const _com_error& e) {
        EXPECT_EQ(MAPI_E_CALL_FAILED, e.Error());
        const _bstr_t description = e.Description();
        EXPECT_GT(description.length(), 0u);
    }
    EXPECT_THROW(GetAddressEntrySmtpAddress(nullptr), _com_error);
}

}  // namespace
}  // namespace oltest
