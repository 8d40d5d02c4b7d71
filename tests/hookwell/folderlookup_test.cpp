// Folder lookup by EntryID: a known store opens the folder directly; without one every store
// is tried once and the store found is remembered for the next lookup; a store that left the
// profile is refused unless the administrator allows it.
#include <gtest/gtest.h>

#include "hookwell/profile_fixture.h"

namespace hookwelltest {
namespace {

class FolderLookupTest : public ConnectedProfileTest {
protected:
    MAPIFolder* Lookup(const std::wstring& entryId, CStringArray* errors, LPCWSTR storeId = nullptr) {
        return m_manager->GetFolderFromID(entryId.c_str(), nameSpace.get(), errors, storeId);
    }
    static std::wstring EntryIdOf(MAPIFolder* folder) {
        BSTR id = nullptr;
        folder->get_EntryID(&id);
        std::wstring text = id ? id : L"";
        SysFreeString(id);
        return text;
    }
};

TEST_F(FolderLookupTest, KnownStoreOpensDirectlyWithoutCacheOrRegistry) {
    const std::wstring entryId = projects.text(L"EntryID");
    const std::wstring storeId = projects.text(L"StoreID");
    CStringArray errors;
    MAPIFolder* folder = Lookup(entryId, &errors, storeId.c_str());
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(entryId, EntryIdOf(folder));
    folder->Release();
    EXPECT_EQ(1, m_manager->FolderOpenCount());
    EXPECT_EQ(L"", LinkValue(entryId, L"FolderStorageID"));
    EXPECT_EQ(0, errors.GetSize());
}

TEST_F(FolderLookupTest, UnknownStoreIsSearchedOnceThenRemembered) {
    const std::wstring entryId = projects.text(L"EntryID");
    WriteLink(entryId);  // a section without a link is removed when the links are listed at the start
    CStringArray errors;
    MAPIFolder* folder = Lookup(entryId, &errors);
    ASSERT_NE(nullptr, folder);
    folder->Release();
    const int stores = static_cast<int>(m_manager->StoreTable().GetCount());
    EXPECT_EQ(2, stores);
    EXPECT_LE(m_manager->FolderOpenCount(), stores);
    EXPECT_EQ(projects.text(L"StoreID"), LinkValue(entryId, L"FolderStorageID"));

    // A new event manager (no cache) reads the remembered store: one call per lookup, the
    // first made by the start's watching of the linked folders.
    m_link->OnDisconnectOutside();
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(App()));
    m_manager = m_link->GetEventManager();
    EXPECT_EQ(1, m_manager->FolderOpenCount());
    for (int n = 2; n <= 3; ++n) {
        folder = Lookup(entryId, &errors);
        ASSERT_NE(nullptr, folder);
        folder->Release();
        EXPECT_EQ(n, m_manager->FolderOpenCount());
    }
}

TEST_F(FolderLookupTest, FolderNoStoreHoldsTriesEveryStoreOnceAndListsTheErrors) {
    const std::wstring missing = L"00000000DEADBEEF";
    CStringArray errors;
    EXPECT_EQ(nullptr, Lookup(missing, &errors));
    EXPECT_EQ(2, m_manager->FolderOpenCount());
    ASSERT_EQ(2, errors.GetSize());
    EXPECT_EQ(0, errors[0].Find((L"EntryID:" + missing + L" ").c_str()));
    EXPECT_EQ(L"", LinkValue(missing, L"FolderStorageID"));
}

TEST_F(FolderLookupTest, StoreThatLeftTheProfileIsRefusedUnlessAllowed) {
    const std::wstring entryId = projects.text(L"EntryID");
    const std::wstring gone = L"0000000011223344";
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(entryId.c_str()), L"FolderStorageID", gone.c_str()));
    CStringArray errors;
    EXPECT_EQ(nullptr, Lookup(entryId, &errors));
    EXPECT_EQ(0, AdminInt(L"IgnoreStoresCheck", -1));
    EXPECT_EQ(0, m_manager->FolderOpenCount());
    EXPECT_EQ(nullptr, Lookup(entryId, &errors));
    EXPECT_EQ(0, m_manager->FolderOpenCount());

    // Allowed: Outlook is asked with the stale store and refuses it.
    ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"IgnoreStoresCheck", 1));
    EXPECT_EQ(nullptr, Lookup(entryId, &errors));
    EXPECT_EQ(1, m_manager->FolderOpenCount());
    EXPECT_EQ(1, errors.GetSize());
}

}  // namespace
}  // namespace hookwelltest
