// The item module's last-modification pair and its lookup of string-named properties.
#include "itemhold/namedprops.h"

#include "framework/outlook/mapiinit_fixture.h"
#include "mapi/mapiguid.h"

namespace itemholdtest {
namespace {

using olkmapitest::Ptr;

class NamedPropsTest : public olkmapitest::MapiAccessTest {
protected:
    void NewMessage(Ptr<IMessage>& m) {
        const std::vector<BYTE> eid = AddInboxMessage({});
        ASSERT_EQ(S_OK, Open(eid, m));
    }
    // The stored type of a property, PT_ERROR when it is missing.
    ULONG StoredType(IMAPIProp* p, ULONG tag) {
        SizedSPropTagArray(1, tags) = {1, {CHANGE_PROP_TYPE(tag, PT_UNSPECIFIED)}};
        ULONG count = 0;
        LPSPropValue values = nullptr;
        p->GetProps(LPSPropTagArrayOf(tags), MAPI_UNICODE, &count, &values);
        const ULONG type = values ? PROP_TYPE(values[0].ulPropTag) : PT_ERROR;
        MAPIFreeBuffer(values);
        return type;
    }
};

TEST_F(NamedPropsTest, PairWithAnEmptySecondTextReadsBackAsWritten) {
    Ptr<IMessage> m;
    NewMessage(m);
    ULONG tag = 0;
    BOOL changed = FALSE;
    CString error;
    ASSERT_TRUE(itemhold::WriteLastModificationProp(m.get(), L"2024-03-01 10:00:00", L"", changed, tag, error));
    EXPECT_TRUE(changed);
    ULONG readTag = 0;
    CString first = L"-", second = L"-";
    ASSERT_TRUE(itemhold::ReadLastModificationProp(m.get(), first, second, readTag));
    EXPECT_STREQ(L"2024-03-01 10:00:00", first);
    EXPECT_STREQ(L"", second);
    EXPECT_EQ(PROP_ID(tag), PROP_ID(readTag));
    // Written again: nothing to write.
    ASSERT_TRUE(itemhold::WriteLastModificationProp(m.get(), L"2024-03-01 10:00:00", L"", changed, tag, error));
    EXPECT_FALSE(changed);
}

TEST_F(NamedPropsTest, PairOfAnotherTypeReadsAsAbsentAndIsReplaced) {
    Ptr<IMessage> m;
    NewMessage(m);
    const ULONG tag = Named(m.get(), PS_PUBLIC_STRINGS, 0, L"HWLASTMODIFICATION", PT_UNICODE);
    SPropValue number{};
    number.ulPropTag = CHANGE_PROP_TYPE(tag, PT_LONG);
    number.Value.l = 7;
    ASSERT_EQ(S_OK, m->SetProps(1, &number, nullptr));
    ULONG cache = 0;
    CString first, second;
    EXPECT_FALSE(itemhold::ReadLastModificationProp(m.get(), first, second, cache));
    BOOL changed = FALSE;
    CString error;
    ASSERT_TRUE(itemhold::WriteLastModificationProp(m.get(), L"t", L"7", changed, cache, error));
    EXPECT_TRUE(changed);
    EXPECT_EQ(ULONG(PT_UNICODE), StoredType(m.get(), tag));
}

TEST_F(NamedPropsTest, TagIsCreatedOnlyWhenAsked) {
    Ptr<IMessage> m;
    NewMessage(m);
    ULONG tag = 0;
    CString error = L"untouched";
    EXPECT_FALSE(itemhold::GetLastModificationTag(m.get(), tag, FALSE, error));
    EXPECT_EQ(0u, tag);
    EXPECT_STREQ(L"untouched", error);
    CString first, second;
    EXPECT_FALSE(itemhold::ReadLastModificationProp(m.get(), first, second, tag));
    ASSERT_TRUE(itemhold::GetLastModificationTag(m.get(), tag, TRUE, error));
    EXPECT_EQ(ULONG(PT_UNICODE), PROP_TYPE(tag));
    EXPECT_GE(PROP_ID(tag), 0x8000u);
    ULONG again = 0;
    ASSERT_TRUE(itemhold::GetLastModificationTag(m.get(), again, FALSE, error));
    EXPECT_EQ(PROP_ID(tag), PROP_ID(again));
}

TEST_F(NamedPropsTest, StringNamedPropertiesByName) {
    Ptr<IMessage> m;
    NewMessage(m);
    const ULONG keys = Named(m.get(), PS_PUBLIC_STRINGS, 0, L"HWPRIMNAMES", PT_UNICODE);
    const ULONG custom = Named(m.get(), PSETID_Common, 0, L"Customer Code", PT_LONG);
    const ULONG oneChar = Named(m.get(), PS_PUBLIC_STRINGS, 0, L"X", PT_UNICODE);
    const ULONG numeric = Named(m.get(), PSETID_Address, 0x8005, nullptr, PT_UNICODE);
    // The same name in a second set comes later in the list and wins.
    const ULONG first = Named(m.get(), PS_PUBLIC_STRINGS, 0, L"Dup", PT_UNICODE);
    const ULONG second = Named(m.get(), PSETID_Common, 0, L"Dup", PT_LONG);
    ASSERT_LT(PROP_ID(first), PROP_ID(second));
    SPropValue values[7] = {olkmapitest::Unicode(keys, L"ID"), {}, olkmapitest::Unicode(oneChar, L"x"),
                            olkmapitest::Unicode(numeric, L"n"), olkmapitest::Unicode(first, L"d"), {},
                            olkmapitest::Unicode(PR_SUBJECT_W, L"plain")};
    values[1].ulPropTag = custom;
    values[1].Value.l = 5;
    values[5].ulPropTag = second;
    values[5].Value.l = 6;
    ASSERT_EQ(S_OK, m->SetProps(7, values, nullptr));

    itemhold::CMapStringToULong map;
    ASSERT_TRUE(itemhold::GetNamedPropTags(m.get(), map));
    EXPECT_EQ(3, map.GetCount());
    ULONG tag = 0;
    ASSERT_TRUE(map.Lookup(L"HWPRIMNAMES", tag));
    EXPECT_EQ(keys, tag);
    ASSERT_TRUE(map.Lookup(L"Customer Code", tag));
    EXPECT_EQ(custom, tag);
    ASSERT_TRUE(map.Lookup(L"Dup", tag));
    EXPECT_EQ(second, tag);
    EXPECT_FALSE(map.Lookup(L"X", tag));
}

TEST_F(NamedPropsTest, OnlyNumericOrOneCharacterNamesAddNothing) {
    Ptr<IMessage> m;
    NewMessage(m);
    SPropValue values[2] = {olkmapitest::Unicode(Named(m.get(), PSETID_Address, 0x8006, nullptr, PT_UNICODE), L"n"),
                            olkmapitest::Unicode(Named(m.get(), PS_PUBLIC_STRINGS, 0, L"Y", PT_UNICODE), L"y")};
    ASSERT_EQ(S_OK, m->SetProps(2, values, nullptr));
    itemhold::CMapStringToULong map;
    EXPECT_TRUE(itemhold::GetNamedPropTags(m.get(), map));
    EXPECT_EQ(0, map.GetCount());
    EXPECT_FALSE(itemhold::GetNamedPropTags(nullptr, map));
}

TEST(MapiNameIdText, OnlyStringNamesHaveText) {
    GUID set = PS_PUBLIC_STRINGS;
    wchar_t name[] = L"HWLASTMODIFICATION";
    MAPINAMEID text{&set, MNID_STRING, {}};
    text.Kind.lpwstrName = name;
    MAPINAMEID nullName{&set, MNID_STRING, {}};
    nullName.Kind.lpwstrName = nullptr;
    MAPINAMEID number{&set, MNID_ID, {}};
    number.Kind.lID = 0x8005;
    EXPECT_STREQ(L"HWLASTMODIFICATION", itemhold::MapiNameIdToText(&text));
    EXPECT_STREQ(L"", itemhold::MapiNameIdToText(&nullName));
    EXPECT_STREQ(L"", itemhold::MapiNameIdToText(&number));
    EXPECT_STREQ(L"", itemhold::MapiNameIdToText(nullptr));
}

}  // namespace
}  // namespace itemholdtest
