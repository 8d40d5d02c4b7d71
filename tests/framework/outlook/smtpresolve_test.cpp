// SMTP resolution of Exchange entries through the object model's recipient resolution, and
// the address-book picker over the store's address-book dialog hook.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "com/refobject.h"
#include "framework/outlook/smtpresolve.h"
#include "mapi/addrbook.h"
#include "mapi/mapicode.h"
#include "mapi/mapitags.h"
#include "platform/outlook/outlook_fixture.h"

namespace oltest {
namespace {

// A directory provider installed through the session's address-book factory: a one-off entry
// of an address it lists opens as a mail user that carries PR_SMTP_ADDRESS, as an Exchange
// directory's users do; other one-off entries open without it.
template <class I>
class PropsObject : public orv::com::RefObject<I, IMAPIProp> {
public:
    std::map<ULONG, std::wstring> texts;  // Unicode text properties by tag

    STDMETHODIMP GetLastError(HRESULT, ULONG, LPMAPIERROR* e) override {
        if (e) *e = nullptr;
        return S_OK;
    }
    STDMETHODIMP SaveChanges(ULONG) override { return MAPI_E_NO_ACCESS; }
    STDMETHODIMP GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
        if (!tags || !count || !values) return MAPI_E_NO_SUPPORT;
        LPSPropValue out = nullptr;
        MAPIAllocateBuffer(sizeof(SPropValue) * tags->cValues, reinterpret_cast<void**>(&out));
        bool missing = false;
        for (ULONG i = 0; i < tags->cValues; ++i) {
            out[i] = SPropValue{};
            auto it = texts.find(CHANGE_PROP_TYPE(tags->aulPropTag[i], PT_UNICODE));
            if (it == texts.end()) {
                out[i].ulPropTag = CHANGE_PROP_TYPE(tags->aulPropTag[i], PT_ERROR);
                out[i].Value.err = MAPI_E_NOT_FOUND;
                missing = true;
                continue;
            }
            out[i].ulPropTag = it->first;
            const size_t bytes = (it->second.size() + 1) * sizeof(wchar_t);
            MAPIAllocateMore(static_cast<ULONG>(bytes), out, reinterpret_cast<void**>(&out[i].Value.lpszW));
            std::memcpy(out[i].Value.lpszW, it->second.c_str(), bytes);
        }
        *count = tags->cValues;
        *values = out;
        return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
    }
    STDMETHODIMP GetPropList(ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override { return MAPI_E_NO_ACCESS; }
    STDMETHODIMP DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override { return MAPI_E_NO_ACCESS; }
    STDMETHODIMP CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                        LPSPropProblemArray*) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                           LPSPropProblemArray*) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG*, LPMAPINAMEID**) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }
};

class DirectoryUser final : public PropsObject<IMailUser> {};

class DirectoryBook final : public PropsObject<IAddrBook> {
public:
    explicit DirectoryBook(std::map<std::wstring, std::wstring> smtp) : m_smtp(std::move(smtp)) {}

    STDMETHODIMP OpenEntry(ULONG cb, LPENTRYID eid, LPCIID, ULONG, ULONG* type, LPUNKNOWN* out) override {
        std::wstring name, addrType, address;
        if (!eid || !orv::mapi::ParseOneOffEntryID(reinterpret_cast<const BYTE*>(eid), cb, name, addrType, address))
            return MAPI_E_UNKNOWN_ENTRYID;
        auto* user = new DirectoryUser;
        user->texts[PR_DISPLAY_NAME_W] = name;
        user->texts[PR_EMAIL_ADDRESS_W] = address;
        if (auto it = m_smtp.find(address); it != m_smtp.end()) user->texts[PR_SMTP_ADDRESS_W] = it->second;
        if (type) *type = MAPI_MAILUSER;
        *out = static_cast<IMailUser*>(user);
        return S_OK;
    }
    STDMETHODIMP CompareEntryIDs(ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG, ULONG*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Advise(ULONG, LPENTRYID, ULONG, LPMAPIADVISESINK, ULONG_PTR*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP Unadvise(ULONG_PTR) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP CreateOneOff(LPTSTR, LPTSTR, LPTSTR, ULONG, ULONG*, LPENTRYID*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP NewEntry(ULONG_PTR, ULONG, ULONG, LPENTRYID, ULONG, LPENTRYID, ULONG*, LPENTRYID*) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP ResolveName(ULONG_PTR, ULONG, LPTSTR, LPADRLIST) override { return MAPI_E_NO_SUPPORT; }
    // The dialog answers the entries set in `chosen`: each a list of (tag, text) values, PT_UNICODE
    // or PT_STRING8, in the given order.
    std::vector<std::vector<std::pair<ULONG, std::wstring>>> chosen;
    STDMETHODIMP Address(ULONG_PTR*, LPADRPARM, LPADRLIST* out) override {
        if (!out) return MAPI_E_INVALID_PARAMETER;
        LPADRLIST list = nullptr;
        MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(chosen.size())), reinterpret_cast<void**>(&list));
        list->cEntries = static_cast<ULONG>(chosen.size());
        for (size_t e = 0; e < chosen.size(); ++e) {
            ADRENTRY& entry = list->aEntries[e];
            entry = ADRENTRY{};
            entry.cValues = static_cast<ULONG>(chosen[e].size());
            MAPIAllocateBuffer(sizeof(SPropValue) * entry.cValues, reinterpret_cast<void**>(&entry.rgPropVals));
            for (size_t i = 0; i < chosen[e].size(); ++i) {
                const auto& [tag, text] = chosen[e][i];
                SPropValue& v = entry.rgPropVals[i];
                v = SPropValue{};
                v.ulPropTag = tag;
                if (PROP_TYPE(tag) == PT_UNICODE) {
                    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
                    MAPIAllocateMore(static_cast<ULONG>(bytes), entry.rgPropVals, reinterpret_cast<void**>(&v.Value.lpszW));
                    std::memcpy(v.Value.lpszW, text.c_str(), bytes);
                } else {
                    const std::string narrow(text.begin(), text.end());
                    MAPIAllocateMore(static_cast<ULONG>(narrow.size() + 1), entry.rgPropVals,
                                     reinterpret_cast<void**>(&v.Value.lpszA));
                    std::memcpy(v.Value.lpszA, narrow.c_str(), narrow.size() + 1);
                }
            }
        }
        *out = list;
        return S_OK;
    }
    STDMETHODIMP Details(ULONG_PTR*, void*, LPVOID, ULONG, LPENTRYID, void*, LPVOID, LPTSTR, ULONG) override {
        return MAPI_E_NO_SUPPORT;
    }
    STDMETHODIMP RecipOptions(ULONG_PTR, ULONG, LPADRENTRY) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP QueryDefaultRecipOpt(LPTSTR, ULONG, ULONG*, LPSPropValue*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetPAB(ULONG*, LPENTRYID*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetPAB(ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetDefaultDir(ULONG*, LPENTRYID*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetDefaultDir(ULONG, LPENTRYID) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP GetSearchPath(ULONG, LPSRowSet*) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP SetSearchPath(ULONG, LPSRowSet) override { return MAPI_E_NO_SUPPORT; }
    STDMETHODIMP PrepareRecips(ULONG, LPSPropTagArray, LPADRLIST) override { return MAPI_E_NO_SUPPORT; }

private:
    std::map<std::wstring, std::wstring> m_smtp;
};

// The object model resolves addresses with "@" only, so the Exchange entries here are
// distinguished names that carry one.
constexpr const wchar_t* kRoe = L"/o=Contoso/ou=Exchange/cn=Recipients/cn=jroe@contoso";
constexpr const wchar_t* kSmith = L"/o=Contoso/ou=Exchange/cn=Recipients/cn=asmith@contoso";
constexpr const wchar_t* kUnlisted = L"/o=Contoso/ou=Exchange/cn=Recipients/cn=gone@contoso";

class SmtpResolveTest : public OutlookTest {
protected:
    void SetUp() override {
        OutlookTest::SetUp();
        orv::mapi::SetAddressBookFactory([](IMAPISession*, IAddrBook** book) {
            *book = new DirectoryBook({{kRoe, L"jane.roe@contoso.com"}, {kSmith, L"adam.smith@contoso.com"}});
            return S_OK;
        });
    }
    void TearDown() override {
        orv::mapi::SetAddressBookFactory(nullptr);
        orv::mapi::SetAddressDialogHook(nullptr);
        OutlookTest::TearDown();
    }
    CString Resolve(const std::wstring& list) { return ResolveAddressesToSmtp(ns.get(), CString(list.c_str())); }
    // True when a pending one-time failure of CreateRecipient is still there.
    bool CreateRecipientFailurePending() {
        Result r = Call(ns.get(), L"CreateRecipient", {L"probe@example.com"});
        return FAILED(r.hr);
    }
};

TEST_F(SmtpResolveTest, ListWithoutExchangeEntriesIsReturnedWithoutAskingOutlook) {
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"CreateRecipient", E_FAIL));
    EXPECT_STREQ(L"jane@example.com;bob@example.com", Resolve(L"jane@example.com;bob@example.com"));
    EXPECT_STREQ(L"", Resolve(L""));
    EXPECT_TRUE(CreateRecipientFailurePending());
}

TEST_F(SmtpResolveTest, ExchangeEntriesBecomeTheirSmtpAddresses) {
    EXPECT_STREQ(L"jane@example.com;adam.smith@contoso.com", Resolve(std::wstring(L"jane@example.com;") + kSmith));
    EXPECT_STREQ(L"jane.roe@contoso.com;;adam.smith@contoso.com;",
                 Resolve(std::wstring(kRoe) + L";;" + kSmith + L";"));
}

TEST_F(SmtpResolveTest, EntriesThatDoNotResolveStayAsTheyWere) {
    const std::wstring noAt = L"/o=Contoso/ou=Exchange/cn=Recipients/cn=jroe";
    // Entries are not trimmed: a blank makes the entry unresolvable.
    const std::wstring blank = std::wstring(L" ") + kSmith;
    EXPECT_STREQ((noAt + L";jane.roe@contoso.com;" + blank).c_str(), Resolve(noAt + L";" + kRoe + L";" + blank));
}

TEST_F(SmtpResolveTest, ResolvedEntryWithoutSmtpAddressKeepsItsText) {
    EXPECT_STREQ((std::wstring(kUnlisted) + L";adam.smith@contoso.com").c_str(),
                 Resolve(std::wstring(kUnlisted) + L";" + kSmith));
}

TEST_F(SmtpResolveTest, FailingOutlookCallKeepsOnlyThatEntry) {
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"CreateRecipient", MAPI_E_NETWORK_ERROR));
    EXPECT_STREQ((std::wstring(kRoe) + L";adam.smith@contoso.com").c_str(), Resolve(std::wstring(kRoe) + L";" + kSmith));
    EXPECT_FALSE(CreateRecipientFailurePending());
    EXPECT_STREQ(kRoe, ResolveAddressesToSmtp(nullptr, kRoe));
}

// The item module's form: each failed entry adds one warning naming the whole list.
TEST_F(SmtpResolveTest, FailedEntriesAddWarningsNamingTheWholeList) {
    const std::wstring noAt = L"/o=Contoso/ou=Exchange/cn=Recipients/cn=jroe";
    const CString list = CString((noAt + L";jane@example.com").c_str());
    CStringArray warnings;
    EXPECT_STREQ(list, ResolveAddressesToSmtp(ns.get(), list, &warnings));
    ASSERT_EQ(1, warnings.GetSize());
    EXPECT_STREQ(L"Can't resolve to SMTP from: " + list, warnings[0]);

    // Resolved entries, with or without an SMTP address of their own, add nothing.
    warnings.RemoveAll();
    const CString resolved = CString((std::wstring(kUnlisted) + L";" + kSmith).c_str());
    EXPECT_STREQ((std::wstring(kUnlisted) + L";adam.smith@contoso.com").c_str(),
                 ResolveAddressesToSmtp(ns.get(), resolved, &warnings));
    EXPECT_EQ(0, warnings.GetSize());

    // A raising call names its error; the next entry still resolves.
    const CString two = CString((std::wstring(kRoe) + L";" + kSmith).c_str());
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"CreateRecipient", MAPI_E_NETWORK_ERROR));
    EXPECT_STREQ((std::wstring(kRoe) + L";adam.smith@contoso.com").c_str(), ResolveAddressesToSmtp(ns.get(), two, &warnings));
    ASSERT_EQ(1, warnings.GetSize());
    const CString prefix = L"Can't resolve to SMTP from: " + two + L" [Error: ";
    EXPECT_EQ(0, warnings[0].Find(prefix)) << CStringA(warnings[0]).GetString();
    EXPECT_EQ(L']', warnings[0][warnings[0].GetLength() - 1]);
    EXPECT_GT(warnings[0].GetLength(), prefix.GetLength() + 1);

    warnings.RemoveAll();
    EXPECT_STREQ(kRoe, ResolveAddressesToSmtp(nullptr, kRoe, &warnings));
    ASSERT_EQ(1, warnings.GetSize());
    EXPECT_EQ(0, warnings[0].Find(CString(L"Can't resolve to SMTP from: ") + kRoe + L" [Error: "));
}

TEST_F(SmtpResolveTest, EntryWithTwoAddressesKeepsTheEarlierOneToo) {
    // A directory whose dialog answers entries with an 8-bit and a Unicode address.
    DirectoryBook* book = new DirectoryBook({});
    book->chosen = {{{PR_DISPLAY_NAME_A, L"Jane Roe"}, {PR_EMAIL_ADDRESS_A, L"jane@old.example"},
                     {PR_EMAIL_ADDRESS_W, L"jane@example.com"}},
                    {{PR_EMAIL_ADDRESS_W, L"x@old.example"}, {PR_EMAIL_ADDRESS_W, L"x@example.com"},
                     {PR_DISPLAY_NAME_W, L"Xavier"}},
                    {{PR_EMAIL_ADDRESS_W, L"same@example.com"}, {PR_EMAIL_ADDRESS_A, L"same@example.com"}}};
    orv::mapi::SetAddressBookFactory([book](IMAPISession*, IAddrBook** out) {
        book->AddRef();
        *out = book;
        return S_OK;
    });
    CMapStringToString map;
    CString error;
    session->AddRef();
    ASSERT_TRUE(SelectAddressBookUser(session.get(), nullptr, L"c", L"t", map, error));
    orv::mapi::SetAddressBookFactory(nullptr);
    book->Release();
    EXPECT_EQ(5, map.GetCount());
    struct Expect {
        const wchar_t* key;
        const wchar_t* name;
    };
    for (const Expect& x : {Expect{L"jane@old.example", L"Jane Roe"}, Expect{L"jane@example.com", L"Jane Roe"},
                            // The earlier address is added before the name is known: it names itself.
                            Expect{L"x@old.example", L"x@old.example"}, Expect{L"x@example.com", L"Xavier"},
                            Expect{L"same@example.com", L""}}) {
        CString name;
        ASSERT_TRUE(map.Lookup(x.key, name));
        EXPECT_STREQ(x.name, name);
    }
}

class AddressBookPickTest : public SmtpResolveTest {
protected:
    void SetUp() override {
        SmtpResolveTest::SetUp();
        orv::mapi::SetAddressBookFactory(nullptr);  // the store's own book and its dialog hook
    }
    BOOL Pick(CMapStringToString& map, CString& error) {
        session->AddRef();
        return SelectAddressBookUser(session.get(), nullptr, L"Select Exchange user(s)", L"Selected user(s)", map, error);
    }
};

TEST_F(AddressBookPickTest, ChosenEntriesMapAddressToName) {
    orv::mapi::AddressDialog seen;
    orv::mapi::SetAddressDialogHook([&](const orv::mapi::AddressDialog& d, std::vector<orv::mapi::AddressChoice>& chosen) {
        seen = d;
        chosen.push_back({L"Jane Roe", L"jane@example.com"});
        chosen.push_back({L"Meeting Room 4", L""});
        return S_OK;
    });
    session->AddRef();
    const ULONG refs = session->Release();
    CMapStringToString map;
    CString error;
    ASSERT_TRUE(Pick(map, error));
    EXPECT_STREQ(L"", error);
    EXPECT_EQ(ULONG(DIALOG_MODAL | AB_SELECTONLY | AB_RESOLVE), seen.flags);
    EXPECT_EQ(L"Select Exchange user(s)", seen.caption);
    ASSERT_EQ(1u, seen.wellTitles.size());
    EXPECT_EQ(L"Selected user(s)", seen.wellTitles[0]);
    EXPECT_EQ(2, map.GetCount());
    CString name;
    ASSERT_TRUE(map.Lookup(L"jane@example.com", name));
    EXPECT_STREQ(L"Jane Roe", name);
    ASSERT_TRUE(map.Lookup(L"Meeting Room 4", name));  // no address: the name maps to itself
    EXPECT_STREQ(L"Meeting Room 4", name);
    session->AddRef();
    EXPECT_EQ(refs, session->Release());  // the session reference handed in was released
}

TEST_F(AddressBookPickTest, CancelAnswersFalseAndLeavesTheErrorText) {
    orv::mapi::SetAddressDialogHook(
        [](const orv::mapi::AddressDialog&, std::vector<orv::mapi::AddressChoice>&) { return MAPI_E_USER_CANCEL; });
    CMapStringToString map;
    CString error = L"earlier";
    EXPECT_FALSE(Pick(map, error));
    EXPECT_STREQ(L"earlier", error);
    EXPECT_EQ(0, map.GetCount());
}

TEST_F(AddressBookPickTest, FailuresAnswerFalseWithAText) {
    orv::mapi::SetAddressDialogHook(
        [](const orv::mapi::AddressDialog&, std::vector<orv::mapi::AddressChoice>&) { return MAPI_E_CALL_FAILED; });
    CMapStringToString map;
    CString error;
    EXPECT_FALSE(Pick(map, error));
    // The MAPI description of the status.
    EXPECT_GE(error.Find(L"MAPI_E_CALL_FAILED"), 0) << static_cast<LPCTSTR>(error);

    error.Empty();
    EXPECT_FALSE(SelectAddressBookUser(nullptr, nullptr, L"c", L"t", map, error));
    EXPECT_STREQ(L"Can't get IAddrBook interface", error);
}

}  // namespace
}  // namespace oltest
