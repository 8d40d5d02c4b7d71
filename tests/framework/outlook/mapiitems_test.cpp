#include "framework/outlook/mapiitems.h"

#include <memory>

#include "base/exceptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/ovapp.h"
#include "mapiinit_fixture.h"

namespace olkmapitest {
namespace {

class MapiItemsTest : public MapiAccessTest {
protected:
    void SetUp() override {
        MapiAccessTest::SetUp();
        m_app = std::make_unique<COVApp>(L"OlkItemsTest");
        m_mapi = std::make_unique<CMAPIInitWithSession>();
        MapiItemsOutlookVersionLevel() = 5;
    }
    void TearDown() override {
        MapiItemsOutlookVersionLevel() = -1;
        m_mapi.reset();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        MapiAccessTest::TearDown();
    }
    // A new contacts folder with `count` contacts.
    Obj ContactsFolder(int count, std::vector<std::wstring>* ids = nullptr) {
        IDispatch* f = nullptr;
        EXPECT_EQ(S_OK, orv::outlook::test::AddFolder(Folder(orv::outlook::olFolderContacts).get(),
                                                      L"Linked " + std::to_wstring(++m_folders), orv::outlook::olContactItem, &f));
        Obj folder(f);
        for (int i = 0; i < count; ++i) {
            Obj item = NewItem(folder, orv::outlook::olContactItem);
            item.put(L"Subject", (L"Contact " + std::to_wstring(i)).c_str());
            item.call(L"Save");
            if (ids) ids->push_back(item.text(L"EntryID"));
        }
        return folder;
    }
    int LinkValue(const Obj& folder) {
        return static_cast<int>(m_app->GetProfileInt(GetFolderSection(folder.text(L"EntryID").c_str()),
                                                     L"UseLongTermEntryId", -1));
    }
    std::unique_ptr<COVApp> m_app;
    std::unique_ptr<CMAPIInitWithSession> m_mapi;
    int m_folders = 0;
};

TEST(FolderSection, NamedAfterTheEntryId) {
    EXPECT_EQ(CString(L"Folders\\00AB"), GetFolderSection(L"00AB"));
}

TEST_F(MapiItemsTest, LongTermIdsDecidedOnceAndWrittenForTheLink) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(2, &ids);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(2, items.GetEntryIdMode());
    ASSERT_EQ(2u, items.GetRowCount());
    EXPECT_EQ(2, LinkValue(folder));
    std::vector<std::wstring> rows;
    for (ULONG r = 0; r < items.GetRowCount(); ++r) {
        CString text;
        ASSERT_TRUE(items.GetRowEntryIDText(r, text));
        rows.push_back(text.GetString());
    }
    std::sort(rows.begin(), rows.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, rows);
}

TEST_F(MapiItemsTest, EmptyFolderLeavesTheLinkUndecided) {
    Obj folder = ContactsFolder(0);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(0u, items.GetRowCount());
    EXPECT_EQ(-1, LinkValue(folder));
}

TEST_F(MapiItemsTest, DecidedShortTermLinkReadsEntryIdsFromTheItems) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(1, &ids);
    m_app->WriteProfileInt(GetFolderSection(folder.text(L"EntryID").c_str()), L"UseLongTermEntryId", 3);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(3, items.GetEntryIdMode());
    ASSERT_EQ(1u, items.GetRowCount());
    CString text;
    ASSERT_TRUE(items.GetRowEntryIDText(0, text));
    EXPECT_EQ(CString(ids[0].c_str()), text);
    EXPECT_EQ(3, LinkValue(folder));
}

TEST_F(MapiItemsTest, StoreWithoutLongTermColumnDecidesShortTerm) {
    ASSERT_EQ(S_OK, orv::mapi::test::SetLongTermIdColumn(m_profile, orv::mapi::test::EntryIdOf(store.get()), false));
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(1, &ids);
    CMAPIItems items(folder.get(), TRUE);
    EXPECT_EQ(3, items.GetEntryIdMode());
    EXPECT_EQ(3, LinkValue(folder));
    CString text;
    ASSERT_TRUE(items.GetRowEntryIDText(0, text));
    EXPECT_EQ(CString(ids[0].c_str()), text);
}

TEST_F(MapiItemsTest, RowKeysWrittenReadAndDeleted) {
    std::vector<std::wstring> ids;
    Obj folder = ContactsFolder(1, &ids);
    {
        CMAPIItems items(folder.get(), TRUE);
        CString eid, names, values, subject;
        EXPECT_FALSE(items.GetRowKeys(0, eid, names, values, &subject));
        EXPECT_EQ(CString(ids[0].c_str()), eid);
        EXPECT_EQ(CString(L"Contact 0"), subject);
        ASSERT_TRUE(items.SetRowKeys(0, L"ID\tRegion", L"7\tN"));
    }
    CMAPIItems items(folder.get(), TRUE);
    CString eid, names, values;
    ASSERT_TRUE(items.GetRowKeys(0, eid, names, values, nullptr));
    EXPECT_EQ(CString(L"ID\tRegion"), names);
    EXPECT_EQ(CString(L"7\tN"), values);
    ASSERT_TRUE(items.DeleteRowKeys(0));
    CMAPIItems after(folder.get(), TRUE);
    EXPECT_FALSE(after.GetRowKeys(0, eid, names, values, nullptr));
}

TEST_F(MapiItemsTest, WithoutRowsRowOperationsAnswerFalse) {
    Obj folder = ContactsFolder(1);
    CMAPIItems items(folder.get(), FALSE);
    CString text, names, values;
    EXPECT_FALSE(items.GetRowEntryIDText(0, text));
    EXPECT_FALSE(items.GetRowKeys(0, text, names, values, nullptr));
    EXPECT_FALSE(items.SetRowKeys(0, L"a", L"b"));
    EXPECT_EQ(nullptr, items.GetRowEntryID(0));
    EXPECT_EQ(-1, LinkValue(folder));
}

TEST_F(MapiItemsTest, WithoutSessionTheFolderAccessRaises11000) {
    Obj folder = ContactsFolder(0);
    m_mapi.reset();  // no module-wide holder: no session
    bool raised = false;
    try {
        CMAPIItems items(folder.get(), TRUE);
    } catch (COleDispatchException* e) {
        raised = e->m_wCode == 11000 &&
                 e->m_strDescription.Find(L"MAPIItems::AllocItems Can't get MAPI session:Can't get IMAPISession") == 0;
        e->Delete();
    }
    EXPECT_TRUE(raised);
}

TEST_F(MapiItemsTest, PublicFoldersByStoreTypeOrSupportMask) {
    Obj folder = ContactsFolder(0);
    BOOL isPublic = TRUE;
    ASSERT_EQ(S_OK, orv::outlook::test::SetExchangeStoreType(app.get(), orv::outlook::olExchangePublicFolder));
    EXPECT_TRUE(IsPublicFolder(folder.get(), isPublic));
    EXPECT_TRUE(isPublic);
    ASSERT_EQ(S_OK, orv::outlook::test::SetExchangeStoreType(app.get(), orv::outlook::olPrimaryExchangeMailbox));
    EXPECT_TRUE(IsPublicFolder(folder.get(), isPublic));
    EXPECT_FALSE(isPublic);
    // Older versions ask MAPI: the store's support mask.
    MapiItemsOutlookVersionLevel() = 2;
    SPropValue mask{};
    mask.ulPropTag = PR_STORE_SUPPORT_MASK;
    mask.Value.l = STORE_PUBLIC_FOLDERS;
    ASSERT_EQ(S_OK, store->SetProps(1, &mask, nullptr));
    ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
    isPublic = FALSE;
    EXPECT_TRUE(IsPublicFolder(folder.get(), isPublic));
    EXPECT_TRUE(isPublic);
    mask.Value.l = 0;
    ASSERT_EQ(S_OK, store->SetProps(1, &mask, nullptr));
    ASSERT_EQ(S_OK, store->SaveChanges(KEEP_OPEN_READWRITE));
    CMAPIItems items(folder.get(), FALSE);
    CString owner;
    items.GetStorePropText(PR_MAILBOX_OWNER_ENTRYID, owner);
    EXPECT_EQ(!owner.IsEmpty(), IsPublicFolder(folder.get(), isPublic));
    EXPECT_FALSE(isPublic);
}

}  // namespace
}  // namespace olkmapitest
