// Load all through the database interface object, with its progress window and run log on,
// against the same load through the connected item module's object alone with a sink that does
// nothing, on a SQLite3 file database (StepAPI=1) and the emulated store of a file profile:
//
//   build/bench/progress_bench [--n=N] [--rounds=R]      (default --n=10000 --rounds=5)
//
// A table of 20 text columns plus the integer key "id" holds N rows; each round makes two empty
// contacts folders linked to it (one field link per column). The object connects to the first
// (SetOutlookUser, Connect: the progress window opens and the run log is written to a directory
// of the run) and its Load all is timed; it connects to the second, its own sink is taken off the
// item module's object, a sink that answers every event with S_OK is advised, and that object's
// Load all is timed. Both loads run with the same settings and message level (the connection
// made them). The order of the two is swapped every round; the ratio of each round is kept and
// the median judged: the object's load at most 1.15 times the item module's alone. Each load
// must bring every row into its folder. Exit 1 when a check fails.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "bench_odbc.h"
#include "contact_fields.h"
#include "item_events.h"
#include "rounds.h"
#include "com/comcp.h"
#include "com/comruntime.h"
#include "com/comvariant.h"
#include "framework/core/foldersection.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/ledgerlaneapp.h"
#include "ledgerlane/runwindows.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "support/com_server.h"
#include "support/folderlink_writer.h"
#include "ui/msgbox.h"

namespace {

using namespace orvbench;
namespace ol = orv::outlook;

int g_rows = 10000;
int g_rounds = 5;
Checks g_checks;
const wchar_t kTable[] = L"contacts";
const wchar_t kDsn[] = L"ProgressBench";

// The table and its rows, written with SQLite itself.
bool FillContacts(const fs::path& file, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    std::string create = "CREATE TABLE contacts (id INTEGER NOT NULL PRIMARY KEY";
    std::string insert = "INSERT INTO contacts VALUES (?";
    for (const ContactField& f : kContactFields) {
        create += ", " + orv::WideToUtf8(f.column) + " VARCHAR(80)";
        insert += ", ?";
    }
    bool ok = sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr) == SQLITE_OK;
    for (int id = 1; ok && id <= rows; ++id) {
        sqlite3_bind_int(statement, 1, id);
        for (int c = 0; c < kContactFieldCount; ++c) {
            const std::string text = orv::WideToUtf8(ContactCellText(c, id));
            sqlite3_bind_text(statement, c + 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK;
    }
    sqlite3_finalize(statement);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

_variant_t Property(IDispatch* object, const wchar_t* name) {
    _variant_t result;
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (object && SUCCEEDED(object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id)))
        object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    return result;
}

// The contacts folders of the rounds, each linked to the table.
struct Folders {
    IDispatch* contacts = nullptr;
    int made = 0;

    IDispatch* NewLinked() {
        IDispatch* folder = nullptr;
        if (ol::test::AddFolder(contacts, L"Bench " + std::to_wstring(++made), ol::olContactItem, &folder) != S_OK)
            return nullptr;
        const _variant_t id = Property(folder, L"EntryID");
        const std::wstring entryId = id.vt == VT_BSTR ? id.bstrVal : L"";
        orvtest::FolderLinkWriter link(entryId.c_str());
        link.Link(kDsn, kTable);
        for (const ContactField& f : kContactFields) link.Field(f.field, f.column, 12, 80);
        link.KeyColumn(L"id", 4, 4, 1, 1, L"SELECT COALESCE(MAX(id), 0) + 1 FROM contacts");
        return folder;
    }
    static long Count(IDispatch* folder) {
        _variant_t items = Property(folder, L"Items");
        if (items.vt != VT_DISPATCH) return -1;
        const _variant_t count = Property(items.pdispVal, L"Count");
        return count.vt == VT_I4 ? count.lVal : -1;
    }
};

HRESULT ConnectAs(IDBInterface* object, IDispatch* folder) {
    BSTR user = SysAllocString(L"Bench User"), email = SysAllocString(L"bench@example.com");
    object->SetOutlookUser(&user, &email);
    SysFreeString(user);
    SysFreeString(email);
    return object->Connect(folder);
}

// The object's own Load all; the seconds of the load.
double LoadThroughObject(CComObject<CDBInterface>* object, IDispatch* folder) {
    if (FAILED(ConnectAs(object, folder))) {
        g_checks.Fail("Connect of the object");
        return 0;
    }
    HRESULT hr = S_OK;
    const double seconds = SecondsOf([&] { hr = object->Load(folder, VARIANT_FALSE, VARIANT_FALSE, nullptr); });
    if (FAILED(hr)) g_checks.Fail("Load all through the object");
    object->Disconnect();
    return seconds;
}

// The same connection's item module object driven alone with an empty sink.
double LoadThroughItemModule(CComObject<CDBInterface>* object, IDispatch* folder) {
    if (FAILED(ConnectAs(object, folder)) || !object->GetItemObject()) {
        g_checks.Fail("Connect of the object");
        return 0;
    }
    IItemhold* item = object->GetItemObject();
    object->SetItemEventsAdvised(FALSE);
    BenchItemSink sink;  // answers every event at once
    DWORD cookie = 0;
    AtlAdvise(item, static_cast<IDispatch*>(&sink), DIID__IItemholdEvents, &cookie);
    HRESULT hr = S_OK;
    const double seconds = SecondsOf([&] { hr = item->Load(folder, VARIANT_FALSE, VARIANT_FALSE); });
    if (FAILED(hr)) g_checks.Fail("Load all through the item module");
    AtlUnadvise(item, DIID__IItemholdEvents, cookie);
    object->SetItemEventsAdvised(TRUE);
    object->Disconnect();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--n=", 4) == 0) g_rows = std::max(1, std::atoi(argv[i] + 4));
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    const fs::path dir = UsePrivateOdbcIni();
    ::setenv("ORVANTIS_HOME", (dir / "home").c_str(), 1);
    ::setenv("TMPDIR", dir.c_str(), 1);
    const fs::path database = dir / "contacts.db";
    std::ofstream(dir / "odbc.ini") << "[ProgressBench]\nDriver=SQLite3\nDatabase=" << database.string()
                                    << "\nStepAPI=1\n";
    if (!FillContacts(database, g_rows)) {
        std::fprintf(stderr, "progress_bench: the table could not be filled\n");
        return 2;
    }

    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    CoInitialize(nullptr);
    auto app = std::make_unique<CLedgerlaneApp>();
    if (!app->InitInstance() || orvtest::CallModuleEntry(ITEMHOLD_MODULE_PATH, "DllRegisterServer") != S_OK) {
        std::fprintf(stderr, "progress_bench: the application or the item module did not start\n");
        return 2;
    }
    fs::create_directories(dir / "logs");
    app->WriteProfileString(L"Settings", L"LogDirectory", (dir / "logs").wstring().c_str());
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    IDispatch* application = nullptr;
    Folders folders;
    if (FAILED(MAPIInitialize(&init)) || FAILED(orv::mapi::test::CreateFileProfile("Default")) ||
        ol::CreateApplication("Default", &application) != S_OK) {
        std::fprintf(stderr, "progress_bench: the store did not open\n");
        return 2;
    }
    ol::test::SetVersion(application, L"16.0.0.0");
    {
        const _variant_t ns = [&] {
            _variant_t result;
            DISPID id = 0;
            LPOLESTR name = const_cast<LPOLESTR>(L"GetNamespace");
            _variant_t arg(L"MAPI");
            DISPPARAMS params{&arg, nullptr, 1, 0};
            if (SUCCEEDED(application->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)))
                application->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
            return result;
        }();
        if (ns.vt == VT_DISPATCH) {
            DISPID id = 0;
            LPOLESTR name = const_cast<LPOLESTR>(L"GetDefaultFolder");
            _variant_t arg(LONG(ol::olFolderContacts));
            DISPPARAMS params{&arg, nullptr, 1, 0};
            _variant_t result;
            if (SUCCEEDED(ns.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)))
                ns.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
            if (result.vt == VT_DISPATCH) {
                folders.contacts = result.pdispVal;
                folders.contacts->AddRef();
            }
        }
    }
    CComObject<CDBInterface>* object = nullptr;
    if (!folders.contacts || FAILED(CComObject<CDBInterface>::CreateInstance(&object)) || !object) {
        std::fprintf(stderr, "progress_bench: no contacts folder or no object\n");
        return 2;
    }
    object->AddRef();

    std::printf("Load all of %d contacts x %d linked fields, SQLite3 file database, %d rounds (min / median / max):\n",
                g_rows, kContactFieldCount, g_rounds);
    PairRounds times;
    for (int round = 0; round < g_rounds && g_checks.Failures() == 0; ++round) {
        IDispatch* first = folders.NewLinked();
        IDispatch* second = folders.NewLinked();
        if (!first || !second) {
            g_checks.Fail("a contacts folder could not be made");
            break;
        }
        double system = 0, alone = 0;
        if (round % 2 == 0) {
            system = LoadThroughObject(object, first);
            alone = LoadThroughItemModule(object, second);
        } else {
            alone = LoadThroughItemModule(object, second);
            system = LoadThroughObject(object, first);
        }
        times.Add(system, alone);
        g_checks.Require("round " + std::to_string(round + 1) + ": every row loaded on both sides",
                         Folders::Count(first) == g_rows && Folders::Count(second) == g_rows,
                         std::to_string(Folders::Count(first)) + " and " + std::to_string(Folders::Count(second)));
        first->Release();
        second->Release();
    }
    g_checks.Pair("DBInterface (progress window, run log) vs Itemhold alone", times, g_rows, 1.15);
    std::printf("ratio %.3f\n", times.ratio.Median());

    object->Release();
    runwindows::Kill(runwindows::Kind::Progress, TRUE);
    folders.contacts->Release();
    application->Release();
    MAPIUninitialize();
    app->ExitInstance();
    app.reset();
    CoUninitialize();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return g_checks.Finish();
}
