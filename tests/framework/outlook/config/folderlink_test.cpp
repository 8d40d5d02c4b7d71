// The linked folder list: display names, scan paths, file names from folder names, the link
// state a folder's profile section gives, the display path of an Outlook folder, and opening
// a folder by its ids (with message 22059 when the folder is gone).
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "com/refobject.h"
#include "framework/core/foldersection.h"
#include "framework/core/ovapp.h"
#include "framework/outlook/folderlink.h"
#include "framework/outlook/olversion.h"
#include "platform/outlook/outlook_fixture.h"
#include "ui/msgbox.h"

namespace oltest {
namespace {

CFolderLink* NewLink(const wchar_t* sharedUser, const wchar_t* path) {
    auto* link = new CFolderLink;
    link->m_sharedUser = sharedUser;
    link->m_folderPath = path;
    return link;
}

TEST(FolderLinkTest, DisplayNames) {
    struct Case {
        const wchar_t* sharedUser;
        const wchar_t* path;
        const wchar_t* shown;
    } cases[] = {
        {L"", L"\\\\Personal Folders\\Contacts", L"\\\\Personal Folders\\Contacts"},
        {L"", L"", L""},
        {L"Ann", L"Contacts", L"(Shared)Ann\\Contacts"},
        {L"Ann", L"\\\\Mailbox\\Contacts", L"(Shared)Ann\\\\Mailbox\\Contacts"},
        {L"Ann", L"", L"(Shared)Ann\\"},
        {L"Ann", L"Inbox\\Customers", L"(Shared)AnnInbox\\Customers"},  // a "\" inside: none added
    };
    for (const auto& c : cases) {
        std::unique_ptr<CFolderLink> link(NewLink(c.sharedUser, c.path));
        EXPECT_EQ(CString(c.shown), link->GetDisplayName()) << c.sharedUser << "|" << c.path;
    }
}

TEST(FolderLinkTest, ScanPathsAndFileNames) {
    struct ScanCase {
        const wchar_t* path;
        const wchar_t* scan;
    } scans[] = {
        {L"Contacts\\Customers", L"Contacts\\Customers"},
        {L"\\\\Mailbox - Ann\\Contacts", L"Mailbox - Ann\\Contacts"},
        {L"A\\\\B\\\\\\C", L"AB\\C"},
        {L"", L""},
    };
    for (const auto& c : scans) {
        std::unique_ptr<CFolderLink> link(NewLink(L"", c.path));
        EXPECT_EQ(CString(c.scan), link->GetScanPath()) << c.path;
    }
    struct StripCase {
        const wchar_t* text;
        const wchar_t* stripped;
    } strips[] = {
        {L"Contacts", L"Contacts"},
        {L"(Shared)Ann\\Contacts: \"Key\" <a|b>?*/x", L"(Shared)AnnContacts Key abx"},
        {L"/?<>\\:*|\"", L""},
        {L"Kund\u00e9n 2024.ov", L"Kund\u00e9n 2024.ov"},
        {L"", L""},
    };
    for (const auto& c : strips) EXPECT_EQ(CString(c.stripped), StripInvalidFileNameChars(c.text));
}

TEST(FolderLinkTest, EntryIdsAndMailbox) {
    CFolderLink link;
    EXPECT_EQ(VT_EMPTY, link.m_storeID.vt);
    EXPECT_EQ(nullptr, link.m_treeItem);
    EXPECT_FALSE(link.m_linked);
    BSTR store = SysAllocString(L"00112233");
    link.SetEntryIDs(L"AABB", store);
    EXPECT_EQ(CString(L"AABB"), link.m_entryID);
    ASSERT_EQ(VT_BSTR, link.m_storeID.vt);
    EXPECT_NE(store, link.m_storeID.bstrVal);  // a copy
    EXPECT_STREQ(L"00112233", link.m_storeID.bstrVal);
    SysFreeString(store);
    BSTR held = link.m_storeID.bstrVal;
    link.SetEntryIDs(L"CCDD", held);  // the same BSTR stays as it is
    EXPECT_EQ(held, link.m_storeID.bstrVal);
    EXPECT_EQ(CString(L"CCDD"), link.m_entryID);
    link.SetEntryIDs(L"EEFF", nullptr);
    EXPECT_EQ(VT_BSTR, link.m_storeID.vt);
    EXPECT_EQ(nullptr, link.m_storeID.bstrVal);

    link.m_mailbox = L"Ann Smith";
    link.m_mailboxKey = L"ann@example.com";
    CString key;
    EXPECT_EQ(CString(L"Ann Smith"), link.GetMailbox(key));
    EXPECT_EQ(CString(L"ann@example.com"), key);
}

class CountedLink : public CFolderLink {
public:
    explicit CountedLink(std::vector<int>& order, int id) : m_order(order), m_id(id) {}
    ~CountedLink() override { m_order.push_back(m_id); }

private:
    std::vector<int>& m_order;
    int m_id;
};

TEST(FolderLinkTest, ArrayDeletesItsEntriesLastFirst) {
    std::vector<int> order;
    {
        CFolderArray folders;
        for (int i = 0; i < 3; ++i) folders.Add(new CountedLink(order, i));
        EXPECT_EQ(3, folders.GetSize());
    }
    EXPECT_EQ((std::vector<int>{2, 1, 0}), order);
}

class FolderSectionTest : public testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COVApp>(L"FolderSectionTest"); }
    void Section(const wchar_t* eid, std::map<std::wstring, std::wstring> texts, int disabled = -1) {
        const CString section = GetFolderSection(eid);
        m_app->WriteProfileString(section, nullptr, nullptr);
        for (const auto& [name, value] : texts) m_app->WriteProfileString(section, name.c_str(), value.c_str());
        if (disabled >= 0) m_app->WriteProfileInt(section, L"Disabled", disabled);
    }
    std::unique_ptr<COVApp> m_app;
};

TEST_F(FolderSectionTest, LinkStateComesFromTheSection) {
    const CString root = GetProfileRegistryPath();
    EXPECT_EQ(0, root.Find(L"Software\\"));
    EXPECT_EQ(root.GetLength() - 18, root.Find(L"\\FolderSectionTest"));
    Section(L"A1", {{L"Table", L"contacts"}, {L"DataSource", L"crm"}});
    Section(L"A2", {{L"Table", L"contacts"}});
    Section(L"A3", {{L"DataSource", L"crm"}});
    Section(L"A4", {{L"Table", L"contacts"}, {L"DataSource", L"crm"}}, 1);
    Section(L"A5", {{L"Table", L""}, {L"DataSource", L"crm"}}, 2);
    struct Case {
        const wchar_t* eid;
        BOOL exists, linked, disabled;
    } cases[] = {
        {L"A1", TRUE, TRUE, FALSE},   {L"A2", TRUE, FALSE, FALSE}, {L"A3", TRUE, FALSE, FALSE},
        {L"A4", TRUE, TRUE, TRUE},    {L"A5", TRUE, FALSE, FALSE}, {L"B9", FALSE, FALSE, FALSE},
        {L"", TRUE, FALSE, FALSE},  // "Folders\" is the parent of the sections: never linked
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.exists, FolderSectionExists(GetFolderSection(c.eid))) << c.eid;
        EXPECT_EQ(c.linked, IsFolderSectionLinked(c.eid)) << c.eid;
        EXPECT_EQ(c.disabled, IsFolderLinkDisabled(c.eid)) << c.eid;
        CFolderLink link;
        link.m_entryID = c.eid;
        EXPECT_EQ(c.disabled, link.IsDisabled()) << c.eid;
    }
    EXPECT_TRUE(FolderSectionExists(L"Folders"));
    EXPECT_FALSE(FolderSectionExists(L""));
}

// A folder object whose texts are set by the test (late-bound FolderPath, EntryID, Name).
class FakeFolder : public orv::com::RefObject<IDispatch> {
public:
    std::map<DISPID, std::wstring> texts;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        auto it = texts.find(id);
        if (it == texts.end()) return DISP_E_MEMBERNOTFOUND;
        if (result) {
            VariantInit(result);
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(it->second.c_str());
        }
        return S_OK;
    }
};

TEST(FolderPathTest, PathOrNameByVersion) {
    auto* folder = new FakeFolder;
    folder->texts = {{0xFA78, L"\\\\Mailbox\\Contacts"}, {0xF01E, L"00AA"}, {0x3001, L"Contacts"}};
    struct Case {
        const wchar_t* version;  // null: not read yet
        const wchar_t* path;
        const wchar_t* shown;
    } cases[] = {
        {nullptr, L"\\\\Mailbox\\Contacts", L"Contacts"},
        {L"9.0.0.2711", L"\\\\Mailbox\\Contacts", L"Contacts"},
        {L"10.0.0.6626", L"\\\\Mailbox\\Contacts", L"\\\\Mailbox\\Contacts"},
        {L"16.0.0.4266", L"\\\\Mailbox\\Contacts", L"\\\\Mailbox\\Contacts"},
        {L"16.0.0.4266", L"00AA", L"Contacts"},  // a path that is the entry id shows the name
        {L"16.0.0.4266", L"00aa", L"00aa"},      // compared exactly
    };
    for (const auto& c : cases) {
        orv::outlook::detail::ResetOutlookVersion();
        if (c.version) SetOutlookVersion(c.version);
        folder->texts[0xFA78] = c.path;
        EXPECT_EQ(CString(c.shown), GetFolderPath(folder)) << (c.version ? c.version : L"-") << " " << c.path;
    }
    EXPECT_TRUE(GetFolderPath(nullptr).IsEmpty());
    orv::outlook::detail::ResetOutlookVersion();
    folder->Release();
}

class OpenFolderTest : public OutlookTest {
protected:
    void SetUp() override {
        OutlookTest::SetUp();
        m_app = std::make_unique<COVApp>(L"OpenFolderTest");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        m_app.reset();
        OutlookTest::TearDown();
    }
    // An entry for `folder` as the database page fills it.
    void Fill(CFolderLink& link, const Obj& folder) {
        BSTR store = SysAllocString(folder.text(L"StoreID").c_str());
        link.SetEntryIDs(folder.text(L"EntryID").c_str(), store);
        SysFreeString(store);
        link.m_folderPath = folder.text(L"FolderPath").c_str();
    }
    std::unique_ptr<COVApp> m_app;
};

TEST_F(OpenFolderTest, OpensTheFolderOfTheEntry) {
    Obj contacts = Folder(orv::outlook::olFolderContacts);
    IDispatch* added = nullptr;
    ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(contacts.get(), L"Customers", orv::outlook::olContactItem, &added));
    Obj customers(added);
    CFolderLink link;
    Fill(link, customers);
    IDispatch* opened = nullptr;
    ASSERT_TRUE(link.OpenFolder(&opened, ns.get()));
    Obj folder(opened);
    EXPECT_EQ(customers.text(L"EntryID"), folder.text(L"EntryID"));
    EXPECT_EQ(L"Customers", folder.text(L"Name"));
    SetOutlookVersion(L"16.0.0.4266");
    EXPECT_EQ(CString(customers.text(L"FolderPath").c_str()), GetFolderPath(folder.get()));
    orv::outlook::detail::ResetOutlookVersion();
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());

    EXPECT_FALSE(link.OpenFolder(&opened, nullptr));  // no namespace: none, no message
    EXPECT_EQ(nullptr, opened);
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

TEST_F(OpenFolderTest, DeletedFolderShowsMessage22059Once) {
    Obj contacts = Folder(orv::outlook::olFolderContacts);
    IDispatch* added = nullptr;
    ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(contacts.get(), L"Old", orv::outlook::olContactItem, &added));
    Obj old(added);
    CFolderLink link;
    Fill(link, old);
    link.m_sharedUser = L"Ann";
    link.m_folderPath = L"Old";
    ASSERT_EQ(S_OK, old.call(L"Delete"));

    CString pattern;
    ASSERT_TRUE(m_app->LoadMessageText(pattern, IDS_CANT_OPEN_FOLDER));  // the module's own text
    EXPECT_EQ(CString(L"Can't open folder %s.Outlook Error:%s"), pattern);
    IDispatch* opened = reinterpret_cast<IDispatch*>(1);
    EXPECT_FALSE(link.OpenFolder(&opened, ns.get()));
    EXPECT_EQ(nullptr, opened);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(1u, shown.size());
    const std::wstring prefix = L"Can't open folder (Shared)Ann\\Old.Outlook Error:";
    EXPECT_EQ(prefix, shown[0].text.substr(0, prefix.size())) << std::string(shown[0].text.begin(), shown[0].text.end());
    EXPECT_GT(shown[0].text.size(), prefix.size());  // the error's text follows
    EXPECT_EQ(MB_ICONERROR, shown[0].type & MB_ICONMASK);
}

}  // namespace
}  // namespace oltest
