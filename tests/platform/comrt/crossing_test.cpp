// Store objects crossing to another process: a namespace, folder, item, items collection and
// selection passed to the test local server arrive there as that process's own objects of the
// same profile (not as proxies); an item saved there is seen here; objects that cannot be named
// (an item not saved yet) still cross, as references.
#include <gtest/gtest.h>

#include <string>

#include "base/textconv.h"
#include "com/comruntime.h"
#include "localserver/localserver_client.h"
#include "outlook/outlook.h"
#include "platform/outlook/outlook_fixture.h"
#include "registry/winreg.h"
#include "support/com_server.h"
#include "support/test_env.h"

namespace crossing_test {

using namespace localserver;
using oltest::Obj;

class StoreObjectCrossingTest : public oltest::OutlookTest {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        RegisterTestServer();
        m_useFile = true;  // the other process opens the same profile file
        OutlookTest::SetUp();
        IDispatch* d = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_TestRemote, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&d)),
                  S_OK);
        server = Obj(d);
    }
    void TearDown() override {
        server = Obj();
        OutlookTest::TearDown();
        CoUninitialize();
    }
    // What the server says the object is in its process.
    std::wstring Describe(const Obj& object) {
        _variant_t arg(object.get());
        oltest::Result r = oltest::InvokeId(server.get(), kDescribe, DISPATCH_METHOD, {arg});
        EXPECT_EQ(r.hr, S_OK);
        return oltest::Text(r);
    }
    Obj Contact(const Obj& folder, const wchar_t* subject) {
        Obj item = NewItem(folder, _variant_t(LONG(orv::outlook::olContactItem)));
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        if (subject[0] != L'~') {
            EXPECT_EQ(S_OK, item.call(L"Save"));
        }
        return item;
    }

    Obj server;
};

TEST_F(StoreObjectCrossingTest, StoreObjectsArriveAsTheOtherProcessesOwnObjectsOfTheSameProfile) {
    Obj contacts = Folder(orv::outlook::olFolderContacts);
    Obj ann = Contact(contacts, L"Ann");
    Obj bob = Contact(contacts, L"Bob");
    ASSERT_EQ(S_OK, orv::outlook::test::SetSelection(app.get(), {ann.get(), bob.get()}));
    Obj selection = app.obj(L"ActiveExplorer").obj(L"Selection");
    Obj annOnly = contacts.obj(L"Items").obj(L"Restrict", {L"[Subject] = 'Ann'"});
    const struct {
        const char* what;
        Obj object;
        std::wstring seen;
    } cases[] = {
        {"namespace", ns, L"namespace:own session"},
        {"folder", contacts, L"folder:" + contacts.text(L"EntryID")},
        {"item", ann, L"item:" + ann.text(L"EntryID")},
        {"items with their filter", annOnly, L"items:1"},
        {"selection", selection, L"selection:2"},
        {"item not saved yet", Contact(contacts, L"~new"), L"proxy"},
        {"application (the host's own state)", app, L"proxy"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.object), c.seen) << c.what;
}

TEST_F(StoreObjectCrossingTest, ItemSavedInTheOtherProcessIsSeenHere) {
    Obj contacts = Folder(orv::outlook::olFolderContacts);
    Obj item = Contact(contacts, L"Before");
    const std::wstring eid = item.text(L"EntryID");
    oltest::Result r =
        oltest::InvokeId(server.get(), kSaveSubject, DISPATCH_METHOD, {_variant_t(item.get()), _variant_t(L"After")});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(ns.obj(L"GetItemFromID", {eid.c_str()}).text(L"Subject"), L"After");
    EXPECT_EQ(Describe(item), L"item:" + eid) << "the same item, not a new one";
}

TEST_F(StoreObjectCrossingTest, NamespacesMapiObjectInTheOtherProcessIsItsOwnSessionOnTheProfile) {
    Obj contacts = Folder(orv::outlook::olFolderContacts);
    Obj item = Contact(contacts, L"Through MAPI");
    const std::wstring eid = item.text(L"EntryID");
    EXPECT_EQ(Describe(ns), L"namespace:own session") << "a session of that process, not a proxy of this one's";
    oltest::Result read = oltest::InvokeId(server.get(), kSessionSubject, DISPATCH_METHOD, {_variant_t(ns.get()), _variant_t(eid.c_str())});
    ASSERT_EQ(read.hr, S_OK);
    EXPECT_EQ(oltest::Text(read), L"Through MAPI") << "its session opens this profile's item";
    oltest::Result saved = oltest::InvokeId(server.get(), kSessionSubject, DISPATCH_METHOD,
                                            {_variant_t(ns.get()), _variant_t(eid.c_str()), _variant_t(L"Saved there")});
    ASSERT_EQ(saved.hr, S_OK);
    EXPECT_EQ(oltest::Text(saved), L"Saved there");
    EXPECT_EQ(ns.obj(L"GetItemFromID", {eid.c_str()}).text(L"Subject"), L"Saved there")
        << "its message is over the shared store";
}

}  // namespace crossing_test
