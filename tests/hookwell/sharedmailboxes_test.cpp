// Shared mailboxes: the listed mailboxes are resolved by address or name and their default
// folders registered for the folder lookup, which still accepts the profile's own stores.
#include <gtest/gtest.h>

#include <set>

#include "hookwell/profile_fixture.h"
#include "mapi/addrbook.h"
#include "mapi/mapiutil.h"

namespace hookwelltest {
namespace {

class SharedMailboxTest : public ConnectedProfileTest {
protected:
    void SetUp() override {
        ConnectedProfileTest::SetUp();
        if (HasFatalFailure()) return;
        orv::mapi::SetDirectoryUsers({{L"Jane Doe", L"jane", L"jane@example.com"},
                                      {L"Bob Smith", L"bob", L"bob@example.com"},
                                      {L"Me Myself", L"me", L"me@example.com"}});
        for (const wchar_t* name : {L"Jane Doe", L"Bob Smith", L"Me Myself"})
            ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_outlook.profile(), name, 0, false, nullptr));
    }
    void TearDown() override {
        orv::mapi::SetDirectoryUsers({});
        ConnectedProfileTest::TearDown();
    }
    void List(const wchar_t* names, const wchar_t* addresses) {
        ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"OpenSharedMailbox", names));
        ASSERT_TRUE(m_app->WriteProfileString(L"Settings", L"OpenSharedMailboxMail", addresses));
    }
};

TEST_F(SharedMailboxTest, MailboxesResolveByAddressThenNameAndSkipTheUsersOwn) {
    List(L"Jane Doe;Me Myself;Bob Smith;", L"jane@example.com");
    EXPECT_TRUE(m_manager->OpenSharedMailboxes());
    std::map<std::wstring, std::set<int>> typesByMailbox;
    for (const auto& [entryId, key] : m_manager->SharedFolderTable())
        typesByMailbox[key.mailbox.GetString()].insert(key.folderType);
    const std::set<int> all = {6, 9, 10, 11, 12, 13};
    EXPECT_EQ((std::map<std::wstring, std::set<int>>{{L"jane@example.com", all}, {L"Bob Smith", all}}),
              typesByMailbox);
    EXPECT_TRUE(orv::MessageBoxSink::Shown().empty());
}

TEST_F(SharedMailboxTest, MailboxGrantingOnlyItsCalendarGivesOneEntry) {
    std::vector<BYTE> storeId;
    ASSERT_EQ(S_OK, orv::mapi::test::AddStore(m_outlook.profile(), L"Cal Only", 0, false, &storeId));
    orv::mapi::SetDirectoryUsers({{L"Cal Only", L"cal", L"cal@example.com"}});
    // Every default folder but the calendar is gone from that mailbox.
    IMAPISession* session = nullptr;
    ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_outlook.profile(), &session));
    IMsgStore* store = nullptr;
    ASSERT_EQ(S_OK, session->OpenMsgStore(0, static_cast<ULONG>(storeId.size()), reinterpret_cast<LPENTRYID>(storeId.data()),
                                          nullptr, MAPI_BEST_ACCESS, &store));
    using orv::mapi::test::Folder;
    for (Folder which : {Folder::Inbox, Folder::Contacts, Folder::Journal, Folder::Notes, Folder::Tasks}) {
        IMAPIFolder* folder = nullptr;
        ASSERT_EQ(S_OK, orv::mapi::test::OpenStandardFolder(store, which, &folder));
        std::vector<BYTE> entryId = orv::mapi::test::EntryIdOf(folder);
        LPSPropValue parentId = nullptr;
        ASSERT_EQ(S_OK, HrGetOneProp(folder, PR_PARENT_ENTRYID, &parentId));
        folder->Release();
        ULONG type = 0;
        IMAPIFolder* parent = nullptr;
        ASSERT_EQ(S_OK, store->OpenEntry(parentId->Value.bin.cb, reinterpret_cast<LPENTRYID>(parentId->Value.bin.lpb),
                                         &IID_IMAPIFolder, MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(&parent)));
        MAPIFreeBuffer(parentId);
        ASSERT_EQ(S_OK, parent->DeleteFolder(static_cast<ULONG>(entryId.size()), reinterpret_cast<LPENTRYID>(entryId.data()),
                                             0, nullptr, DEL_FOLDERS | DEL_MESSAGES));
        parent->Release();
    }
    store->Release();
    session->Release();
    List(L"Cal Only", L"");
    m_manager->OpenSharedMailboxes();
    ASSERT_EQ(1u, m_manager->SharedFolderTable().size());
    const auto& [entryId, key] = *m_manager->SharedFolderTable().begin();
    EXPECT_EQ(9, key.folderType);
    EXPECT_EQ(L"Cal Only", std::wstring(key.mailbox.GetString()));
}

TEST_F(SharedMailboxTest, OrdinaryLinkStillPassesTheStoreCheck) {
    List(L"Jane Doe", L"");
    m_manager->OpenSharedMailboxes();
    ASSERT_FALSE(m_manager->SharedFolderTable().empty());
    CStringArray errors;
    MAPIFolder* folder = m_manager->GetFolderFromID(m_outlook.entryId.c_str(), nameSpace.get(), &errors,
                                                    m_outlook.folder.text(L"StoreID").c_str());
    ASSERT_NE(nullptr, folder);
    folder->Release();
    EXPECT_EQ(0, errors.GetSize());
    for (const auto& [entryId, key] : m_manager->SharedFolderTable()) {
        CString name;
        EXPECT_FALSE(m_manager->StoreTable().Lookup(entryId.c_str(), name));
    }
    // A registered folder is opened through its mailbox, whatever store is given.
    const auto& [calendarId, calendarKey] = *m_manager->SharedFolderTable().begin();
    folder = m_manager->GetFolderFromID(calendarId.c_str(), nameSpace.get(), &errors, L"00");
    ASSERT_NE(nullptr, folder);
    folder->Release();
}

}  // namespace
}  // namespace hookwelltest
