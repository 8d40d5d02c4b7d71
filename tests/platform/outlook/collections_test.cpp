// Restrict, entry ids with and without a store id, shared folders of a second store, user
// properties and a folder's user-defined fields, the property accessor.
#include <set>

#include "platform/outlook/outlook_fixture.h"
#include "com/oledate.h"

namespace {
using namespace oltest;
using namespace orv::outlook;

class CollectionsTest : public OutlookTest {
protected:
    Obj AddContact(const Obj& folder, const wchar_t* last, const wchar_t* first, LONG gender, const wchar_t* mail) {
        Obj c = NewItem(folder, olContactItem);
        EXPECT_EQ(S_OK, c.put(L"LastName", last));
        EXPECT_EQ(S_OK, c.put(L"FirstName", first));
        EXPECT_EQ(S_OK, c.put(L"Gender", gender));
        EXPECT_EQ(S_OK, c.put(L"Email1Address", mail));
        EXPECT_EQ(S_OK, c.put(L"Subject", last));
        EXPECT_EQ(S_OK, c.call(L"Save"));
        return c;
    }
};

TEST_F(CollectionsTest, RestrictSelectsByTheFilterTexts) {
    Obj contacts = Folder(olFolderContacts);
    AddContact(contacts, L"Hopper", L"Grace", 1, L"grace@example.org");
    AddContact(contacts, L"Lovelace", L"Ada", 1, L"ada@example.org");
    AddContact(contacts, L"Turing", L"Alan", 2, L"alan@example.org");
    AddContact(contacts, L"O'Neil", L"Cathy", 1, L"");
    Obj items = contacts.obj(L"Items");
    struct Case {
        const wchar_t* filter;
        LONG count;
    } cases[] = {
        {L"[LastName] = 'Turing'", 1},
        {L"[LastName] = 'turing'", 1},
        {L"[LastName] <> 'Turing'", 3},
        {L"[Gender] = 1", 3},
        {L"[Gender] = 1 AND [FirstName] = 'Ada'", 1},
        {L"[FirstName] = 'Ada' OR [FirstName] = \"Alan\"", 2},
        {L"NOT ([Gender] = 2)", 3},
        {L"[LastName] = 'O''Neil'", 1},
        {L"[Email1Address] = 'grace@example.org'", 1},
        {L"[LastName] > 'Lovelace'", 2},
        {L"([Gender] = 2 or [LastName] = 'Hopper') and not [FirstName] = 'Alan'", 1},
        {L"[LastModificationTime] > '1/1/2000'", 4},
    };
    for (auto& c : cases) {
        Obj r = items.obj(L"Restrict", {c.filter});
        EXPECT_EQ(c.count, r.get(L"Count").value.lVal) << std::string(c.filter, c.filter + wcslen(c.filter));
    }
    // A restriction of a restriction narrows it; its items are the folder's items.
    Obj ones = items.obj(L"Restrict", {L"[Gender] = 1"}).obj(L"Restrict", {L"[FirstName] <> 'Grace'"});
    ASSERT_EQ(2, ones.get(L"Count").value.lVal);
    EXPECT_EQ(L"IPM.Contact", ones.obj(L"Item", {1}).text(L"MessageClass"));
    // Find and FindNext walk the matches.
    Obj first = items.obj(L"Find", {L"[Gender] = 1"});
    ASSERT_TRUE(first);
    EXPECT_TRUE(static_cast<bool>(items.obj(L"FindNext")));
}

TEST_F(CollectionsTest, RestrictTakesCategoriesAndSchemaNamesWithSubstrings) {
    Obj contacts = Folder(olFolderContacts);
    Obj grace = AddContact(contacts, L"Hopper", L"Grace", 1, L"grace@example.org");
    Obj ada = AddContact(contacts, L"Lovelace", L"Ada", 1, L"ada@example.org");
    AddContact(contacts, L"Turing", L"Alan", 2, L"alan@example.org");
    ASSERT_EQ(S_OK, grace.put(L"Categories", L"Navy, Business"));
    ASSERT_EQ(S_OK, grace.call(L"Save"));
    ASSERT_EQ(S_OK, ada.put(L"Categories", L"Business"));
    ASSERT_EQ(S_OK, ada.call(L"Save"));
    Obj items = contacts.obj(L"Items");
    const std::wstring keywords = L"\"urn:schemas-microsoft-com:office:office#Keywords\"";
    const std::wstring lastName = L"\"http://schemas.microsoft.com/mapi/proptag/0x3A11001F\"";
    const std::wstring email =
        L"\"http://schemas.microsoft.com/mapi/id/{00062004-0000-0000-C000-000000000046}/8083001F\"";
    struct Case {
        std::wstring filter;
        LONG count;
    } cases[] = {
        {L"[Categories] = 'Business'", 2},
        {L"[Categories] = 'navy'", 1},
        {L"[Categories] <> 'Business'", 1},
        {L"[Categories] = 'Busi'", 0},
        {L"@SQL=" + keywords + L" = 'Navy'", 1},
        {L"@SQL=" + lastName + L" LIKE '%ove%'", 1},
        {L"@SQL=" + lastName + L" LIKE 'tur%'", 1},
        {L"@SQL=" + lastName + L" LIKE 'Turing'", 1},
        {L"@SQL=" + lastName + L" LIKE 'Tur'", 0},
        {L"@SQL=" + lastName + L" ci_startswith 'ho'", 1},
        {L"@SQL=" + lastName + L" ci_phrasematch 'URIN'", 1},
        {L"@SQL=\"urn:schemas:httpmail:subject\" LIKE '%e%' AND NOT " + lastName + L" = 'Hopper'", 1},
        {L"@SQL=" + email + L" LIKE '%@example.org'", 3},
        {L"@SQL=(" + keywords + L" = 'Business' OR " + lastName + L" = 'Turing')", 3},
    };
    for (auto& c : cases) {
        Obj r = items.obj(L"Restrict", {c.filter.c_str()});
        EXPECT_EQ(c.count, r.get(L"Count").value.lVal) << std::string(c.filter.begin(), c.filter.end());
    }
}

// A collection keeps following its folder after its first use: items added, changed and
// removed elsewhere (another collection, MAPI) show in its count, positions and walk.
TEST_F(CollectionsTest, AnItemsCollectionFollowsItsFolderAfterItsFirstUse) {
    Obj contacts = Folder(olFolderContacts);
    AddContact(contacts, L"Hopper", L"Grace", 1, L"");
    AddContact(contacts, L"Lovelace", L"Ada", 1, L"");
    Obj items = contacts.obj(L"Items");
    Obj women = items.obj(L"Restrict", {L"[Gender] = 1"});
    ASSERT_EQ(2, items.get(L"Count").value.lVal);
    ASSERT_EQ(2, women.get(L"Count").value.lVal);
    auto walk = [](const Obj& collection) {
        std::set<std::wstring> names;
        for (Obj i = collection.obj(L"GetFirst"); i; i = collection.obj(L"GetNext")) names.insert(i.text(L"LastName"));
        return names;
    };

    Obj turing = AddContact(contacts, L"Turing", L"Alan", 2, L"");
    EXPECT_EQ(3, items.get(L"Count").value.lVal);
    EXPECT_EQ(2, women.get(L"Count").value.lVal);
    EXPECT_EQ((std::set<std::wstring>{L"Hopper", L"Lovelace", L"Turing"}), walk(items));
    EXPECT_TRUE(static_cast<bool>(items.obj(L"Item", {3})));
    EXPECT_EQ(DISP_E_EXCEPTION, items.get(L"Item", {4}).hr);
    EXPECT_EQ(DISP_E_EXCEPTION, items.get(L"Item", {0}).hr);
    EXPECT_EQ(L"Lovelace", items.obj(L"Item", {L"lovelace"}).text(L"LastName"));

    // A change that makes an item match the restriction, and one that makes another leave it.
    ASSERT_EQ(S_OK, turing.put(L"Gender", 1));
    ASSERT_EQ(S_OK, turing.call(L"Save"));
    Obj hopper = items.obj(L"Item", {L"Hopper"});
    ASSERT_EQ(S_OK, hopper.put(L"Gender", 2));
    ASSERT_EQ(S_OK, hopper.call(L"Save"));
    EXPECT_EQ((std::set<std::wstring>{L"Lovelace", L"Turing"}), walk(women));

    // Removed through MAPI, and through the collection by position.
    Ptr<IMessage> m;
    OpenMessage(turing.text(L"EntryID"), m);
    ASSERT_TRUE(m);
    Ptr<IMAPIFolder> folder;
    ULONG type = 0;
    SBinary parent{};
    LPSPropValue pv = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_PARENT_ENTRYID, &pv));
    parent = pv->Value.bin;
    ASSERT_EQ(S_OK, store->OpenEntry(parent.cb, reinterpret_cast<LPENTRYID>(parent.lpb), nullptr, MAPI_MODIFY, &type,
                                     reinterpret_cast<LPUNKNOWN*>(folder.put())));
    LPSPropValue id = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_ENTRYID, &id));
    ENTRYLIST list{1, &id->Value.bin};
    ASSERT_EQ(S_OK, folder->DeleteMessages(&list, 0, nullptr, 0));
    MAPIFreeBuffer(id);
    MAPIFreeBuffer(pv);
    EXPECT_EQ(2, items.get(L"Count").value.lVal);
    EXPECT_EQ((std::set<std::wstring>{L"Lovelace"}), walk(women));
    ASSERT_EQ(S_OK, items.call(L"Remove", {1}));
    EXPECT_EQ(1, items.get(L"Count").value.lVal);
    EXPECT_EQ(1u, walk(items).size());
}

TEST_F(CollectionsTest, ItemsAndFoldersByIdWithAndWithoutTheStoreId) {
    Obj inbox = Folder(olFolderInbox);
    Obj mail = NewItem(inbox, olMailItem);
    ASSERT_EQ(S_OK, mail.put(L"Subject", L"by id"));
    ASSERT_EQ(S_OK, mail.call(L"Save"));
    std::wstring id = mail.text(L"EntryID"), storeId = inbox.text(L"StoreID");
    EXPECT_EQ(L"by id", ns.obj(L"GetItemFromID", {id.c_str()}).text(L"Subject"));
    EXPECT_EQ(L"by id", ns.obj(L"GetItemFromID", {id.c_str(), storeId.c_str()}).text(L"Subject"));
    EXPECT_EQ(inbox.text(L"Name"), ns.obj(L"GetFolderFromID", {inbox.text(L"EntryID").c_str(), storeId.c_str()}).text(L"Name"));
    EXPECT_EQ(DISP_E_EXCEPTION, ns.get(L"GetItemFromID", {id.c_str(), L"0102"}).hr);
    EXPECT_EQ(DISP_E_EXCEPTION, ns.get(L"GetItemFromID", {id.c_str(), L"not hex"}).hr);
}

TEST_F(CollectionsTest, FoldersHaveTreesPathsTypesAndTheirStore) {
    Obj inbox = Folder(olFolderInbox);
    Obj sub = inbox.obj(L"Folders").obj(L"Add", {L"Projects", olFolderContacts});
    EXPECT_EQ(olContactItem, sub.get(L"DefaultItemType").value.lVal);
    EXPECT_EQ(L"IPM.Contact", sub.text(L"DefaultMessageClass"));
    EXPECT_EQ(1, inbox.obj(L"Folders").get(L"Count").value.lVal);
    EXPECT_EQ(L"Projects", inbox.obj(L"Folders").obj(L"Item", {1}).text(L"Name"));
    EXPECT_EQ(L"Inbox", sub.obj(L"Parent").text(L"Name"));
    std::wstring path = sub.text(L"FolderPath");
    const std::wstring tail = L"\\Inbox\\Projects";
    ASSERT_GT(path.size(), tail.size());
    EXPECT_EQ(tail, path.substr(path.size() - tail.size()));
    EXPECT_EQ(L"\\\\", path.substr(0, 2));
    EXPECT_EQ(olNotExchange, sub.obj(L"Store").get(L"ExchangeStoreType").value.lVal);
    ASSERT_EQ(S_OK, test::SetExchangeStoreType(app.get(), olPrimaryExchangeMailbox));
    EXPECT_EQ(olPrimaryExchangeMailbox, sub.obj(L"Store").get(L"ExchangeStoreType").value.lVal);
    // MAPIOBJECT is the store's folder.
    Result unk = sub.get(L"MAPIOBJECT");
    ASSERT_EQ(VT_UNKNOWN, unk.value.vt);
    Ptr<IMAPIFolder> f;
    ASSERT_EQ(S_OK, unk.value.punkVal->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(f.put())));
    LPSPropValue name = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(f.get(), PR_DISPLAY_NAME_W, &name));
    EXPECT_STREQ(L"Projects", name->Value.lpszW);
    MAPIFreeBuffer(name);
    // The top folders are the stores'.
    EXPECT_GE(ns.obj(L"Folders").get(L"Count").value.lVal, 1);
    EXPECT_EQ(S_OK, sub.call(L"Delete"));
    EXPECT_EQ(0, inbox.obj(L"Folders").get(L"Count").value.lVal);
}

TEST_F(CollectionsTest, SharedDefaultFolderOfASecondStore) {
    std::vector<BYTE> second;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Jane Doe", STORE_UNCOMPRESSED_RTF, false, &second));
    Obj recip = ns.obj(L"CreateRecipient", {L"Jane Doe"});
    Obj cal = ns.obj(L"GetSharedDefaultFolder", {_variant_t(recip.get()), olFolderCalendar});
    EXPECT_EQ(olAppointmentItem, cal.get(L"DefaultItemType").value.lVal);
    EXPECT_NE(Folder(olFolderCalendar).text(L"StoreID"), cal.text(L"StoreID"));
    Obj appt = NewItem(cal, olAppointmentItem);
    ASSERT_EQ(S_OK, appt.call(L"Save"));
    EXPECT_EQ(L"standing", (appt.put(L"Subject", L"standing"), appt.call(L"Save"),
                            ns.obj(L"GetItemFromID", {appt.text(L"EntryID").c_str(), cal.text(L"StoreID").c_str()})
                                .text(L"Subject")));
    // A folder is opened only with its own store.
    EXPECT_EQ(DISP_E_EXCEPTION,
              ns.get(L"GetFolderFromID", {cal.text(L"EntryID").c_str(), Folder(olFolderCalendar).text(L"StoreID").c_str()}).hr);
    Obj nobody = ns.obj(L"CreateRecipient", {L"Nobody Here"});
    EXPECT_EQ(DISP_E_EXCEPTION, ns.get(L"GetSharedDefaultFolder", {_variant_t(nobody.get()), olFolderCalendar}).hr);
}

TEST_F(CollectionsTest, UserPropertiesAreNamedPropertiesThroughMapi) {
    Obj contacts = Folder(olFolderContacts);
    Obj c = NewItem(contacts, olContactItem);
    Obj props = c.obj(L"UserProperties");
    Obj p = props.obj(L"Add", {L"HWLASTMODIFICATION", 1, true, 1});
    EXPECT_EQ(S_OK, p.put(L"Value", L"?"));
    Obj n = props.obj(L"Add", {L"Rating", 3, false});
    EXPECT_EQ(S_OK, n.put(L"Value", 12.5));
    EXPECT_EQ(S_OK, c.call(L"Save"));
    EXPECT_EQ(2, c.obj(L"UserProperties").get(L"Count").value.lVal);
    Obj found = c.obj(L"UserProperties").obj(L"Find", {L"hwlastmodification", true});
    ASSERT_TRUE(found);
    EXPECT_EQ(L"?", found.text(L"Value"));
    EXPECT_EQ(1, found.get(L"Type").value.lVal);
    Result missing = c.obj(L"UserProperties").get(L"Find", {L"Nothing"});
    EXPECT_EQ(S_OK, missing.hr);
    EXPECT_EQ(nullptr, missing.obj());

    Ptr<IMessage> m;
    OpenMessage(c.text(L"EntryID"), m);
    EXPECT_EQ(L"?", MapiText(m.get(), Named(m.get(), PS_PUBLIC_STRINGS, 0, L"HWLASTMODIFICATION", PT_UNICODE)));
    LPSPropValue v = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), Named(m.get(), PS_PUBLIC_STRINGS, 0, L"Rating", PT_DOUBLE), &v));
    EXPECT_DOUBLE_EQ(12.5, v->Value.dbl);
    MAPIFreeBuffer(v);
    // A property MAPI writes is a user property here.
    std::wstring keys = L"ID\tNAME";
    SPropValue pv{};
    pv.ulPropTag = Named(m.get(), PS_PUBLIC_STRINGS, 0, L"HWPRIMNAMES", PT_UNICODE);
    pv.Value.lpszW = keys.data();
    ASSERT_EQ(S_OK, m->SetProps(1, &pv, nullptr));
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    EXPECT_EQ(L"ID\tNAME", c.obj(L"UserProperties").obj(L"Find", {L"HWPRIMNAMES"}).text(L"Value"));
    EXPECT_EQ(L"ID\tNAME", c.obj(L"ItemProperties").obj(L"Item", {L"HWPRIMNAMES"}).text(L"Value"));
    EXPECT_EQ(L"", c.obj(L"ItemProperties").obj(L"Item", {L"Email1Address"}).text(L"Value"));
    // By index the fields come first, then the user properties as the message holds them now.
    Obj itemProps = c.obj(L"ItemProperties");
    const LONG count = itemProps.get(L"Count").value.lVal;
    ASSERT_GT(count, 3);
    std::set<std::wstring> last;
    for (LONG i = count - 3; i < count; ++i) last.insert(itemProps.obj(L"Item", {i}).text(L"Name"));
    EXPECT_EQ((std::set<std::wstring>{L"HWLASTMODIFICATION", L"HWPRIMNAMES", L"Rating"}), last);
    EXPECT_EQ(0u, last.count(itemProps.obj(L"Item", {LONG(0)}).text(L"Name")));
    EXPECT_EQ(DISP_E_EXCEPTION, itemProps.get(L"Item", {count}).hr);
    EXPECT_EQ(DISP_E_EXCEPTION, itemProps.get(L"Item", {LONG(-1)}).hr);
    ASSERT_EQ(S_OK, c.obj(L"UserProperties").obj(L"Add", {L"Added later", 1}).put(L"Value", _variant_t(L"x")));
    EXPECT_EQ(count + 1, itemProps.get(L"Count").value.lVal);
    EXPECT_EQ(L"Added later", itemProps.obj(L"Item", {count}).text(L"Name"));

    // Added with AddToFolderFields, the name became a field of the folder.
    Obj udp = contacts.obj(L"UserDefinedProperties");
    EXPECT_TRUE(static_cast<bool>(udp.obj(L"Find", {L"HWLASTMODIFICATION"})));
    EXPECT_EQ(nullptr, udp.get(L"Find", {L"Rating"}).obj());
}

TEST_F(CollectionsTest, UserDefinedPropertiesOfAFolder) {
    Obj tasks = Folder(olFolderTasks);
    Obj udp = tasks.obj(L"UserDefinedProperties");
    EXPECT_EQ(0, udp.get(L"Count").value.lVal);
    Obj f = udp.obj(L"Add", {L"HWPRIMNAMES", 1});
    EXPECT_EQ(L"HWPRIMNAMES", f.text(L"Name"));
    EXPECT_EQ(DISP_E_EXCEPTION, udp.get(L"Add", {L"HWPRIMNAMES", 1}).hr);
    EXPECT_EQ(1, tasks.obj(L"UserDefinedProperties").get(L"Count").value.lVal);
    EXPECT_EQ(S_OK, tasks.obj(L"UserDefinedProperties").obj(L"Find", {L"hwprimnames"}).call(L"Delete"));
    EXPECT_EQ(0, tasks.obj(L"UserDefinedProperties").get(L"Count").value.lVal);
}

TEST_F(CollectionsTest, ThePropertyAccessorReadsAndWritesByTheSchemaNames) {
    Obj mail = NewItem(Folder(olFolderInbox), olMailItem);
    Obj pa = mail.obj(L"PropertyAccessor");
    EXPECT_EQ(S_OK, pa.call(L"SetProperty", {L"http://schemas.microsoft.com/mapi/proptag/0x0037001F", L"by tag"}));
    EXPECT_EQ(L"by tag", mail.text(L"Subject"));
    EXPECT_EQ(L"by tag", Text(pa.get(L"GetProperty", {L"http://schemas.microsoft.com/mapi/proptag/0x0037001E"})));
    EXPECT_EQ(S_OK, pa.call(L"SetProperty",
                            {L"http://schemas.microsoft.com/mapi/string/{00020329-0000-0000-C000-000000000046}/Tag", L"x"}));
    EXPECT_EQ(L"x", mail.obj(L"UserProperties").obj(L"Find", {L"Tag"}).text(L"Value"));
    EXPECT_EQ(S_OK, pa.call(L"SetProperty",
                            {L"http://schemas.microsoft.com/mapi/id/{00062008-0000-0000-C000-000000000046}/0x8535001F", L"b"}));
    EXPECT_EQ(L"b", mail.text(L"BillingInformation"));
    EXPECT_EQ(DISP_E_EXCEPTION, pa.get(L"GetProperty", {L"http://schemas.microsoft.com/mapi/proptag/0x0E1D001F"}).hr);
    EXPECT_EQ(DISP_E_EXCEPTION, pa.get(L"GetProperty", {L"not a schema name"}).hr);
    // An address entry's SMTP address.
    Obj r = mail.obj(L"Recipients").obj(L"Add", {L"ada@example.org"});
    ASSERT_EQ(VARIANT_TRUE, r.get(L"Resolve").value.boolVal);
    EXPECT_EQ(L"ada@example.org",
              Text(r.obj(L"AddressEntry").obj(L"PropertyAccessor")
                       .get(L"GetProperty", {L"http://schemas.microsoft.com/mapi/proptag/0x39FE001E"})));
}

// Members taking "a name or an index" look at what a reference points to: a text by reference
// (or a variant by reference holding one) is a name, a null reference is refused, not read.
TEST_F(CollectionsTest, NameOrIndexArgumentsGivenByReferenceAreReadThroughAndANullReferenceIsRefused) {
    Obj contacts = Folder(olFolderContacts);
    Obj hopper = AddContact(contacts, L"Hopper", L"Grace", 1, L"");
    Obj inbox = Folder(olFolderInbox);
    inbox.obj(L"Folders").obj(L"Add", {L"Projects", olFolderContacts});

    _bstr_t name(L"hopper");
    BSTR rawName = name.GetBSTR();
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    inner.bstrVal = rawName;
    auto byRefText = [&] {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_BSTR;
        v.pbstrVal = &rawName;
        return _variant_t(v);
    };
    auto byRefVariant = [&](VARIANT* to) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_VARIANT;
        v.pvarVal = to;
        return _variant_t(v);
    };
    Obj items = contacts.obj(L"Items");
    EXPECT_EQ(L"Hopper", items.obj(L"Item", {byRefText()}).text(L"LastName"));
    EXPECT_EQ(L"Hopper", items.obj(L"Item", {byRefVariant(&inner)}).text(L"LastName"));
    EXPECT_NE(S_OK, items.get(L"Item", {byRefVariant(nullptr)}).hr);

    inner.bstrVal = SysAllocString(L"projects");
    EXPECT_EQ(L"Projects", inbox.obj(L"Folders").obj(L"Item", {byRefVariant(&inner)}).text(L"Name"));
    EXPECT_NE(S_OK, inbox.obj(L"Folders").get(L"Item", {byRefVariant(nullptr)}).hr);
    SysFreeString(inner.bstrVal);

    inner.bstrVal = SysAllocString(L"LastName");
    EXPECT_EQ(L"Hopper", hopper.obj(L"ItemProperties").obj(L"Item", {byRefVariant(&inner)}).text(L"Value"));
    EXPECT_NE(S_OK, hopper.obj(L"ItemProperties").get(L"Item", {byRefVariant(nullptr)}).hr);
    SysFreeString(inner.bstrVal);
}

}  // namespace
