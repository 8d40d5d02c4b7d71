// The folder links as a registry tree: the linked folders listed, links left behind removed,
// a section's values read at once, and the administrator's include and blocked folders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/adminoptions.h"
#include "framework/core/foldersection.h"
#include "framework/core/linkstore.h"
#include "framework/core/ovapp.h"
#include "registry/winreg.h"
#include "support/scoped_home.h"

namespace {

class LinkStoreTest : public testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"LinkStoreTest"); }
    void Link(LPCTSTR id, LPCTSTR dataSource, LPCTSTR table, LPCTSTR direction = nullptr) {
        const CString section = GetFolderSection(id);
        if (dataSource) { ASSERT_TRUE(m_app->WriteProfileString(section, L"DataSource", dataSource)); }
        if (table) { ASSERT_TRUE(m_app->WriteProfileString(section, L"Table", table)); }
        if (direction) { ASSERT_TRUE(m_app->WriteProfileString(section, L"SyncDirection", direction)); }
        ASSERT_TRUE(m_app->WriteProfileString(section, L"Other", L"x"));
    }
    static CString Joined(const CStringArray& items) {
        CString text;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) text += (i ? L"|" : L"") + items[i];
        return text;
    }
    orvtest::ScopedHome m_home{"linkstore"};
    std::unique_ptr<COVApp> m_app;
};

TEST_F(LinkStoreTest, LinkedFoldersAreListedAndLinksLeftBehindRemoved) {
    Link(L"A1", L"dsn", L"contacts", L"2");
    Link(L"B2", L"", L"");  // left behind: deleted with its subkeys
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\B2\\Attachments", L"Table", L"att"));
    Link(L"C3", L"dsn", nullptr);  // incomplete: kept, not listed
    Link(L"D4", nullptr, L"tasks");
    Link(L"E5", L"dsn2", L"calendar");
    CStringArray ids, directions;
    ids.Add(L"kept");
    ASSERT_EQ(S_OK, GetLinkedFolders(nullptr, ids, &directions));
    EXPECT_EQ(CString(L"kept|A1|E5"), Joined(ids));
    EXPECT_EQ(CString(L"2|"), Joined(directions));
    EXPECT_FALSE(FolderSectionExists(L"Folders\\B2"));
    EXPECT_TRUE(FolderSectionExists(L"Folders\\C3"));
    EXPECT_TRUE(FolderSectionExists(L"Folders\\D4"));
    CStringArray again;
    ASSERT_EQ(S_OK, GetLinkedFolders(nullptr, again, nullptr));
    EXPECT_EQ(CString(L"A1|E5"), Joined(again));
    // No "Folders" key: E_FAIL and the arrays as they were.
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteTreeW(HKEY_CURRENT_USER, GetProfileRegistryPath() + L"\\Folders"));
    EXPECT_EQ(E_FAIL, GetLinkedFolders(nullptr, again, &directions));
    EXPECT_EQ(2, again.GetSize());
}

TEST_F(LinkStoreTest, SectionValuesAreReadAtOnceAndAdded) {
    Link(L"A1", L"dsn", L"contacts");
    const DWORD number = 5;
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetKeyValueW(HKEY_CURRENT_USER, GetProfileRegistryPath() + L"\\Folders\\A1",
                                               L"Number", REG_DWORD, &number, sizeof number));
    CMapStringToString values;
    values.SetAt(L"Table", L"old");
    values.SetAt(L"Kept", L"k");
    ASSERT_EQ(S_OK, ReadRegistryValues(GetFolderSection(L"A1"), values));
    CString text;
    EXPECT_EQ(5, values.GetCount());
    EXPECT_TRUE(values.Lookup(L"Table", text) && text == L"contacts");
    EXPECT_TRUE(values.Lookup(L"Kept", text) && text == L"k");
    EXPECT_TRUE(values.Lookup(L"Number", text) && text.IsEmpty());
    EXPECT_EQ(E_FAIL, ReadRegistryValues(nullptr, values));
    EXPECT_EQ(E_FAIL, ReadRegistryValues(L"Folders\\missing", values));
    ASSERT_TRUE(m_app->WriteProfileString(L"Folders\\Z9\\Sub", L"x", L"y"));
    EXPECT_EQ(S_OK, ReadRegistryValues(L"Folders\\Z9", values));  // no values: unchanged
    EXPECT_EQ(5, values.GetCount());
}

TEST_F(LinkStoreTest, IncludePathsAndBlockedFolders) {
    const struct {
        const wchar_t* paths;
        const wchar_t* separator;
        const wchar_t* expected;  // name=value pairs, sorted by name, joined by "|"
    } cases[] = {
        {L"\\Inbox\\Customers,Inbox\\Suppliers,Contacts", L"", L"Contacts=|Inbox=Suppliers,Customers"},
        {L"Inbox\\A,Inbox", L",", L"Inbox=A"},
        {L"Inbox,Inbox\\A", L",", L"Inbox=A"},
        {L"Inbox\\", L",", L"Inbox="},
        {L"\\\\\\,\\", L",", L""},
        {L"A\\x; B\\y;A\\z", L"; ", L"A=x|B=y;A\\z"},
        {L"inbox,Inbox", L",", L"Inbox=|inbox="},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"IncludeFoldersPath", c.paths));
        ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"IncludeFoldersPathSep", c.separator));
        CFolderFilter filter;
        filter.scanMap.SetAt(L"old", L"");
        ASSERT_TRUE(filter.Load());
        EXPECT_EQ(0, filter.scanMap.GetCount());
        CStringArray pairs;
        POSITION pos = filter.includeTree.GetStartPosition();
        while (pos) {
            CString name, value;
            filter.includeTree.GetNextAssoc(pos, name, value);
            INT_PTR at = 0;
            while (at < pairs.GetSize() && pairs[at] < name + L"=" + value) ++at;
            pairs.InsertAt(at, name + L"=" + value);
        }
        EXPECT_EQ(CString(c.expected), Joined(pairs)) << c.paths;
    }
    ASSERT_TRUE(m_app->WriteProfileString(GetAdminOptionsSection(), L"BlockedFolders", L"Inbox, Sent"));
    CFolderFilter filter;
    ASSERT_TRUE(filter.Load());
    CString value;
    EXPECT_EQ(2, filter.blockedFolders.GetCount());
    EXPECT_TRUE(filter.blockedFolders.Lookup(L"Inbox", value));
    EXPECT_TRUE(filter.blockedFolders.Lookup(L" Sent", value));
    // A deeper level: the value of an entry as a list.
    CMapStringToString level;
    ASSERT_TRUE(filter.AddPathList(L"Customers\\2024,Suppliers", level));
    EXPECT_TRUE(level.Lookup(L"Customers", value) && value == L"2024");
    EXPECT_TRUE(level.Lookup(L"Suppliers", value) && value.IsEmpty());
}

}  // namespace
