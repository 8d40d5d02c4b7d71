// A connected Itemhold object on every driver for the store side of a run: an emulated folder
// (tasks unless the suite asks for another item type), a table the test creates, the folder
// link written for it, the object connected through Connect with a recording sink, and helpers
// to make items, read their stored keys and run statements beside the module.
//
//   class MySuite : public orvtest::StoreItemTest {};
//   TEST_P(MySuite, Case) {
//       CreateTable(L"CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
//       Link(L"tasks").Field(L"Subject", L"title", 12, 50);
//       m_link->KeyColumn(L"id", 4, 4, 1, 1, L"SELECT 7");
//       ASSERT_EQ(ConnectObject(), S_OK);
//       Obj task = NewItem(L"First");
//       EXPECT_EQ(m_object->StoreItem(task.get(), FALSE), S_OK);
//   }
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
#include "itemhold/itemwrapper.h"
#include "itemhold_sink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace orvtest {

class StoreItemTest : public DbBackendTest {
protected:
    static constexpr LONG kWarning = 1;
    static constexpr LONG kError = 2;

    // The item type of the linked folder.
    virtual LONG FolderItemType() const { return orv::outlook::olTaskItem; }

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
        m_profile = "store_" + std::to_string(reinterpret_cast<uintptr_t>(this));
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
        m_inbox = m_ns.obj(L"GetDefaultFolder", {LONG(orv::outlook::olFolderInbox)});
        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK, orv::outlook::test::AddFolder(m_inbox.get(), L"Linked", FolderItemType(), &folder));
        m_folder = oltest::Obj(folder);
        m_entryId = m_folder.text(L"EntryID");
        ASSERT_NO_FATAL_FAILURE(Connect(m_db));
        // The profile outlives a test: what one test switched on is off again for the next.
        FolderLinkWriter::AdminOption(L"DEBUG", 0);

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
        m_inbox = oltest::Obj();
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

    // The folder link of the folder to `table`.
    FolderLinkWriter& Link(const wchar_t* table) {
        m_table = table;
        m_link = std::make_unique<FolderLinkWriter>(m_entryId.c_str());
        m_link->Link(Dsn(), table);
        return *m_link;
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
    // The rows of a query, each as its column texts joined by "|".
    std::vector<std::wstring> Rows(const CString& sql, int columns) {
        std::vector<std::wstring> rows;
        EXPECT_TRUE(m_db.ExecDirect(sql)) << orv::WideToUtf8(sql.GetString());
        while (m_db.FetchNext()) {
            std::wstring row;
            for (int c = 1; c <= columns; ++c) {
                CString text;
                m_db.GetColumnText(c, text, DBFT_VARCHAR);
                if (c > 1) row += L"|";
                row += text.GetString();
            }
            rows.push_back(row);
        }
        m_db.CloseStatement();
        return rows;
    }

    HRESULT ConnectObject(int level = 0) {
        BSTR id = SysAllocString(m_entryId.c_str());
        BSTR source = SysAllocString(Dsn());
        BSTR tableName = SysAllocString(m_table.c_str());
        BSTR login = SysAllocString(User());
        BSTR password = SysAllocString(Password());
        const HRESULT hr = m_object->Connect(m_folder.get(), &id, &source, &tableName, &login, &password, level);
        for (BSTR b : {id, source, tableName, login, password}) SysFreeString(b);
        return hr;
    }

    // Sets the SetSettings positions given as "1" (all others "0").
    void SetOptions(std::initializer_list<int> on) {
        std::vector<std::wstring> entries(16, L"0");
        for (int position : on) entries[static_cast<size_t>(position)] = L"1";
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 16);
        for (LONG i = 0; i < 16; ++i) {
            BSTR text = SysAllocString(entries[static_cast<size_t>(i)].c_str());
            SafeArrayPutElement(array, &i, text);
            SysFreeString(text);
        }
        VARIANT settings;
        VariantInit(&settings);
        settings.vt = VT_ARRAY | VT_BSTR;
        settings.parray = array;
        ASSERT_EQ(m_object->SetSettings(&settings), S_OK);
        VariantClear(&settings);
    }

    // A saved item of the folder with the subject.
    oltest::Obj NewItem(const wchar_t* subject) {
        oltest::Obj item = m_folder.obj(L"Items").obj(L"Add");
        EXPECT_EQ(item.put(L"Subject", _variant_t(subject)), S_OK);
        EXPECT_EQ(item.call(L"Save"), S_OK);
        return item;
    }
    LONG ItemCount() { return static_cast<LONG>(m_folder.obj(L"Items").get(L"Count").value.lVal); }

    // The key the object reads for the item ("names=values", empty when it has none).
    std::wstring StoredKey(const oltest::Obj& item) {
        itemhold::COutlookItemWrapper wrapper(m_object);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get(), TRUE);
        CString names, values;
        if (!m_object->ReadItemKeys(&wrapper, names, values)) return L"";
        if (names.IsEmpty() && values.IsEmpty()) return L"";
        return std::wstring(names.GetString()) + L"=" + values.GetString();
    }
    // Writes the item's key as another run would have left it.
    void GiveKey(const oltest::Obj& item, const wchar_t* names, const wchar_t* values) {
        itemhold::COutlookItemWrapper wrapper(m_object);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get(), TRUE);
        BOOL changed = FALSE;
        ASSERT_TRUE(m_object->WriteItemKeys(&wrapper, names, values, changed));
        wrapper.CommitMapiObject(TRUE);
    }

    // The texts of the SetMessage events of a status, in order.
    std::vector<std::wstring> Messages(LONG status) const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETMESSAGE && call.args.size() == 2 && call.args[0].number == status)
                texts.push_back(call.args[1].text);
        return texts;
    }
    std::vector<std::wstring> Statuses() const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETSTATUSMESSAGE && !call.args.empty()) texts.push_back(call.args[0].text);
        return texts;
    }
    static std::string Joined(const std::vector<std::wstring>& texts) {
        std::wstring all;
        for (const auto& t : texts) all += t + L"\n";
        return orv::WideToUtf8(all);
    }
    // A store's result.
    static void ExpectStored(HRESULT hr) { EXPECT_EQ(hr, S_OK); }

    std::unique_ptr<CTestItemholdApp> m_app;
    bool m_mapiUp = false;
    std::string m_profile;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    oltest::Obj m_outlook, m_ns, m_inbox, m_folder;
    std::wstring m_entryId;
    std::wstring m_table;
    CODBCObject m_db;
    std::unique_ptr<FolderLinkWriter> m_link;
    CComObject<itemhold::CItemhold>* m_object = nullptr;
    RecordingSink m_sink;
    DWORD m_cookie = 0;
};

}  // namespace orvtest
