// Database change detection on SQLite3: N unhandled rows of a change log detected by a worker
// (its query, the records sent to a window that writes the database change journal before it
// answers, and the update SQL once per row), against the same SELECT read row by row and the
// same UPDATEs run by hand on one connection. Interleaved rounds, median ratio at most 1.5 for
// N = 1,000 and 10,000, the cost per change flat in N (the 10,000 rows' cost per change at
// most 1.5 times the 1,000 rows', each taken over the plain path's cost per change at the same
// N, so that what the database itself adds per row at the larger table does not count; the
// plain figure is printed too); prints a change's latency (detection cycle over N). Exit 1 on
// a miss.
//
//   build/bench/dbdetect_bench [--rounds=5] [--n=1000,10000]
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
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

const wchar_t kDetectionSql[] = L"select id, op, CustomerNo from changelog where handled = 0 order by id";
const wchar_t kUpdateSql[] = L"update changelog set handled = 1 where id = {_DETECT_TRAN_NR}";

bool Exec(COVSQLObject& db, const CString& sql) { return db.ExecDirect(sql, FALSE) != FALSE; }

// A change log of n unhandled rows.
bool FillChangeLog(COVSQLObject& db, int n) {
    if (!Exec(db, L"drop table if exists changelog") ||
        !Exec(db, L"create table changelog (id integer primary key, op varchar(10), CustomerNo integer, "
                  L"handled integer not null default 0)"))
        return false;
    Exec(db, L"begin");
    for (int i = 1; i <= n; ++i) {
        CString sql;
        sql.Format(L"insert into changelog (id, op, CustomerNo) values (%d, 'u', %d)", i, 1000 + i);
        if (!Exec(db, sql)) return false;
    }
    return Exec(db, L"commit");
}

long Handled(COVSQLObject& db) {
    long n = -1;
    if (db.ExecDirect(L"select count(*) from changelog where handled = 1") && db.FetchNext()) {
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
        db.CloseStatement();
    }
    return true;
}

std::vector<int> ParseCounts(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) out.push_back(std::atoi(part.c_str()));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<int> counts{1000, 10000};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) rounds = std::atoi(arg.c_str() + 9);
        if (arg.rfind("--n=", 0) == 0) counts = ParseCounts(arg.substr(4));
    }
    const fs::path dir = orvbench::UsePrivateOdbcIni();
    const fs::path file = dir / "detect.db";
    std::ofstream(dir / "odbc.ini") << "[detectbench]\nDriver=SQLite3\nDatabase=" << file.string() << "\nStepAPI=1\nSyncPragma=OFF\n";
    ::setenv("ORVANTIS_HOME", (dir / "home").c_str(), 1);
    fs::create_directories(dir / "home");
    orv::MessageBoxSink::SetEcho(false);
    hookwell::CHookwellApp app;
    if (!app.InitInstance()) return 2;
    app.WriteProfileString(GetAdminOptionsSection(), L"OfflineFile", (dir / "OVOffline.ov").wstring().c_str());

    orvbench::Checks checks;
    COVSQLObject db(FALSE);
    CString error;
    if (!db.ConnectDataSource(L"detectbench", L"", L"", nullptr, 30, FALSE, &error, FALSE)) {
        std::printf("cannot connect: %s\n", orv::WideToUtf8(error.GetString()).c_str());
        return 2;
    }

    hookwelltest::DetectionWindow window;
    window.keepRecords = false;  // the event manager keeps them in its queue (onTaken)
    const CString journal = hookwell::GetDBChangeJournalPath();
    hookwell::CDBChangeRecordArray queue;
    // As the event manager does: queued, then the whole queue into the journal, then taken.
    window.onTaken = [&](hookwell::CDBChangeRecordArray& records) {
        queue.Append(records);
        CString journalError;
        if (!hookwell::SaveDBChangeJournal(journal, {&queue}, journalError)) std::abort();
    };
    hookwell::CDBChangesThreadParams params;
    params.dataSource = L"detectbench";
    params.detectionSql = kDetectionSql;
    params.updateSql = kUpdateSql;
    params.pollingSeconds = 1;
    params.timeout = hookwell::CDBChangesThreadParams::TimeoutOf(1);
    hookwell::CDBChangesThread worker(params, window.Handle(), FALSE);

    std::printf("database change detection on SQLite3, %d rounds\n", rounds);
    std::vector<double> perChange, plainPerChange;
    for (int n : counts) {
        orvbench::PairRounds t;
        bool ok = true;
        for (int round = 0; round < rounds && ok; ++round) {
            auto detected = [&] {
                queue.RemoveAll();
                ok = ok && worker.DetectOnce() && Handled(db) == n;
            };
            auto plain = [&] { ok = ok && PlainSelectAndUpdates(db) && Handled(db) == n; };
            double a = 0, b = 0;
            // Each path starts from n unhandled rows (not timed).
            auto reset = [&] { ok = ok && FillChangeLog(db, n); };
            if (round % 2 == 0) {
                reset();
                a = orvbench::SecondsOf(detected);
                reset();
                b = orvbench::SecondsOf(plain);
            } else {
                reset();
                b = orvbench::SecondsOf(plain);
                reset();
                a = orvbench::SecondsOf(detected);
            }
            t.Add(a, b);
        }
        if (!ok) {
            checks.Fail("a round did not handle every row (N=" + std::to_string(n) + ")");
            continue;
        }
        checks.Pair("N=" + std::to_string(n) + ": worker (query, journal, updates) vs SELECT and UPDATEs", t, n, 1.5);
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
        checks.Value("cost per change, largest N over smallest N, over the plain path's", worker / plain, 1.5);
    }
    db.Disconnect();
    app.ExitInstance();
    return checks.Finish();
}
