// A connected Itemhold object for the database tests of the change loads and the per-item
// deletes: a task folder linked to the table "tasks" with the two key columns id (integer) and
// code (text), Subject linked to title, a start statement that leaves a line in run_log, and a
// sink that answers the check-list question as scripted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "dbchanges_fixture.h"
#include "folderlink_writer.h"
#include "framework/data/dbconnection.h"
#include "framework/data/fieldinfo.h"
#include "framework/outlook/olversion.h"
#include "itemhold/itemholdobj.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace orvtest {

class ChangeRunDbTest : public DbBackendTest {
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
        m_profile = "changes_" + std::to_string(reinterpret_cast<uintptr_t>(this));
        ASSERT_EQ(S_OK, orv::mapi::test::CreateMemoryProfile(m_profile));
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
        m_folder = m_ns.obj(L"GetDefaultFolder", {LONG(orv::outlook::olFolderTasks)});
        m_entryId = m_folder.text(L"EntryID");
        m_storeId = m_folder.text(L"StoreID");

        ASSERT_NO_FATAL_FAILURE(Connect(m_db));
        Exec(L"CREATE TABLE tasks (id INTEGER NOT NULL, code VARCHAR(40) NOT NULL, title VARCHAR(50), "
             L"PRIMARY KEY (id, code))");
        Exec(L"CREATE TABLE run_log (note VARCHAR(20))");

        m_link = std::make_unique<FolderLinkWriter>(m_entryId.c_str());
        m_link->Link(Dsn(), L"tasks");
        m_link->Field(L"Subject", L"title", 12, 50);
        m_link->KeyColumn(L"id", 4, 4, 1, 1);
        m_link->KeyColumn(L"code", 12, 40, 1, 1);
        m_link->Text(L"StartSQLCmd", L"INSERT INTO run_log VALUES ('start')");

        ASSERT_EQ(CComObject<itemhold::CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_cookie = AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    void TearDown() override {
        if (m_object) {
            m_object->Disconnect();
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
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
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
    // The rows of the table as "id/code", ordered.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        EXPECT_TRUE(m_db.ExecDirect(L"SELECT id, code FROM tasks ORDER BY id, code"));
        while (m_db.FetchNext()) {
            CString id, code;
            m_db.GetColumnText(1, id, DBFT_VARCHAR);
            m_db.GetColumnText(2, code, DBFT_VARCHAR);
            rows.push_back(std::wstring(id.GetString()) + L"/" + code.GetString());
        }
        m_db.CloseStatement();
        return rows;
    }

    // Keys in a key file of the test's own directory.
    void UseKeyFile() {
        m_dir = std::filesystem::temp_directory_path() / ("orv_changes_" + m_profile);
        std::filesystem::create_directories(m_dir);
        m_link->Number(L"PrimKeyStoreType", 1);
        m_link->Text(L"PrimKeyFile", (m_dir / L"keys.ov").wstring().c_str());
    }

    // Connects the object as the database interface does, with the settings' positions on.
    HRESULT ConnectObject(std::initializer_list<int> options, int level = 0) {
        HRESULT hr = ApplySettings(*m_object, options);
        if (hr != S_OK) return hr;
        BSTR id = SysAllocString(m_entryId.c_str());
        BSTR source = SysAllocString(Dsn());
        BSTR table = SysAllocString(L"tasks");
        BSTR login = SysAllocString(User());
        BSTR password = SysAllocString(Password());
        hr = m_object->Connect(m_folder.get(), &id, &source, &table, &login, &password, level);
        for (BSTR b : {id, source, table, login, password}) SysFreeString(b);
        return hr;
    }

    // A VARIANT holding the texts as an array.
    static _variant_t Texts(std::initializer_list<const wchar_t*> texts) {
        CStringArray items;
        for (const wchar_t* t : texts) items.Add(t);
        _variant_t v;
        StringArrayToVariant(items, &v);
        return v;
    }

    std::unique_ptr<CTestItemholdApp> m_app;
    bool m_mapiUp = false;
    std::string m_profile;
    std::filesystem::path m_dir;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    oltest::Obj m_outlook, m_ns, m_folder;
    std::wstring m_entryId, m_storeId;
    CODBCObject m_db;
    std::unique_ptr<FolderLinkWriter> m_link;
    CComObject<itemhold::CItemhold>* m_object = nullptr;
    CheckItSink m_sink;
    DWORD m_cookie = 0;
};

}  // namespace orvtest
