// Relinking: links not yet confirmed on this machine are found again by their recorded paths
// (created when missing) and moved to the found folder's EntryID; and the Outlook user of the
// runs.
#include <gtest/gtest.h>

#include "hookwell/profile_fixture.h"

namespace hookwelltest {
namespace {

class RelinkTest : public ConnectedProfileTest {
protected:
    void Relink() {
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), L"RelinkFolders", 1));
        m_manager->RelinkFolders();
        EXPECT_EQ(0, AdminInt(L"RelinkFolders", -1));
    }
    void Recorded(const std::wstring& entryId, const std::wstring& path, int itemType) {
        WriteLink(entryId);
        orvtest::RecordingDBInterface::Shared().orgPaths[entryId] = {path, itemType};
    }
    // The link's values after a move onto `folder`.
    void ExpectMovedOnto(const oltest::Obj& folder, const std::wstring& oldId) {
        const std::wstring entryId = folder.text(L"EntryID");
        EXPECT_EQ(entryId, LinkValue(entryId, L"Folder"));
        EXPECT_EQ(folder.text(L"StoreID"), LinkValue(entryId, L"FolderStorageID"));
        EXPECT_EQ(folder.text(L"FolderPath"), LinkValue(entryId, L"FolderPath"));
        EXPECT_EQ(L"dsn", LinkValue(entryId, L"DataSource"));
        EXPECT_EQ(L"", LinkValue(oldId, L"DataSource"));
    }
    std::wstring MailboxPath() { return mailbox.text(L"FolderPath"); }
};

TEST_F(RelinkTest, ExactFullPathMovesTheLinkAndRecordsTheFolder) {
    Recorded(L"OLDLINKED", m_outlook.folder.text(L"FolderPath"), 3);
    Relink();
    ExpectMovedOnto(m_outlook.folder, L"OLDLINKED");
}

TEST_F(RelinkTest, MissingLastFolderIsCreatedAsAContactsFolder) {
    Recorded(L"OLDCUSTOMERS", MailboxPath() + L"\\Contacts\\Customers", 2);
    Relink();
    oltest::Obj contacts = nameSpace.obj(L"GetDefaultFolder", {LONG(orv::outlook::olFolderContacts)});
    oltest::Obj customers = contacts.obj(L"Folders").obj(L"Item", {L"Customers"});
    ASSERT_TRUE(customers);
    EXPECT_EQ(orv::outlook::olContactItem, customers.get(L"DefaultItemType").value.lVal);
    ExpectMovedOnto(customers, L"OLDCUSTOMERS");
}

TEST_F(RelinkTest, StorePatternFindsTheStoreByPartOfItsName) {
    Recorded(L"OLDPROJECTS", L"{*}rchiv\\Projects", 2);
    Relink();
    ExpectMovedOnto(projects, L"OLDPROJECTS");
}

TEST_F(RelinkTest, LinksThatCannotBeMatchedStayAsTheyAre) {
    ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"BlockedFolders", L"Inbox"));
    struct Case {
        const wchar_t* id;
        std::wstring path;
    } cases[] = {
        {L"OLDBLOCKED", L"Linked"},                   // only below a blocked folder
        {L"OLDNOSLASH", L"{*}Archive"},               // no backslash after the store part
        {L"OLDSHORT", L"{*}Ar\\Projects"},            // store part of two characters
        {L"OLDCONFIRMED", MailboxPath() + L"\\Inbox\\Linked"},
    };
    for (const Case& c : cases) Recorded(c.id, c.path, 3);
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(L"OLDCONFIRMED"), L"Folder", L"OLDCONFIRMED"));
    Relink();
    for (const Case& c : cases) EXPECT_EQ(L"dsn", LinkValue(c.id, L"DataSource")) << c.id;
    EXPECT_EQ(L"", LinkValue(m_outlook.entryId, L"Folder"));
}

TEST_F(RelinkTest, RelinkOntoAnotherLinkIsRefusedAndNothingMoves) {
    WriteLink(m_outlook.entryId);
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(m_outlook.entryId.c_str()), L"Table", L"tasks"));
    Recorded(L"OLDINTRUDER", m_outlook.folder.text(L"FolderPath"), 3);
    ASSERT_TRUE(m_app->WriteProfileString(GetFolderSection(L"OLDINTRUDER"), L"Table", L"contacts"));
    Relink();
    EXPECT_EQ(L"contacts", LinkValue(L"OLDINTRUDER", L"Table"));
    EXPECT_EQ(L"tasks", LinkValue(m_outlook.entryId, L"Table"));
    EXPECT_EQ(L"", LinkValue(m_outlook.entryId, L"Folder"));
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_NE(std::wstring::npos, orv::MessageBoxSink::Shown()[0].text.find(L"already linked"));
}

TEST_F(RelinkTest, VersionLevelZeroComparesFolderNames) {
    oltest::Obj tops = nameSpace.obj(L"Folders");
    struct Case {
        const wchar_t* version;
        bool found;
    } cases[] = {{L"9.0.0.1", true}, {L"16.0.0.0", false}};
    for (const Case& c : cases) {
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(c.version);
        IDispatch* found = m_manager->FindFolderByPath(L"Linked", nameSpace.get(), tops.get(), TRUE, nullptr, TRUE);
        EXPECT_EQ(c.found, found != nullptr) << c.version;
        if (found) found->Release();
    }
}

TEST_F(RelinkTest, CachedDisconnectedExchangeLeavesTheUserEmptyUntilConnected) {
    ASSERT_EQ(S_OK, orv::outlook::test::SetExchangeConnectionMode(App(), 400));
    EXPECT_TRUE(m_manager->GetOutlookUser().m_userName.IsEmpty());
    ASSERT_EQ(S_OK, orv::outlook::test::SetExchangeConnectionMode(App(), 0));
    EXPECT_EQ(L"Me Myself", std::wstring(m_manager->GetOutlookUser().m_userName.GetString()));
}

}  // namespace
}  // namespace hookwelltest
