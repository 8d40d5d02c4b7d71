// A connected Itemhold object for the synchronisation runs, on every driver: an emulated folder
// (tasks by default) linked to the table "runs" (id INTEGER key, title VARCHAR(50) linked to
// the item's Subject), a recording event sink, and helpers to fill the table and the folder,
// read the items with their stored keys and set the positional options.
//
//   class MyRun : public orvtest::RunTest {};
//   TEST_P(MyRun, Case) {
//       AddRow(1, L"first");
//       ASSERT_EQ(ConnectObject(), S_OK);
//       ... m_object->LoadAll(Folder()) ...
//       EXPECT_EQ(ItemsByKey(), (std::map<std::wstring, std::wstring>{{L"1", L"first"}}));
//   }
//   ORV_DB_SUITE(MyRun);
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "folderlink_writer.h"
#include "framework/core/adminoptions.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "itemhold_sink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace orvtest {

namespace olrun = orv::outlook;

// An item of the folder as a test sees it.
struct RunItem {
    std::wstring entryId;
    std::wstring subject;
    std::wstring keyNames;   // the stored key ("" when the item has none)
    std::wstring keyValues;
};

class RunTest : public DbBackendTest {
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
        m_profile = "run_" + std::to_string(reinterpret_cast<uintptr_t>(this));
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
        ASSERT_EQ(S_OK, olrun::CreateApplication(m_profile, &application));
        m_outlook = oltest::Obj(application);
        m_ns = m_outlook.obj(L"GetNamespace", {L"MAPI"});
        // The administrator options of the runs as a fresh profile has them (unset).
        for (const wchar_t* option : {L"BlockCountSQLStmt", L"ForceDBCursor", L"RowsetSize", L"DEBUG"})
            AfxGetApp()->WriteProfileInt(GetAdminOptionsSection(), option, option[0] == L'F' ? -1 : 0);
        ASSERT_NO_FATAL_FAILURE(Connect(m_db));
        Exec(L"CREATE TABLE runs (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
        ASSERT_NO_FATAL_FAILURE(UseFolder(olrun::olTaskItem, L"Linked"));
    }
    void TearDown() override {
        ReleaseObject();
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

    // A new folder of the item type below the inbox, linked to "runs", with a new object.
    void UseFolder(LONG itemType, const wchar_t* name) {
        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK, olrun::test::AddFolder(m_ns.obj(L"GetDefaultFolder", {LONG(olrun::olFolderInbox)}).get(),
                                                name, itemType, &folder));
        m_folder = oltest::Obj(folder);
        m_entryId = m_folder.text(L"EntryID");
        m_link = std::make_unique<FolderLinkWriter>(m_entryId.c_str());
        m_link->Link(Dsn(), L"runs");
        m_link->Field(L"Subject", L"title", 12, 50);
        m_link->KeyColumn(L"id", 4, 4, 1, 1);
        ReleaseObject();
        ASSERT_EQ(CComObject<itemhold::CItemhold>::CreateInstance(&m_object), S_OK);
        m_object->AddRef();
        m_cookie = AdviseSink(m_object->GetUnknown(), m_sink);
        ASSERT_NE(m_cookie, 0u);
    }
    void ReleaseObject() {
        if (!m_object) return;
        AtlUnadvise(m_object->GetUnknown(), DIID__IItemholdEvents, m_cookie);
        m_object->Release();
        m_object = nullptr;
    }

    // Connect through the object as the database interface calls it.
    HRESULT ConnectObject(int level = 0) {
        BSTR id = SysAllocString(m_entryId.c_str());
        BSTR source = SysAllocString(Dsn());
        BSTR table = SysAllocString(L"runs");
        BSTR login = SysAllocString(User());
        BSTR password = SysAllocString(Password());
        const HRESULT hr = m_object->Connect(m_folder.get(), &id, &source, &table, &login, &password, level);
        for (BSTR b : {id, source, table, login, password}) SysFreeString(b);
        return hr;
    }
    // The folder as the runs take it (the reference stays with the fixture).
    MAPIFolder* Folder() {
        MAPIFolder* typed = nullptr;
        if (FAILED(m_folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed)))) return nullptr;
        typed->Release();
        return typed;
    }

    // The positional options: every position off but the given ones.
    void SetOptions(std::initializer_list<int> on) {
        CStringArray values;
        for (int i = 0; i < itemhold::kSettingsCount; ++i) values.Add(L"0");
        for (int position : on) values[position] = L"1";
        VARIANT settings;
        VariantInit(&settings);
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(values.GetSize()));
        for (LONG i = 0; i < static_cast<LONG>(values.GetSize()); ++i) {
            BSTR text = SysAllocString(values[i]);
            SafeArrayPutElement(array, &i, text);
            SysFreeString(text);
        }
        settings.vt = VT_ARRAY | VT_BSTR;
        settings.parray = array;
        ASSERT_EQ(m_object->SetSettings(&settings), S_OK);
        VariantClear(&settings);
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
    void AddRow(int id, const wchar_t* title) {
        CString sql;
        sql.Format(L"INSERT INTO runs (id, title) VALUES (%d, '%s')", id, title);
        Exec(sql);
    }

    // A saved item of the folder with a subject and, when names are given, a stored key.
    std::wstring AddItem(const wchar_t* subject, const wchar_t* keyNames = nullptr, const wchar_t* keyValues = nullptr,
                         LONG sensitivity = 0) {
        oltest::Obj item = m_folder.obj(L"Items").obj(L"Add");
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        if (sensitivity) EXPECT_EQ(S_OK, item.put(L"Sensitivity", sensitivity));
        EXPECT_EQ(S_OK, item.call(L"Save"));
        if (keyNames) {
            TestSession session;
            itemhold::COutlookItemWrapper wrapper(&session);
            item.get()->AddRef();
            wrapper.AttachDispatch(item.get());
            BOOL written = FALSE;
            ULONG namesTag = 0, valuesTag = 0;
            CString error;
            EXPECT_TRUE(wrapper.WritePrimKeyProps(keyNames, keyValues, written, namesTag, valuesTag, error));
            wrapper.CommitMapiObject(TRUE);
        }
        return item.text(L"EntryID");
    }

    // Every item of the folder with its stored key, in the folder's order.
    std::vector<RunItem> Items() {
        std::vector<RunItem> items;
        oltest::Obj collection = m_folder.obj(L"Items");
        const LONG count = collection.get(L"Count").value.lVal;
        for (LONG i = 1; i <= count; ++i) {
            oltest::Obj item = collection.obj(L"Item", {i});
            RunItem seen;
            seen.entryId = item.text(L"EntryID");
            seen.subject = item.text(L"Subject");
            TestSession session;
            itemhold::COutlookItemWrapper wrapper(&session);
            item.get()->AddRef();
            wrapper.AttachDispatch(item.get());
            if (wrapper.OpenMapiObject()) {
                CString names, values;
                ULONG namesTag = 0, valuesTag = 0;
                if (ReadPrimKeyProps(wrapper.GetMapiMessage(), names, values, namesTag, valuesTag)) {
                    seen.keyNames = names.GetString();
                    seen.keyValues = values.GetString();
                }
                wrapper.CommitMapiObject(FALSE);
            }
            items.push_back(seen);
        }
        return items;
    }
    // Key value -> subject of the keyed items; the unkeyed ones under "" (subjects joined by ",").
    std::map<std::wstring, std::wstring> ItemsByKey() {
        std::map<std::wstring, std::wstring> byKey;
        for (const RunItem& item : Items()) {
            std::wstring& entry = byKey[item.keyValues];
            entry += entry.empty() ? item.subject : L"," + item.subject;
        }
        return byKey;
    }

    // The texts of the SetMessage events of a status, in order.
    std::vector<std::wstring> Messages(LONG status) const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETMESSAGE && call.args.size() == 2 && call.args[0].number == status)
                texts.push_back(call.args[1].text);
        return texts;
    }
    std::vector<std::wstring> StatusTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETSTATUSMESSAGE && call.args.size() == 1) texts.push_back(call.args[0].text);
        return texts;
    }
    // The maxima of the progress-range events, in order.
    std::vector<LONG> ProgressRanges() const {
        std::vector<LONG> ranges;
        for (const auto& call : m_sink.calls)
            if (call.id == DISPID_EVENT_SETPROGRESSRANGE && call.args.size() == 2) ranges.push_back(call.args[0].number);
        return ranges;
    }
    static bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
        for (const auto& t : texts)
            if (t == text) return true;
        return false;
    }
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

    // A session data of the helpers above (keys on the items).
    class TestSession : public itemhold::CSyncSessionData {
    public:
        CExchangeFolderInfo* GetFolderInfo() override { return &m_info; }
        const COutlookUserInfo* GetOutlookUserInfo() override { return &m_user; }
        BOOL StorePrimKeys(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, BOOL& changed) override {
            changed = FALSE;
            return FALSE;
        }
        BOOL ReadPrimKeys(LPCTSTR, CString&, CString&) override { return FALSE; }
        CExchangeFolderInfo m_info;
        COutlookUserInfo m_user;
    };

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
