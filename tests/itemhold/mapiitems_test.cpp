// The item module's folder access: row keys through the scan cache, the Outlook item of a
// row, deleting a row's message, the folder's message class and the folder's store.
#include "itemhold/mapiitems.h"

#include <map>
#include <memory>

#include "base/exceptions.h"
#include "com/comerror.h"
#include "framework/outlook/mapiinit.h"
#include "framework/outlook/mapiinit_fixture.h"
#include "framework/outlook/olversion.h"
#include "itemhold/addfromcache.h"
#include "mapi/mapicode.h"

namespace itemholdtest {
namespace {

using olkmapitest::Obj;
using olkmapitest::Ptr;

// A scan cache of fixed entries that counts how it is asked.
class FakeScanCache : public itemhold::CAddFromCache {
public:
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> keys;
    std::vector<std::wstring> asked;
    BOOL LookupKeys(LPCTSTR entryID, CString& names, CString& values) override {
        asked.push_back(entryID);
        auto it = keys.find(entryID);
        if (it == keys.end()) return FALSE;
        names = it->second.first.c_str();
        values = it->second.second.c_str();
        return TRUE;
    }
};

// Items whose first row can be pointed at other bytes.
class PointedItems : public itemhold::CMAPIItems {
public:
    void PointRowAt(ULONG row, std::vector<BYTE>& bytes) {
        auto* column = const_cast<SBinary*>(RowColumn(row));
        ASSERT_NE(nullptr, column);
        column->cb = static_cast<ULONG>(bytes.size());
        column->lpb = bytes.data();
    }
};

// The code and text of the framework's dispatch exception `body` raises (code 0: none).
template <class F>
std::pair<WORD, CString> Raised11000(F body) {
    try {
        body();
    } catch (COleDispatchException* e) {
        std::pair<WORD, CString> got{e->m_wCode, e->m_strDescription};
        e->Delete();
        return got;
    }
    return {0, CString()};
}

// The HRESULT of the COM error `body` raises (S_OK: none).
template <class F>
HRESULT ComErrorOf(F body) {
    try {
        body();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

class ItemMapiItemsTest : public olkmapitest::MapiFolderTest {
protected:
    ItemMapiItemsTest() : MapiFolderTest(L"ItemholdItemsTest") {}
    // The folder opened through MAPI.
    void OpenFolder(const Obj& folder, Ptr<IMAPIFolder>& out) {
        const std::wstring hex = folder.text(L"EntryID");
        ULONG cb = 0;
        CMAPIPtr<ENTRYID> eid;
        ASSERT_TRUE(HexToEntryID(hex.c_str(), cb, eid));
        ULONG type = 0;
        ASSERT_EQ(S_OK, session->OpenEntry(cb, eid, nullptr, MAPI_BEST_ACCESS | MAPI_MODIFY, &type, out.unk()));
    }
    // Deletes a message of the folder behind the object model's back.
    void DeleteFromStore(const Obj& folder, const std::wstring& hex) {
        Ptr<IMAPIFolder> mapiFolder;
        OpenFolder(folder, mapiFolder);
        ULONG cb = 0;
        CMAPIPtr<ENTRYID> eid;
        ASSERT_TRUE(HexToEntryID(hex.c_str(), cb, eid));
        SBinary bin{cb, reinterpret_cast<LPBYTE>(eid.Get())};
        ENTRYLIST list{1, &bin};
        ASSERT_EQ(S_OK, mapiFolder->DeleteMessages(&list, 0, nullptr, 0));
    }
    void UseShortTermRows() {
        ASSERT_EQ(S_OK, orv::mapi::test::SetLongTermIdColumn(m_profile, orv::mapi::test::EntryIdOf(store.get()), false));
    }
    // The row whose entry id is `hex`.
    ULONG RowOf(itemhold::CMAPIItems& items, const std::wstring& hex) {
        for (ULONG r = 0; r < items.GetRowCount(); ++r) {
            CString text;
            if (items.GetRowEntryIDText(r, text) && text == hex.c_str()) return r;
        }
        ADD_FAILURE() << "no row of the entry id";
        return 0;
    }

};

TEST_F(ItemMapiItemsTest, ConstructedWithoutArgumentsItHoldsNothingUntilOpened) {
    itemhold::CMAPIItems items;
    EXPECT_EQ(3, items.GetEntryIdMode());
    EXPECT_EQ(0u, items.GetRowCount());
    CString entryID, names, values, error, text = L"x";
    BOOL fromCache = TRUE;
    EXPECT_FALSE(items.GetRowKeys(0, entryID, names, values, nullptr, &fromCache));
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(nullptr, items.Item(0, FALSE, &error));
    EXPECT_STREQ(L"CMAPIItems::Item: Can't get Item EntryID", error);
    items.DeleteMessage(0);
    EXPECT_FALSE(items.GetFolderProp(text));
    auto raised = Raised11000([&] { items.GetStorePropText(PR_DISPLAY_NAME_W, text); });
    EXPECT_EQ(11000, raised.first);
    EXPECT_STREQ(L"CMAPIItems::GetStore(): m_ptrSession == NULL. Can't get MAPI session", raised.second);

    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(2, &ids);
    ASSERT_EQ(S_OK, items.AllocItems(folder.get(), TRUE));
    EXPECT_EQ(2, items.GetEntryIdMode());
    EXPECT_EQ(2u, items.GetRowCount());
}

TEST_F(ItemMapiItemsTest, LongTermRowFoundInTheScanCacheIsNotOpened) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(1, &ids);
    itemhold::CMAPIItems items;
    items.AllocItems(folder.get(), TRUE);
    ASSERT_EQ(2, items.GetEntryIdMode());
    // The item is gone: only the cache can answer for it.
    DeleteFromStore(folder, ids[0]);
    FakeScanCache cache;
    cache.keys[ids[0]] = {L"ID", L"7"};
    CString entryID, names, values;
    BOOL fromCache = FALSE;
    ASSERT_TRUE(items.GetRowKeys(0, entryID, names, values, &cache, &fromCache));
    EXPECT_TRUE(fromCache);
    EXPECT_STREQ(ids[0].c_str(), entryID);
    EXPECT_STREQ(L"ID", names);
    EXPECT_STREQ(L"7", values);
    auto raised = Raised11000([&] { items.GetRowKeys(0, entryID, names, values, nullptr, &fromCache); });
    EXPECT_EQ(11000, raised.first);
    EXPECT_EQ(0, raised.second.Find(L"MAPIItems:Can't OpenEntry.")) << CStringA(raised.second).GetString();
}

TEST_F(ItemMapiItemsTest, ScanCacheMissReadsTheItemsOwnKeysAskingTheCacheOnce) {
    for (bool shortTerm : {false, true}) {
        if (shortTerm) UseShortTermRows();
        std::vector<std::wstring> ids;
        Obj folder = ContactsFolder(3, &ids);
        itemhold::CMAPIItems items;
        items.AllocItems(folder.get(), TRUE);
        ASSERT_EQ(shortTerm ? 3 : 2, items.GetEntryIdMode());
        const ULONG keyed = RowOf(items, ids[0]), cached = RowOf(items, ids[1]), bare = RowOf(items, ids[2]);
        ASSERT_TRUE(items.SetRowKeys(keyed, L"ID\tRegion", L"7\tN"));
        FakeScanCache cache;
        cache.keys[ids[1]] = {L"ID\tRegion", L"8\tS"};

        struct Case {
            ULONG row;
            BOOL ok, fromCache;
            const wchar_t* names;
            const wchar_t* values;
        } cases[] = {{keyed, TRUE, FALSE, L"ID\tRegion", L"7\tN"},
                     {cached, TRUE, TRUE, L"ID\tRegion", L"8\tS"},
                     {bare, FALSE, FALSE, L"-", L"-"}};
        for (const Case& c : cases) {
            cache.asked.clear();
            CString entryID, names = L"-", values = L"-";
            BOOL fromCache = !c.fromCache;
            EXPECT_EQ(c.ok, items.GetRowKeys(c.row, entryID, names, values, &cache, &fromCache)) << c.row;
            EXPECT_EQ(c.fromCache, fromCache) << c.row;
            EXPECT_STREQ(c.names, names) << shortTerm << c.row;
            EXPECT_STREQ(c.values, values) << shortTerm << c.row;
            // Asked exactly once, with the item's own entry id, in either row form.
            ASSERT_EQ(1u, cache.asked.size()) << shortTerm << c.row;
            EXPECT_EQ(std::wstring(entryID.GetString()), cache.asked[0]);
            CString rowId;
            ASSERT_TRUE(items.GetRowEntryIDText(c.row, rowId));
            EXPECT_STREQ(rowId, entryID);
        }
    }
}

TEST_F(ItemMapiItemsTest, ItemOfARowIsItsOutlookItem) {
    for (bool shortTerm : {false, true}) {
        if (shortTerm) UseShortTermRows();
        std::vector<std::wstring> ids;
        Obj folder = ContactsFolder(2, &ids);
        itemhold::CMAPIItems items;
        items.AllocItems(folder.get(), TRUE);
        for (ULONG r = 0; r < items.GetRowCount(); ++r) {
            CString rowId;
            ASSERT_TRUE(items.GetRowEntryIDText(r, rowId));
            Obj item(items.Item(r));
            ASSERT_TRUE(item) << shortTerm;
            EXPECT_STREQ(rowId, item.text(L"EntryID").c_str());
        }
        // A failing look-up reaches the caller as a COM error.
        ASSERT_EQ(S_OK, orv::outlook::test::FailNextCall(app.get(), L"GetItemFromID", MAPI_E_CALL_FAILED));
        EXPECT_TRUE(FAILED(ComErrorOf([&] { Obj item(items.Item(0, FALSE)); }))) << shortTerm;
    }
}

TEST_F(ItemMapiItemsTest, RowEntryIdOf500BytesHasNoItem) {
    Obj folder = ContactsFolder(1);
    PointedItems items;
    items.AllocItems(folder.get(), TRUE);
    ASSERT_EQ(2, items.GetEntryIdMode());
    std::vector<BYTE> tooLong(500, 0x5A), longest(499, 0x5A);
    items.PointRowAt(0, tooLong);
    CString error;
    EXPECT_EQ(nullptr, items.Item(0, FALSE, &error));
    EXPECT_STREQ(L"CMAPIItems::Item: Can't get Item EntryID", error);
    auto raised = Raised11000([&] { items.Item(0, TRUE); });
    EXPECT_EQ(11000, raised.first);
    EXPECT_STREQ(L"CMAPIItems::Item: Can't get Item EntryID", raised.second);
    // One byte less is looked up (and not found in this store).
    items.PointRowAt(0, longest);
    EXPECT_TRUE(FAILED(ComErrorOf([&] { Obj item(items.Item(0, FALSE)); })));
}

TEST_F(ItemMapiItemsTest, DeletedMessageIsGoneAndDeletingAgainRaisesNothing) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(2, &ids);
    itemhold::CMAPIItems items;
    items.AllocItems(folder.get(), TRUE);
    const ULONG row = RowOf(items, ids[0]);
    items.DeleteMessage(row);
    EXPECT_EQ(1, folder.obj(L"Items").get(L"Count").value.lVal);
    EXPECT_TRUE(FAILED(ComErrorOf([&] { Obj item(items.Item(row)); })));
    // Only part of the list (here: nothing) deleted counts as done.
    EXPECT_EQ(0, Raised11000([&] { items.DeleteMessage(row); }).first);
    EXPECT_EQ(1, folder.obj(L"Items").get(L"Count").value.lVal);
}

TEST_F(ItemMapiItemsTest, FolderPropIsTheDefaultMessageClass) {
    Obj folder = ContactsFolder(0);
    {
        itemhold::CMAPIItems items;
        items.AllocItems(folder.get(), FALSE);
        CString text = L"-";
        ASSERT_TRUE(items.GetFolderProp(text));
        EXPECT_STREQ(L"", text);
    }
    Ptr<IMAPIFolder> mapiFolder;
    OpenFolder(folder, mapiFolder);
    SPropValue cls = olkmapitest::Unicode(PR_DEF_POST_MSGCLASS_W, L"IPM.Contact.Customer");
    ASSERT_EQ(S_OK, mapiFolder->SetProps(1, &cls, nullptr));
    ASSERT_EQ(S_OK, mapiFolder->SaveChanges(KEEP_OPEN_READWRITE));
    itemhold::CMAPIItems items;
    items.AllocItems(folder.get(), FALSE);
    CString text;
    ASSERT_TRUE(items.GetFolderProp(text));
    EXPECT_STREQ(L"IPM.Contact.Customer", text);
}

TEST_F(ItemMapiItemsTest, StorePropertiesOfTheFoldersOwnStore) {
    Obj folder = ContactsFolder(0);
    itemhold::CMAPIItems items;
    items.AllocItems(folder.get(), FALSE);
    CString name;
    ASSERT_TRUE(items.GetStorePropText(PR_DISPLAY_NAME_W, name));
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_STREQ(folder.obj(L"Store").text(L"DisplayName").c_str(), name);
}

}  // namespace
}  // namespace itemholdtest
