// The message store against raw SQLite on the same machine, in one profile file made for the
// run (WAL, as the store keeps its files) and a raw SQLite file beside it:
//
//   build/bench/mapi_store_bench [--small=N] [--large=N] [--only=create|read|walk]
//
// - create: saving new items (CreateMessage, SetProps, SaveChanges) against one raw INSERT of
//   the same values per transaction; limit 1.5.
// - read: a folder read through a contents table (SetColumns, QueryRows in batches) against
//   a raw SELECT of the same columns copying the values out; limit 2.0, at both sizes. The
//   raw table keeps a 2 KB body in each row, as the store keeps the item's data, and reads
//   the columns shown from an index that covers them, as the store reads its message heads
//   from an index of their own (checked from the query plan).
// - walk: walking a contents table row by row and changing every tenth item (open, SetProps,
//   SaveChanges); the time per changed item in the large folder against the small one;
//   limit 1.5 (the cost of a change must not grow with the folder).
// The two paths of each ratio run in alternating rounds, so that noise of the machine falls
// on both (create: 80 rounds of 50 items each; read: 40 and 6 reads; walk: 3 rounds); each
// ratio is shown as the min, median and max of its rounds and judged by the median. Exits
// with 1 when a limit is missed.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "rounds.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const char* what, long code) {
    std::fprintf(stderr, "mapi_store_bench: %s failed (0x%lx)\n", what, static_cast<unsigned long>(code));
    std::exit(2);
}
void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) Die(what, hr);
}
void CheckSql(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "mapi_store_bench: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

volatile size_t g_sink = 0;  // what the reads read, so that no read is optimised away

// The values of item `i`: a subject, flags, a time and a body too large for a table row.
std::wstring SubjectOf(long i) { return L"Quarterly report item " + std::to_wstring(i); }
const std::wstring& Body() {
    static const std::wstring body = [] {
        std::wstring b;
        while (b.size() < 2000) b += L"The body of an item, long enough to be kept apart from its row. ";
        return b;
    }();
    return body;
}

// ---- the store ----------------------------------------------------------------------------
struct Store {
    IMAPISession* session = nullptr;
    IMsgStore* store = nullptr;

    IMAPIFolder* NewFolder(const wchar_t* name) {
        IMAPIFolder* top = nullptr;
        Check(orv::mapi::test::OpenStandardFolder(store, orv::mapi::test::Folder::IpmSubtree, &top), "open subtree");
        IMAPIFolder* f = nullptr;
        Check(top->CreateFolder(FOLDER_GENERIC, reinterpret_cast<LPTSTR>(const_cast<wchar_t*>(name)), nullptr,
                                nullptr, MAPI_UNICODE, &f),
              "create folder");
        top->Release();
        return f;
    }
    static void AddItem(IMAPIFolder* folder, long i) {
        IMessage* m = nullptr;
        Check(folder->CreateMessage(nullptr, 0, &m), "CreateMessage");
        std::wstring subject = SubjectOf(i);
        SPropValue v[4] = {};
        v[0].ulPropTag = PR_SUBJECT_W;
        v[0].Value.lpszW = subject.data();
        v[1].ulPropTag = PR_MESSAGE_FLAGS;
        v[1].Value.l = static_cast<LONG>(i & 0xFF);
        v[2].ulPropTag = PR_MESSAGE_CLASS_W;
        v[2].Value.lpszW = const_cast<LPWSTR>(L"IPM.Note");
        v[3].ulPropTag = PR_BODY_W;
        v[3].Value.lpszW = const_cast<LPWSTR>(Body().c_str());
        Check(m->SetProps(4, v, nullptr), "SetProps");
        Check(m->SaveChanges(0), "SaveChanges");
        m->Release();
    }
    // Reads every row of the folder's contents table; returns a checksum of what it read.
    static size_t ReadAll(IMAPIFolder* folder) {
        IMAPITable* t = nullptr;
        Check(folder->GetContentsTable(MAPI_UNICODE, &t), "GetContentsTable");
        SizedSPropTagArray(4, cols) = {4, {PR_ENTRYID, PR_SUBJECT_W, PR_MESSAGE_FLAGS, PR_LAST_MODIFICATION_TIME}};
        Check(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), "SetColumns");
        size_t sum = 0;
        for (;;) {
            LPSRowSet rows = nullptr;
            Check(t->QueryRows(100, 0, &rows), "QueryRows");
            ULONG n = rows->cRows;
            for (ULONG r = 0; r < n; ++r) {
                const SPropValue* p = rows->aRow[r].lpProps;
                sum += p[0].Value.bin.cb + std::wcslen(p[1].Value.lpszW) + static_cast<size_t>(p[2].Value.l) +
                       p[3].Value.ft.dwLowDateTime;
            }
            FreeProws(rows);
            if (n == 0) break;
        }
        t->Release();
        return sum;
    }
    // Walks the folder's table row by row and changes every tenth item; the number changed.
    long Walk(IMAPIFolder* folder, int round) {
        IMAPITable* t = nullptr;
        Check(folder->GetContentsTable(MAPI_UNICODE, &t), "GetContentsTable");
        SizedSPropTagArray(3, cols) = {3, {PR_ENTRYID, PR_SUBJECT_W, PR_MESSAGE_FLAGS}};
        Check(t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0), "SetColumns");
        long seen = 0, changed = 0;
        for (;;) {
            LPSRowSet rows = nullptr;
            Check(t->QueryRows(1, 0, &rows), "QueryRows");
            if (rows->cRows == 0) {
                FreeProws(rows);
                break;
            }
            if (seen++ % 10 == 0) {
                const SBinary& eid = rows->aRow[0].lpProps[0].Value.bin;
                ULONG type = 0;
                IMessage* m = nullptr;
                Check(store->OpenEntry(eid.cb, reinterpret_cast<LPENTRYID>(eid.lpb), nullptr, MAPI_MODIFY, &type,
                                       reinterpret_cast<LPUNKNOWN*>(&m)),
                      "OpenEntry");
                SPropValue v{};
                v.ulPropTag = PR_MESSAGE_FLAGS;
                v.Value.l = rows->aRow[0].lpProps[2].Value.l ^ (1 << (round % 8 + 8));
                Check(HrSetOneProp(m, &v), "SetProps");
                Check(m->SaveChanges(0), "SaveChanges");
                m->Release();
                ++changed;
            }
            FreeProws(rows);
        }
        t->Release();
        return changed;
    }
};

// ---- raw SQLite -----------------------------------------------------------------------------
struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;

    explicit Raw(const std::string& path) {
        CheckSql(sqlite3_open(path.c_str(), &db), db, "open raw");
        sqlite3_busy_timeout(db, 15000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("CREATE TABLE items(id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, subject TEXT, flags INTEGER, "
             "class TEXT, mtime INTEGER, body TEXT)");
        // (the columns a folder's table shows, in the order of the ids, without the body)
        Exec("CREATE INDEX items_heads ON items(folder, id, subject, flags, class, mtime)");
        CheckSql(sqlite3_prepare_v2(db, "INSERT INTO items(folder, subject, flags, class, mtime, body) "
                                        "VALUES(?,?,?,?,?,?)", -1, &insert, nullptr), db, "prepare");
        CheckSql(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db, "prepare");
        CheckSql(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db, "prepare");
    }
    ~Raw() {
        sqlite3_finalize(insert);
        sqlite3_finalize(begin);
        sqlite3_finalize(commit);
        sqlite3_close(db);
    }
    void Exec(const char* sql) { CheckSql(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }
    void Step(sqlite3_stmt* st) {
        CheckSql(sqlite3_step(st), db, sqlite3_sql(st));
        sqlite3_reset(st);
    }
    void Insert(long folder, long i) {
        std::string subject = orv::WideToUtf8(SubjectOf(i));
        static const std::string body = orv::WideToUtf8(Body());
        sqlite3_bind_int64(insert, 1, folder);
        sqlite3_bind_text(insert, 2, subject.c_str(), static_cast<int>(subject.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, i & 0xFF);
        sqlite3_bind_text(insert, 4, "IPM.Note", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 5, static_cast<sqlite3_int64>(Clock::now().time_since_epoch().count()));
        sqlite3_bind_text(insert, 6, body.c_str(), static_cast<int>(body.size()), SQLITE_STATIC);
        Step(insert);
    }
    // One item in a transaction of its own.
    void Create(long folder, long i) {
        Step(begin);
        Insert(folder, i);
        Step(commit);
    }
    void Fill(long folder, long n) {
        Exec("BEGIN");
        for (long i = 0; i < n; ++i) Insert(folder, i);
        Exec("COMMIT");
    }
    static constexpr const char* kRead = "SELECT id, subject, flags, mtime FROM items WHERE folder = ? ORDER BY id";
    // True when the read takes its columns from an index alone.
    bool ReadIsCovered() {
        sqlite3_stmt* st = nullptr;
        CheckSql(sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + kRead).c_str(), -1, &st, nullptr), db,
                 "prepare");
        bool covered = false;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* detail = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
            covered = covered || (detail && std::strstr(detail, "COVERING INDEX"));
        }
        sqlite3_finalize(st);
        return covered;
    }
    // A SELECT of the columns the table shows, copying the values out in batches of 100.
    size_t ReadAll(long folder) {
        struct Row {
            sqlite3_int64 id;
            std::string subject;
            int flags;
            sqlite3_int64 mtime;
        };
        sqlite3_stmt* st = nullptr;
        CheckSql(sqlite3_prepare_v2(db, kRead, -1, &st, nullptr), db, "prepare");
        sqlite3_bind_int64(st, 1, folder);
        std::vector<Row> batch;
        size_t sum = 0;
        auto flush = [&] {
            for (auto& r : batch) sum += static_cast<size_t>(r.id) + r.subject.size() + static_cast<size_t>(r.flags);
            batch.clear();
        };
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            batch.push_back({sqlite3_column_int64(st, 0), text ? text : "", sqlite3_column_int(st, 2),
                             sqlite3_column_int64(st, 3)});
            if (batch.size() == 100) flush();
        }
        flush();
        sqlite3_finalize(st);
        return sum;
    }
};

long Arg(int argc, char** argv, const char* name, long fallback) {
    std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return std::atol(argv[i] + prefix.size());
    return fallback;
}


}  // namespace

int main(int argc, char** argv) {
    const long small = Arg(argc, argv, "small", 1000);
    const long large = Arg(argc, argv, "large", 30000);
    std::string only;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    auto runs = [&](const char* part) { return only.empty() || only == part; };
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvmapibench.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) Die("mkdtemp", 0);
    fs::path dir = name.data();
    ::setenv("ORVANTIS_HOME", dir.c_str(), 1);

    orvbench::Checks checks;
    MAPIINIT_0 init{MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS | MAPI_NO_COINIT};
    Check(MAPIInitialize(&init), "MAPIInitialize");
    Check(orv::mapi::test::CreateFileProfile("bench"), "CreateFileProfile");
    {
        Store s;
        Check(orv::mapi::test::Logon("bench", &s.session), "Logon");
        Check(orv::mapi::test::OpenDefaultStore(s.session, &s.store), "OpenDefaultStore");
        Raw raw((dir / "raw.sqlite").string());
        std::printf("message store against raw SQLite (%ld and %ld items)\n", small, large);

        // create: alternating rounds of 50 items.
        IMAPIFolder* created = s.NewFolder(L"Created");
        long next = 0;
        orvbench::PairRounds create;
        create.Run(
            runs("create") ? 80 : 0,
            [&] {
                for (long i = 0; i < 50; ++i) Store::AddItem(created, next + i);
            },
            [&] {
                for (long i = 0; i < 50; ++i) raw.Create(1, next + i);
                next += 50;
            });
        if (runs("create")) checks.Pair("create an item (one transaction each), store vs raw", create, 50, 1.5);
        created->Release();

        // The folders read and walked, and the same rows in the raw file.
        IMAPIFolder* folders[2] = {s.NewFolder(L"Small"), s.NewFolder(L"Large")};
        const long sizes[2] = {small, large};
        for (int f = 0; f < 2; ++f) {
            for (long i = 0; i < sizes[f]; ++i) Store::AddItem(folders[f], i);
            raw.Fill(10 + f, sizes[f]);
        }

        // read: alternating whole reads of each folder.
        if (runs("read")) checks.Require("the raw read takes its columns from a covering index", raw.ReadIsCovered());
        for (int f = 0; f < (runs("read") ? 2 : 0); ++f) {
            orvbench::PairRounds read;
            read.Run(
                f == 0 ? 40 : 6, [&] { g_sink = g_sink + Store::ReadAll(folders[f]); },
                [&] { g_sink = g_sink + raw.ReadAll(10 + f); });
            checks.Pair("read a folder of " + std::to_string(sizes[f]) + " items, table vs raw SELECT", read, 1, 2.0);
        }

        // walk: rounds of one walk of the large folder and as many of the small one as give
        // the same number of changes; per round, the time per change in the large folder over
        // that in the small one.
        orvbench::Rounds walk;
        int round = 0;
        for (int r = 0; r < (runs("walk") ? 3 : 0); ++r) {
            long cLarge = 0, cSmall = 0;
            const double tLarge = orvbench::SecondsOf([&] { cLarge += s.Walk(folders[1], round++); });
            const double tSmall = orvbench::SecondsOf([&] {
                while (cSmall < cLarge) cSmall += s.Walk(folders[0], round++);
            });
            walk.Add((tLarge / static_cast<double>(cLarge)) / (tSmall / static_cast<double>(cSmall)));
        }
        if (runs("walk"))
            checks.Limit("walk and change every tenth item, time per change " + std::to_string(large) + " vs " +
                             std::to_string(small) + " items",
                         walk, 1.5);

        for (IMAPIFolder* f : folders) f->Release();
        s.store->Release();
        s.session->Logoff(0, 0, 0);
        s.session->Release();
    }
    MAPIUninitialize();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return checks.Finish();
}
