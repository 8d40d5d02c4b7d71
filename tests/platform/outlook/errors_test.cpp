// Failures as the object model gives them: COM errors with their texts, never a crash.
#include "platform/outlook/outlook_fixture.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

TEST_F(OutlookTest, BadInputGivesTheComErrorWithTexts) {
    struct Case {
        const char* what;
        std::function<Result()> call;
        HRESULT hr;
    };
    Obj inbox = Folder(olFolderInbox);
    Obj items = inbox.obj(L"Items");
    Obj mail = NewItem(inbox, olMailItem);
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    std::vector<Case> cases = {
        {"entry id text that is no hex", [&] { return ns.get(L"GetItemFromID", {L"XYZ"}); }, DISP_E_EXCEPTION},
        {"entry id of odd length", [&] { return ns.get(L"GetItemFromID", {L"ABC"}); }, DISP_E_EXCEPTION},
        {"entry id of nothing", [&] { return ns.get(L"GetItemFromID", {L"00000000DEADBEEF"}); }, DISP_E_EXCEPTION},
        {"folder id that is an item", [&] { return ns.get(L"GetFolderFromID", {mail.text(L"EntryID").c_str()}); },
         DISP_E_EXCEPTION},
        {"index 0", [&] { return items.get(L"Item", {0}); }, DISP_E_EXCEPTION},
        {"index past Count", [&] { return items.get(L"Item", {2}); }, DISP_E_EXCEPTION},
        {"folder index 0", [&] { return inbox.obj(L"Folders").get(L"Item", {0}); }, DISP_E_EXCEPTION},
        {"restriction that does not parse", [&] { return items.get(L"Restrict", {L"[Subject] = "}); }, DISP_E_EXCEPTION},
        {"restriction of an unknown field", [&] { return items.get(L"Restrict", {L"[NoSuchField] = 'x'"}); },
         DISP_E_EXCEPTION},
        {"restriction with unbalanced brackets", [&] { return items.get(L"Restrict", {L"([Subject] = 'x'"}); },
         DISP_E_EXCEPTION},
        {"a number that is no number", [&] { return items.get(L"Restrict", {L"[Importance] = 'high'"}); },
         DISP_E_EXCEPTION},
        {"a wrong argument type", [&] { return Put(mail.get(), L"Importance", L"very"); }, DISP_E_TYPEMISMATCH},
        {"an object for a text", [&] { return Put(mail.get(), L"Subject", _variant_t(inbox.get())); },
         DISP_E_TYPEMISMATCH},
        {"too many arguments", [&] { return mail.get(L"Subject", {1}); }, DISP_E_BADPARAMCOUNT},
        {"too few arguments", [&] { return items.get(L"Item"); }, DISP_E_BADPARAMCOUNT},
        {"an unknown DISPID", [&] { return InvokeId(mail.get(), 0x7777, DISPATCH_PROPERTYGET, {}); },
         DISP_E_MEMBERNOTFOUND},
        {"a field of another item type", [&] { return InvokeId(mail.get(), 0x8083, DISPATCH_PROPERTYGET, {}); },
         DISP_E_MEMBERNOTFOUND},
        {"a read-only field", [&] { return Put(mail.get(), L"CreationTime", _variant_t(1.0, VT_DATE)); },
         DISP_E_EXCEPTION},
        {"a namespace other than MAPI", [&] { return app.get(L"GetNamespace", {L"DAV"}); }, DISP_E_EXCEPTION},
        {"a default folder that does not exist", [&] { return ns.get(L"GetDefaultFolder", {99}); }, DISP_E_EXCEPTION},
    };
    for (auto& c : cases) {
        Result r = c.call();
        EXPECT_EQ(c.hr, r.hr) << c.what;
        if (c.hr == DISP_E_EXCEPTION) {
            EXPECT_FALSE(r.description.empty()) << c.what;
            EXPECT_EQ(L"Outlook", r.source) << c.what;
            EXPECT_TRUE(FAILED(r.scode)) << c.what;
        }
    }
}

TEST_F(OutlookTest, FilterTextsThatDoNotParseAreRefusedWithTheirText) {
    Obj items = Folder(olFolderContacts).obj(L"Items");
    std::wstring deep(5000, L'(');
    const std::wstring bad[] = {L"",
                                L"[LastName]",
                                L"[LastName] = 'open",
                                L"[LastName = 'x'",
                                L"NOT",
                                L"[LastName] = 'x' AND",
                                L"[LastName] = 'x' OR OR [FirstName] = 'y'",
                                L"[LastName] == 'x'",
                                L"[LastName] = 'x' trailing",
                                L"[Birthday] > 'not a date'",
                                L"[Importance] > 888888888888888888888888888",
                                L"[Importance] > nan",
                                L"[Categories] > 'a'",
                                L"[UnRead] = True",
                                L"@SQL=\"urn:schemas:httpmail:nothing\" = 'a'",
                                L"@SQL=\"urn:schemas:httpmail:subject\" LIKE 'a",
                                L"@SQL=\"http://schemas.microsoft.com/mapi/proptag/0x0E080003\" LIKE 'a%'",
                                L"@SQL=[Subject] = 'a'",
                                deep + L"[LastName] = 'x'",
                                std::wstring(L"[LastName] = '") + wchar_t(0) + L"'"};
    for (const std::wstring& text : bad) {
        Result r = items.get(L"Restrict", {_variant_t(_bstr_t(SysAllocStringLen(text.data(), UINT(text.size())), false))});
        EXPECT_EQ(DISP_E_EXCEPTION, r.hr) << std::string(text.begin(), text.begin() + std::min<size_t>(text.size(), 40));
        EXPECT_FALSE(r.description.empty()) << text.size();
    }
}

TEST_F(OutlookTest, AWrongArgumentTypeNamesTheArgument) {
    Obj items = Folder(olFolderInbox).obj(L"Items");
    _variant_t args[2] = {_variant_t(items.get()), _variant_t(L"x")};  // rgvarg order: the last argument first
    DISPPARAMS dp{args, nullptr, 2, 0};
    UINT argErr = 99;
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO ei{};
    EXPECT_EQ(DISP_E_TYPEMISMATCH, ns.get()->Invoke(0x2109, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, &ei, &argErr));
    EXPECT_EQ(0u, argErr);
}

TEST_F(OutlookTest, GetIDsOfNamesKnowsTheNamesOfTheItemType) {
    Obj contact = NewItem(Folder(olFolderContacts), olContactItem);
    EXPECT_EQ(0x8083, IdOf(contact.get(), L"email1address"));
    EXPECT_EQ(0xF01E, IdOf(contact.get(), L"EntryID"));
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    EXPECT_EQ(DISPID_UNKNOWN, IdOf(mail.get(), L"Email1Address"));
    EXPECT_EQ(0xE04, IdOf(mail.get(), L"To"));
}

TEST_F(OutlookTest, ANamedCallFailsOnceWhenATestSaysSo) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    ASSERT_EQ(S_OK, test::FailNextCall(app.get(), L"Save", E_ACCESSDENIED));
    Result r = Call(mail.get(), L"Save");
    EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
    EXPECT_EQ(E_ACCESSDENIED, r.scode);
    EXPECT_EQ(S_OK, Call(mail.get(), L"Save").hr);
}

TEST_F(OutlookTest, ADeletedItemRefusesFurtherCalls) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    ASSERT_EQ(S_OK, mail.call(L"Delete"));
    Result r = mail.get(L"Subject");
    EXPECT_EQ(DISP_E_EXCEPTION, r.hr);
    EXPECT_EQ(MAPI_E_OBJECT_DELETED, r.scode);
}

}  // namespace
