#include "framework/outlook/mapiinit.h"

#include <memory>

#include "com/comerror.h"
#include "mapiinit_fixture.h"

namespace olkmapitest {
namespace {

using MapiInitTest = MapiAccessTest;

TEST_F(MapiInitTest, FirstHolderIsTheModuleWideInstanceUntilItGoes) {
    ASSERT_EQ(nullptr, CMAPIInitWithSession::GetInstance());
    EXPECT_EQ(nullptr, GetMAPISession(nullptr));
    auto first = std::make_unique<CMAPIInitWithSession>();
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_EQ(first.get(), CMAPIInitWithSession::GetInstance());
    {
        CMAPIInitWithSession second;
        EXPECT_EQ(first.get(), CMAPIInitWithSession::GetInstance());
    }
    EXPECT_EQ(first.get(), CMAPIInitWithSession::GetInstance());
    first.reset();
    EXPECT_EQ(nullptr, CMAPIInitWithSession::GetInstance());
}

TEST_F(MapiInitTest, SessionComesFromTheNamespaceAndIsCached) {
    CMAPIInitWithSession holder;
    oltest::Result mapiObject = ns.get(L"MAPIOBJECT");
    ASSERT_EQ(VT_UNKNOWN, mapiObject.value.vt);
    IMAPISession* found = GetMAPISession(mapiObject.value.punkVal);
    ASSERT_NE(nullptr, found);
    // The same session object as the namespace's.
    IMAPISession* expected = nullptr;
    ASSERT_EQ(S_OK, mapiObject.value.punkVal->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(&expected)));
    EXPECT_EQ(expected, found);
    expected->Release();
    // Cached: asked without a namespace, the same session comes back.
    IMAPISession* again = holder.GetSession(nullptr);
    EXPECT_EQ(found, again);
    LPMAPITABLE stores = nullptr;
    EXPECT_EQ(S_OK, again->GetMsgStoresTable(0, &stores));
    if (stores) stores->Release();
    again->Release();
    found->Release();
}

TEST_F(MapiInitTest, WithoutNamespaceTheSessionComesFromALogonOnTheDefaultProfile) {
    orv::mapi::test::SetDefaultProfileName(m_profile);
    {
        CMAPIInitWithSession holder;
        IMAPISession* s = holder.GetSession(nullptr);
        ASSERT_NE(nullptr, s);
        IMsgStore* def = nullptr;
        EXPECT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(s, &def));
        // The default store of the test's own profile.
        EXPECT_EQ(orv::mapi::test::EntryIdOf(store.get()), orv::mapi::test::EntryIdOf(def));
        if (def) def->Release();
        s->Release();
        holder.Uninitialize();
        EXPECT_FALSE(holder.IsInitialized());
        EXPECT_EQ(S_OK, holder.Initialize());
        EXPECT_TRUE(holder.IsInitialized());
    }
    orv::mapi::test::SetDefaultProfileName("");
}

TEST(MapiEntryIdText, HexTextOfEntryIdsUpTo499Bytes) {
    CMAPIInit init;
    CString text = L"unchanged";
    EXPECT_TRUE(EntryIDToHex(0, nullptr, text));
    EXPECT_EQ(CString(), text);
    const BYTE some[] = {0x00, 0xAB, 0x1F, 0xFF};
    EXPECT_TRUE(EntryIDToHex(4, some, text));
    EXPECT_EQ(CString(L"00AB1FFF"), text);

    std::vector<BYTE> big(499, 0x5A);
    EXPECT_TRUE(EntryIDToHex(499, big.data(), text));
    EXPECT_EQ(998, text.GetLength());
    big.push_back(0x5A);
    text = L"x";
    EXPECT_FALSE(EntryIDToHex(500, big.data(), text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(MapiEntryIdText, HexTextBackToBytes) {
    CMAPIInit init;
    ULONG cb = 0;
    CMAPIPtr<ENTRYID> eid;
    ASSERT_TRUE(HexToEntryID(L"00ab1FfF", cb, eid));
    ASSERT_EQ(4u, cb);
    const BYTE* b = reinterpret_cast<const BYTE*>(eid.Get());
    EXPECT_EQ(0x00, b[0]);
    EXPECT_EQ(0xAB, b[1]);
    EXPECT_EQ(0x1F, b[2]);
    EXPECT_EQ(0xFF, b[3]);
    CString back;
    EXPECT_TRUE(EntryIDToHex(cb, b, back));
    EXPECT_EQ(CString(L"00AB1FFF"), back);
    // The byte count is set also when the text is not hex.
    EXPECT_FALSE(HexToEntryID(L"00GG11", cb, eid));
    EXPECT_EQ(3u, cb);
}

TEST(MapiValueText, StringValuesOnly) {
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = const_cast<LPWSTR>(L"Grüße \U0001F600");
    EXPECT_EQ(CString(L"Grüße \U0001F600"), PropValueToText(&v));
    EXPECT_EQ(CString(L"Grüße \U0001F600"), GetPropValueText(&v));
    v.ulPropTag = PR_SUBJECT_A;
    v.Value.lpszA = const_cast<LPSTR>("Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(CString(L"Grüße"), PropValueToText(&v));
    v.ulPropTag = PR_SENSITIVITY;
    v.Value.l = 2;
    EXPECT_EQ(CString(), PropValueToText(&v));
    EXPECT_EQ(CString(), PropValueToText(nullptr));
}

TEST(MapiValueText, VariantsAsText) {
    _variant_t number(42L);
    EXPECT_EQ(CString(L"42"), VariantToString(number));
    _variant_t text(L"abc");
    EXPECT_EQ(CString(L"abc"), VariantToString(text));
    VARIANT nothing;
    VariantInit(&nothing);
    nothing.vt = VT_UNKNOWN;
    nothing.punkVal = nullptr;
    bool raised = false;
    try {
        VariantToString(nothing);
    } catch (const _com_error& e) {
        raised = FAILED(e.Error());
    }
    EXPECT_TRUE(raised);
}

TEST(MapiBuffers, HoldersFreeWhatTheyHold) {
    CMAPIInit init;
    LPVOID a = nullptr, b = nullptr;
    ASSERT_EQ(S_OK, MAPIAllocateBuffer(16, &a));
    ASSERT_EQ(S_OK, MAPIAllocateBuffer(16, &b));
    {
        CMAPIPtr<SPropValue> holder(static_cast<LPSPropValue>(a));
        holder.Attach(static_cast<LPSPropValue>(b));  // frees a
        EXPECT_EQ(b, holder.Get());
    }
    CMAPIRowSetPtr rows;
    EXPECT_EQ(0u, rows.Count());
    rows.Free();
    SUCCEED();
}

}  // namespace
}  // namespace olkmapitest
