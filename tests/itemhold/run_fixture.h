// A connected Itemhold object for the synchronisation runs, on every driver: an emulated folder
// (tasks by default) linked to the table "runs" (id INTEGER key, title VARCHAR(50) linked to
// the item's Subject), a recording event sink, and helpers to fill the table and the folder,
// read the items with their stored keys, run statements beside the object and set the
// positional options.
//
//   class MyRun : public orvtest::RunTest {};
//   TEST_P(MyRun, Case) {
//       AddRow(1, L"first");
//       ASSERT_EQ(ConnectObject(), S_OK);
//       ... m_object->LoadAll(Folder()) ...
//       EXPECT_EQ(ItemsByKey(), (std::map<std::wstring, std::wstring>{{L"1", L"first"}}));
//   }
//   ORV_DB_SUITE(MyRun);
//
// A suite that links another table or folder overrides LinkFolder, which the set-up calls last:
//
//   void LinkFolder() override {
//       LinkTasks(L"id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50), status VARCHAR(20)");
//       LogTo(L"EndSQLCmd", L"{OUTLOOK_FOLDER_NAME}");
//   }
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "base/textconv.h"
#include "dbchanges_fixture.h"
#include "support/folderlink_writer.h"
#include "framework/core/adminoptions.h"
#include "framework/data/dbconnection.h"
#include "framework/outlook/olversion.h"
#include "framework/outlook/ownitemprops.h"
#include "itemhold/itemholdobj.h"
#include "itemhold/itemwrapper.h"
#include "support/itemhold_sink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "support/outlook_app_fixture.h"
#include "platform/outlook/outlook_fixture.h"
#include "support/db_backend_test.h"
#include "support/test_env.h"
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

// A key column of a linked table: its SQL type and size, and the statement of a new value.
struct RunKeyColumn {
    const wchar_t* name;
    int sqlType;
    int size;
    const wchar_t* newValue = L"";
};

class RunTest : public DbBackendTest {
protected:
    // (the message statuses of the sink, for the tests of other namespaces)
    static constexpr LONG kInfo = orvtest::kInfo;
    static constexpr LONG kWarning = orvtest::kWarning;
    static constexpr LONG kError = orvtest::kError;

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
        ASSERT_EQ(S_OK, olrun::CreateApplication(m_profile, &application));
        m_outlook = oltest::Obj(application);
        m_ns = m_outlook.obj(L"GetNamespace", {L"MAPI"});
        m_inbox = m_ns.obj(L"GetDefaultFolder", {LONG(olrun::olFolderInbox)});
        // The administrator options of the runs as a fresh profile has them (unset): the registry
        // outlives a test, what one test switched on is off again for the next.
        for (const wchar_t* option : {L"BlockCountSQLStmt", L"ForceDBCursor", L"RowsetSize", L"DEBUG",
                                      L"BlockInspectorRefresh"})
            FolderLinkWriter::AdminOption(option, option[0] == L'F' ? -1 : 0);
        ASSERT_NO_FATAL_FAILURE(Connect(m_db));
        ASSERT_NO_FATAL_FAILURE(LinkFolder());
    }
    void TearDown() override {
        if (m_object && m_object->IsConnected()) m_object->Disconnect();
        ReleaseObject();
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
        m_dir.reset();
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }

    // The folder and table of the suite, made last in the set-up: the table "runs" and a new task
    // folder "Linked" linked to it.
    virtual void LinkFolder() {
        Exec(L"CREATE TABLE runs (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(50))");
        ASSERT_NO_FATAL_FAILURE(UseFolder(olrun::olTaskItem, L"Linked"));
    }

    // A new folder of the item type below the inbox, linked to "runs", with a new object.
    void UseFolder(LONG itemType, const wchar_t* name) {
        ASSERT_NO_FATAL_FAILURE(NewFolder(itemType, name));
        LinkTo(L"runs");
    }
    // A new folder of the item type below the inbox, not linked yet, with a new object.
    void NewFolder(LONG itemType, const wchar_t* name) {
        IDispatch* folder = nullptr;
        ASSERT_EQ(S_OK, olrun::test::AddFolder(m_inbox.get(), name, itemType, &folder));
        ASSERT_NO_FATAL_FAILURE(TakeFolder(oltest::Obj(folder)));
    }
    // A folder of the store (a default folder, say) as the test's folder, with a new object.
    void TakeFolder(oltest::Obj folder) {
        m_folder = std::move(folder);
        m_entryId = m_folder.text(L"EntryID");
        m_link.reset();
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

    // The folder link of the folder to `table`, with nothing linked yet.
    FolderLinkWriter& Link(const wchar_t* table) {
        m_table = table;
        m_link = std::make_unique<FolderLinkWriter>(m_entryId.c_str());
        m_link->Link(Dsn(), table);
        return *m_link;
    }
    // The folder linked to `table`: Subject to its column title, and the key columns.
    void LinkTo(const wchar_t* table, std::initializer_list<RunKeyColumn> keys = {{L"id", 4, 4}}) {
        Link(table).Field(L"Subject", L"title", 12, 50);
        for (const RunKeyColumn& key : keys) m_link->KeyColumn(key.name, key.sqlType, key.size, 1, 1, key.newValue);
    }
    // The table made with the columns and the folder linked to it as LinkTo does.
    void LinkTable(const wchar_t* table, const CString& columns,
                   std::initializer_list<RunKeyColumn> keys = {{L"id", 4, 4}}) {
        ASSERT_NO_FATAL_FAILURE(Exec(CString(L"CREATE TABLE ") + table + L" (" + columns + L")"));
        LinkTo(table, keys);
    }
    // The table tasks made with the columns and a task folder linked to it as LinkTo does: a new
    // folder "Linked" below the inbox, or the store's default task folder.
    void LinkTasks(const CString& columns, std::initializer_list<RunKeyColumn> keys = {{L"id", 4, 4}},
                   bool defaultFolder = false) {
        if (defaultFolder)
            ASSERT_NO_FATAL_FAILURE(TakeFolder(m_ns.obj(L"GetDefaultFolder", {LONG(olrun::olFolderTasks)})));
        else
            ASSERT_NO_FATAL_FAILURE(NewFolder(olrun::olTaskItem, L"Linked"));
        ASSERT_NO_FATAL_FAILURE(LinkTable(L"tasks", columns, keys));
    }
    // The column "modified" of the linked table linked to LastModificationTime, under the
    // conflict settings.
    void LinkModificationTime(LPCTSTR conflictResolution) {
        m_link->Field(L"LastModificationTime", L"modified", 93, 23);
        m_link->Text(L"ConflictResolution", conflictResolution);
    }
    // A statement of the link (`setting`: "StartSQLCmd", "EndSQLCmd") that leaves the note in the
    // table run_log (note), made beside the linked one on first use.
    void LogTo(const wchar_t* setting, const wchar_t* note) {
        if (!m_runLog) {
            ASSERT_NO_FATAL_FAILURE(Exec(L"CREATE TABLE run_log (note VARCHAR(20))"));
            m_runLog = true;
        }
        m_link->Text(setting, CString(L"INSERT INTO run_log VALUES ('") + note + L"')");
    }

    // A path in the test's own directory (removed after the test).
    std::wstring TempPath(const wchar_t* name) {
        if (!m_dir) m_dir = std::make_unique<TempDir>("run");
        return (m_dir->path() / name).wstring();
    }
    // The keys of the link in a key file of the test's own directory; its path.
    std::wstring UseKeyFile(const wchar_t* name = L"keys.ov") {
        const std::wstring path = TempPath(name);
        m_link->Number(L"PrimKeyStoreType", 1);
        m_link->Text(L"PrimKeyFile", path.c_str());
        return path;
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
    HRESULT ConnectObject(int level = 0) { return ConnectObject(level, Dsn(), m_table.c_str(), m_folder.get()); }
    // Connect with the settings' positions on (and a timeout of 30 seconds) set first.
    HRESULT ConnectObject(std::initializer_list<int> options, int level = 0) {
        const HRESULT hr = ApplySettings(*m_object, options);
        return hr != S_OK ? hr : ConnectObject(level);
    }
    // The folder as the runs take it (the reference stays with the fixture).
    MAPIFolder* Folder() const {
        MAPIFolder* typed = nullptr;
        if (FAILED(m_folder.get()->QueryInterface(IID_MAPIFolder, reinterpret_cast<void**>(&typed)))) return nullptr;
        typed->Release();
        return typed;
    }

    // The positional options: every position off but the given ones.
    void SetOptions(std::initializer_list<int> on) { ASSERT_EQ(Settings(on), S_OK); }
    HRESULT Settings(std::initializer_list<int> on) { return ApplySettings(*m_object, on, L"0"); }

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
    // The rows of a query, each as its column texts joined by the separator.
    std::vector<std::wstring> Rows(const CString& sql, int columns, const wchar_t* separator = L"|") {
        std::vector<std::wstring> rows;
        EXPECT_TRUE(m_db.ExecDirect(sql)) << orv::WideToUtf8(sql.GetString());
        while (m_db.FetchNext()) {
            std::wstring row;
            for (int c = 1; c <= columns; ++c) {
                CString text;
                m_db.GetColumnText(c, text, DBFT_VARCHAR);
                if (c > 1) row += separator;
                row += text.GetString();
            }
            rows.push_back(row);
        }
        m_db.CloseStatement();
        return rows;
    }
    void AddRow(int id, const wchar_t* title) {
        CString sql;
        sql.Format(L"INSERT INTO %s (id, title) VALUES (%d, '%s')", m_table.c_str(), id, title);
        Exec(sql);
    }

    // A saved item of the folder with a subject and, when names are given, a stored key.
    std::wstring AddItem(const wchar_t* subject, const wchar_t* keyNames = nullptr, const wchar_t* keyValues = nullptr,
                         LONG sensitivity = 0) {
        oltest::Obj item = m_folder.obj(L"Items").obj(L"Add");
        EXPECT_EQ(S_OK, item.put(L"Subject", subject));
        if (sensitivity) { EXPECT_EQ(S_OK, item.put(L"Sensitivity", sensitivity)); }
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
    // A saved item of the folder (of its own type) with the subject.
    oltest::Obj NewItem(const wchar_t* subject) {
        oltest::Obj item = m_folder.obj(L"Items").obj(L"Add");
        EXPECT_EQ(item.put(L"Subject", _variant_t(subject)), S_OK);
        EXPECT_EQ(item.call(L"Save"), S_OK);
        return item;
    }
    LONG ItemCount() { return static_cast<LONG>(m_folder.obj(L"Items").get(L"Count").value.lVal); }
    // The item as the object sees it again (another reference of the object model).
    oltest::Obj Reopen(const oltest::Obj& item) { return m_ns.obj(L"GetItemFromID", {item.text(L"EntryID").c_str()}); }

    // The item's key written as the object writes it (the object must be connected).
    void LinkItem(const oltest::Obj& item, const wchar_t* names, const wchar_t* values) {
        itemhold::COutlookItemWrapper wrapper(m_object);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
        BOOL changed = FALSE;
        ASSERT_TRUE(m_object->WriteItemKeys(&wrapper, names, values, changed));
        wrapper.CommitMapiObject(TRUE);
    }
    // The key the object reads for the item ("names=values", empty when it has none).
    std::wstring StoredKey(const oltest::Obj& item) {
        itemhold::COutlookItemWrapper wrapper(m_object);
        item.get()->AddRef();
        wrapper.AttachDispatch(item.get());
        CString names, values;
        if (!m_object->ReadItemKeys(&wrapper, names, values)) return L"";
        if (names.IsEmpty() && values.IsEmpty()) return L"";
        return std::wstring(names.GetString()) + L"=" + values.GetString();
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
    std::vector<std::wstring> Messages(LONG status) const { return m_sink.Messages(status); }
    // The texts of the status events, in order.
    std::vector<std::wstring> Statuses() const { return m_sink.Statuses(); }
    std::vector<std::wstring> StatusTexts() const { return m_sink.Statuses(); }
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
    // The texts one a line, for a failure's message.
    static std::string Joined(const std::vector<std::wstring>& texts) {
        std::wstring all;
        for (const auto& t : texts) all += t + L"\n";
        return orv::WideToUtf8(all);
    }
    // A VARIANT holding the texts as an array.
    static _variant_t TextArray(std::initializer_list<const wchar_t*> texts) {
        CStringArray items;
        for (const wchar_t* t : texts) items.Add(t);
        _variant_t v;
        StringArrayToVariant(items, &v);
        return v;
    }
    // The rich error description the object set.
    static std::wstring ErrorDescription() { return orvtest::ErrorDescription(); }

    // A session data of the helpers above (keys on the items).
    using TestSession = TestSessionData;

    std::unique_ptr<CTestItemholdApp> m_app;
    bool m_mapiUp = false;
    std::string m_profile;
    std::unique_ptr<TempDir> m_dir;
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    oltest::Obj m_outlook, m_ns, m_inbox, m_folder;
    std::wstring m_entryId;
    std::wstring m_table = L"runs";
    bool m_runLog = false;
    CODBCObject m_db;
    std::unique_ptr<FolderLinkWriter> m_link;
    CComObject<itemhold::CItemhold>* m_object = nullptr;
    RecordingSink m_sink;
    DWORD m_cookie = 0;
};

}  // namespace orvtest
