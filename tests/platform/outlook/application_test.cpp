// The application object: its version, namespace, explorer selection, inspectors, accounts,
// connection state, the profile's session, and activation by class id, ProgID and the
// running-object table.
#include "com/comruntime.h"
#include "platform/outlook/outlook_fixture.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

TEST_F(OutlookTest, TheVersionIsSetByTests) {
    for (const wchar_t* v : {L"9", L"12", L"14", L"16.0.4266.1001"}) {
        ASSERT_EQ(S_OK, test::SetVersion(app.get(), v));
        EXPECT_EQ(v, app.text(L"Version"));
    }
    EXPECT_EQ(E_INVALIDARG, test::SetVersion(ns.get(), L"9"));
}

TEST_F(OutlookTest, TheNamespaceGivesTheProfilesSessionAndState) {
    Result s = ns.get(L"MAPIOBJECT");
    ASSERT_EQ(VT_UNKNOWN, s.value.vt);
    Ptr<IMAPISession> session2;
    ASSERT_EQ(S_OK, s.value.punkVal->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(session2.put())));
    Ptr<IMsgStore> st;
    EXPECT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(session2.get(), st.put()));
    EXPECT_EQ(L"MAPI", ns.text(L"Type"));
    EXPECT_EQ(VARIANT_FALSE, ns.get(L"Offline").value.boolVal);
    EXPECT_EQ(0, ns.get(L"ExchangeConnectionMode").value.lVal);
    ASSERT_EQ(S_OK, test::SetExchangeConnectionMode(app.get(), 400));
    ASSERT_EQ(S_OK, test::SetOffline(app.get(), true));
    EXPECT_EQ(400, ns.get(L"ExchangeConnectionMode").value.lVal);
    EXPECT_EQ(VARIANT_TRUE, ns.get(L"Offline").value.boolVal);
    Obj accounts = ns.obj(L"Accounts");
    ASSERT_EQ(1, accounts.get(L"Count").value.lVal);
    EXPECT_FALSE(accounts.obj(L"Item", {1}).text(L"SmtpAddress").empty());
    EXPECT_FALSE(ns.obj(L"CurrentUser").text(L"Name").empty());
    EXPECT_EQ(app.get(), Obj(ns.get(L"Application")).get());
}

TEST_F(OutlookTest, SelectionInspectorsAndPickFolderAreScripted) {
    Obj inbox = Folder(olFolderInbox);
    Obj a = NewItem(inbox, olMailItem), b = NewItem(inbox, olMailItem);
    ASSERT_EQ(S_OK, a.put(L"Subject", L"a"));
    ASSERT_EQ(S_OK, b.put(L"Subject", L"b"));
    ASSERT_EQ(S_OK, test::SetSelection(app.get(), {a.get(), b.get()}));
    Obj sel = app.obj(L"ActiveExplorer").obj(L"Selection");
    ASSERT_EQ(2, sel.get(L"Count").value.lVal);
    EXPECT_EQ(L"b", sel.obj(L"Item", {2}).text(L"Subject"));
    EXPECT_EQ(DISP_E_EXCEPTION, sel.get(L"Item", {3}).hr);

    EXPECT_EQ(0, app.obj(L"Inspectors").get(L"Count").value.lVal);
    ASSERT_EQ(S_OK, test::OpenInspector(app.get(), a.get()));
    Obj insp = app.obj(L"Inspectors").obj(L"Item", {1});
    EXPECT_EQ(L"a", insp.obj(L"CurrentItem").text(L"Subject"));
    EXPECT_EQ(S_OK, insp.call(L"Display"));
    EXPECT_EQ(S_OK, insp.call(L"Close", {0}));  // olSave
    EXPECT_EQ(VARIANT_TRUE, a.get(L"Saved").value.boolVal);
    EXPECT_EQ(0, app.obj(L"Inspectors").get(L"Count").value.lVal);

    // An item's Display opens an inspector; GetInspector gives one on the item.
    EXPECT_EQ(S_OK, b.call(L"Display"));
    EXPECT_EQ(1, app.obj(L"Inspectors").get(L"Count").value.lVal);
    EXPECT_EQ(L"b", app.obj(L"ActiveInspector").obj(L"CurrentItem").text(L"Subject"));
    Obj own = b.obj(L"GetInspector");
    IUnknown* typedInspector = nullptr;
    ASSERT_EQ(S_OK, own.get()->QueryInterface(IID__Inspector, reinterpret_cast<void**>(&typedInspector)));
    typedInspector->Release();
    EXPECT_EQ(S_OK, own.call(L"Close", {1}));
    EXPECT_EQ(0, app.obj(L"Inspectors").get(L"Count").value.lVal);
    // Displaying an inspector opens it again (once, however often it is displayed).
    Obj again = b.obj(L"GetInspector");
    EXPECT_EQ(S_OK, again.call(L"Display"));
    EXPECT_EQ(S_OK, again.call(L"Display"));
    ASSERT_EQ(1, app.obj(L"Inspectors").get(L"Count").value.lVal);
    EXPECT_EQ(L"b", app.obj(L"Inspectors").obj(L"Item", {1}).obj(L"CurrentItem").text(L"Subject"));
    EXPECT_EQ(S_OK, again.call(L"Close", {1}));
    EXPECT_EQ(0, app.obj(L"Inspectors").get(L"Count").value.lVal);

    EXPECT_EQ(nullptr, ns.get(L"PickFolder").obj());
    IDispatch* chosen = inbox.get();
    ASSERT_EQ(S_OK, test::SetPickFolderHook(app.get(), [chosen] {
        chosen->AddRef();
        return chosen;
    }));
    EXPECT_EQ(inbox.text(L"EntryID"), ns.obj(L"PickFolder").text(L"EntryID"));
}

TEST_F(OutlookTest, CreateItemPutsItemsIntoTheDefaultFolders) {
    Obj c = app.obj(L"CreateItem", {olContactItem});
    EXPECT_EQ(L"IPM.Contact", c.text(L"MessageClass"));
    ASSERT_EQ(S_OK, c.call(L"Save"));
    EXPECT_EQ(Folder(olFolderContacts).text(L"EntryID"), c.obj(L"Parent").text(L"EntryID"));
}

TEST_F(OutlookTest, TheApplicationIsReachedByClassIdProgIdAndTheRunningObjectTable) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(S_OK, RegisterApplicationClass(m_profile));
    CLSID clsid{};
    ASSERT_EQ(S_OK, CLSIDFromProgID(kOutlookProgId, &clsid));
    EXPECT_EQ(CLSID_OutlookApplication, clsid);
    IDispatch* created = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&created)));
    Obj other(created);
    IUnknown* typed = nullptr;
    ASSERT_EQ(S_OK, other.get()->QueryInterface(IID__Application, reinterpret_cast<void**>(&typed)));
    typed->Release();
    // It works on the same profile: an item saved through one is read through the other.
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    ASSERT_EQ(S_OK, mail.put(L"Subject", L"shared"));
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    Obj ns2 = other.obj(L"GetNamespace", {L"MAPI"});
    EXPECT_EQ(L"shared", ns2.obj(L"GetItemFromID", {mail.text(L"EntryID").c_str()}).text(L"Subject"));

    DWORD reg = 0;
    ASSERT_TRUE(SUCCEEDED(RegisterRunningApplication(app.get(), &reg)));
    IUnknown* running = nullptr;
    ASSERT_EQ(S_OK, GetActiveObject(CLSID_OutlookApplication, nullptr, &running));
    IDispatch* runningApp = nullptr;
    ASSERT_EQ(S_OK, running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&runningApp)));
    running->Release();
    EXPECT_EQ(app.get(), runningApp);
    runningApp->Release();
    EXPECT_EQ(S_OK, RevokeActiveObject(reg, nullptr));
    RevokeApplicationClass();
    other = Obj();
    ns2 = Obj();
    CoUninitialize();
}

}  // namespace
