// A synchronisation from end to end, as a user runs one: a tasks folder of the emulated
// Outlook store linked to a table of a SQLite3 database, the Itemhold object created by its
// ProgID from the registered module and driven through its interface.
//
//   1. the table holds three tasks; Load (all) makes them contacts;
//   2. one contact is changed and one is added in Outlook; Save (all) stores both;
//   3. a row is changed in the database; Load (all) brings the change into its contact;
//   4. a second Load and Save change nothing and duplicate nothing.
//
// Everything lives below the folder given as the first argument (default "demo-run"): the
// registry and message store of the session, the database file. Prints what each step did
// and the table and folder after it; exits with 1 when a step fails or the two sides differ.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "com/bstr.h"
#include "demo_database.h"
#include "com/comruntime.h"
#include "com/comvariant.h"
#include "itemhold/interfaces.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "registry/winreg.h"
#include "support/com_server.h"
#include "support/odbc_test_env.h"
#include "support/test_env.h"
#include "../itemhold/itemhold_sink.h"

namespace fs = std::filesystem;
namespace ol = orv::outlook;

namespace {

int g_failures = 0;

void Fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    ++g_failures;
}

// ---- late-bound calls on the object model ----------------------------------------------------

_variant_t Invoke(IDispatch* object, const wchar_t* name, WORD flags, std::vector<_variant_t> args = {}) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    _variant_t result;
    if (!object || FAILED(object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) {
        Fail("no member " + orv::WideToUtf8(name));
        return result;
    }
    std::vector<VARIANT> raw;
    for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(*it);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{raw.empty() ? nullptr : raw.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                      UINT(raw.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO info{};
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, &result, &info, nullptr);
    if (FAILED(hr)) Fail(orv::WideToUtf8(name) + ": " + (info.bstrDescription ? orv::WideToUtf8(info.bstrDescription) : ""));
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    return result;
}

// An object reference the caller releases.
IDispatch* Object(IDispatch* object, const wchar_t* name, std::vector<_variant_t> args = {}) {
    _variant_t v = Invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
    if (v.vt != VT_DISPATCH || !v.pdispVal) return nullptr;
    IDispatch* p = v.pdispVal;
    p->AddRef();
    return p;
}

std::wstring Text(IDispatch* object, const wchar_t* name) {
    _variant_t v = Invoke(object, name, DISPATCH_PROPERTYGET);
    return v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : std::wstring();
}

// ---- the folder link -----------------------------------------------------------------------------

void WriteValue(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
        ERROR_SUCCESS) {
        Fail("cannot write the folder link");
        return;
    }
    RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

// The link as the configuration pages store it: the table, the key column with its new-value
// statement, and three fields (column TAB SQL type TAB size TAB mandatory TAB key).
void WriteFolderLink(const std::wstring& entryId, const std::wstring& dataSource) {
    const std::wstring section = L"SOFTWARE\\Velmora\\Orvantis\\Folders\\" + entryId;
    WriteValue(section, L"DataSource", dataSource);
    WriteValue(section, L"Table", L"tasks");
    WriteValue(section, L"MandatoryKey", L"id");
    WriteValue(section + L"\\MandatoryKey", L"id", L"4\t4\t1\t1\tSELECT COALESCE(MAX(id), 0) + 1 FROM tasks");
    WriteValue(section + L"\\LinkedFields", L"Subject", L"title\t12\t80\t0\t0");
    WriteValue(section + L"\\LinkedFields", L"Body", L"notes\t12\t80\t0\t0");
    WriteValue(section + L"\\LinkedFields", L"Owner", L"owner\t12\t80\t0\t0");
}

// ---- the run -------------------------------------------------------------------------------------

struct Session {
    IItemhold* itemhold = nullptr;
    IDispatch* folder = nullptr;
    orvtest::RecordingSink sink;
    std::wstring entryId, dataSource;
};

void PrintEvents(Session& s, std::size_t from) {
    for (std::size_t i = from; i < s.sink.calls.size(); ++i) {
        const orvtest::SinkCall& call = s.sink.calls[i];
        if (call.id != DISPID_EVENT_SETMESSAGE && call.id != DISPID_EVENT_SETSTATUSMESSAGE) continue;
        for (const orvtest::SinkArg& arg : call.args)
            if (!arg.text.empty()) std::printf("    | %s\n", orv::WideToUtf8(arg.text).c_str());
    }
}

// Connect, Load or Save over all items, Disconnect.
void Run(Session& s, bool load) {
    const std::size_t before = s.sink.calls.size();
    BSTR id = SysAllocString(s.entryId.c_str()), source = SysAllocString(s.dataSource.c_str());
    BSTR table = SysAllocString(L"tasks"), login = SysAllocString(L""), password = SysAllocString(L"");
    HRESULT hr = s.itemhold->Connect(s.folder, &id, &source, &table, &login, &password, 0);
    for (BSTR b : {id, source, table, login, password}) SysFreeString(b);
    if (FAILED(hr)) {
        Fail("Connect");
    } else {
        hr = load ? s.itemhold->Load(s.folder, VARIANT_FALSE, VARIANT_FALSE) : s.itemhold->Save(s.folder, VARIANT_FALSE);
        if (FAILED(hr)) Fail(load ? "Load" : "Save");
        s.itemhold->Disconnect();
    }
    PrintEvents(s, before);
}

using Task = std::vector<std::string>;  // subject, body, owner

std::vector<Task> TablePeople(orvdemo::Database& db) {
    std::vector<Task> tasks;
    for (auto& row : db.Rows("SELECT title, notes, owner FROM tasks ORDER BY title")) tasks.push_back(row);
    return tasks;
}

std::vector<Task> FolderPeople(IDispatch* folder) {
    std::map<std::string, Task> sorted;
    IDispatch* items = Object(folder, L"Items");
    const long count = Invoke(items, L"Count", DISPATCH_PROPERTYGET).lVal;
    for (long i = 1; i <= count; ++i) {
        IDispatch* item = Object(items, L"Item", {_variant_t(i)});
        Task p{orv::WideToUtf8(Text(item, L"Subject")), orv::WideToUtf8(Text(item, L"Body")),
                 orv::WideToUtf8(Text(item, L"Owner"))};
        sorted[p[0] + "\x01" + std::to_string(i)] = p;
        if (item) item->Release();
    }
    if (items) items->Release();
    std::vector<Task> tasks;
    for (auto& [key, p] : sorted) tasks.push_back(p);
    return tasks;
}

void Show(const char* title, const std::vector<Task>& tasks) {
    std::printf("  %s:\n", title);
    for (const Task& p : tasks) std::printf("    %-20s %-34s %s\n", p[0].c_str(), p[1].c_str(), p[2].c_str());
}

void Compare(orvdemo::Database& db, IDispatch* folder, const char* step) {
    const auto table = TablePeople(db), items = FolderPeople(folder);
    Show("table tasks", table);
    Show("tasks folder", items);
    if (table != items) Fail(std::string(step) + ": the table and the folder differ");
}

IDispatch* AddTask(IDispatch* folder, const wchar_t* name, const wchar_t* email, const wchar_t* company) {
    IDispatch* items = Object(folder, L"Items");
    IDispatch* item = Object(items, L"Add", {_variant_t(LONG(ol::olTaskItem))});
    if (items) items->Release();
    Invoke(item, L"Subject", DISPATCH_PROPERTYPUT, {_variant_t(name)});
    Invoke(item, L"Body", DISPATCH_PROPERTYPUT, {_variant_t(email)});
    Invoke(item, L"Owner", DISPATCH_PROPERTYPUT, {_variant_t(company)});
    Invoke(item, L"Save", DISPATCH_METHOD);
    return item;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::absolute(argc > 1 ? argv[1] : "demo-run");
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    // The session's registry, store and data sources below a fresh directory of its own.
    setenv("TMPDIR", dir.c_str(), 1);
    orvtest::InitTestRoot();
    std::printf("Orvantis: a tasks folder and a SQLite3 table synchronised in %s\n",
                orvtest::TestRoot().c_str());

    orvtest::UsePrivateOdbcIni();
    const std::string databaseFile = orvtest::AddSqliteDsn("OrvantisDemo");
    std::printf("  database %s (data source OrvantisDemo)\n", databaseFile.c_str());
    orvdemo::Database db("OrvantisDemo", Fail);
    db.Exec("CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(80), notes VARCHAR(80), "
            "owner VARCHAR(80))");
    db.Exec("INSERT INTO tasks VALUES (1, 'Order paper', 'two boxes of A4', 'Ada'), "
            "(2, 'Pay the rent', 'before the 5th', 'Carl'), "
            "(3, 'Renew the licence', 'online form', 'Edith')");

    // The module stays mapped after COM lets it go, so that a report about it can name its code.
    dlopen(ITEMHOLD_MODULE_PATH, RTLD_NOW | RTLD_NODELETE);
    CoInitialize(nullptr);
    if (orvtest::CallModuleEntry(ITEMHOLD_MODULE_PATH, "DllRegisterServer") != S_OK) Fail("registering the item module");
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_NO_COINIT};
    MAPIInitialize(&init);
    orv::mapi::test::CreateFileProfile("Default");
    IDispatch* application = nullptr;
    if (ol::CreateApplication("Default", &application) != S_OK) Fail("the Outlook application");
    ol::test::SetVersion(application, L"16.0.0.0");
    IDispatch* ns = Object(application, L"GetNamespace", {_variant_t(L"MAPI")});

    Session s;
    s.folder = Object(ns, L"GetDefaultFolder", {_variant_t(LONG(ol::olFolderTasks))});
    s.entryId = Text(s.folder, L"EntryID");
    s.dataSource = L"OrvantisDemo";
    WriteFolderLink(s.entryId, s.dataSource);

    CLSID clsid{};
    CLSIDFromProgID(L"Itemhold.Itemhold", &clsid);
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IItemhold, reinterpret_cast<void**>(&s.itemhold)) !=
        S_OK) {
        Fail("creating Itemhold.Itemhold");
        return 1;
    }
    DWORD cookie = orvtest::AdviseSink(s.itemhold, s.sink);

    std::printf("\n1. Load: the table's rows into the empty folder\n");
    Run(s, true);
    Compare(db, s.folder, "first load");

    std::printf("\n2. Save: a task changed and one added in Outlook\n");
    {
        IDispatch* items = Object(s.folder, L"Items");
        IDispatch* carl = Object(items, L"Find", {_variant_t(L"[Subject] = 'Pay the rent'")});
        if (carl) {
            Invoke(carl, L"Owner", DISPATCH_PROPERTYPUT, {_variant_t(L"Dora")});
            Invoke(carl, L"Save", DISPATCH_METHOD);
            carl->Release();
        } else {
            Fail("the rent task");
        }
        if (items) items->Release();
        if (IDispatch* added = AddTask(s.folder, L"Water the plants", L"every Friday", L"Greta")) added->Release();
    }
    Run(s, false);
    Compare(db, s.folder, "save");

    std::printf("\n3. Load: a row changed in the database\n");
    db.Exec("UPDATE tasks SET notes = 'online form, PIN in the drawer' WHERE title = 'Renew the licence'");
    Run(s, true);
    Compare(db, s.folder, "second load");

    std::printf("\n4. Load and Save again: nothing changes, nothing is duplicated\n");
    Run(s, true);
    Run(s, false);
    Compare(db, s.folder, "repeated runs");
    if (TablePeople(db).size() != 4) Fail("the table should hold four tasks");

    if (cookie) AtlUnadvise(s.itemhold, DIID__IItemholdEvents, cookie);
    s.itemhold->Release();
    s.folder->Release();
    if (ns) ns->Release();
    application->Release();
    MAPIUninitialize();
    CoUninitialize();
    std::printf("\n%s\n", g_failures ? "Synchronisation FAILED" : "Synchronisation done: the folder and the table agree");
    return g_failures ? 1 : 0;
}
