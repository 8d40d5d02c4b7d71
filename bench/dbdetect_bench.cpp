// Database change detection: N unhandled rows of a change log detected by a worker in one
// cycle (its connection, its query, the records sent to a window that writes the database
// change journal before it answers, the update SQL once per row, its disconnection).
//
// SQLite3 (a file database): against the same SELECT read row by row and the same UPDATEs run
// by hand on one open connection. Median ratio at most 1.5 for N = 1,000 and 10,000, the cost
// per change flat in N (the 10,000 rows' cost per change at most 1.5 times the 1,000 rows',
// each taken over the plain path's cost per change at the same N, so that what the database
// itself adds per row at the larger table does not count; the plain figure is printed too);
// prints a change's latency (detection cycle over N).
//
// PostgreSQL (when scripts/pg-test-server.sh runs one): a cycle opens its own connection and
// closes it at its end, so that only the cycles that run hold one (at most "MaxDBDetectExec"
// at a time) and a changed link counts from the next cycle on. The cycle is measured against
// the same statements with their own connection (limit 1.5) and, shown without a limit,
// against them on a connection kept open: the difference is the login (the server starts a
// session for every connection).
// N = 0 (the usual cycle: nothing changed), 10 and 1,000.
//
// Exit 1 on a miss.
//
//   build/bench/dbdetect_bench [--rounds=7] [--n=1000,10000] [--pg-n=0,10,1000] [--only=sqlite|pg]
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_odbc.h"
#include "framework/core/adminoptions.h"
#include "framework/data/ovsqlobject.h"
#include "hookwell/dbchangejournal.h"
#include "hookwell/dbchanges.h"
#include "hookwell/detection_window.h"
#include "hookwell/hookwellapp.h"
#include "rounds.h"
#include "sync/syncapi.h"
#include "ui/msgbox.h"

namespace {

namespace fs = std::filesystem;

// The change log has a name of its own: the tests may use the same test server at the time.
const wchar_t kDetectionSql[] = L"select id, op, CustomerNo from detectbench_log where handled = 0 order by id";
const wchar_t kUpdateSql[] = L"update detectbench_log set handled = 1 where id = {_DETECT_TRAN_NR}";

bool Exec(COVSQLObject& db, const CString& sql) {
    const bool ok = db.ExecDirect(sql, FALSE) != FALSE;
    db.CloseStatement();
    return ok;
}

// A change log of n unhandled rows.
bool FillChangeLog(COVSQLObject& db, int n) {
    if (!Exec(db, L"drop table if exists detectbench_log") ||
        !Exec(db, L"create table detectbench_log (id integer primary key, op varchar(10), CustomerNo integer, "
                  L"handled integer not null default 0)"))
        return false;
    if (!db.BeginTransaction(nullptr)) return false;
    for (int i = 1; i <= n; ++i) {
        CString sql;
        sql.Format(L"insert into detectbench_log (id, op, CustomerNo) values (%d, 'u', %d)", i, 1000 + i);
        if (!Exec(db, sql)) {
            db.RollbackTransaction(nullptr);
            return false;
        }
    }
    return db.CommitTransaction(nullptr) != FALSE;
}

long Handled(COVSQLObject& db) {
    long n = -1;
    if (db.ExecDirect(L"select count(*) from detectbench_log where handled = 1") && db.FetchNext()) {
        CStringArray values;
        db.GetRowValues(values);
        n = std::wcstol(values[0].GetString(), nullptr, 10);
    }
    db.CloseStatement();
    return n;
}

// The plain path: the SELECT read row by row, then one UPDATE per row.
bool PlainSelectAndUpdates(COVSQLObject& db) {
    std::vector<CString> ids;
    if (!db.ExecDirect(kDetectionSql)) return false;
    while (db.FetchNext()) {
        CStringArray values;
        db.GetRowValues(values);
        ids.push_back(values[0]);
    }
    db.CloseStatement();
    for (const CString& id : ids) {
        CString sql(kUpdateSql);
        sql.Replace(L"{_DETECT_TRAN_NR}", id);
        if (!Exec(db, sql)) return false;
    }
    return true;
}

std::vector<int> ParseCounts(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) out.push_back(std::atoi(part.c_str()));
    return out;
}

// One database that the worker polls through a data source of the benchmark's driver list.
struct DetectedDatabase {
    const char* name;
    CString dataSource, login, password;
};

// What the measures of one database share: the connection that fills and counts the change
// log, the window with the queue and journal of the event manager, the worker.
class DetectionMeasure {
public:
    DetectionMeasure(const DetectedDatabase& database, orvbench::Checks& checks) : m_database(database), m_checks(checks) {
        window.keepRecords = false;  // the event manager keeps them in its queue (onTaken)
        // As the event manager does: queued, then the whole queue into the journal, then taken.
        window.onTaken = [this](hookwell::CDBChangeRecordArray& records) {
            m_queue.Append(records);
            CString journalError;
            if (!hookwell::SaveDBChangeJournal(m_journal, {&m_queue}, journalError)) std::abort();
        };
        hookwell::CDBChangesThreadParams params;
        params.dataSource = database.dataSource;
        params.login = database.login;
        params.password = database.password;
        params.detectionSql = kDetectionSql;
        params.updateSql = kUpdateSql;
        params.pollingSeconds = 1;
        params.timeout = hookwell::CDBChangesThreadParams::TimeoutOf(1);
        m_worker = std::make_unique<hookwell::CDBChangesThread>(params, window.Handle(), FALSE);
    }
    ~DetectionMeasure() { m_db.Disconnect(); }

    bool Connect() { return Connect(m_db); }

    // The worker's cycle and the same statements on the open connection, N = each of `counts`.
    void AgainstOpenConnection(const std::vector<int>& counts, int rounds) {
        std::vector<double> perChange, plainPerChange;
        for (int n : counts) {
            orvbench::PairRounds t;
            bool ok = true;
            for (int round = 0; round < rounds && ok; ++round) {
                double a = 0, b = 0;
                // Each path starts from n unhandled rows (not timed).
                if (round % 2 == 0) {
                    ok = ok && FillChangeLog(m_db, n);
                    a = orvbench::SecondsOf([&] { ok = ok && Cycle(n); });
                    ok = ok && FillChangeLog(m_db, n);
                    b = orvbench::SecondsOf([&] { ok = ok && PlainSelectAndUpdates(m_db) && Handled(m_db) == n; });
                } else {
                    ok = ok && FillChangeLog(m_db, n);
                    b = orvbench::SecondsOf([&] { ok = ok && PlainSelectAndUpdates(m_db) && Handled(m_db) == n; });
                    ok = ok && FillChangeLog(m_db, n);
                    a = orvbench::SecondsOf([&] { ok = ok && Cycle(n); });
                }
                t.Add(a, b);
            }
            if (!ok) {
                m_checks.Fail("a round did not handle every row (N=" + std::to_string(n) + ")");
                continue;
            }
            m_checks.Pair("N=" + std::to_string(n) + ": worker (query, journal, updates) vs SELECT and UPDATEs", t, n,
                          1.5);
            perChange.push_back(t.first.Median() / n);
            plainPerChange.push_back(t.second.Median() / n);
            std::printf("  N=%d: latency of a change (detection cycle / N) %.1f us, whole cycle %.1f ms\n", n,
                        t.first.Median() / n * 1e6, t.first.Median() * 1e3);
        }
        if (perChange.size() >= 2) {
            const double worker = perChange.back() / perChange.front();
            const double plain = plainPerChange.back() / plainPerChange.front();
            std::printf("  cost per change, largest N over smallest N: worker %.2f, plain SELECT and UPDATEs %.2f\n",
                        worker, plain);
            m_checks.Value("cost per change, largest N over smallest N, over the plain path's", worker / plain, 1.5);
        }
    }

    // The worker's cycle against the same statements with a connection of their own (limit
    // 1.5) and on the open connection (shown), N = each of `counts`.
    void AgainstOwnConnection(const std::vector<int>& counts, int rounds) {
        for (int n : counts) {
            orvbench::PairRounds own, open;
            bool ok = true;
            for (int round = 0; round < rounds && ok; ++round) {
                double cycle = 0, connected = 0, kept = 0;
                auto timeCycle = [&] {
                    ok = ok && FillChangeLog(m_db, n);
                    cycle = orvbench::SecondsOf([&] { ok = ok && Cycle(n); });
                };
                auto timeConnected = [&] {
                    ok = ok && FillChangeLog(m_db, n);
                    connected = orvbench::SecondsOf([&] {
                        COVSQLObject fresh(FALSE);
                        ok = ok && Connect(fresh) && PlainSelectAndUpdates(fresh) && fresh.Disconnect();
                        ok = ok && Handled(m_db) == n;
                    });
                };
                auto timeKept = [&] {
                    ok = ok && FillChangeLog(m_db, n);
                    kept = orvbench::SecondsOf([&] { ok = ok && PlainSelectAndUpdates(m_db) && Handled(m_db) == n; });
                };
                if (round % 2 == 0) {
                    timeCycle();
                    timeConnected();
                    timeKept();
                } else {
                    timeKept();
                    timeConnected();
                    timeCycle();
                }
                own.Add(cycle, connected);
                open.Add(cycle, kept);
            }
            if (!ok) {
                m_checks.Fail("a round did not handle every row (N=" + std::to_string(n) + ")");
                continue;
            }
            const std::string label = "N=" + std::to_string(n) + ": worker's cycle vs ";
            m_checks.Pair(label + "connect, SELECT, UPDATEs, disconnect", own, 1, 1.5);
            m_checks.Pair(label + "SELECT, UPDATEs on an open connection", open, 1, 0);
        }
    }

    hookwelltest::DetectionWindow window;

private:
    bool Connect(COVSQLObject& db) {
        CString error;
        if (db.ConnectDataSource(m_database.dataSource, m_database.login, m_database.password, nullptr, 30, FALSE,
                                 &error, FALSE))
            return true;
        std::printf("cannot connect to %s: %s\n", m_database.name, orv::WideToUtf8(error.GetString()).c_str());
        return false;
    }
    // One cycle of the worker; every row handled.
    bool Cycle(int n) {
        m_queue.RemoveAll();
        return m_worker->DetectOnce() && Handled(m_db) == n;
    }

    const DetectedDatabase m_database;
    orvbench::Checks& m_checks;
    COVSQLObject m_db{FALSE};
    const CString m_journal = hookwell::GetDBChangeJournalPath();
    hookwell::CDBChangeRecordArray m_queue;
    std::unique_ptr<hookwell::CDBChangesThread> m_worker;
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    std::vector<int> counts{1000, 10000};
    std::vector<int> pgCounts{0, 10, 1000};
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) rounds = std::atoi(arg.c_str() + 9);
        if (arg.rfind("--n=", 0) == 0) counts = ParseCounts(arg.substr(4));
        if (arg.rfind("--pg-n=", 0) == 0) pgCounts = ParseCounts(arg.substr(7));
        if (arg.rfind("--only=", 0) == 0) only = arg.substr(7);
    }
    const fs::path dir = orvbench::UsePrivateOdbcIni();
    const fs::path file = dir / "detect.db";
    const std::optional<orvbench::PgServer> pg = orvbench::FindPgServer();
    {
        std::ofstream ini(dir / "odbc.ini");
        ini << "[detectbench]\nDriver=SQLite3\nDatabase=" << file.string() << "\nStepAPI=1\nSyncPragma=OFF\n";
        if (pg)
            ini << "\n[detectbench_pg]\nDriver=PostgreSQL Unicode\nServername=" << pg->host << "\nPort=" << pg->port
                << "\nDatabase=" << pg->db << "\n";
    }
    ::setenv("ORVANTIS_HOME", (dir / "home").c_str(), 1);
    fs::create_directories(dir / "home");
    orv::MessageBoxSink::SetEcho(false);
    hookwell::CHookwellApp app;
    if (!app.InitInstance()) return 2;
    app.WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", (dir / "OVOffline.ov").wstring().c_str());

    orvbench::Checks checks;
    if (only.empty() || only == "sqlite") {
        std::printf("database change detection on SQLite3, %d rounds\n", rounds);
        DetectionMeasure sqlite({"SQLite3", L"detectbench", L"", L""}, checks);
        if (!sqlite.Connect()) return 2;
        sqlite.AgainstOpenConnection(counts, rounds);
    }
    if (only.empty() || only == "pg") {
        if (!pg) {
            std::printf("PostgreSQL: no test server (scripts/pg-test-server.sh start), not measured\n");
        } else {
            std::printf("database change detection on PostgreSQL, %d rounds\n", rounds);
            DetectionMeasure postgres({"PostgreSQL", L"detectbench_pg", orvbench::Wide(pg->user),
                                       orvbench::Wide(pg->password)},
                                      checks);
            if (!postgres.Connect()) return 2;
            postgres.AgainstOwnConnection(pgCounts, rounds);
        }
    }
    app.ExitInstance();
    return checks.Finish();
}
