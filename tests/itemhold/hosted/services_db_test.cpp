// What the item module's own code calls works whatever program hosts it: the module is
// registered and created by its class id as the main command loads it, and registers at its
// start the Outlook services (the linked folder's owner for the placeholders, read through the
// running Outlook) and the crypto class of the stored passwords. Nothing of that is registered
// by this program: the stored password is written with the class registered and revoked again
// before the module loads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/winapp.h"
#include "com/comruntime.h"
#include "crypto/velmcrypto.h"
#include "framework/core/storedpassword.h"
#include "framework/data/odbcobject.h"
#include "support/folderlink_writer.h"
#include "itemhold/interfaces.h"
#include "support/itemhold_sink.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/com_server.h"
#include "support/db_backend_test.h"
#include "support/scoped_home.h"

namespace {

namespace ol = orv::outlook;
using oltest::Obj;

using orvtest::kWarning;
using orvtest::kError;

// The configuration side's profile, which the module shares (registry key and name).
class ConfigApp : public CWinApp {
public:
    ConfigApp() : CWinApp(L"Orvantis") {}
    BOOL InitInstance() override {
        SetRegistryKey(L"Velmora");
        return CWinApp::InitInstance();
    }
};

// A task folder "Linked" of a mailbox whose owner is Jane Roe (jane@example.com), linked to the
// table tasks (id, title <- Subject, owner); the table holds a row of Jane's, one of Bob's and
// one without an owner. The Outlook application runs (registered as the running one).
class HostedItemhold : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("hosted");
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        m_com = true;
        m_config = std::make_unique<ConfigApp>();
        m_config->InitInstance();
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_mapi = true;
        m_profile = oltest::UniqueName("hosted");
        ASSERT_EQ(S_OK, orv::mapi::test::CreateMemoryProfile(m_profile));
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, m_session.put()));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(m_session.get(), m_store.put()));
        IDispatch* application = nullptr;
        ASSERT_EQ(S_OK, ol::CreateApplication(m_profile, &application));
        m_app = Obj(application);
        ASSERT_EQ(S_OK, ol::test::SetVersion(application, L"16.0.0.0"));
        m_ns = m_app.obj(L"GetNamespace", {L"MAPI"});
        ASSERT_EQ(S_OK, ol::RegisterRunningApplication(application, &m_running));
        ASSERT_NO_FATAL_FAILURE(SetStoreOwner());

        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK, ol::test::AddFolder(m_ns.obj(L"GetDefaultFolder", {LONG(ol::olFolderInbox)}).get(),
                                            L"Linked", ol::olTaskItem, &folder));
        m_folder = Obj(folder);
        m_entryId = m_folder.text(L"EntryID");

        Connect(m_db);
        Exec(L"CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), owner VARCHAR(80))");
        Exec(L"INSERT INTO tasks VALUES (1, 'Jane''s task', 'jane@example.com')");
        Exec(L"INSERT INTO tasks VALUES (2, 'Bob''s task', 'bob@example.com')");
        Exec(L"INSERT INTO tasks VALUES (3, 'Nobody''s task', '')");
        orvtest::FolderLinkWriter link(m_entryId.c_str());
        link.Link(Dsn(), L"tasks");
        link.Field(L"Subject", L"title", 12, 50);
        link.KeyColumn(L"id", 4, 4, 1, 1);
    }
    void TearDown() override {
        if (m_itemhold) {
            if (m_cookie) AtlUnadvise(m_itemhold, DIID__IItemholdEvents, m_cookie);
            m_itemhold->Release();
        }
        m_folder = Obj();
        m_ns = Obj();
        if (m_running) RevokeActiveObject(m_running, nullptr);
        m_app = Obj();
        m_db.Disconnect();
        m_store.reset();
        if (m_session) m_session->Logoff(0, 0, 0);
        m_session.reset();
        if (!m_profile.empty()) orv::mapi::test::DropMemoryProfile(m_profile);
        if (m_mapi) MAPIUninitialize();
        if (m_config) m_config->ExitInstance();
        m_config.reset();
        if (m_com) {
            RevokeCryptoClass();
            CoFreeUnusedLibraries();
            CoUninitialize();
        }
        m_home.reset();
        DbBackendTest::TearDown();
    }

    // The mailbox's owner: Jane Roe, with the entry id of her address-book entry.
    void SetStoreOwner() {
        Obj recipient = m_ns.obj(L"CreateRecipient", {L"Jane Roe <jane@example.com>"});
        ASSERT_EQ(S_OK, recipient.call(L"Resolve"));
        std::wstring hex = recipient.obj(L"AddressEntry").text(L"ID");
        std::vector<BYTE> ownerId(hex.size() / 2);
        ASSERT_TRUE(FBinFromHex(hex.data(), ownerId.data()));
        SPropValue props[2]{};
        props[0].ulPropTag = PR_MAILBOX_OWNER_NAME_A;
        props[0].Value.lpszA = const_cast<char*>("Jane Roe");
        props[1].ulPropTag = PR_MAILBOX_OWNER_ENTRYID;
        props[1].Value.bin.cb = static_cast<ULONG>(ownerId.size());
        props[1].Value.bin.lpb = ownerId.data();
        ASSERT_EQ(S_OK, m_store->SetProps(2, props, nullptr));
        ASSERT_EQ(S_OK, m_store->SaveChanges(KEEP_OPEN_READWRITE));
    }

    // The attachment table task_files linked with a data source of its own (the test's, under
    // its login) and its password stored encrypted, written as the configuration program writes
    // it, with the crypto class of its own process, revoked again (the SQLite3 driver, which has
    // no password, ignores the one stored).
    void LinkAttachmentsOfTheirOwnSource() {
        Exec(L"CREATE TABLE task_files (task_id INTEGER NOT NULL, att_nr INTEGER NOT NULL, file_name VARCHAR(200))");
        orvtest::FolderLinkWriter attachments((m_entryId + L"\\Attachments").c_str());
        attachments.Link(Dsn(), L"task_files");
        attachments.Text(L"Login", User());
        attachments.Number(L"AttachmentSupport", 1);
        attachments.Number(L"UseParentConnection", 0);
        attachments.Field(L"Attachment number", L"att_nr", 4, 4, 1, 0);
        attachments.Field(L"Attachment filename", L"file_name", 12, 200);
        attachments.KeyColumn(L"task_id", 4, 4, 1, 1);
        m_config->WriteProfileString(attachments.SubSection(L"ParentMappings"), L"task_id", L"id");
        const CString password = Password().IsEmpty() ? CString(L"unused") : Password();
        ASSERT_TRUE(SUCCEEDED(RegisterCryptoClass()));
        ASSERT_EQ(WriteEncryptedPassword(attachments.Section(), password), S_OK);
        RevokeCryptoClass();
    }

    // The module registered as its installer does, the object created by its class id.
    void CreateObject() {
        ASSERT_EQ(orvtest::CallModuleEntry(ITEMHOLD_MODULE_PATH, "DllRegisterServer"), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Itemhold, nullptr, CLSCTX_INPROC_SERVER, IID_IItemhold,
                                   reinterpret_cast<void**>(&m_itemhold)),
                  S_OK);
        m_cookie = orvtest::AdviseSink(m_itemhold, m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    HRESULT ConnectWithFilter(const wchar_t* filter) {
        BSTR where = SysAllocString(filter);
        VARIANT_BOOL off = VARIANT_FALSE;
        HRESULT hr = m_itemhold->SetWhereFilter(&where, &off, &off);
        SysFreeString(where);
        if (FAILED(hr)) return hr;
        BSTR id = SysAllocString(m_entryId.c_str());
        BSTR source = SysAllocString(Dsn());
        BSTR table = SysAllocString(L"tasks");
        BSTR login = SysAllocString(User());
        BSTR password = SysAllocString(Password());
        hr = m_itemhold->Connect(m_folder.get(), &id, &source, &table, &login, &password, 0);
        for (BSTR b : {id, source, table, login, password}) SysFreeString(b);
        return hr;
    }
    // The subjects of the folder's items.
    std::vector<std::wstring> Subjects() {
        std::vector<std::wstring> subjects;
        Obj items = m_folder.obj(L"Items");
        const LONG count = items.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) subjects.push_back(items.obj(L"Item", {i}).text(L"Subject"));
        return subjects;
    }
    void Exec(const CString& sql) {
        ASSERT_TRUE(m_db.ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql.GetString());
        m_db.CloseStatement();
    }
    static std::string Joined(const std::vector<std::wstring>& texts) {
        std::wstring all;
        for (const auto& t : texts) all += t + L"\n";
        return orv::WideToUtf8(all);
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    bool m_com = false, m_mapi = false;
    std::unique_ptr<ConfigApp> m_config;
    std::string m_profile;
    oltest::Ptr<IMAPISession> m_session;
    oltest::Ptr<IMsgStore> m_store;
    Obj m_app, m_ns, m_folder;
    DWORD m_running = 0;
    std::wstring m_entryId;
    CODBCObject m_db;
    IItemhold* m_itemhold = nullptr;
    orvtest::RecordingSink m_sink;
    DWORD m_cookie = 0;
};

// The owner's address comes through the running Outlook, so the filter selects Jane's row only.
TEST_P(HostedItemhold, AFilterOnTheFolderOwnersAddressLoadsTheOwnersRowsOnly) {
    ASSERT_NO_FATAL_FAILURE(CreateObject());
    ASSERT_EQ(ConnectWithFilter(L"owner = '{EXCHANGE_FOLDER_OWNER_EMAIL}'"), S_OK)
        << orvtest::ErrorDescription() << "\n" << Joined(m_sink.Messages(kError));
    EXPECT_EQ(m_itemhold->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK) << Joined(m_sink.Messages(kError));
    EXPECT_EQ(m_itemhold->Disconnect(), S_OK);
    EXPECT_TRUE(m_sink.Messages(kError).empty()) << Joined(m_sink.Messages(kError));
    EXPECT_EQ(Subjects(), std::vector<std::wstring>{L"Jane's task"});
}

// Without the owner's address the filter would read owner = '' and select another row: the
// Connect fails with its reason instead, and nothing is loaded.
TEST_P(HostedItemhold, AnOwnerThatCannotBeFoundFailsTheConnectInsteadOfWideningTheFilter) {
    RevokeActiveObject(m_running, nullptr);  // no running Outlook to ask for the address
    m_running = 0;
    ASSERT_NO_FATAL_FAILURE(CreateObject());
    EXPECT_EQ(ConnectWithFilter(L"owner = '{EXCHANGE_FOLDER_OWNER_EMAIL}'"), E_FAIL);
    const std::wstring description = orvtest::ErrorDescription();
    EXPECT_NE(description.find(L"{EXCHANGE_FOLDER_OWNER_EMAIL}"), std::wstring::npos) << orv::WideToUtf8(description);
    const auto errors = m_sink.Messages(kError);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), description);
    EXPECT_NE(m_itemhold->Load(m_folder.get(), VARIANT_FALSE, VARIANT_FALSE), S_OK);
    m_itemhold->Disconnect();
    EXPECT_TRUE(Subjects().empty());
}

// An attachment table with a data source of its own connects with the password stored for it.
TEST_P(HostedItemhold, AnAttachmentTableOfItsOwnDataSourceConnectsWithItsStoredPassword) {
    ASSERT_NO_FATAL_FAILURE(LinkAttachmentsOfTheirOwnSource());
    ASSERT_NO_FATAL_FAILURE(CreateObject());
    ASSERT_EQ(ConnectWithFilter(L""), S_OK) << orvtest::ErrorDescription();
    EXPECT_TRUE(m_sink.Messages(kError).empty()) << Joined(m_sink.Messages(kError));
    EXPECT_TRUE(m_sink.Messages(kWarning).empty()) << Joined(m_sink.Messages(kWarning));
    EXPECT_EQ(m_itemhold->Disconnect(), S_OK);
}

// A host that loads the module before it starts COM (as the main command's demo does): the
// crypto class is registered once COM runs, when the first class object is asked for.
TEST_P(HostedItemhold, AModuleLoadedBeforeItsHostStartedComStillReadsTheStoredPassword) {
    ASSERT_NO_FATAL_FAILURE(LinkAttachmentsOfTheirOwnSource());
    CoUninitialize();
    void* module = dlopen(ITEMHOLD_MODULE_PATH, RTLD_NOW);
    ASSERT_NE(module, nullptr);
    struct Unload {
        void* module;
        ~Unload() { dlclose(module); }
    } unload{module};
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_NO_FATAL_FAILURE(CreateObject());
    ASSERT_EQ(ConnectWithFilter(L""), S_OK) << orvtest::ErrorDescription();
    EXPECT_TRUE(m_sink.Messages(kError).empty()) << Joined(m_sink.Messages(kError));
    EXPECT_TRUE(m_sink.Messages(kWarning).empty()) << Joined(m_sink.Messages(kWarning));
    EXPECT_EQ(m_itemhold->Disconnect(), S_OK);
    if (m_cookie) AtlUnadvise(m_itemhold, DIID__IItemholdEvents, m_cookie);
    m_cookie = 0;
    m_itemhold->Release();
    m_itemhold = nullptr;
}

ORV_DB_SUITE(HostedItemhold);

}  // namespace
