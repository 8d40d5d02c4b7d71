// A connected Itemhold object on every driver for the runs over a whole folder: an emulated
// task folder "Linked" whose Subject is linked to the column title of table tasks (key id),
// the recording sink advised, and helpers to add items and rows and read the sink's messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "folderlink_writer.h"
#include "framework/data/dbconnection.h"
#include "framework/data/fieldinfo.h"
#include "framework/outlook/olversion.h"
#include "itemhold/itemholdobj.h"
#include "outlook/olinterfaces.h"
#include "itemhold_sink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace orvtest {

class ConnectedFolderTest : public DbBackendTest {
protected:
    static constexpr LONG kInfo = -1;
    static constexpr LONG kWarning = 1;
    static constexpr LONG kError = 2;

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
        m_profile = "runs_" + std::to_string(reinterpret_cast<uintptr_t>(this));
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
        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK,
                  orv::outlook::test::AddFolder(m_ns.obj(L"GetDefaultFolder", {LONG(orv::outlook::olFolderInbox)}).get(),
                                                L"Linked", orv::outlook::olTaskItem, &folder));
        m_folder = oltest::Obj(folder);
        m_entryId = m_folder.text(L"EntryID");

        ASSERT_NO_FATAL_FAILURE(Connect(m_db));
        Exec(L"CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), status VARCHAR(20))");
        m_link = std::make_unique<FolderLinkWriter>(m_entryId.c_str());
        m_link->Link(Dsn(), L"tasks");
        m_link->Field(L"Subject", L"title", 12, 50);
        m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT MAX(id)+1 FROM tasks");

        ASSERT_EQ(CComObject<itemhold::CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_cookie = AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    void TearDown() override {
        if (m_object) {
            if (m_object->IsConnected()) m_object->Disconnect();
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

    // Connects the object to the folder link at the message level; the settings array first
    // when given (SetSettings positions, "1" on).
    HRESULT ConnectObject(int level = 0) {
        BSTR id = SysAllocString(m_entryId.c_str());
        BSTR source = SysAllocString(Dsn());
        BSTR table = SysAllocString(L"tasks");
        BSTR login = SysAllocString(User());
        BSTR password = SysAllocString(Password());
        const HRESULT hr = m_object->Connect(m_folder.get(), &id, &source, &table, &login, &password, level);
        for (BSTR b : {id, source, table, login, password}) SysFreeString(b);
        return hr;
    }
    // SetSettings with the positions given switched on.
    HRESULT Settings(std::initializer_list<int> on) {
        CStringArray values;
        for (int i = 0; i < itemhold::kSettingsCount; ++i) values.Add(L"0");
        for (int position : on) values[position] = L"1";
        VARIANT v;
        VariantInit(&v);
        StringArrayToVariant(values, &v);
        const HRESULT hr = m_object->SetSettings(&v);
        VariantClear(&v);
        return hr;
    }

    // A saved task of the linked folder.
    oltest::Obj AddTask(const wchar_t* subject) {
        oltest::Obj item = m_folder.obj(L"Items").obj(L"Add", {_variant_t(LONG(orv::outlook::olTaskItem))});
        EXPECT_EQ(item.put(L"Subject", _variant_t(subject)), S_OK);
        item.call(L"Save");
        return item;
    }

    // The texts of the SetMessage events of a status, in order.
    std::vector<std::wstring> Messages(LONG status) const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETMESSAGE && call.args.size() == 2 && call.args[0].number == status)
                texts.push_back(call.args[1].text);
        return texts;
    }
    // The texts of the status events, in order.
    std::vector<std::wstring> Statuses() const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETSTATUSMESSAGE && !call.args.empty()) texts.push_back(call.args[0].text);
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
    MAPIFolder* Folder() const {
        MAPIFolder* folder = nullptr;
        m_folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&folder));
        if (folder) folder->Release();  // the test's reference keeps it
        return folder;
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
