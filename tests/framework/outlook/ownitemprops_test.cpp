#include "framework/outlook/ownitemprops.h"

#include "base/exceptions.h"
#include "framework/outlook/mapiinit.h"
#include "mapi/mapiguid.h"
#include "mapiinit_fixture.h"

namespace olkmapitest {
namespace {

class OwnItemPropsTest : public MapiAccessTest {
protected:
    // A contact saved through the object model and its message opened through MAPI.
    void NewContact(Obj& item, Ptr<IMessage>& m) {
        item = NewItem(Folder(orv::outlook::olFolderContacts), orv::outlook::olContactItem);
        ASSERT_EQ(S_OK, item.put(L"FullName", L"Ada Lovelace"));
        ASSERT_EQ(S_OK, item.call(L"Save"));
        OpenMessage(item.text(L"EntryID"), m);
        ASSERT_TRUE(m);
    }
    // The tag of a PS_PUBLIC_STRINGS name when the store knows it (no creation), else 0.
    ULONG KnownTag(IMAPIProp* p, const wchar_t* name) {
        GUID set = PS_PUBLIC_STRINGS;
        MAPINAMEID id{&set, MNID_STRING, {}};
        id.Kind.lpwstrName = const_cast<LPWSTR>(name);
        LPMAPINAMEID ids[1] = {&id};
        LPSPropTagArray tags = nullptr;
        p->GetIDsFromNames(1, ids, 0, &tags);
        ULONG tag = tags && PROP_TYPE(tags->aulPropTag[0]) != PT_ERROR ? tags->aulPropTag[0] : 0;
        MAPIFreeBuffer(tags);
        return tag;
    }
    // Writes the key "ID" = value and saves the message.
    void WriteSavedKeys(IMessage* m, const wchar_t* value, ULONG& namesTag, ULONG& valuesTag) {
        BOOL written = FALSE;
        CString error;
        ASSERT_TRUE(WritePrimKeyProps(m, L"ID", value, written, namesTag, valuesTag, error));
        ASSERT_TRUE(written);
        ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));
    }
    // The value of an item's user property through the object model.
    std::wstring UserPropertyValue(const Obj& item, const wchar_t* name) {
        Obj prop(item.obj(L"UserProperties").get(L"Find", {name}));
        if (!prop) return L"<none>";
        return prop.text(L"Value");
    }
};

TEST_F(OwnItemPropsTest, KeysAreWrittenOnceAndReadBack) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    ULONG namesTag = 0, valuesTag = 0;
    BOOL written = FALSE;
    CString error;
    ASSERT_TRUE(WritePrimKeyProps(m.get(), L"ID\tRegion", L"7\tN", written, namesTag, valuesTag, error));
    EXPECT_TRUE(written);
    EXPECT_NE(0u, namesTag);
    EXPECT_NE(0u, valuesTag);
    ASSERT_TRUE(WritePrimKeyProps(m.get(), L"ID\tRegion", L"7\tN", written, namesTag, valuesTag, error));
    EXPECT_FALSE(written);
    // A change of letter case is a change.
    ASSERT_TRUE(WritePrimKeyProps(m.get(), L"ID\tRegion", L"7\tn", written, namesTag, valuesTag, error));
    EXPECT_TRUE(written);
    ASSERT_EQ(S_OK, m->SaveChanges(KEEP_OPEN_READWRITE));

    // Read back with fresh caches, as another link would.
    ULONG readNames = 0, readValues = 0;
    CString names, values;
    ASSERT_TRUE(ReadPrimKeyProps(m.get(), names, values, readNames, readValues));
    EXPECT_EQ(CString(L"ID\tRegion"), names);
    EXPECT_EQ(CString(L"7\tn"), values);
    EXPECT_EQ(PROP_ID(namesTag), PROP_ID(readNames));
    // Stored as PT_UNICODE.
    EXPECT_EQ(L"7\tn", MapiText(m.get(), valuesTag));
}

TEST_F(OwnItemPropsTest, KeysAreTheItemsUserPropertiesInTheObjectModel) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    ULONG namesTag = 0, valuesTag = 0;
    WriteSavedKeys(m.get(), L"42", namesTag, valuesTag);
    Obj again = ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()});
    EXPECT_EQ(L"ID", UserPropertyValue(again, L"HWPRIMNAMES"));
    EXPECT_EQ(L"42", UserPropertyValue(again, L"HWPRIMVALUES"));
}

TEST_F(OwnItemPropsTest, ReadingNeverCreatesTheNames) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    ULONG namesTag = 0, valuesTag = 0;
    CString names = L"n", values = L"v";
    EXPECT_FALSE(ReadPrimKeyProps(m.get(), names, values, namesTag, valuesTag));
    EXPECT_EQ(CString(L"n"), names);
    EXPECT_EQ(0u, namesTag);
    EXPECT_EQ(0u, KnownTag(m.get(), L"HWPRIMNAMES"));
    CString first, second;
    ULONG lastTag = 0;
    EXPECT_FALSE(ReadLastModificationProp(m.get(), first, second, lastTag));
    EXPECT_EQ(0u, KnownTag(m.get(), L"HWLASTMODIFICATION"));
    // A failed read leaves the caches usable for a write.
    BOOL written = FALSE;
    CString error;
    EXPECT_TRUE(WritePrimKeyProps(m.get(), L"ID", L"1", written, namesTag, valuesTag, error));
    EXPECT_TRUE(written);
    EXPECT_FALSE(ReadPrimKeyProps(nullptr, names, values, namesTag, valuesTag));
}

TEST_F(OwnItemPropsTest, KeysWithOnlyOneValuePresentReadAsAbsent) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    ULONG namesTag = Named(m.get(), PS_PUBLIC_STRINGS, 0, L"HWPRIMNAMES", PT_UNICODE);
    Named(m.get(), PS_PUBLIC_STRINGS, 0, L"HWPRIMVALUES", PT_UNICODE);
    SPropValue v = Unicode(namesTag, L"ID");
    ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
    ULONG a = 0, b = 0;
    CString names, values;
    EXPECT_FALSE(ReadPrimKeyProps(m.get(), names, values, a, b));
}

TEST_F(OwnItemPropsTest, DeletingRemovesBothAndSaves) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    ULONG namesTag = 0, valuesTag = 0;
    WriteSavedKeys(m.get(), L"5", namesTag, valuesTag);
    ULONG delNames = 0, delValues = 0;
    ASSERT_TRUE(DeletePrimKeyProps(m.get(), delNames, delValues));
    EXPECT_EQ(PROP_ID(namesTag), PROP_ID(delNames));
    // Saved: a fresh open of the item has no keys.
    Ptr<IMessage> reopened;
    OpenMessage(item.text(L"EntryID"), reopened);
    CString names, values;
    ULONG a = 0, b = 0;
    EXPECT_FALSE(ReadPrimKeyProps(reopened.get(), names, values, a, b));
    EXPECT_EQ(L"<none>", UserPropertyValue(ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()}), L"HWPRIMVALUES"));
}

TEST_F(OwnItemPropsTest, AFailedWriteGivesTheMapiDescription) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    Ptr<IMessage> readOnly;
    std::wstring hex = item.text(L"EntryID");
    std::vector<BYTE> eid(hex.size() / 2);
    for (size_t i = 0; i < eid.size(); ++i) eid[i] = static_cast<BYTE>(std::stoi(std::string(hex.begin() + 2 * i, hex.begin() + 2 * i + 2), nullptr, 16));
    ASSERT_EQ(S_OK, Open(eid, readOnly, 0));
    ULONG namesTag = 0, valuesTag = 0;
    BOOL written = TRUE;
    CString error;
    EXPECT_FALSE(WritePrimKeyProps(readOnly.get(), L"ID", L"1", written, namesTag, valuesTag, error));
    EXPECT_FALSE(written);
    EXPECT_EQ(0u, namesTag);
    EXPECT_EQ(0, error.Find(L"MAPI Error")) << CStringA(error).GetString();
    EXPECT_NE(-1, error.Find(L"MAPI_E_NO_ACCESS")) << CStringA(error).GetString();
}

TEST_F(OwnItemPropsTest, LastModificationPairWrittenWhenChanged) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    ULONG tag = 0;
    BOOL changed = FALSE;
    CString error;
    ASSERT_TRUE(WriteLastModificationProp(m.get(), L"2024-03-01 10:00:00", L"17", changed, tag, error));
    EXPECT_TRUE(changed);
    EXPECT_EQ(PT_UNICODE, PROP_TYPE(tag));
    ASSERT_TRUE(WriteLastModificationProp(m.get(), L"2024-03-01 10:00:00", L"17", changed, tag, error));
    EXPECT_FALSE(changed);
    ASSERT_TRUE(WriteLastModificationProp(m.get(), L"2024-03-01 10:00:00", L"18", changed, tag, error));
    EXPECT_TRUE(changed);
    ULONG readTag = 0;
    CString first, second;
    ASSERT_TRUE(ReadLastModificationProp(m.get(), first, second, readTag));
    EXPECT_EQ(CString(L"2024-03-01 10:00:00"), first);
    EXPECT_EQ(CString(L"18"), second);
    EXPECT_EQ(L"2024-03-01 10:00:00,18", MapiText(m.get(), tag));
}

TEST_F(OwnItemPropsTest, MalformedLastModificationReadsAsAbsent) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    ULONG tag = Named(m.get(), PS_PUBLIC_STRINGS, 0, L"HWLASTMODIFICATION", PT_UNICODE);
    struct Case {
        const wchar_t* stored;
        BOOL ok;
        const wchar_t* first;
        const wchar_t* second;
        BOOL emptySecond = FALSE;  // the item module's form
    } cases[] = {
        {L",17", FALSE, L"-", L"-"},  {L"2024,", FALSE, L"-", L"-"}, {L"no comma", FALSE, L"-", L"-"},
        {L",", FALSE, L"-", L"-"},    {L"a,b,c", TRUE, L"a", L"b,c"}, {L"x,y", TRUE, L"x", L"y"},
        {L",17", FALSE, L"-", L"-", TRUE},     {L"2024,", TRUE, L"2024", L"", TRUE},
        {L"no comma", FALSE, L"-", L"-", TRUE}, {L",", FALSE, L"-", L"-", TRUE},
        {L"a,b,", TRUE, L"a", L"b,", TRUE},
    };
    for (const Case& c : cases) {
        SPropValue v = Unicode(tag, c.stored);
        ASSERT_EQ(S_OK, m->SetProps(1, &v, nullptr));
        ULONG cache = 0;
        CString first = L"-", second = L"-";
        EXPECT_EQ(c.ok, ReadLastModificationProp(m.get(), first, second, cache, c.emptySecond))
            << CStringA(c.stored).GetString() << c.emptySecond;
        EXPECT_EQ(CString(c.first), first);
        EXPECT_EQ(CString(c.second), second);
        EXPECT_EQ(c.ok ? PROP_ID(tag) : 0u, PROP_ID(cache));
    }
}

TEST_F(OwnItemPropsTest, LastModificationUserPropertyIsAddedToItemAndFolder) {
    Obj item;
    Ptr<IMessage> m;
    NewContact(item, m);
    m.reset();
    EXPECT_FALSE(AddLastModificationUserProperty(nullptr));
    Obj props = item.obj(L"UserProperties");
    ASSERT_TRUE(AddLastModificationUserProperty(props.get()));
    ASSERT_EQ(S_OK, item.call(L"Save"));
    EXPECT_EQ(L"?", UserPropertyValue(item, L"HWLASTMODIFICATION"));
    Ptr<IMessage> reopened;
    OpenMessage(item.text(L"EntryID"), reopened);
    ULONG tag = KnownTag(reopened.get(), L"HWLASTMODIFICATION");
    ASSERT_NE(0u, tag);
    EXPECT_EQ(L"?", MapiText(reopened.get(), tag));
    Obj field(Folder(orv::outlook::olFolderContacts).obj(L"UserDefinedProperties").get(L"Find", {L"HWLASTMODIFICATION"}));
    EXPECT_TRUE(field);
}

TEST_F(OwnItemPropsTest, OwnNamesBecomeFolderFieldsOnce) {
    Obj folder = Folder(orv::outlook::olFolderContacts);
    AddOurUserDefinedProperties(folder.get());
    Obj fields = folder.obj(L"UserDefinedProperties");
    EXPECT_EQ(3, fields.get(L"Count").value.lVal);
    for (const wchar_t* name : {L"HWPRIMNAMES", L"HWPRIMVALUES", L"HWLASTMODIFICATION"}) {
        Obj field(fields.get(L"Find", {name}));
        ASSERT_TRUE(field) << CStringA(name).GetString();
        EXPECT_EQ(1, field.get(L"Type").value.lVal);
    }
    // Registering again adds nothing and raises nothing.
    AddOurUserDefinedProperties(folder.get());
    EXPECT_EQ(3, folder.obj(L"UserDefinedProperties").get(L"Count").value.lVal);
}

TEST_F(OwnItemPropsTest, AnOutlookFailureWhileRegisteringRaises) {
    Obj folder = Folder(orv::outlook::olFolderContacts);
    ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"Add", E_ACCESSDENIED));
    bool raised = false;
    try {
        AddOurUserDefinedProperties(folder.get());
    } catch (COleDispatchException* e) {
        raised = e->m_scError == E_ACCESSDENIED;
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    }
    EXPECT_TRUE(raised);
}

}  // namespace
}  // namespace olkmapitest
