// The emulated message store: stores and folders, property values of every type, named
// properties, attachments, recipients, streams, saving and conflicts, bad input.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "mapi/core.h"
#include "platform/mapi/mapi_fixture.h"
#include "platform/mapi/mapi_values.h"

namespace {
using namespace mapitest;

using StoreTest = MapiTest;

TEST_F(StoreTest, DefaultStoreHasTheStandardFoldersUnderTheIpmSubtree) {
    Ptr<IMAPIFolder> top;
    OpenFolder(Folder::IpmSubtree, top);
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, top->GetHierarchyTable(0, table.put()));
    SizedSPropTagArray(2, cols) = {2, {PR_DISPLAY_NAME_W, PR_CONTAINER_CLASS_W}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    std::vector<std::wstring> names;
    for (ULONG i = 0; i < rows->cRows; ++i) names.push_back(rows->aRow[i].lpProps[0].Value.lpszW);
    FreeProws(rows);
    EXPECT_EQ((std::vector<std::wstring>{L"Inbox", L"Outbox", L"Sent Items", L"Deleted Items", L"Calendar", L"Contacts",
                                         L"Tasks", L"Notes", L"Journal", L"Drafts"}),
              names);

    struct Case {
        Folder folder;
        const wchar_t* name;
    } cases[] = {{Folder::Inbox, L"Inbox"},     {Folder::Outbox, L"Outbox"},   {Folder::SentItems, L"Sent Items"},
                 {Folder::DeletedItems, L"Deleted Items"}, {Folder::Calendar, L"Calendar"}, {Folder::Contacts, L"Contacts"},
                 {Folder::Tasks, L"Tasks"},     {Folder::Notes, L"Notes"},     {Folder::Journal, L"Journal"},
                 {Folder::Drafts, L"Drafts"}};
    for (const auto& c : cases) {
        Ptr<IMAPIFolder> f;
        OpenFolder(c.folder, f);
        LPSPropValue v = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(f.get(), PR_DISPLAY_NAME_W, &v));
        EXPECT_STREQ(c.name, v->Value.lpszW);
        MAPIFreeBuffer(v);
    }
}

TEST_F(StoreTest, StorePropertiesAndSupportMask) {
    LPSPropValue v = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(store.get(), PR_STORE_SUPPORT_MASK, &v));
    EXPECT_EQ(0u, v->Value.ul & STORE_PUBLIC_FOLDERS);
    EXPECT_NE(0u, v->Value.ul & STORE_UNICODE_OK);
    MAPIFreeBuffer(v);
    // The mask is settable per store and kept.
    SPropValue mask{};
    mask.ulPropTag = PR_STORE_SUPPORT_MASK;
    mask.Value.ul = STORE_UNCOMPRESSED_RTF | STORE_MODIFY_OK;
    ASSERT_EQ(S_OK, HrSetOneProp(store.get(), &mask));
    ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
    CloseSession();
    OpenSession();
    ASSERT_EQ(S_OK, HrGetOneProp(store.get(), PR_STORE_SUPPORT_MASK, &v));
    EXPECT_EQ(STORE_UNCOMPRESSED_RTF | STORE_MODIFY_OK, v->Value.ul);
    MAPIFreeBuffer(v);
    // Folders and messages answer their store's mask, alone or beside other properties.
    Ptr<IMAPIFolder> contacts;
    OpenFolder(Folder::Contacts, contacts);
    Ptr<IMessage> message;
    ASSERT_EQ(S_OK, OpenById(AddMessage(contacts.get(), L"Masked"), message));
    for (IMAPIProp* object : {static_cast<IMAPIProp*>(contacts.get()), static_cast<IMAPIProp*>(message.get())}) {
        ASSERT_EQ(S_OK, HrGetOneProp(object, PR_STORE_SUPPORT_MASK, &v));
        EXPECT_EQ(STORE_UNCOMPRESSED_RTF | STORE_MODIFY_OK, v->Value.ul);
        MAPIFreeBuffer(v);
        SizedSPropTagArray(3, tags) = {3, {PR_OBJECT_TYPE, PR_STORE_SUPPORT_MASK, PR_ENTRYID}};
        ULONG count = 0;
        ASSERT_EQ(S_OK, object->GetProps(LPSPropTagArrayOf(tags), 0, &count, &v));
        ASSERT_EQ(3u, count);
        EXPECT_EQ(PR_OBJECT_TYPE, v[0].ulPropTag);
        EXPECT_EQ(PR_STORE_SUPPORT_MASK, v[1].ulPropTag);
        EXPECT_EQ(STORE_UNCOMPRESSED_RTF | STORE_MODIFY_OK, v[1].Value.ul);
        EXPECT_EQ(PR_ENTRYID, v[2].ulPropTag);
        MAPIFreeBuffer(v);
    }
    // A missing owner name reads as not found (not an Exchange mailbox).
    EXPECT_EQ(MAPI_E_NOT_FOUND, HrGetOneProp(store.get(), PR_MAILBOX_OWNER_ENTRYID, &v));
    EXPECT_EQ(nullptr, v);
}

TEST_F(StoreTest, FurtherStoresAppearInTheStoresTableWithTheirOwnMask) {
    std::vector<BYTE> pubId;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Public Folders", STORE_PUBLIC_FOLDERS | STORE_MODIFY_OK, true,
                                              &pubId));
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, session->GetMsgStoresTable(0, table.put()));
    SizedSPropTagArray(3, cols) = {3, {PR_ENTRYID, PR_DISPLAY_NAME_W, PR_DEFAULT_STORE}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    ASSERT_EQ(2u, rows->cRows);
    EXPECT_EQ(1, rows->aRow[0].lpProps[2].Value.b);
    EXPECT_STREQ(L"Public Folders", rows->aRow[1].lpProps[1].Value.lpszW);
    EXPECT_EQ(0, rows->aRow[1].lpProps[2].Value.b);
    EXPECT_EQ(pubId, Bin(rows->aRow[1].lpProps[0]));
    FreeProws(rows);
    Ptr<IMsgStore> pub;
    ASSERT_EQ(S_OK, session->OpenMsgStore(0, static_cast<ULONG>(pubId.size()), reinterpret_cast<LPENTRYID>(pubId.data()),
                                          nullptr, MDB_NO_DIALOG | MAPI_BEST_ACCESS, pub.put()));
    LPSPropValue v = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(pub.get(), PR_STORE_SUPPORT_MASK, &v));
    EXPECT_NE(0u, v->Value.ul & STORE_PUBLIC_FOLDERS);
    MAPIFreeBuffer(v);
    // Entry ids are unique per store: the other store's folder ids differ.
    ASSERT_EQ(S_OK, HrGetOneProp(pub.get(), PR_IPM_SUBTREE_ENTRYID, &v));
    std::vector<BYTE> pubTop = Bin(*v);
    MAPIFreeBuffer(v);
    ASSERT_EQ(S_OK, HrGetOneProp(store.get(), PR_IPM_SUBTREE_ENTRYID, &v));
    EXPECT_NE(pubTop, Bin(*v));
    MAPIFreeBuffer(v);
}

TEST_F(StoreTest, EveryPropertyTypeRoundTripsThroughSaveAndReopen) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    TypedValues tv;
    std::vector<BYTE> eid = AddMessage(inbox.get(), L"types", tv.values);
    ASSERT_FALSE(eid.empty());
    CloseSession();
    OpenSession();
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(eid, m));
    for (const SPropValue& want : tv.values) {
        SCOPED_TRACE(::testing::Message() << std::hex << want.ulPropTag);
        LPSPropValue got = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(m.get(), want.ulPropTag, &got));
        EXPECT_TRUE(SameValue(want, *got));
        MAPIFreeBuffer(got);
        // PT_UNSPECIFIED answers the stored type.
        SizedSPropTagArray(1, one) = {1, {CHANGE_PROP_TYPE(want.ulPropTag, PT_UNSPECIFIED)}};
        ULONG n = 0;
        LPSPropValue vals = nullptr;
        ASSERT_EQ(S_OK, m->GetProps(LPSPropTagArrayOf(one), MAPI_UNICODE, &n, &vals));
        EXPECT_TRUE(SameValue(want, vals[0]));
        MAPIFreeBuffer(vals);
    }
}

// A read of one property (its value and parts in one block) answers what the same tag answers
// in a read of several: every stored type, the texts also as the other string type (an 8-bit
// text read as wide grows past its stored size), a missing property and a wrong type.
TEST_F(StoreTest, AOnePropertyReadAnswersAsTheSameTagInALongerRead) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    TypedValues tv;
    char longText[64] = "an 8-bit text long enough to outgrow its stored size \xc3\xa9";
    SPropValue longNarrow{};
    longNarrow.ulPropTag = PROP_TAG(PT_STRING8, 0x6780);
    longNarrow.Value.lpszA = longText;
    std::vector<SPropValue> values = tv.values;
    values.push_back(longNarrow);
    std::vector<BYTE> eid = AddMessage(inbox.get(), L"one read", values);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(eid, m));
    std::vector<ULONG> tags;
    for (const SPropValue& v : values) {
        tags.push_back(v.ulPropTag);
        const ULONG type = PROP_TYPE(v.ulPropTag);
        if ((type & ~MV_FLAG) == PT_STRING8) tags.push_back(CHANGE_PROP_TYPE(v.ulPropTag, (type & MV_FLAG) | PT_UNICODE));
        if ((type & ~MV_FLAG) == PT_UNICODE) tags.push_back(CHANGE_PROP_TYPE(v.ulPropTag, (type & MV_FLAG) | PT_STRING8));
    }
    tags.push_back(PROP_TAG(PT_UNSPECIFIED, 0x6700 + 9));  // the stored type
    tags.push_back(PROP_TAG(PT_LONG, 0x6700 + 9));         // another type: not found
    tags.push_back(PROP_TAG(PT_UNICODE, 0x67F0));          // no such property
    for (ULONG tag : tags) {
        SCOPED_TRACE(::testing::Message() << std::hex << tag);
        SizedSPropTagArray(1, one) = {1, {tag}};
        SizedSPropTagArray(2, two) = {2, {PR_SUBJECT_W, tag}};
        ULONG n1 = 0, n2 = 0;
        LPSPropValue alone = nullptr, among = nullptr;
        const HRESULT hr = m->GetProps(LPSPropTagArrayOf(one), MAPI_UNICODE, &n1, &alone);
        ASSERT_EQ(hr, m->GetProps(LPSPropTagArrayOf(two), MAPI_UNICODE, &n2, &among));
        ASSERT_EQ(1u, n1);
        ASSERT_EQ(2u, n2);
        if (PROP_TYPE(alone[0].ulPropTag) == PT_ERROR) {
            EXPECT_EQ(MAPI_W_ERRORS_RETURNED, hr);
            EXPECT_EQ(among[1].ulPropTag, alone[0].ulPropTag);
            EXPECT_EQ(among[1].Value.err, alone[0].Value.err);
        } else {
            EXPECT_EQ(S_OK, hr);
            EXPECT_TRUE(SameValue(among[1], alone[0]));
        }
        MAPIFreeBuffer(alone);
        MAPIFreeBuffer(among);
    }
}

TEST_F(StoreTest, AStorePropertyReadAloneAnswersAsInTheFullRead) {
    SPropValue owner{};
    owner.ulPropTag = PR_MAILBOX_OWNER_NAME_W;
    owner.Value.lpszW = const_cast<LPWSTR>(L"Owner");
    ASSERT_EQ(S_OK, HrSetOneProp(store.get(), &owner));
    ULONG count = 0;
    LPSPropValue all = nullptr;
    ASSERT_EQ(S_OK, store->GetProps(nullptr, MAPI_UNICODE, &count, &all));
    std::vector<ULONG> tags;
    for (ULONG i = 0; i < count; ++i) tags.push_back(all[i].ulPropTag);
    ASSERT_NE(tags.end(), std::find(tags.begin(), tags.end(), PR_IPM_CONTACT_ENTRYID));
    ASSERT_NE(tags.end(), std::find(tags.begin(), tags.end(), PR_MAILBOX_OWNER_NAME_W));
    for (ULONG i = 0; i < count; ++i) {
        SCOPED_TRACE(::testing::Message() << std::hex << all[i].ulPropTag);
        LPSPropValue alone = nullptr, among = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(store.get(), all[i].ulPropTag, &alone));
        EXPECT_TRUE(SameValue(all[i], *alone));
        SizedSPropTagArray(2, two) = {2, {PR_MAILBOX_OWNER_NAME_W, all[i].ulPropTag}};
        ULONG n = 0;
        ASSERT_EQ(S_OK, store->GetProps(LPSPropTagArrayOf(two), MAPI_UNICODE, &n, &among));
        EXPECT_TRUE(SameValue(all[i], among[1]));
        MAPIFreeBuffer(alone);
        MAPIFreeBuffer(among);
    }
    MAPIFreeBuffer(all);
    // A stored text asked as 8-bit, and a property the store has not: as in a longer read.
    LPSPropValue v = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(store.get(), PR_MAILBOX_OWNER_NAME_A, &v));
    EXPECT_STREQ("Owner", v->Value.lpszA);
    MAPIFreeBuffer(v);
    EXPECT_EQ(MAPI_E_NOT_FOUND, HrGetOneProp(store.get(), PROP_TAG(PT_LONG, 0x67F1), &v));
}

TEST_F(StoreTest, GetPropsConvertsStringsAndReportsMissingProperties) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    std::vector<BYTE> eid = AddMessage(inbox.get(), L"Gr\u00fc\u00dfe");
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(eid, m));
    SizedSPropTagArray(3, tags) = {3, {PR_SUBJECT_A, PR_SENSITIVITY, PR_ENTRYID}};
    ULONG n = 0;
    LPSPropValue v = nullptr;
    ASSERT_EQ(MAPI_W_ERRORS_RETURNED, m->GetProps(LPSPropTagArrayOf(tags), 0, &n, &v));
    ASSERT_EQ(3u, n);
    EXPECT_EQ(PR_SUBJECT_A, v[0].ulPropTag);
    EXPECT_STREQ("Gr\xc3\xbc\xc3\x9f" "e", v[0].Value.lpszA);  // 8-bit text is UTF-8 here
    EXPECT_EQ(PROP_TAG(PT_ERROR, PROP_ID(PR_SENSITIVITY)), v[1].ulPropTag);
    EXPECT_EQ(MAPI_E_NOT_FOUND, v[1].Value.err);
    EXPECT_EQ(eid, Bin(v[2]));
    MAPIFreeBuffer(v);
    // A tag of another (non-string) type than the stored one is not found.
    LPSPropValue one = nullptr;
    EXPECT_EQ(MAPI_E_NOT_FOUND, HrGetOneProp(m.get(), CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_LONG), &one));
    // All properties: the stored ones and the computed ones.
    ASSERT_EQ(S_OK, m->GetProps(nullptr, MAPI_UNICODE, &n, &v));
    EXPECT_NE(nullptr, PpropFindProp(v, n, PR_SUBJECT_W));
    EXPECT_NE(nullptr, PpropFindProp(v, n, PR_ENTRYID));
    EXPECT_NE(nullptr, PpropFindProp(v, n, PR_LAST_MODIFICATION_TIME));
    EXPECT_EQ(nullptr, PpropFindProp(v, n, PR_BODY_W));
    MAPIFreeBuffer(v);
}

TEST_F(StoreTest, TimesAndEntryIdsAreKeptByTheStore) {
    Ptr<IMAPIFolder> tasks;
    OpenFolder(Folder::Tasks, tasks);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, tasks->CreateMessage(nullptr, 0, m.put()));
    LPSPropValue v = nullptr;
    EXPECT_EQ(MAPI_E_NOT_FOUND, HrGetOneProp(m.get(), PR_ENTRYID, &v));  // known once saved
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    ASSERT_FALSE(eid.empty());
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_CREATION_TIME, &v));
    FILETIME created = v->Value.ft;
    MAPIFreeBuffer(v);
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_LAST_MODIFICATION_TIME, &v));
    FILETIME modified = v->Value.ft;
    MAPIFreeBuffer(v);
    Sleep(2);
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_CREATION_TIME, &v));
    EXPECT_EQ(0, CompareFileTime(&created, &v->Value.ft));
    MAPIFreeBuffer(v);
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_LAST_MODIFICATION_TIME, &v));
    EXPECT_EQ(1, CompareFileTime(&v->Value.ft, &modified));
    MAPIFreeBuffer(v);
    EXPECT_EQ(eid, orv::mapi::test::EntryIdOf(m.get()));
    // The hex text of an entry id round-trips and opens the same item.
    std::string hex = Hex(eid);
    EXPECT_EQ(eid.size() * 2, hex.size());
    EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789ABCDEF"));
    Ptr<IMessage> again;
    ASSERT_EQ(S_OK, OpenById(Unhex(hex), again));
    ULONG same = 0;
    ASSERT_EQ(S_OK, store->CompareEntryIDs(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()),
                                           static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()), 0,
                                           &same));
    EXPECT_TRUE(same);
}

class NamedPropsTest : public MapiTest {
protected:
    NamedPropsTest() { m_useFile = true; }
    HRESULT Ids(std::vector<MAPINAMEID> names, ULONG flags, std::vector<ULONG>& out, IMAPIProp* on = nullptr) {
        std::vector<LPMAPINAMEID> ptrs;
        for (auto& n : names) ptrs.push_back(&n);
        LPSPropTagArray tags = nullptr;
        HRESULT hr = (on ? on : store.get())
                         ->GetIDsFromNames(static_cast<ULONG>(ptrs.size()), ptrs.data(), flags, &tags);
        out.clear();
        if (tags) out.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        MAPIFreeBuffer(tags);
        return hr;
    }
    // A second store of the profile, opened.
    void AddSharedStore(Ptr<IMsgStore>& other) {
        std::vector<BYTE> otherId;
        ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_profile, L"Shared", STORE_MODIFY_OK, false, &otherId));
        ASSERT_EQ(S_OK, session->OpenMsgStore(0, static_cast<ULONG>(otherId.size()),
                                              reinterpret_cast<LPENTRYID>(otherId.data()), nullptr, MAPI_BEST_ACCESS,
                                              other.put()));
    }
    GUID pub = PS_PUBLIC_STRINGS;
    GUID meeting = PSETID_Meeting;
    wchar_t primNames[16] = L"HWPRIMNAMES";
    wchar_t primValues[16] = L"HWPRIMVALUES";
    MAPINAMEID Str(wchar_t* s) {
        MAPINAMEID n{&pub, MNID_STRING, {}};
        n.Kind.lpwstrName = s;
        return n;
    }
    MAPINAMEID Num(LONG id) {
        MAPINAMEID n{&meeting, MNID_ID, {}};
        n.Kind.lID = id;
        return n;
    }
};

TEST_F(NamedPropsTest, IdsAreCreatedOnceStableAcrossSessionsAndNamedBack) {
    std::vector<ULONG> ids;
    // Unknown names without MAPI_CREATE: PT_ERROR tags and a warning.
    EXPECT_EQ(MAPI_W_ERRORS_RETURNED, Ids({Str(primNames)}, 0, ids));
    ASSERT_EQ(1u, ids.size());
    EXPECT_EQ(PT_ERROR, PROP_TYPE(ids[0]));
    ASSERT_EQ(S_OK, Ids({Str(primNames), Str(primValues), Num(3)}, MAPI_CREATE, ids));
    ASSERT_EQ(3u, ids.size());
    for (ULONG t : ids) {
        EXPECT_GE(PROP_ID(t), 0x8000u);
        EXPECT_EQ(PT_UNSPECIFIED, PROP_TYPE(t));
    }
    EXPECT_NE(PROP_ID(ids[0]), PROP_ID(ids[1]));
    std::vector<ULONG> first = ids;

    // A message of the store answers the same ids, and a value written under one reads back.
    Ptr<IMAPIFolder> contacts;
    OpenFolder(Folder::Contacts, contacts);
    std::wstring keys = L"ID\tNAME";
    SPropValue v{};
    v.ulPropTag = CHANGE_PROP_TYPE(first[0], PT_UNICODE);
    v.Value.lpszW = keys.data();
    std::vector<BYTE> eid = AddMessage(contacts.get(), L"with keys", {v});

    CloseSession();
    OpenSession();
    ASSERT_EQ(S_OK, Ids({Str(primNames), Str(primValues), Num(3)}, MAPI_CREATE, ids));
    EXPECT_EQ(first, ids);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(eid, m));
    ASSERT_EQ(S_OK, Ids({Str(primNames)}, 0, ids, m.get()));
    SizedSPropTagArray(1, one) = {1, {ids[0]}};  // PT_UNSPECIFIED: the stored type comes back
    ULONG n = 0;
    LPSPropValue got = nullptr;
    ASSERT_EQ(S_OK, m->GetProps(LPSPropTagArrayOf(one), MAPI_UNICODE, &n, &got));
    EXPECT_EQ(PT_UNICODE, PROP_TYPE(got[0].ulPropTag));
    EXPECT_EQ(keys, got[0].Value.lpszW);
    MAPIFreeBuffer(got);

    // GetNamesFromIDs answers what GetIDsFromNames created, strings and numbers alike.
    SizedSPropTagArray(4, tags) = {4, {first[0], first[1], first[2], PR_SUBJECT_W}};
    LPSPropTagArray tagPtr = LPSPropTagArrayOf(tags);
    ULONG count = 0;
    LPMAPINAMEID* names = nullptr;
    ASSERT_EQ(MAPI_W_ERRORS_RETURNED, store->GetNamesFromIDs(&tagPtr, nullptr, 0, &count, &names));
    ASSERT_EQ(4u, count);
    EXPECT_EQ(PS_PUBLIC_STRINGS, *names[0]->lpguid);
    EXPECT_EQ(ULONG(MNID_STRING), names[0]->ulKind);
    EXPECT_STREQ(L"HWPRIMNAMES", names[0]->Kind.lpwstrName);
    EXPECT_STREQ(L"HWPRIMVALUES", names[1]->Kind.lpwstrName);
    EXPECT_EQ(PSETID_Meeting, *names[2]->lpguid);
    EXPECT_EQ(ULONG(MNID_ID), names[2]->ulKind);
    EXPECT_EQ(3, names[2]->Kind.lID);
    EXPECT_EQ(nullptr, names[3]);
    MAPIFreeBuffer(names);
}

TEST_F(NamedPropsTest, EachStoreHasItsOwnNameMap) {
    std::vector<ULONG> ids;
    ASSERT_EQ(S_OK, Ids({Str(primValues)}, MAPI_CREATE, ids));
    Ptr<IMsgStore> other;
    ASSERT_NO_FATAL_FAILURE(AddSharedStore(other));
    EXPECT_EQ(MAPI_W_ERRORS_RETURNED, Ids({Str(primValues)}, 0, ids, other.get()));
    ASSERT_EQ(S_OK, Ids({Str(primNames), Str(primValues)}, MAPI_CREATE, ids, other.get()));
    EXPECT_EQ(0x8000u, PROP_ID(ids[0]));
    EXPECT_EQ(0x8001u, PROP_ID(ids[1]));
}

// The ids kept once known answer for exactly their store, property set, kind and name: a name
// that was not found is asked for again, and what one store creates leaves the other's ids.
TEST_F(NamedPropsTest, KeptIdsAnswerForTheirOwnStoreSetKindAndName) {
    Ptr<IMsgStore> other;
    ASSERT_NO_FATAL_FAILURE(AddSharedStore(other));
    std::vector<ULONG> ids;
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(MAPI_W_ERRORS_RETURNED, Ids({Str(primNames)}, 0, ids));
    ASSERT_EQ(S_OK, Ids({Str(primNames), Num(3)}, MAPI_CREATE, ids));
    const ULONG names = PROP_ID(ids[0]), three = PROP_ID(ids[1]);

    wchar_t lower[16] = L"hwprimnames";
    wchar_t longer[16] = L"HWPRIMNAMES\u00e9";  // the same name with one more (non-ASCII) character
    MAPINAMEID otherSet = Str(primNames);
    otherSet.lpguid = &meeting;
    MAPINAMEID numberInOtherSet = Num(3);
    numberInOtherSet.lpguid = &pub;
    struct Case {
        const char* what;
        MAPINAMEID name;
        IMsgStore* on;
        ULONG id;  // 0: not found
    };
    const Case cases[] = {
        {"the name", Str(primNames), store.get(), names},
        {"the number", Num(3), store.get(), three},
        {"another case", Str(lower), store.get(), 0},
        {"a longer name", Str(longer), store.get(), 0},
        {"the name in another set", otherSet, store.get(), 0},
        {"another number", Num(4), store.get(), 0},
        {"the number in another set", numberInOtherSet, store.get(), 0},
        {"the name in the other store", Str(primNames), other.get(), 0},
        {"the number in the other store", Num(3), other.get(), 0},
    };
    for (int twice = 0; twice < 2; ++twice) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(c.id ? S_OK : MAPI_W_ERRORS_RETURNED, Ids({c.name}, 0, ids, c.on));
            EXPECT_EQ(c.id ? PROP_TAG(PT_UNSPECIFIED, c.id) : PROP_TAG(PT_ERROR, 0), ids[0]);
        }
    }

    // The other store gives its own ids in its own order; the first store's stay as they were.
    ASSERT_EQ(S_OK, Ids({Num(3), Str(longer), Str(primNames)}, MAPI_CREATE, ids, other.get()));
    const std::vector<ULONG> given = ids;
    EXPECT_EQ(0x8000u, PROP_ID(given[0]));
    EXPECT_EQ(0x8002u, PROP_ID(given[2]));
    ASSERT_EQ(S_OK, Ids({Str(primNames), Num(3)}, 0, ids));
    EXPECT_EQ(names, PROP_ID(ids[0]));
    EXPECT_EQ(three, PROP_ID(ids[1]));
    EXPECT_EQ(MAPI_W_ERRORS_RETURNED, Ids({Str(longer)}, 0, ids));
    ASSERT_EQ(S_OK, Ids({Num(3), Str(longer), Str(primNames)}, 0, ids, other.get()));
    EXPECT_EQ(given, ids);
}

// A name given inside a transaction that is rolled back is not remembered as given.
TEST_F(NamedPropsTest, ANameGivenInARolledBackTransactionIsNotKept) {
    std::shared_ptr<orv::mapi::core::Profile> profile;
    ASSERT_EQ(S_OK, orv::mapi::core::OpenProfile(m_profile, false, profile));
    const std::int64_t store = profile->Stores().front().id;
    const GUID set = orv::GuidFromText("6ED8DA90-450B-101B-98DA-00AA003F1305");
    ULONG given = 0, kind = 0;
    LONG number = 0;
    GUID guid{};
    std::wstring name;
    try {
        profile->Transaction([&] {
            given = profile->IdFromName(store, set, MNID_STRING, 0, L"rolled back", true);
            EXPECT_NE(0u, given);
            EXPECT_TRUE(profile->NameFromId(store, given, guid, kind, number, name));
            throw orv::mapi::core::StoreError{MAPI_E_CALL_FAILED, "undo"};
        });
    } catch (const orv::mapi::core::StoreError&) {
    }
    EXPECT_EQ(0u, profile->IdFromName(store, set, MNID_STRING, 0, L"rolled back", false));
    EXPECT_FALSE(profile->NameFromId(store, given, guid, kind, number, name));
    const ULONG kept = profile->IdFromName(store, set, MNID_STRING, 0, L"kept", true);
    EXPECT_NE(0u, kept);
    EXPECT_EQ(kept, profile->IdFromName(store, set, MNID_STRING, 0, L"kept", false));
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_TRUE(profile->NameFromId(store, kept, guid, kind, number, name));
        EXPECT_EQ(L"kept", name);
        EXPECT_EQ(ULONG{MNID_STRING}, kind);
        EXPECT_TRUE(guid == set);
    }
}

TEST_F(StoreTest, AttachmentsByValueAndEmbeddedMessages) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, m.put()));
    std::vector<BYTE> data(100000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
    ULONG nums[3] = {};
    for (int i = 0; i < 3; ++i) {
        Ptr<IAttach> a;
        ASSERT_EQ(S_OK, m->CreateAttach(nullptr, 0, &nums[i], a.put()));
        std::wstring name = L"file" + std::to_wstring(i) + L".bin";
        SPropValue v[3] = {};
        v[0].ulPropTag = PR_ATTACH_METHOD;
        v[0].Value.l = ATTACH_BY_VALUE;
        v[1].ulPropTag = PR_ATTACH_LONG_FILENAME_W;
        v[1].Value.lpszW = name.data();
        v[2].ulPropTag = PR_ATTACH_DATA_BIN;
        v[2].Value.bin = SBinary{static_cast<ULONG>(data.size() - i), data.data()};
        ASSERT_EQ(S_OK, a->SetProps(3, v, nullptr));
        ASSERT_EQ(S_OK, a->SaveChanges(0));
    }
    EXPECT_EQ((std::vector<ULONG>{0, 1, 2}), std::vector<ULONG>(nums, nums + 3));
    {
        Ptr<IAttach> a;
        ULONG num = 0;
        ASSERT_EQ(S_OK, m->CreateAttach(nullptr, 0, &num, a.put()));
        EXPECT_EQ(3u, num);
        Ptr<IMessage> inner;
        ASSERT_EQ(S_OK, a->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY, inner.unk()));
        std::wstring s = L"inner";
        SPropValue v{};
        v.ulPropTag = PR_SUBJECT_W;
        v.Value.lpszW = s.data();
        ASSERT_EQ(S_OK, HrSetOneProp(inner.get(), &v));
        ASSERT_EQ(S_OK, inner->SaveChanges(0));
        ASSERT_EQ(S_OK, a->SaveChanges(0));
    }
    ASSERT_EQ(S_OK, m->DeleteAttach(1, 0, nullptr, 0));
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    m.reset();

    Ptr<IMessage> r;
    ASSERT_EQ(S_OK, OpenById(eid, r));
    LPSPropValue has = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(r.get(), PR_HASATTACH, &has));
    EXPECT_TRUE(has->Value.b);
    MAPIFreeBuffer(has);
    Ptr<IMAPITable> table;
    ASSERT_EQ(S_OK, r->GetAttachmentTable(0, table.put()));
    SizedSPropTagArray(1, cols) = {1, {PR_ATTACH_NUM}};
    LPSRowSet rows = nullptr;
    ASSERT_EQ(S_OK, HrQueryAllRows(table.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rows));
    std::vector<LONG> listed;
    for (ULONG i = 0; i < rows->cRows; ++i) listed.push_back(rows->aRow[i].lpProps[0].Value.l);
    FreeProws(rows);
    EXPECT_EQ((std::vector<LONG>{0, 2, 3}), listed);

    Ptr<IAttach> a2;
    ASSERT_EQ(S_OK, r->OpenAttach(2, nullptr, MAPI_BEST_ACCESS, a2.put()));
    LPSPropValue bin = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(a2.get(), PR_ATTACH_DATA_BIN, &bin));
    EXPECT_EQ(std::vector<BYTE>(data.begin(), data.end() - 2), Bin(*bin));
    MAPIFreeBuffer(bin);
    // The same data as a stream, read in chunks.
    Ptr<IStream> stream;
    ASSERT_EQ(S_OK, a2->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, stream.unk()));
    std::vector<BYTE> read;
    BYTE buf[65535];
    for (ULONG got = 0; SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got;) read.insert(read.end(), buf, buf + got);
    EXPECT_EQ(std::vector<BYTE>(data.begin(), data.end() - 2), read);

    Ptr<IAttach> a3;
    ASSERT_EQ(S_OK, r->OpenAttach(3, nullptr, MAPI_BEST_ACCESS, a3.put()));
    Ptr<IMessage> inner;
    ASSERT_EQ(S_OK, a3->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, inner.unk()));
    EXPECT_EQ(L"inner", Subject(inner.get()));
    LPSPropValue method = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(a3.get(), PR_ATTACH_METHOD, &method));
    EXPECT_EQ(LONG(ATTACH_EMBEDDED_MSG), method->Value.l);
    MAPIFreeBuffer(method);

    Ptr<IAttach> none;
    EXPECT_EQ(MAPI_E_NOT_FOUND, r->OpenAttach(1, nullptr, 0, none.put()));
    EXPECT_EQ(MAPI_E_NOT_FOUND, r->OpenAttach(99, nullptr, 0, none.put()));
    EXPECT_EQ(MAPI_E_NOT_FOUND, r->DeleteAttach(0xFFFFFFFF, 0, nullptr, 0));
    // A new attachment never reuses a number.
    ULONG num = 0;
    Ptr<IAttach> fresh;
    ASSERT_EQ(S_OK, r->CreateAttach(nullptr, 0, &num, fresh.put()));
    EXPECT_EQ(4u, num);
}

TEST_F(StoreTest, RecipientsAreAddedModifiedAndRemoved) {
    Ptr<IMAPIFolder> drafts;
    OpenFolder(Folder::Drafts, drafts);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, drafts->CreateMessage(nullptr, 0, m.put()));
    auto list = [](std::vector<std::vector<SPropValue>>& entries) {
        LPADRLIST l = nullptr;
        MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(entries.size())), reinterpret_cast<LPVOID*>(&l));
        l->cEntries = static_cast<ULONG>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            LPSPropValue vals = nullptr;
            MAPIAllocateBuffer(static_cast<ULONG>(entries[i].size() * sizeof(SPropValue)), reinterpret_cast<LPVOID*>(&vals));
            std::copy(entries[i].begin(), entries[i].end(), vals);
            l->aEntries[i] = ADRENTRY{0, static_cast<ULONG>(entries[i].size()), vals};
        }
        return l;
    };
    std::wstring n1 = L"Ann", a1 = L"ann@example.org", n2 = L"Bob", a2 = L"bob@example.org", smtp = L"SMTP";
    auto recip = [&](std::wstring& name, std::wstring& addr, LONG type) {
        std::vector<SPropValue> v(4);
        v[0].ulPropTag = PR_DISPLAY_NAME_W;
        v[0].Value.lpszW = name.data();
        v[1].ulPropTag = PR_EMAIL_ADDRESS_W;
        v[1].Value.lpszW = addr.data();
        v[2].ulPropTag = PR_ADDRTYPE_W;
        v[2].Value.lpszW = smtp.data();
        v[3].ulPropTag = PR_RECIPIENT_TYPE;
        v[3].Value.l = type;
        return v;
    };
    std::vector<std::vector<SPropValue>> add = {recip(n1, a1, MAPI_TO), recip(n2, a2, MAPI_CC)};
    LPADRLIST l = list(add);
    ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_ADD, l));
    FreePadrlist(l);

    auto rows = [&] {
        Ptr<IMAPITable> t;
        EXPECT_EQ(S_OK, m->GetRecipientTable(0, t.put()));
        SizedSPropTagArray(3, cols) = {3, {PR_ROWID, PR_DISPLAY_NAME_W, PR_RECIPIENT_TYPE}};
        LPSRowSet rs = nullptr;
        EXPECT_EQ(S_OK, HrQueryAllRows(t.get(), LPSPropTagArrayOf(cols), nullptr, nullptr, 0, &rs));
        std::vector<std::tuple<LONG, std::wstring, LONG>> out;
        for (ULONG i = 0; rs && i < rs->cRows; ++i)
            out.emplace_back(rs->aRow[i].lpProps[0].Value.l, rs->aRow[i].lpProps[1].Value.lpszW,
                             rs->aRow[i].lpProps[2].Value.l);
        FreeProws(rs);
        return out;
    };
    using R = std::vector<std::tuple<LONG, std::wstring, LONG>>;
    EXPECT_EQ((R{{0, L"Ann", 1}, {1, L"Bob", 2}}), rows());

    std::wstring n3 = L"Bea";
    std::vector<std::vector<SPropValue>> mod = {recip(n3, a2, MAPI_BCC)};
    SPropValue rowid{};
    rowid.ulPropTag = PR_ROWID;
    rowid.Value.l = 1;
    mod[0].push_back(rowid);
    l = list(mod);
    ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_MODIFY, l));
    FreePadrlist(l);
    std::vector<std::vector<SPropValue>> rem = {{rowid}};
    rem[0][0].Value.l = 0;
    l = list(rem);
    ASSERT_EQ(S_OK, m->ModifyRecipients(MODRECIP_REMOVE, l));
    // Removing it again: not found.
    EXPECT_EQ(MAPI_E_NOT_FOUND, m->ModifyRecipients(MODRECIP_REMOVE, l));
    FreePadrlist(l);
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    std::vector<BYTE> eid = orv::mapi::test::EntryIdOf(m.get());
    m.reset();
    ASSERT_EQ(S_OK, OpenById(eid, m));
    EXPECT_EQ((R{{1, L"Bea", 3}}), rows());
}

TEST_F(StoreTest, PropertyStreamsReadAndWriteStringsAndBinaries) {
    Ptr<IMAPIFolder> notes;
    OpenFolder(Folder::Notes, notes);
    std::wstring body = L"line \u20ac\n";
    SPropValue v{};
    v.ulPropTag = PR_BODY_W;
    v.Value.lpszW = body.data();
    std::vector<BYTE> eid = AddMessage(notes.get(), L"note", {v});
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(eid, m, MAPI_MODIFY));
    {
        Ptr<IStream> s;
        ASSERT_EQ(S_OK, m->OpenProperty(PR_BODY_W, &IID_IStream, 0, 0, s.unk()));
        STATSTG st{};
        ASSERT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
        EXPECT_EQ(body.size() * 2, st.cbSize.QuadPart);  // UTF-16LE
        BYTE buf[64] = {};
        ULONG got = 0;
        ASSERT_EQ(S_OK, s->Read(buf, sizeof buf, &got));
        ASSERT_EQ(body.size() * 2, got);
        EXPECT_EQ(0xAC, buf[10]);
        EXPECT_EQ(0x20, buf[11]);
        EXPECT_EQ(STG_E_ACCESSDENIED, s->Write("x", 1, nullptr));  // opened for reading
    }
    {
        Ptr<IStream> s;
        ASSERT_EQ(S_OK, m->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, STGM_READWRITE, MAPI_CREATE | MAPI_MODIFY,
                                        s.unk()));
        ASSERT_EQ(S_OK, s->Write("{\\rtf1 hi}", 10, nullptr));
        ASSERT_EQ(S_OK, s->Commit(STGC_DEFAULT));
    }
    ASSERT_EQ(S_OK, m->SaveChanges(0));
    m.reset();
    ASSERT_EQ(S_OK, OpenById(eid, m));
    LPSPropValue rtf = nullptr;
    ASSERT_EQ(S_OK, HrGetOneProp(m.get(), PR_RTF_COMPRESSED, &rtf));
    EXPECT_EQ(std::string("{\\rtf1 hi}"), std::string(reinterpret_cast<char*>(rtf->Value.bin.lpb), rtf->Value.bin.cb));
    MAPIFreeBuffer(rtf);
    Ptr<IUnknown> none;
    EXPECT_EQ(MAPI_E_NOT_FOUND, m->OpenProperty(PR_HTML, &IID_IStream, 0, 0, none.unk()));
    const IID storage = orv::GuidFromText("0000000B-0000-0000-C000-000000000046");
    EXPECT_EQ(MAPI_E_NO_SUPPORT, m->OpenProperty(PR_BODY_W, &storage, 0, 0, none.unk()));
    Ptr<IMessage> ro;
    ASSERT_EQ(S_OK, OpenById(eid, ro, 0));
    EXPECT_EQ(MAPI_E_NO_ACCESS, ro->OpenProperty(PR_BODY_W, &IID_IStream, 0, MAPI_MODIFY, none.unk()));
}

TEST_F(StoreTest, SaveChangesReportsAConflictWithAnotherWriter) {
    Ptr<IMAPIFolder> cal;
    OpenFolder(Folder::Calendar, cal);
    std::vector<BYTE> eid = AddMessage(cal.get(), L"v1");
    Ptr<IMAPISession> other;
    ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, other.put()));
    Ptr<IMessage> mine, theirs;
    ASSERT_EQ(S_OK, OpenById(eid, mine));
    ULONG type = 0;
    ASSERT_EQ(S_OK, other->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()), nullptr,
                                     MAPI_MODIFY, &type, theirs.unk()));
    auto set = [](IMessage* m, const wchar_t* s) {
        SPropValue v{};
        v.ulPropTag = PR_SUBJECT_W;
        v.Value.lpszW = const_cast<LPWSTR>(s);
        return HrSetOneProp(m, &v);
    };
    ASSERT_EQ(S_OK, set(theirs.get(), L"theirs"));
    ASSERT_EQ(S_OK, theirs->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_EQ(S_OK, set(mine.get(), L"mine"));
    EXPECT_EQ(MAPI_E_OBJECT_CHANGED, mine->SaveChanges(KEEP_OPEN_READWRITE));
    LPMAPIERROR err = nullptr;
    ASSERT_EQ(S_OK, mine->GetLastError(MAPI_E_OBJECT_CHANGED, MAPI_UNICODE, &err));
    EXPECT_NE(nullptr, err->lpszComponent);
    MAPIFreeBuffer(err);
    // The other writer's save stands until mine is forced.
    Ptr<IMessage> check;
    ASSERT_EQ(S_OK, OpenById(eid, check));
    EXPECT_EQ(L"theirs", Subject(check.get()));
    EXPECT_EQ(S_OK, mine->SaveChanges(FORCE_SAVE | KEEP_OPEN_READWRITE));
    // Saving again from the same object is no conflict.
    EXPECT_EQ(S_OK, mine->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_EQ(S_OK, OpenById(eid, check));
    EXPECT_EQ(L"mine", Subject(check.get()));
    EXPECT_EQ(MAPI_E_OBJECT_CHANGED, theirs->SaveChanges(0));
    other->Logoff(0, 0, 0);
}

// A message read from the store stays current until some change is saved in this process;
// its own save keeps it current. New, embedded and non-message objects never are.
TEST_F(StoreTest, AMessageIsCurrentUntilAChangeIsSavedElsewhere) {
    Ptr<IMAPIFolder> cal;
    OpenFolder(Folder::Calendar, cal);
    std::vector<BYTE> eid = AddMessage(cal.get(), L"v1");
    std::vector<BYTE> otherEid = AddMessage(cal.get(), L"other");
    Ptr<IMessage> mine, other;
    ASSERT_EQ(S_OK, OpenById(eid, mine));
    ASSERT_EQ(S_OK, OpenById(otherEid, other));
    EXPECT_TRUE(MessageStillCurrent(mine.get()));
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = const_cast<LPWSTR>(L"changed");
    ASSERT_EQ(S_OK, HrSetOneProp(other.get(), &v));
    EXPECT_TRUE(MessageStillCurrent(mine.get())) << "an unsaved change elsewhere";
    ASSERT_EQ(S_OK, other->SaveChanges(KEEP_OPEN_READWRITE));
    EXPECT_FALSE(MessageStillCurrent(mine.get()));
    EXPECT_TRUE(MessageStillCurrent(other.get())) << "its own save";
    ASSERT_EQ(S_OK, OpenById(eid, mine));
    EXPECT_TRUE(MessageStillCurrent(mine.get()));

    Ptr<IMessage> fresh;
    NewMessage(cal.get(), fresh);
    EXPECT_FALSE(MessageStillCurrent(fresh.get()));
    ASSERT_EQ(S_OK, fresh->SaveChanges(KEEP_OPEN_READWRITE));
    EXPECT_TRUE(MessageStillCurrent(fresh.get()));
    EXPECT_FALSE(MessageStillCurrent(mine.get()));
    EXPECT_FALSE(MessageStillCurrent(nullptr));

    // A save inside a transaction that is rolled back leaves the message not current.
    std::shared_ptr<orv::mapi::core::Profile> profile;
    ASSERT_EQ(S_OK, orv::mapi::core::OpenProfile(m_profile, false, profile));
    try {
        profile->Transaction([&] {
            ASSERT_EQ(S_OK, HrSetOneProp(fresh.get(), &v));
            ASSERT_EQ(S_OK, fresh->SaveChanges(KEEP_OPEN_READWRITE));
            throw orv::mapi::core::StoreError{MAPI_E_CALL_FAILED, "undo"};
        });
    } catch (const orv::mapi::core::StoreError&) {
    }
    EXPECT_FALSE(MessageStillCurrent(fresh.get()));
}

// Messages saved together are stored together or not at all: a group whose last save is
// refused (another object saved that message meanwhile) stores none of its changes and leaves
// each message unsaved, to be saved again on its own. Messages that are no group of one
// profile are refused before anything is saved.
TEST_F(StoreTest, MessagesSavedTogetherAreStoredAllOrNone) {
    Ptr<IMAPIFolder> cal;
    OpenFolder(Folder::Calendar, cal);
    const std::vector<BYTE> firstEid = AddMessage(cal.get(), L"first"), secondEid = AddMessage(cal.get(), L"second");
    auto retitle = [](IMessage* m, const wchar_t* subject) {
        SPropValue v{};
        v.ulPropTag = PR_SUBJECT_W;
        v.Value.lpszW = const_cast<LPWSTR>(subject);
        return HrSetOneProp(m, &v);
    };
    auto storedSubject = [&](const std::vector<BYTE>& eid) {
        Ptr<IMessage> check;
        EXPECT_EQ(S_OK, OpenById(eid, check));
        return check ? Subject(check.get()) : std::wstring();
    };
    Ptr<IMessage> first, second;
    ASSERT_EQ(S_OK, OpenById(firstEid, first));
    ASSERT_EQ(S_OK, OpenById(secondEid, second));
    ASSERT_EQ(S_OK, retitle(first.get(), L"first, changed"));
    ASSERT_EQ(S_OK, retitle(second.get(), L"second, changed"));
    IMessage* both[] = {first.get(), second.get()};
    ASSERT_EQ(S_OK, SaveMessagesTogether(both, 2, KEEP_OPEN_READWRITE));
    EXPECT_EQ(L"first, changed", storedSubject(firstEid));
    EXPECT_EQ(L"second, changed", storedSubject(secondEid));
    EXPECT_TRUE(MessageStillCurrent(first.get()));
    EXPECT_TRUE(MessageStillCurrent(second.get()));

    // The second refused: the first's change is not stored, and both stay unsaved.
    Ptr<IMessage> theirs;
    ASSERT_EQ(S_OK, OpenById(secondEid, theirs, MAPI_MODIFY));
    ASSERT_EQ(S_OK, retitle(theirs.get(), L"theirs"));
    ASSERT_EQ(S_OK, theirs->SaveChanges(KEEP_OPEN_READWRITE));
    ASSERT_EQ(S_OK, retitle(first.get(), L"first, again"));
    ASSERT_EQ(S_OK, retitle(second.get(), L"second, again"));
    EXPECT_EQ(MAPI_E_OBJECT_CHANGED, SaveMessagesTogether(both, 2, KEEP_OPEN_READWRITE));
    EXPECT_EQ(L"first, changed", storedSubject(firstEid));
    EXPECT_EQ(L"theirs", storedSubject(secondEid));
    EXPECT_EQ(S_OK, first->SaveChanges(KEEP_OPEN_READWRITE)) << "the first is saved again on its own";
    EXPECT_EQ(L"first, again", storedSubject(firstEid));

    // No group: nothing saved.
    ASSERT_EQ(S_OK, retitle(first.get(), L"first, refused"));
    IMessage* twice[] = {first.get(), first.get()};
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, SaveMessagesTogether(twice, 2, KEEP_OPEN_READWRITE));
    IMessage* withNull[] = {first.get(), nullptr};
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, SaveMessagesTogether(withNull, 2, KEEP_OPEN_READWRITE));
    EXPECT_EQ(L"first, again", storedSubject(firstEid));
    EXPECT_EQ(S_OK, SaveMessagesTogether(nullptr, 0, 0));
}

// GetPropList names what GetProps of all properties gives, the computed ones included.
TEST_F(StoreTest, ThePropertyListNamesEveryPropertyGetPropsGives) {
    Ptr<IMAPIFolder> cal;
    OpenFolder(Folder::Calendar, cal);
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(AddMessage(cal.get(), L"listed"), m));
    for (IMAPIProp* object : {static_cast<IMAPIProp*>(m.get()), static_cast<IMAPIProp*>(cal.get())}) {
        LPSPropTagArray list = nullptr;
        ASSERT_EQ(S_OK, object->GetPropList(MAPI_UNICODE, &list));
        std::set<ULONG> listed(list->aulPropTag, list->aulPropTag + list->cValues);
        MAPIFreeBuffer(list);
        ULONG count = 0;
        LPSPropValue values = nullptr;
        ASSERT_TRUE(SUCCEEDED(object->GetProps(nullptr, MAPI_UNICODE, &count, &values)));
        std::set<ULONG> given;
        for (ULONG i = 0; i < count; ++i) given.insert(values[i].ulPropTag);
        MAPIFreeBuffer(values);
        EXPECT_EQ(given, listed);
        EXPECT_TRUE(listed.count(PR_STORE_SUPPORT_MASK));
        EXPECT_TRUE(listed.count(PR_ENTRYID));
    }
    LPSPropTagArray list = nullptr;
    ASSERT_EQ(S_OK, m->GetPropList(MAPI_UNICODE, &list));
    std::set<ULONG> listed(list->aulPropTag, list->aulPropTag + list->cValues);
    MAPIFreeBuffer(list);
    EXPECT_TRUE(listed.count(PR_MESSAGE_SIZE));
    EXPECT_TRUE(listed.count(PR_SUBJECT_W));
}

TEST_F(StoreTest, DeleteMessagesReportsPartialCompletionForAMissingItem) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    std::vector<BYTE> a = AddMessage(inbox.get(), L"a");
    std::vector<BYTE> b = AddMessage(inbox.get(), L"b");
    SBinary one{static_cast<ULONG>(b.size()), b.data()};
    ENTRYLIST l1{1, &one};
    ASSERT_EQ(S_OK, inbox->DeleteMessages(&l1, 0, nullptr, 0));
    SBinary two[2] = {{static_cast<ULONG>(a.size()), a.data()}, {static_cast<ULONG>(b.size()), b.data()}};
    ENTRYLIST l2{2, two};
    EXPECT_EQ(MAPI_W_PARTIAL_COMPLETION, inbox->DeleteMessages(&l2, 0, nullptr, 0));
    Ptr<IMessage> gone;
    EXPECT_EQ(MAPI_E_NOT_FOUND, OpenById(a, gone));
    Ptr<IMAPITable> t;
    ASSERT_EQ(S_OK, inbox->GetContentsTable(0, t.put()));
    ULONG count = 99;
    ASSERT_EQ(S_OK, t->GetRowCount(0, &count));
    EXPECT_EQ(0u, count);
}

TEST_F(StoreTest, BadInputGivesMapiErrors) {
    Ptr<IMAPIFolder> inbox;
    OpenFolder(Folder::Inbox, inbox);
    std::vector<BYTE> eid = AddMessage(inbox.get(), L"x");
    Ptr<IUnknown> obj;
    ULONG type = 0;
    // Truncated, padded and foreign entry ids.
    for (size_t cut : {size_t(0), size_t(1), size_t(20), eid.size() - 1}) {
        std::vector<BYTE> bad(eid.begin(), eid.begin() + static_cast<std::ptrdiff_t>(cut));
        bad.push_back(0);
        EXPECT_EQ(MAPI_E_INVALID_ENTRYID, session->OpenEntry(static_cast<ULONG>(cut), reinterpret_cast<LPENTRYID>(bad.data()),
                                                             nullptr, 0, &type, obj.unk()));
        EXPECT_EQ(MAPI_E_INVALID_ENTRYID, store->OpenEntry(static_cast<ULONG>(cut ? cut : 1),
                                                           reinterpret_cast<LPENTRYID>(bad.data()), nullptr, 0, &type,
                                                           obj.unk()));
    }
    std::vector<BYTE> foreign = eid;
    foreign[5] ^= 0xFF;
    EXPECT_EQ(MAPI_E_INVALID_ENTRYID, session->OpenEntry(static_cast<ULONG>(foreign.size()),
                                                         reinterpret_cast<LPENTRYID>(foreign.data()), nullptr, 0, &type,
                                                         obj.unk()));
    // A message id opened as a folder.
    EXPECT_EQ(MAPI_E_INTERFACE_NOT_SUPPORTED,
              session->OpenEntry(static_cast<ULONG>(eid.size()), reinterpret_cast<LPENTRYID>(eid.data()),
                                 &IID_IMAPIFolder, 0, &type, obj.unk()));
    // Hex text that is not hex.
    BYTE buf[8];
    wchar_t notHex[] = L"0G12", odd[] = L"ABC", longText[] = L"00112233445566778899";
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, ScBinFromHexBounded(notHex, buf, sizeof buf));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, ScBinFromHexBounded(odd, buf, sizeof buf));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, ScBinFromHexBounded(longText, buf, sizeof buf));
    EXPECT_FALSE(FBinFromHex(notHex, buf));
    EXPECT_FALSE(FBinFromHex(odd, buf));
    // Wrong property types and computed properties.
    Ptr<IMessage> m;
    ASSERT_EQ(S_OK, OpenById(eid, m));
    SPropValue v{};
    v.ulPropTag = PROP_TAG(0x0099, 0x6800);
    EXPECT_EQ(MAPI_E_INVALID_TYPE, HrSetOneProp(m.get(), &v));
    v.ulPropTag = PROP_TAG(PT_MV_BINARY | MV_INSTANCE, 0x6800);
    EXPECT_EQ(MAPI_E_INVALID_TYPE, HrSetOneProp(m.get(), &v));
    v.ulPropTag = PR_ENTRYID;
    v.Value.bin = SBinary{0, nullptr};
    EXPECT_EQ(MAPI_E_COMPUTED, HrSetOneProp(m.get(), &v));
    v.ulPropTag = PR_BODY_W;
    v.Value.bin = SBinary{0, nullptr};
    v.ulPropTag = PR_ATTACH_DATA_BIN;
    v.Value.bin = SBinary{10, nullptr};
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, HrSetOneProp(m.get(), &v));
    // Unknown flags and read-only objects.
    ULONG n = 0;
    LPSPropValue vals = nullptr;
    EXPECT_EQ(MAPI_E_UNKNOWN_FLAGS, m->GetProps(nullptr, 0x4000, &n, &vals));
    Ptr<IMessage> ro;
    ASSERT_EQ(S_OK, OpenById(eid, ro, 0));
    v.ulPropTag = PR_IMPORTANCE;
    v.Value.l = 2;
    EXPECT_EQ(MAPI_E_NO_ACCESS, HrSetOneProp(ro.get(), &v));
    EXPECT_EQ(MAPI_E_NO_ACCESS, ro->SaveChanges(0));
    // A table asked for a bookmark it does not know.
    Ptr<IMAPITable> t;
    ASSERT_EQ(S_OK, inbox->GetContentsTable(0, t.put()));
    EXPECT_EQ(MAPI_E_INVALID_BOOKMARK, t->SeekRow(BOOKMARK(77), 0, nullptr));
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, t->SetColumns(nullptr, 0));
}

TEST(MapiSessionTest, LogonNeedsInitializeAndSharesTheSessionWhenAsked) {
    IMAPISession* s = nullptr;
    EXPECT_EQ(MAPI_E_NOT_INITIALIZED, MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED, &s));
    MAPIINIT_0 bad{1, 0};
    EXPECT_EQ(MAPI_E_VERSION, MAPIInitialize(&bad));
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_NO_COINIT};
    ASSERT_EQ(S_OK, MAPIInitialize(&init));
    orv::mapi::test::SetDefaultProfileName("SharedDefault");
    // The default profile is created on first use; 0x80000068 shares the session.
    ASSERT_EQ(S_OK, MAPILogonEx(0, nullptr, nullptr, 0x80000068, &s));
    IMAPISession* again = nullptr;
    ASSERT_EQ(S_OK, MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_USE_DEFAULT | MAPI_UNICODE, &again));
    EXPECT_EQ(s, again);
    IMAPISession* fresh = nullptr;
    ASSERT_EQ(S_OK, MAPILogonEx(0, nullptr, nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION | MAPI_NO_MAIL, &fresh));
    EXPECT_NE(s, fresh);
    fresh->Release();
    again->Release();
    EXPECT_TRUE(std::filesystem::exists(orv::mapi::test::ProfileFilePath("SharedDefault")));
    IMAPISession* none = nullptr;
    wchar_t missing[] = L"NoSuchProfile", escape[] = L"../etc";
    EXPECT_EQ(MAPI_E_LOGON_FAILED, MAPILogonEx(0, missing, nullptr, MAPI_EXTENDED | MAPI_UNICODE, &none));
    EXPECT_EQ(MAPI_E_LOGON_FAILED, MAPILogonEx(0, escape, nullptr, MAPI_EXTENDED | MAPI_UNICODE | MAPI_NEW_SESSION, &none));
    EXPECT_EQ(nullptr, none);
    // The address book is the platform's own: one-off entries.
    IAddrBook* book = nullptr;
    ASSERT_EQ(S_OK, s->OpenAddressBook(0, nullptr, AB_NO_DIALOG, &book));
    wchar_t name[] = L"Ann", type[] = L"SMTP", addr[] = L"ann@example.org";
    ULONG cb = 0;
    LPENTRYID eid = nullptr;
    ASSERT_EQ(S_OK, book->CreateOneOff(name, type, addr, MAPI_UNICODE, &cb, &eid));
    std::wstring n, t, a;
    EXPECT_TRUE(orv::mapi::ParseOneOffEntryID(reinterpret_cast<BYTE*>(eid), cb, n, t, a));
    EXPECT_EQ(L"ann@example.org", a);
    MAPIFreeBuffer(eid);
    book->Release();
    s->Logoff(0, 0, 0);
    s->Release();
    orv::mapi::test::SetDefaultProfileName("");
    MAPIUninitialize();
}

TEST(MapiHelpersTest, AllocationsHexAndStatusNames) {
    orv::mapi::test::StartBufferCount();
    LPVOID root = nullptr;
    ASSERT_EQ(S_OK, MAPIAllocateBuffer(10, &root));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(root) % 16);
    LPVOID more = nullptr, deeper = nullptr;
    ASSERT_EQ(S_OK, MAPIAllocateMore(100, root, &more));
    ASSERT_EQ(S_OK, MAPIAllocateMore(100, more, &deeper));  // linked to the root, not to `more`
    std::memset(deeper, 1, 100);
    EXPECT_EQ(MAPI_E_INVALID_PARAMETER, MAPIAllocateMore(1, nullptr, &more));
    EXPECT_EQ(3, orv::mapi::test::LiveBufferCount());
    MAPIFreeBuffer(more);  // a linked block goes with its root
    EXPECT_EQ(3, orv::mapi::test::LiveBufferCount());
    MAPIFreeBuffer(root);  // frees all three
    EXPECT_EQ(0, orv::mapi::test::LiveBufferCount());
    orv::mapi::test::StopBufferCount();
    MAPIFreeBuffer(nullptr);

    BYTE bytes[] = {0x00, 0x7F, 0xAB, 0xFF};
    wchar_t text[9];
    HexFromBin(bytes, 4, text);
    EXPECT_STREQ(L"007FABFF", text);
    BYTE back[4] = {};
    wchar_t lower[] = L"007fabff";
    EXPECT_TRUE(FBinFromHex(lower, back));
    EXPECT_EQ(0, std::memcmp(bytes, back, 4));
    EXPECT_EQ(S_OK, ScBinFromHexBounded(text, back, 4));

    SPropValue arr[3] = {};
    arr[0].ulPropTag = PR_SUBJECT_W;
    arr[1].ulPropTag = PR_IMPORTANCE;
    arr[2].ulPropTag = PR_BODY_A;
    EXPECT_EQ(&arr[1], PpropFindProp(arr, 3, PR_IMPORTANCE));
    EXPECT_EQ(&arr[2], PpropFindProp(arr, 3, CHANGE_PROP_TYPE(PR_BODY_W, PT_UNSPECIFIED)));
    EXPECT_EQ(nullptr, PpropFindProp(arr, 3, PR_BODY_W));

    struct Case {
        HRESULT code;
        const char* name;
        ULONG value;
    } cases[] = {{MAPI_E_NOT_FOUND, "MAPI_E_NOT_FOUND", 0x8004010F},
                 {MAPI_E_INVALID_PARAMETER, "MAPI_E_INVALID_PARAMETER", 0x80070057},
                 {MAPI_E_NOT_ENOUGH_MEMORY, "MAPI_E_NOT_ENOUGH_MEMORY", 0x8007000E},
                 {MAPI_E_OBJECT_CHANGED, "MAPI_E_OBJECT_CHANGED", 0x80040109},
                 {MAPI_E_NO_SUPPORT, "MAPI_E_NO_SUPPORT", 0x80040102},
                 {MAPI_E_BAD_CHARWIDTH, "MAPI_E_BAD_CHARWIDTH", 0x80040103},
                 {MAPI_E_INVALID_ENTRYID, "MAPI_E_INVALID_ENTRYID", 0x80040107},
                 {MAPI_E_CORRUPT_DATA, "MAPI_E_CORRUPT_DATA", 0x8004011B},
                 {MAPI_E_NO_ACCESS, "MAPI_E_NO_ACCESS", 0x80070005},
                 {MAPI_E_CALL_FAILED, "MAPI_E_CALL_FAILED", 0x80004005},
                 {MAPI_W_ERRORS_RETURNED, "MAPI_W_ERRORS_RETURNED", 0x00040380},
                 {MAPI_W_PARTIAL_COMPLETION, "MAPI_W_PARTIAL_COMPLETION", 0x00040680},
                 {MAPI_E_UNKNOWN_FLAGS, "MAPI_E_UNKNOWN_FLAGS", 0x80040106}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, static_cast<ULONG>(c.code)) << c.name;
        EXPECT_STREQ(c.name, orv::mapi::StatusCodeName(c.code));
    }
    EXPECT_EQ(nullptr, orv::mapi::StatusCodeName(0x80041234));
}

}  // namespace

namespace {
using namespace mapitest;
using CopyTest = MapiTest;

TEST_F(CopyTest, CopyToCopiesPropertiesRecipientsAndAttachmentsUnlessExcluded) {
    Ptr<IMAPIFolder> inbox, drafts;
    OpenFolder(Folder::Inbox, inbox);
    OpenFolder(Folder::Drafts, drafts);
    Ptr<IMessage> src;
    ASSERT_EQ(S_OK, inbox->CreateMessage(nullptr, 0, src.put()));
    wchar_t subject[] = L"original", name[] = L"Ann";
    SPropValue v{};
    v.ulPropTag = PR_SUBJECT_W;
    v.Value.lpszW = subject;
    ASSERT_EQ(S_OK, HrSetOneProp(src.get(), &v));
    LPADRLIST l = nullptr;
    MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(1)), reinterpret_cast<LPVOID*>(&l));
    l->cEntries = 1;
    MAPIAllocateBuffer(sizeof(SPropValue), reinterpret_cast<LPVOID*>(&l->aEntries[0].rgPropVals));
    l->aEntries[0].cValues = 1;
    l->aEntries[0].rgPropVals[0].ulPropTag = PR_DISPLAY_NAME_W;
    l->aEntries[0].rgPropVals[0].Value.lpszW = name;
    ASSERT_EQ(S_OK, src->ModifyRecipients(MODRECIP_ADD, l));
    FreePadrlist(l);
    Ptr<IAttach> a;
    ULONG num = 0;
    ASSERT_EQ(S_OK, src->CreateAttach(nullptr, 0, &num, a.put()));
    ASSERT_EQ(S_OK, a->SaveChanges(0));

    for (bool excludeRecipients : {false, true}) {
        SCOPED_TRACE(excludeRecipients);
        Ptr<IMessage> dst;
        ASSERT_EQ(S_OK, drafts->CreateMessage(nullptr, 0, dst.put()));
        SizedSPropTagArray(1, ex) = {1, {PR_MESSAGE_RECIPIENTS}};
        ASSERT_EQ(S_OK, src->CopyTo(0, nullptr, excludeRecipients ? LPSPropTagArrayOf(ex) : nullptr, 0, nullptr,
                                    &IID_IMessage, dst.get(), 0, nullptr));
        ASSERT_EQ(S_OK, dst->SaveChanges(KEEP_OPEN_READWRITE));
        EXPECT_EQ(L"original", Subject(dst.get()));
        Ptr<IMAPITable> rt, at;
        ULONG recips = 0, attachs = 0;
        ASSERT_EQ(S_OK, dst->GetRecipientTable(0, rt.put()));
        ASSERT_EQ(S_OK, rt->GetRowCount(0, &recips));
        ASSERT_EQ(S_OK, dst->GetAttachmentTable(0, at.put()));
        ASSERT_EQ(S_OK, at->GetRowCount(0, &attachs));
        EXPECT_EQ(excludeRecipients ? 0u : 1u, recips);
        EXPECT_EQ(1u, attachs);
    }
}
}  // namespace
