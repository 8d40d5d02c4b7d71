// An Itemhold object connected to a folder link on every driver, for the tests of Connect and of
// the runs: an emulated memory profile with its application, a task folder "Linked" below the
// inbox linked to the table tasks (id key, title from Subject; run_log(note) beside it for the
// link's statements), the object with a recording sink, and the helpers to connect the object,
// run statements beside it and read what it raised.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "folderlink_writer.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/olversion.h"
#include "itemhold/itemholdobj.h"
#include "itemhold_sink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace orvtest {

class ConnectedItemholdTest : public DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<CTestItemholdApp>();
        ASSERT_TRUE(m_app->InitInstance());
        MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
        ASSERT_EQ(S_OK, MAPIInitialize(&init));
        m_mapiUp = true;
        m_profile = "connect_" + std::to_string(reinterpret_cast<uintptr_t>(this));
        ASSERT_EQ(S_OK, orv::mapi::test::CreateMemoryProfile(m_profile));
        // The host's side of a running session: the store of the linked folder (its owner is read
        // for the placeholders) and the Outlook version.
        ASSERT_EQ(S_OK, orv::mapi::test::Logon(m_profile, &m_session));
        ASSERT_EQ(S_OK, orv::mapi::test::OpenDefaultStore(m_session, &m_store));
        SetFolderStoreOpener([this](const CString&) -> IMsgStore* {
            m_store->AddRef();
            return m_store;
        });
        orv::outlook::detail::ResetOutlookVersion();
        SetOutlookVersion(L"16.0.0.0");
        IDispatch* application = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::CreateApplication(m_profile, &application));
        m_outlook = oltest::Obj(application);
        m_ns = m_outlook.obj(L"GetNamespace", {L"MAPI"});
        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(m_ns.obj(L"GetDefaultFolder", {LONG(orv::outlook::olFolderInbox)}).get(),
                                            L"Linked", orv::outlook::olTaskItem, &folder));
        m_folder = oltest::Obj(folder);
        m_entryId = m_folder.text(L"EntryID");

        ASSERT_NO_FATAL_FAILURE(Connect(m_db));
        Exec(L"CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
        Exec(L"CREATE TABLE run_log (note VARCHAR(20))");

        m_link = std::make_unique<FolderLinkWriter>(m_entryId.c_str());
        m_link->Link(Dsn(), L"tasks");
        m_link->Field(L"Subject", L"title", 12, 50);
        m_link->KeyColumn(L"id", 4, 4, 1, 1);
        m_link->Text(L"EndSQLCmd", L"INSERT INTO run_log VALUES ('{OUTLOOK_FOLDER_NAME}')");

        ASSERT_EQ(CComObject<itemhold::CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_cookie = orvtest::AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    void TearDown() override {
        if (m_object) {
            AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
            m_object->Release();
        }
        m_link.reset();
        m_folder = oltest::Obj();
        m_ns = oltest::Obj();
        m_outlook = oltest::Obj();
        m_db.Disconnect();
        SetFolderStoreOpener(nullptr);
        orv::outlook::detail::ResetOutlookVersion();
        if (m_store) m_store->Release();
        if (m_session) {
            m_session->Logoff(0, 0, 0);
            m_session->Release();
        }
        if (!m_profile.empty()) orv::mapi::test::DropMemoryProfile(m_profile);
        if (m_mapiUp) MAPIUninitialize();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }

    void Exec(const CString& sql) {
        ASSERT_TRUE(m_db.ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql.GetString());
        m_db.CloseStatement();
    }
    CString Scalar(const CString& sql) {
        EXPECT_TRUE(m_db.ExecDirect(sql)) << orv::WideToUtf8(sql.GetString());
        CString text;
        if (m_db.FetchNext()) m_db.GetColumnText(1, text, DBFT_VARCHAR);
        while (m_db.FetchNext()) {
        }
        m_db.CloseStatement();
        return text;
    }

    // Connect through the object as the database interface calls it.
    HRESULT ConnectObject(int level, const CString& dataSource, const CString& table, IDispatch* folder) {
        BSTR id = SysAllocString(m_entryId.c_str());
        BSTR source = SysAllocString(dataSource);
        BSTR tableName = SysAllocString(table);
        BSTR login = SysAllocString(User());
        BSTR password = SysAllocString(Password());
        const HRESULT hr = m_object->Connect(folder, &id, &source, &tableName, &login, &password, level);
        for (BSTR b : {id, source, tableName, login, password}) SysFreeString(b);
        return hr;
    }
    HRESULT ConnectObject(int level = 0) { return ConnectObject(level, Dsn(), L"tasks", m_folder.get()); }

    // The texts of the SetMessage events of a status, in order.
    std::vector<std::wstring> Messages(LONG status) const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETMESSAGE && call.args.size() == 2 && call.args[0].number == status)
                texts.push_back(call.args[1].text);
        return texts;
    }
    // The rich error description the object set.
    static std::wstring ErrorDescription() {
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) != S_OK || !info) return L"";
        BSTR text = nullptr;
        info->GetDescription(&text);
        std::wstring description = text ? text : L"";
        SysFreeString(text);
        info->Release();
        return description;
    }
    // A saved task item of a folder with a subject.
    oltest::Obj SavedItem(const oltest::Obj& folder, const wchar_t* subject) {
        oltest::Obj item = folder.obj(L"Items").obj(L"Add", {LONG(orv::outlook::olTaskItem)});
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        return item;
    }
    std::wstring TempPath(const wchar_t* name) const {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orv_connect_" + m_profile);
        std::filesystem::create_directories(dir);
        return (dir / name).wstring();
    }

    std::unique_ptr<CTestItemholdApp> m_app;
    bool m_mapiUp = false;
    std::string m_profile;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    oltest::Obj m_outlook, m_ns, m_folder;
    std::wstring m_entryId;
    CODBCObject m_db;
    std::unique_ptr<FolderLinkWriter> m_link;
    CComObject<itemhold::CItemhold>* m_object = nullptr;
    RecordingSink m_sink;
    DWORD m_cookie = 0;
};

}  // namespace orvtest
