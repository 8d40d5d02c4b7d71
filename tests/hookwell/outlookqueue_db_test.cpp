// The Outlook change queue through the real database interface object and item module, on
// every driver: a queued modification stores its item, and a queued delete deletes the row of
// an item whose key is known only from the change (handed over in "Temp\<EntryID>").
#include "framework/outlook/itemobjects.h"
#include "framework/outlook/ownitemprops.h"
#include "hookwell/olcalls.h"
#include "hookwell/syncrun_fixture.h"
#include "registry/winreg.h"

namespace hookwelltest {
namespace {

class OutlookQueueRuns : public SyncRunFixture {
protected:
    void TearDown() override {
        if (m_link) m_link->OnDisconnectOutside();
        SyncRunFixture::TearDown();
    }
    hookwell::CEventManager* Manager() { return m_link->GetEventManager(); }
    Obj ItemBySubject(const wchar_t* subject) {
        Obj items = m_outlook.folder.obj(L"Items");
        const LONG count = items.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) {
            Obj item = items.obj(L"Item", {i});
            if (item.text(L"Subject") == subject) return item;
        }
        return Obj();
    }
    static bool QueueTempSectionExists() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, GetProfileRegistryPath() + L"\\Temp", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_P(OutlookQueueRuns, AQueuedDeleteRemovesTheRowByTheKeyHandedOverAndAModificationIsStored) {
    // Rows of deleted items are deleted without a question.
    m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Options",
                              L"0,0,0,0,0,0,1,0,30,1,0,0,1,0,0,0");
    ASSERT_EQ(S_OK, m_link->OnConnectNoAddIn(m_outlook.outlook.get())) << orv::WideToUtf8(Boxes());
    ASSERT_TRUE(Manager()->EnsureWindow());
    ASSERT_EQ(S_OK, Manager()->SyncFolder(hookwell::kSyncLoad, FALSE,
                                          hookwell::ol::AsMapiFolder(m_outlook.folder.get()), nullptr,
                                          nullptr, FALSE, nullptr))
        << orv::WideToUtf8(Boxes());
    ASSERT_EQ(Subjects(), (std::vector<std::wstring>{L"First row", L"Second row"}));

    // The deleted item's key leaves it with the item: only the change knows it.
    Obj second = ItemBySubject(L"Second row");
    ASSERT_TRUE(second.get());
    const std::wstring secondId = second.text(L"EntryID");
    CString names, values;
    {
        IMAPIProp* prop = GetItemMAPIProp(second.get());
        ASSERT_TRUE(prop);
        ULONG namesTag = 0, valuesTag = 0;
        ASSERT_TRUE(ReadPrimKeyProps(prop, names, values, namesTag, valuesTag));
        ASSERT_TRUE(DeletePrimKeyProps(prop, namesTag, valuesTag));
        prop->Release();
    }
    ASSERT_EQ(S_OK, second.call(L"Delete"));
    second = Obj();
    Obj first = ItemBySubject(L"First row");
    ASSERT_EQ(S_OK, first.put(L"Subject", L"First, edited"));
    ASSERT_EQ(S_OK, first.call(L"Save"));

    const CString storeId(m_outlook.folder.text(L"StoreID").c_str());
    const CString folderId(m_outlook.entryId.c_str());
    hookwell::CSinkEventDataArray& queue = Manager()->ChangeQueue();
    queue.AddEvent(first.text(L"EntryID").c_str(), folderId, storeId, hookwell::kSinkEventModified, CPrimKeyCache());
    queue.AddEvent(secondId.c_str(), folderId, storeId, hookwell::kSinkEventDeleted,
                   CPrimKeyCache(names, values, L"Second row"));
    bool handedOver = false;
    Manager()->SetOutlookStoreHookForTest([&] { handedOver = handedOver || QueueTempSectionExists(); });
    // The delete's batch first, then the modification queued before it.
    Manager()->ProcessOutlookChanges();
    Manager()->ProcessOutlookChanges();
    Manager()->SetOutlookStoreHookForTest(nullptr);
    EXPECT_TRUE(handedOver);
    EXPECT_FALSE(QueueTempSectionExists());
    EXPECT_EQ(Titles(), (std::vector<std::wstring>{L"First, edited"})) << orv::WideToUtf8(Boxes());
    EXPECT_EQ(0, queue.GetSize());
}

ORV_DB_SUITE(OutlookQueueRuns);

}  // namespace
}  // namespace hookwelltest
