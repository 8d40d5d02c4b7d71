// The address book: the dialog answered by the scripted hook, and mail users of one-off
// entry ids.
#include "platform/mapi/mapi_fixture.h"

namespace {
using namespace mapitest;

class AddrBookTest : public MapiTest {
protected:
    void SetUp() override {
        MapiTest::SetUp();
        ASSERT_EQ(S_OK, session->OpenAddressBook(0, nullptr, AB_NO_DIALOG, book.put()));
    }
    void TearDown() override {
        orv::mapi::SetAddressDialogHook(nullptr);
        book.reset();
        MapiTest::TearDown();
    }
    // Scripts the dialog: remembers what it was shown and answers with `answer`.
    void Script(HRESULT hr, std::vector<orv::mapi::AddressChoice> answer) {
        orv::mapi::SetAddressDialogHook([this, hr, answer](const orv::mapi::AddressDialog& d,
                                                           std::vector<orv::mapi::AddressChoice>& chosen) {
            shown = d;
            ++calls;
            chosen = answer;
            return hr;
        });
    }
    static const SPropValue* Find(const ADRENTRY& e, ULONG tag) {
        for (ULONG i = 0; i < e.cValues; ++i)
            if (e.rgPropVals[i].ulPropTag == tag) return &e.rgPropVals[i];
        return nullptr;
    }

    Ptr<IAddrBook> book;
    orv::mapi::AddressDialog shown;
    int calls = 0;
};

TEST_F(AddrBookTest, TheScriptedDialogAnswersWithEntriesOfTheChosenWells) {
    Script(S_OK, {{L"Zoë Brandt", L"zoe@example.org", L"SMTP", 0}, {L"Meeting room", L"", L"EX", 0}});
    // As the item module asks: modal, select only, resolve; 8-bit caption and well title.
    char caption[] = "Pick \xc3\xa9l\xc3\xa8ve", well[] = "To";
    LPTSTR titles[] = {reinterpret_cast<LPTSTR>(well)};
    ADRPARM p{};
    p.ulFlags = DIALOG_MODAL | AB_SELECTONLY | AB_RESOLVE;
    p.lpszCaption = reinterpret_cast<LPTSTR>(caption);
    p.cDestFields = 1;
    p.lppszDestTitles = titles;
    ULONG_PTR parent = 0x1234;
    LPADRLIST list = nullptr;
    ASSERT_EQ(S_OK, book->Address(&parent, &p, &list));
    EXPECT_EQ(0x1234u, shown.parent);
    EXPECT_EQ(0x31u, shown.flags);
    EXPECT_EQ(L"Pick \u00e9l\u00e8ve", shown.caption);
    EXPECT_EQ(std::vector<std::wstring>{L"To"}, shown.wellTitles);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2u, list->cEntries);
    const ADRENTRY& zoe = list->aEntries[0];
    ASSERT_NE(nullptr, Find(zoe, PR_DISPLAY_NAME_A));
    EXPECT_STREQ("Zo\xc3\xab Brandt", Find(zoe, PR_DISPLAY_NAME_A)->Value.lpszA);
    EXPECT_STREQ("zoe@example.org", Find(zoe, PR_EMAIL_ADDRESS_A)->Value.lpszA);
    EXPECT_EQ(LONG(MAPI_TO), Find(zoe, PR_RECIPIENT_TYPE)->Value.l);
    EXPECT_EQ(LONG(MAPI_MAILUSER), Find(zoe, PR_OBJECT_TYPE)->Value.l);
    std::wstring n, t, a;
    const SBinary& eid = Find(zoe, PR_ENTRYID)->Value.bin;
    ASSERT_TRUE(orv::mapi::ParseOneOffEntryID(eid.lpb, eid.cb, n, t, a));
    EXPECT_EQ(L"zoe@example.org", a);
    // An entry without an address has no e-mail property at all.
    EXPECT_EQ(nullptr, Find(list->aEntries[1], PR_EMAIL_ADDRESS_A));
    EXPECT_STREQ("EX", Find(list->aEntries[1], PR_ADDRTYPE_A)->Value.lpszA);

    // Wide texts with MAPI_UNICODE; recipient types from the wells; the old list is replaced.
    Script(S_OK, {{L"Bo", L"bo@example.org", L"SMTP", 1}});
    wchar_t to[] = L"To", cc[] = L"Cc";
    LPTSTR wide[] = {to, cc};
    ULONG comps[] = {MAPI_TO, MAPI_BCC};
    p.ulFlags = DIALOG_MODAL | MAPI_UNICODE;
    wchar_t wcaption[] = L"Wide";
    p.lpszCaption = wcaption;
    p.cDestFields = 2;
    p.lppszDestTitles = wide;
    p.lpulDestComps = comps;
    ASSERT_EQ(S_OK, book->Address(&parent, &p, &list));
    EXPECT_EQ(L"Wide", shown.caption);
    EXPECT_EQ((std::vector<std::wstring>{L"To", L"Cc"}), shown.wellTitles);
    ASSERT_EQ(1u, list->cEntries);
    EXPECT_STREQ(L"bo@example.org", Find(list->aEntries[0], PR_EMAIL_ADDRESS_W)->Value.lpszW);
    EXPECT_EQ(LONG(MAPI_BCC), Find(list->aEntries[0], PR_RECIPIENT_TYPE)->Value.l);
    FreePadrlist(list);
}

TEST_F(AddrBookTest, CancelAndBadRequestsLeaveTheListAlone) {
    char well[] = "To";
    LPTSTR titles[] = {reinterpret_cast<LPTSTR>(well)};
    ADRPARM p{};
    p.ulFlags = DIALOG_MODAL | AB_SELECTONLY | AB_RESOLVE;
    p.cDestFields = 1;
    p.lppszDestTitles = titles;
    ULONG_PTR parent = 0;
    LPADRLIST list = nullptr;
    // Without a script nobody can answer: the dialog counts as cancelled.
    EXPECT_EQ(MAPI_E_USER_CANCEL, book->Address(&parent, &p, &list));
    EXPECT_EQ(nullptr, list);
    Script(MAPI_E_USER_CANCEL, {{L"Never", L"n@example.org", L"SMTP", 0}});
    EXPECT_EQ(MAPI_E_USER_CANCEL, book->Address(&parent, &p, &list));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(1, calls);
    Script(S_OK, {{L"Far", L"f@example.org", L"SMTP", 3}});  // a well the dialog does not have
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, book->Address(&parent, &p, &list));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, book->Address(&parent, nullptr, &list));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, book->Address(&parent, &p, nullptr));
    p.ulFlags |= DIALOG_SDI;
    EXPECT_EQ(MAPI_E_NO_SUPPORT, book->Address(&parent, &p, &list));
    // Browsing without wells returns no list.
    p.ulFlags = DIALOG_MODAL;
    p.cDestFields = 0;
    EXPECT_EQ(S_OK, book->Address(&parent, &p, &list));
    EXPECT_EQ(nullptr, list);
}

TEST_F(AddrBookTest, OneOffEntriesOpenAsReadOnlyMailUsers) {
    wchar_t name[] = L"Ann", type[] = L"SMTP", addr[] = L"ann@example.org";
    ULONG cb = 0;
    LPENTRYID eid = nullptr;
    ASSERT_EQ(S_OK, book->CreateOneOff(name, type, addr, MAPI_UNICODE, &cb, &eid));
    ULONG objType = 0;
    Ptr<IMailUser> user;
    ASSERT_EQ(S_OK, book->OpenEntry(cb, eid, nullptr, 0, &objType, user.unk()));
    EXPECT_EQ(ULONG(MAPI_MAILUSER), objType);
    SizedSPropTagArray(5, tags) = {5, {PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_A, PR_ADDRTYPE_W, PR_ENTRYID, PR_SUBJECT_W}};
    ULONG n = 0;
    LPSPropValue v = nullptr;
    ASSERT_EQ(MAPI_W_ERRORS_RETURNED, user->GetProps(LPSPropTagArrayOf(tags), MAPI_UNICODE, &n, &v));
    EXPECT_STREQ(L"Ann", v[0].Value.lpszW);
    EXPECT_STREQ("ann@example.org", v[1].Value.lpszA);
    EXPECT_STREQ(L"SMTP", v[2].Value.lpszW);
    EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(eid), reinterpret_cast<BYTE*>(eid) + cb), Bin(v[3]));
    EXPECT_EQ(PROP_TAG(PT_ERROR, PROP_ID(PR_SUBJECT_W)), v[4].ulPropTag);
    MAPIFreeBuffer(v);
    SPropValue change{};
    change.ulPropTag = PR_DISPLAY_NAME_W;
    change.Value.lpszW = name;
    EXPECT_EQ(MAPI_E_NO_ACCESS, user->SetProps(1, &change, nullptr));

    Ptr<IUnknown> none;
    EXPECT_EQ(MAPI_E_INVALID_ENTRYID, book->OpenEntry(cb - 1, eid, nullptr, 0, &objType, none.unk()));  // truncated
    EXPECT_EQ(MAPI_E_INVALID_ENTRYID, book->OpenEntry(10, eid, nullptr, 0, &objType, none.unk()));
    EXPECT_EQ(MAPI_E_NO_ACCESS, book->OpenEntry(cb, eid, nullptr, MAPI_MODIFY, &objType, none.unk()));
    MAPIFreeBuffer(eid);
    std::vector<BYTE> storeEid = orv::mapi::test::EntryIdOf(store.get());
    EXPECT_EQ(MAPI_E_UNKNOWN_ENTRYID, book->OpenEntry(static_cast<ULONG>(storeEid.size()),
                                                      reinterpret_cast<LPENTRYID>(storeEid.data()), nullptr, 0,
                                                      &objType, none.unk()));
}

}  // namespace
