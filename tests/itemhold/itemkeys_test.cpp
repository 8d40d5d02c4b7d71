// The Itemhold object over the emulated object model: items that must not travel, an item's
// key on the item or in the key file, its display text and the meeting global object id.
#include <gtest/gtest.h>

#include <string>

#include "com/comcp.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "support/itemhold_sink.h"
#include "mapi/mapiguid.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/test_env.h"

namespace {

using itemhold::CItemhold;
using itemhold::COutlookItemWrapper;
using oltest::Obj;

constexpr LONG kContacts = 10;        // olFolderContacts
constexpr LONG kCalendar = 9;         // olFolderCalendar
constexpr LONG kContactItem = 2;      // olContactItem
constexpr LONG kDistListItem = 7;     // olDistributionListItem
constexpr LONG kAppointmentItem = 1;  // olAppointmentItem

class ItemKeysTest : public oltest::OutlookTest {
protected:
    void SetUp() override {
        OutlookTest::SetUp();
        ASSERT_EQ(CComObject<CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        ns.get()->AddRef();
        m_object->m_pNameSpace = ns.get();
        m_cookie = orvtest::AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    void TearDown() override {
        AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
        m_object->Release();
        OutlookTest::TearDown();
    }
    Obj Saved(LONG folder, LONG type, const wchar_t* subject) {
        Obj item = NewItem(Folder(folder), _variant_t(type));
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }
    void Attach(COutlookItemWrapper& wrapper, const Obj& item) {
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
    }
    void SetNoPrivate(const wchar_t* on) {
        VARIANT settings;
        VariantInit(&settings);
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
        LONG index = 0;
        BSTR text = SysAllocString(on);
        SafeArrayPutElement(array, &index, text);
        SysFreeString(text);
        settings.vt = VT_ARRAY | VT_BSTR;
        settings.parray = array;
        ASSERT_EQ(m_object->SetSettings(&settings), S_OK);
        VariantClear(&settings);
    }

    CComObject<CItemhold>* m_object = nullptr;
    orvtest::RecordingSink m_sink;
    DWORD m_cookie = 0;
    orvtest::TempDir m_dir{"itemkeys"};
};

TEST_F(ItemKeysTest, DistributionListsNeverTravelAndPrivateItemsOnlyWithoutTheOption) {
    Obj contact = Saved(kContacts, kContactItem, L"Ann");
    Obj secret = Saved(kContacts, kContactItem, L"Bob");
    ASSERT_EQ(S_OK, secret.put(L"Sensitivity", 2L));
    ASSERT_EQ(S_OK, secret.call(L"Save"));
    Obj list = Saved(kContacts, kDistListItem, L"Team");

    struct Case {
        const Obj* item;
        const wchar_t* noPrivate;
        BOOL travels;
        const wchar_t* warning;
    };
    const Case cases[] = {
        {&contact, L"1", TRUE, nullptr},
        {&secret, L"0", TRUE, nullptr},
        {&secret, L"1", FALSE, L"Item not saved because it is private:Bob"},
        {&list, L"0", FALSE, L"Item ignored because it is a Distribution list:Team"},
        {&list, L"1", FALSE, L"Item ignored because it is a Distribution list:Team"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->text(L"Subject") + L" option " + c.noPrivate);
        SetNoPrivate(c.noPrivate);
        m_sink.calls.clear();
        COutlookItemWrapper wrapper(m_object);
        Attach(wrapper, *c.item);
        HRESULT hr = E_FAIL;
        EXPECT_EQ(m_object->CheckItemSkipped(&wrapper, hr), c.travels);
        EXPECT_EQ(hr, S_OK);
        ASSERT_EQ(m_sink.calls.size(), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_EQ(m_sink.calls[0].args[0].number, 1);
            EXPECT_EQ(m_sink.calls[0].args[1].text, c.warning);
        }
    }

    // A sink that cancels at the warning gives E_ABORT.
    m_sink.Answer({E_ABORT});
    COutlookItemWrapper wrapper(m_object);
    Attach(wrapper, list);
    HRESULT hr = S_OK;
    EXPECT_FALSE(m_object->CheckItemSkipped(&wrapper, hr));
    EXPECT_EQ(hr, E_ABORT);
}

TEST_F(ItemKeysTest, KeysLiveOnTheItemOrInTheKeyFile) {
    Obj item = Saved(kContacts, kContactItem, L"Ann");
    COutlookItemWrapper wrapper(m_object);
    Attach(wrapper, item);
    CString names, values;
    EXPECT_FALSE(m_object->ReadItemKeys(&wrapper, names, values));

    CStringArray keyNames, keyValues;
    keyNames.Add(L"ID");
    keyNames.Add(L"NR");
    keyValues.Add(L"7");
    keyValues.Add(L"A1");
    BOOL changed = FALSE;
    ASSERT_TRUE(m_object->WriteItemKeyArrays(keyNames, keyValues, &wrapper, changed));
    EXPECT_TRUE(changed);
    wrapper.CommitMapiObject(TRUE);
    ASSERT_TRUE(m_object->ReadItemKeys(&wrapper, names, values));
    EXPECT_EQ(names, L"ID\tNR");
    EXPECT_EQ(values, L"7\tA1");

    // With a key file open the keys go there, under the item's entry id, with its subject.
    CString error;
    const std::wstring file = (m_dir.path() / "Keys.ov").wstring();
    ASSERT_TRUE(m_object->GetKeyStorage().OpenFile(file.c_str(), error, TRUE));
    EXPECT_FALSE(m_object->ReadItemKeys(&wrapper, names, values));
    keyValues[0] = L"8";
    ASSERT_TRUE(m_object->WriteItemKeyArrays(keyNames, keyValues, &wrapper, changed));
    EXPECT_TRUE(changed);
    CPrimKeyCache entry;
    ASSERT_TRUE(m_object->GetKeyStorage().GetCache()->Lookup(CString(item.text(L"EntryID").c_str()), entry));
    EXPECT_EQ(entry.m_strKeyValues, L"8\tA1");
    EXPECT_EQ(entry.m_strSubject, L"Ann");
    ASSERT_TRUE(m_object->ReadItemKeys(&wrapper, names, values));
    EXPECT_EQ(values, L"8\tA1");

    // Counts that differ are refused; an empty value is warned about.
    keyValues.RemoveAt(1);
    EXPECT_FALSE(m_object->WriteItemKeyArrays(keyNames, keyValues, &wrapper, changed));
    EXPECT_EQ(m_sink.calls.back().args[1].text, L"Unexpected primary key");
    keyValues.Add(L"");
    m_sink.Answer({E_ABORT});
    EXPECT_FALSE(m_object->WriteItemKeyArrays(keyNames, keyValues, &wrapper, changed));
    EXPECT_EQ(m_sink.calls.back().args[1].text,
              L"Ann Items has empty primary key(s)!Without primary keys it is not possible to find the item in the "
              L"database.");
}

TEST_F(ItemKeysTest, ContactIsShownWithItsAddress) {
    Obj withMail = Saved(kContacts, kContactItem, L"Ann");
    ASSERT_EQ(S_OK, withMail.put(L"Email1Address", L"ann@example.org"));
    Obj without = Saved(kContacts, kContactItem, L"Bob");
    COutlookItemWrapper first(m_object), second(m_object);
    Attach(first, withMail);
    Attach(second, without);
    EXPECT_EQ(m_object->GetItemDisplayText(&first), L"Ann (ann@example.org )");
    EXPECT_EQ(m_object->GetItemDisplayText(&second), L"Bob");
}

TEST_F(ItemKeysTest, MeetingGlobalObjectIdAsHexText) {
    Obj meeting = Saved(kCalendar, kAppointmentItem, L"Review");
    COutlookItemWrapper wrapper(m_object);
    Attach(wrapper, meeting);
    CString text = L"old";
    EXPECT_FALSE(itemhold::GetGlobalObjectIdText(&wrapper, text));
    EXPECT_EQ(text, L"");

    oltest::Ptr<IMessage> message;
    OpenMessage(meeting.text(L"EntryID"), message);
    SPropValue value{};
    value.ulPropTag = Named(message.get(), PSETID_Meeting, 3, nullptr, PT_BINARY);
    BYTE bytes[] = {0x04, 0x00, 0xAB, 0x7F};
    value.Value.bin.cb = sizeof(bytes);
    value.Value.bin.lpb = bytes;
    ASSERT_EQ(S_OK, message->SetProps(1, &value, nullptr));
    ASSERT_EQ(S_OK, message->SaveChanges(0));
    EXPECT_TRUE(itemhold::GetGlobalObjectIdText(&wrapper, text));
    EXPECT_EQ(text, L"0400AB7F");
}

}  // namespace

namespace {

TEST_F(ItemKeysTest, ParentFolderAndInspectorOfAnItem) {
    Obj item = Saved(kContacts, kContactItem, L"Ann");
    IDispatch* folder = itemhold::ItemGetParentFolder(item.get());
    ASSERT_NE(folder, nullptr);
    IUnknown* same = nullptr;
    EXPECT_EQ(folder->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&same)), S_OK);
    same->Release();
    EXPECT_EQ(Obj(folder).text(L"Name"), Folder(kContacts).text(L"Name"));

    IDispatch* inspector = itemhold::ItemGetInspector(item.get());
    ASSERT_NE(inspector, nullptr);
    inspector->Release();

    // The folder answers no inspector: a COM error; no item at all: E_POINTER.
    EXPECT_THROW(itemhold::ItemGetInspector(Folder(kContacts).get()), _com_error);
    EXPECT_THROW(itemhold::ItemGetParentFolder(nullptr), _com_error);
}

TEST_F(ItemKeysTest, DispatchArrayGivesTheItemsOfItsEntryIds) {
    Obj first = Saved(kContacts, kContactItem, L"Ann");
    VARIANT store;
    VariantInit(&store);
    store.vt = VT_BSTR;
    store.bstrVal = SysAllocString(Folder(kContacts).text(L"StoreID").c_str());
    itemhold::CDispatchArray items(ns.get(), store);
    VariantClear(&store);
    items.Add(CString(first.text(L"EntryID").c_str()));
    EXPECT_EQ(items.GetEntryID(0), CString(first.text(L"EntryID").c_str()));
    Obj found(items.GetItem(0));
    EXPECT_EQ(found.text(L"Subject"), L"Ann");
    bool indexError = false;
    try {
        items.GetItem(1);
    } catch (CException* e) {
        indexError = true;
        e->Delete();
    }
    EXPECT_TRUE(indexError);

    itemhold::CDispatchArray none(nullptr, store);
    none.Add(L"00");
    EXPECT_THROW(none.GetItem(0), _com_error);
}

}  // namespace

namespace {

TEST_F(ItemKeysTest, KeyArraysOfAnItemKeepTheLinkedColumnsOnly) {
    Obj item = Saved(kContacts, kContactItem, L"Ann");
    COutlookItemWrapper wrapper(m_object);
    Attach(wrapper, item);
    CStringArray names, values;
    EXPECT_FALSE(m_object->ReadItemKeyArrays(names, values, &wrapper));  // no keys yet
    EXPECT_FALSE(m_object->ReadItemKeyArrays(names, values, nullptr));

    CString error;
    const std::wstring file = (m_dir.path() / "Arrays.ov").wstring();
    ASSERT_TRUE(m_object->GetKeyStorage().OpenFile(file.c_str(), error, TRUE));
    BOOL changed = FALSE;
    ASSERT_TRUE(m_object->WriteItemKeys(&wrapper, L"ID\tOLD", L"-4\tx", changed));
    auto* link = new itemhold::CDB_FieldLink();
    link->m_columnName = L"ID";
    link->m_sqlType = 4;
    link->m_key = 1;
    m_object->GetFieldLinks().Add(link);
    ASSERT_TRUE(m_object->ReadItemKeyArrays(names, values, &wrapper));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], L"ID");
    EXPECT_EQ(values[0], L"-4");
}

}  // namespace
