// Outlook changes made in bursts by another process until their rows are written (the folder's
// sink, the event manager's change queue on its 300 ms timer, the store run), against the same
// burst followed by SavePerItem with the list of the new items, on a SQLite3 file database and
// the emulated store of a file profile:
//
//   build/bench/outlookqueue_bench [--rounds=R]      (default --rounds=3; N = 1,000 and 10,000)
//
// Each round makes two fresh task folders linked to the table "tasks"; another process (this
// program started with --burst) adds N tasks to each. The first folder is watched: the time runs
// from the burst's start until the table holds its N rows. For the second, the time runs from the
// burst's start through SavePerItem of its N EntryIDs through the database interface object. The
// order of the two is swapped every round; the median of the rounds' ratios must be at most 1.5.
// A change's latency through the queue is printed: from the moment the other process saved the
// item (its wall clock, written to a file of the burst) until its row was written (the row's
// "written" column, set by the database at its insert), min / median / max over the burst's
// items. Exit 1 when a check fails.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "bench_odbc.h"
#include "rounds.h"
#include "com/comruntime.h"
#include "com/comvariant.h"
#include "framework/core/foldersection.h"
#include "framework/core/utilities.h"
#include "hookwell/eventmanager.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/tetherlink.h"
#include "mapi/mapitest.h"
#include "mapi/mapix.h"
#include "outlook/outlook.h"
#include "support/child_process.h"
#include "support/com_server.h"
#include "support/folderlink_writer.h"
#include "ui/msgbox.h"
#include "win/message.h"

namespace {

using namespace orvbench;
namespace ol = orv::outlook;

int g_rounds = 3;
int g_onlyN = 0;  // --n=N: one size instead of both (a quick look)
Checks g_checks;
const char kProfile[] = "QueueBench";

_variant_t Call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<_variant_t> args = {}) {
    _variant_t result;
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    DISPID put = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    if (object && SUCCEEDED(object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id)))
        object->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr);
    return result;
}
IDispatch* Object(const _variant_t& v) { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }
std::wstring Text(IDispatch* object, const wchar_t* name) {
    const _variant_t v = Call(object, name, DISPATCH_PROPERTYGET);
    return v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : L"";
}

double WallClockMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Where the burst leaves the moments its items were saved ("<title> <ms>" per line).
fs::path SavedTimesFile(const std::string& prefix) { return fs::temp_directory_path() / (prefix + ".saved"); }

// The other process: adds `count` tasks to the folder of the profile and saves each.
int Burst(const std::string& folderId, int count, const std::string& prefix) {
    CoInitialize(nullptr);
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    IDispatch* application = nullptr;
    if (FAILED(MAPIInitialize(&init)) || ol::CreateApplication(kProfile, &application) != S_OK) return 2;
    const _variant_t ns = Call(application, L"GetNamespace", DISPATCH_METHOD, {_variant_t(L"MAPI")});
    const _variant_t folder = Call(Object(ns), L"GetFolderFromID", DISPATCH_METHOD,
                                   {_variant_t(orv::Utf8ToWide(folderId).c_str())});
    const _variant_t items = Call(Object(folder), L"Items", DISPATCH_PROPERTYGET);
    if (!Object(items)) return 2;
    std::vector<double> saved;
    saved.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const _variant_t item = Call(Object(items), L"Add", DISPATCH_METHOD, {_variant_t(LONG(ol::olTaskItem))});
        Call(Object(item), L"Subject", DISPATCH_PROPERTYPUT,
             {_variant_t((orv::Utf8ToWide(prefix) + L"-" + std::to_wstring(i)).c_str())});
        Call(Object(item), L"Save", DISPATCH_METHOD);
        saved.push_back(WallClockMs());
    }
    std::ofstream out(SavedTimesFile(prefix), std::ios::trunc);
    for (size_t i = 0; i < saved.size(); ++i) out << prefix << '-' << (i + 1) << ' ' << std::fixed << saved[i] << '\n';
    application->Release();
    MAPIUninitialize();
    CoUninitialize();
    return 0;
}

long RowsWithPrefix(const fs::path& database, const std::string& prefix) {
    sqlite3* db = nullptr;
    long rows = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM tasks WHERE title LIKE '" + prefix + "-%'";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Each stored item's latency in seconds: from its save in the other process until its row was
// written.
Rounds ChangeLatencies(const fs::path& database, const std::string& prefix) {
    std::map<std::string, double> saved;
    {
        std::ifstream in(SavedTimesFile(prefix));
        std::string title;
        double ms = 0;
        while (in >> title >> ms) saved[title] = ms;
    }
    Rounds latencies;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT title, (written - 2440587.5) * 86400000.0 FROM tasks WHERE title LIKE '" +
                                prefix + "-%'";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* title = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                const auto it = saved.find(title ? title : "");
                if (it != saved.end()) latencies.Add((sqlite3_column_double(statement, 1) - it->second) / 1000.0);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return latencies;
}

// Handles this thread's messages (the window's timers, what the store's thread sends) for ms.
void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct Bench {
    fs::path database;
    IDispatch* application = nullptr;
    IDispatch* parent = nullptr;  // the tasks folder below which the rounds' folders are made
    CComObject<hookwell::CTetherlink>* link = nullptr;
    int made = 0;

    IDispatch* NewLinkedFolder(std::wstring& entryId) {
        IDispatch* folder = nullptr;
        if (ol::test::AddFolder(parent, L"Bench " + std::to_wstring(++made), ol::olTaskItem, &folder) != S_OK)
            return nullptr;
        entryId = Text(folder, L"EntryID");
        orvtest::FolderLinkWriter link(entryId.c_str());
        link.Link(L"QueueBench", L"tasks");
        link.Field(L"Subject", L"title", 12, 80);
        link.KeyColumn(L"id", 4, 4, 1, 1, L"SELECT COALESCE(MAX(id), 0) + 1 FROM tasks");
        return folder;
    }
    bool RunBurst(const std::wstring& folderId, int count, const std::string& prefix, bool wait,
                  std::unique_ptr<orvtest::ChildProcess>* running) {
        auto child = std::make_unique<orvtest::ChildProcess>(
            "outlookqueue_bench", std::vector<std::string>{"--burst", orv::WideToUtf8(folderId), std::to_string(count),
                                                           prefix});
        if (!child->Started()) return false;
        if (wait) return child->Wait(600000) == 0;
        *running = std::move(child);
        return true;
    }

    // Burst into a watched folder until its rows are written; each change's latency.
    double ThroughQueue(int n, const std::string& prefix, Rounds& latency) {
        std::wstring entryId;
        IDispatch* folder = NewLinkedFolder(entryId);
        if (!folder) return 0;
        hookwell::CEventManager* manager = link->GetEventManager();
        const CString storeId(Text(folder, L"StoreID").c_str());
        manager->SinkHandler().AdviseFolder(entryId.c_str(), storeId, TRUE, TRUE, FALSE);
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<orvtest::ChildProcess> child;
        if (!RunBurst(entryId, n, prefix, false, &child)) g_checks.Fail("the burst did not start");
        bool ended = false;
        long rows = 0;
        const auto limit = start + std::chrono::minutes(10);
        while (std::chrono::steady_clock::now() < limit) {
            Pump(20);
            if (!ended && !child->Running()) ended = true;
            rows = RowsWithPrefix(database, prefix);
            if (ended && rows >= n) break;
            if (std::getenv("QUEUE_BENCH_TRACE"))
                std::fprintf(stderr, "rows %ld queue %d sink %d\n", rows,
                             static_cast<int>(manager->ChangeQueue().GetSize()),
                             manager->SinkHandler().FindSink(entryId.c_str(), storeId)
                                 ? static_cast<int>(manager->SinkHandler().FindSink(entryId.c_str(), storeId)->Queue().GetSize())
                                 : -1);
        }
        const auto done = std::chrono::steady_clock::now();
        g_checks.Require(prefix + ": every change of the burst stored", rows == n, std::to_string(rows));
        manager->SinkHandler().RemoveSink(entryId.c_str(), storeId);
        folder->Release();
        latency = ChangeLatencies(database, prefix);
        g_checks.Require(prefix + ": a latency for every change", latency.Count() == static_cast<size_t>(n),
                         std::to_string(latency.Count()));
        return std::chrono::duration<double>(done - start).count();
    }

    // The same burst, then SavePerItem of its items' EntryIDs.
    double ThroughSavePerItem(int n, const std::string& prefix) {
        std::wstring entryId;
        IDispatch* folder = NewLinkedFolder(entryId);
        if (!folder) return 0;
        const auto start = std::chrono::steady_clock::now();
        if (!RunBurst(entryId, n, prefix, true, nullptr)) g_checks.Fail("the burst failed");
        CStringArray ids, none;
        const _variant_t items = Call(folder, L"Items", DISPATCH_PROPERTYGET);
        const _variant_t count = Call(Object(items), L"Count", DISPATCH_PROPERTYGET);
        for (LONG i = 1; count.vt == VT_I4 && i <= count.lVal; ++i) {
            const _variant_t item = Call(Object(items), L"Item", DISPATCH_METHOD, {_variant_t(i)});
            ids.Add(Text(Object(item), L"EntryID").c_str());
        }
        IDBInterface* dbi = nullptr;
        HRESULT hr = E_FAIL;
        if (link->GetEventManager()->GetDBInterface(&dbi)) {
            BSTR user = SysAllocString(L"Bench User"), email = SysAllocString(L"bench@example.com");
            dbi->SetOutlookUser(&user, &email);
            SysFreeString(user);
            SysFreeString(email);
            if (SUCCEEDED(dbi->Connect(folder))) {
                VARIANT save, del;
                VariantInit(&save);
                VariantInit(&del);
                StringArrayToVariant(ids, &save);
                StringArrayToVariant(none, &del);
                hr = dbi->SavePerItem(folder, &save, &del);
                VariantClear(&save);
                VariantClear(&del);
                dbi->Disconnect();
            }
            dbi->Release();
        }
        const auto done = std::chrono::steady_clock::now();
        const long rows = RowsWithPrefix(database, prefix);
        g_checks.Require(prefix + ": SavePerItem stored every item", SUCCEEDED(hr) && rows == n, std::to_string(rows));
        folder->Release();
        return std::chrono::duration<double>(done - start).count();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--burst") == 0) return Burst(argv[2], std::atoi(argv[3]), argv[4]);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--n=", 4) == 0) g_onlyN = std::max(1, std::atoi(argv[i] + 4));
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path dir = UsePrivateOdbcIni();
    ::setenv("ORVANTIS_HOME", (dir / "home").c_str(), 1);
    ::setenv("TMPDIR", dir.c_str(), 1);
    Bench bench;
    bench.database = dir / "tasks.db";
    std::ofstream(dir / "odbc.ini") << "[QueueBench]\nDriver=SQLite3\nDatabase=" << bench.database.string()
                                    << "\nStepAPI=1\n";
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(bench.database.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "CREATE TABLE tasks (id INTEGER NOT NULL PRIMARY KEY, title VARCHAR(80), "
                         "written REAL NOT NULL DEFAULT (julianday('now')))", nullptr,
                         nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "outlookqueue_bench: the table could not be made\n");
            return 2;
        }
        sqlite3_close(db);
    }
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    CoInitialize(nullptr);
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    auto app = std::make_unique<hookwell::CHookwellApp>();
    if (FAILED(MAPIInitialize(&init)) || !app->InitInstance() ||
        orvtest::CallModuleEntry(ITEMHOLD_MODULE_PATH, "DllRegisterServer") != S_OK ||
        orvtest::CallModuleEntry(LEDGERLANE_MODULE_PATH, "DllRegisterServer") != S_OK) {
        std::fprintf(stderr, "outlookqueue_bench: the application or the modules did not start\n");
        return 2;
    }
    fs::create_directories(dir / "logs");
    app->WriteProfileString(L"Settings", L"LogDirectory", (dir / "logs").wstring().c_str());
    if (FAILED(orv::mapi::test::CreateFileProfile(kProfile)) || ol::CreateApplication(kProfile, &bench.application) != S_OK) {
        std::fprintf(stderr, "outlookqueue_bench: the store did not open\n");
        return 2;
    }
    ol::test::SetVersion(bench.application, L"16.0.0.0");
    const _variant_t ns = Call(bench.application, L"GetNamespace", DISPATCH_METHOD, {_variant_t(L"MAPI")});
    const _variant_t tasks = Call(Object(ns), L"GetDefaultFolder", DISPATCH_METHOD, {_variant_t(LONG(ol::olFolderTasks))});
    bench.parent = Object(tasks);
    IMAPISession* session = nullptr;
    if (!bench.parent || FAILED(CComObject<hookwell::CTetherlink>::CreateInstance(&bench.link)) ||
        FAILED(orv::mapi::test::Logon(kProfile, &session))) {
        std::fprintf(stderr, "outlookqueue_bench: no tasks folder or no connection object\n");
        return 2;
    }
    bench.link->AddRef();
    bench.link->OnConnectNoAddIn(bench.application);
    hookwell::CEventManager* manager = bench.link->GetEventManager();
    manager->EnsureWindow();
    manager->SinkHandler().SetSession(session);
    session->Release();

    int round = 0;
    for (const int n : g_onlyN ? std::vector<int>{g_onlyN} : std::vector<int>{1000, 10000}) {
        std::printf("Outlook changes of %d new tasks made by another process, SQLite3 file database, %d rounds "
                    "(min / median / max):\n",
                    n, g_rounds);
        PairRounds times;
        Rounds medianLatency, maxLatency;
        for (int r = 0; r < g_rounds && g_checks.Failures() == 0; ++r, ++round) {
            const std::string queued = "Q" + std::to_string(round), direct = "S" + std::to_string(round);
            double throughQueue = 0, alone = 0;
            Rounds last;
            if (r % 2 == 0) {
                throughQueue = bench.ThroughQueue(n, queued, last);
                alone = bench.ThroughSavePerItem(n, direct);
            } else {
                alone = bench.ThroughSavePerItem(n, direct);
                throughQueue = bench.ThroughQueue(n, queued, last);
            }
            times.Add(throughQueue, alone);
            medianLatency.Add(last.Median());
            maxLatency.Add(last.Max());
        }
        g_checks.Pair("burst stored through the change queue vs SavePerItem", times, n, 1.5);
        std::printf("  latency of a change (saved until its row is written), median of a burst: %s s\n",
                    medianLatency.Text().c_str());
        std::printf("  latency of a change (saved until its row is written), most of a burst:  %s s\n",
                    maxLatency.Text().c_str());
    }

    bench.link->OnDisconnectOutside();
    bench.link->Release();
    bench.parent = nullptr;
    bench.application->Release();
    app->ExitInstance();
    app.reset();
    MAPIUninitialize();
    CoUninitialize();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return g_checks.Finish();
}
