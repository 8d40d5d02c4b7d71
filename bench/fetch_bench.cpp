// Reading rows through the framework's block fetch against a plain SQLFetch/SQLGetData loop,
// on one SQLite3 file database (StepAPI=1) made for the run.
//
//   build/bench/fetch_bench [--rows=N] [--rounds=R] [--sync]
// (default 100,000 rows, 9 rounds; --sync: asynchronous execution off, the framework's
// statements on the calling thread)
//
// Every path reads every column of every row as text. The paths compared run in turns within
// each round (the order swapped every round), so that the machine's noise falls on both;
// each ratio is shown as the min, median and max of its rounds and judged by the median:
//   - the framework's default read (block fetch of 50 rows over a static cursor) against a
//     plain SQLFetch/SQLGetData loop: at most 1.5. The cursor kinds differ: the SQLite3
//     driver keeps the whole result of a static cursor in memory, a cost of the path the
//     framework takes, so it counts; the framework's forward-only path (one row per
//     SQLFetch) is shown beside it;
//   - the framework's block fetch against a plain block fetch over the same static cursor
//     (SQLExtendedFetch of 50 rows into bound arrays) at 10,000 and 300,000 rows: at most 1.2;
//   - the memory of one read of a tenth of the rows and of all of them: what the framework
//     itself holds (its C++ allocations) must not grow with the row count. The whole heap is
//     shown too: on this driver it grows with the rows of a static cursor.
// Exits with 1 when a check fails.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/textconv.h"
#include "alloc_count.h"
#include "bench_odbc.h"
#include "rounds.h"
#include "framework/data/odbcobject.h"

namespace fs = std::filesystem;

namespace {

long g_rows = 100000;
bool g_sync = false;  // --sync: the framework's statements run on the calling thread
fs::path g_dir;
std::map<long, std::string> g_databases;  // rows -> database file

CString ConnectString(long rows) { return orvbench::SqliteConnectString(g_databases[rows]); }

bool Connect(CODBCObject& o, long rows) {
    CString error;
    if (o.ConnectWithString(ConnectString(rows), 10, FALSE, &error)) return true;
    std::fprintf(stderr, "connect failed: %s\n", orv::WideToUtf8(error.GetString()).c_str());
    return false;
}

// A database of `rows` rows of 5 columns, made once per row count.
bool MakeDatabase(long rows) {
    if (g_databases.count(rows)) return true;
    g_databases[rows] = (g_dir / ("rows" + std::to_string(rows) + ".db")).string();
    CODBCObject o;
    if (!Connect(o, rows)) return false;
    if (!o.ExecDirect(L"create table items (id integer, name varchar(40), amount double precision, "
                      L"born varchar(10), note varchar(60))",
                      FALSE))
        return false;
    CString insert;
    insert.Format(L"insert into items with recursive c(x) as (select 1 union all select x + 1 from c where x < %ld) "
                  L"select x, 'Customer number ' || x, x * 1.25, '19' || (50 + x %% 50) || '-0' || (1 + x %% 9) || "
                  L"'-1' || (x %% 10), 'A note about row ' || x || ' that is a little longer' from c",
                  rows);
    return o.ExecDirect(insert, FALSE) != FALSE;
}

size_t HeapInUse() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap in use, sampled every 1000 rows: the peak above the level before the statement.
struct PeakHeap {
    size_t base = HeapInUse();
    long long cppBase = (orvbench::ResetCppPeak(), orvbench::CppBytes());
    size_t peak = 0;
    void Sample(long row) {
        if (row % 1000 == 0) peak = std::max(peak, HeapInUse() - std::min(base, HeapInUse()));
    }
    double CppPeak() const { return static_cast<double>(orvbench::CppPeak() - cppBase); }
};


volatile size_t g_sink = 0;  // what the reads read, so that no read is optimised away

// One read through the framework: ExecDirect with column binding, FetchNext, GetColumnText,
// over the given cursor kind (static: block fetch of 50 rows per driver call; forward-only:
// one row per SQLFetch). Returns the rows read (-1 when the statement failed).
long FrameworkRead(CODBCObject& o, int cursor, PeakHeap* heap = nullptr) {
    o.SetRowsetSize(50);
    if (!o.ExecDirect(L"select id, name, amount, born, note from items", TRUE, cursor != DBCURSOR_FORWARD_ONLY, cursor))
        return -1;
    if (o.IsScrollable() != (cursor != DBCURSOR_FORWARD_ONLY)) return -1;
    CString value;
    size_t characters = 0;
    long read = 0;
    while (o.FetchNext()) {
        for (int column = 1; column <= 5; ++column) {
            o.GetColumnText(column, value, DBFT_VARCHAR);
            characters += static_cast<size_t>(value.GetLength());
        }
        if (heap) heap->Sample(read + 1);
        ++read;
    }
    o.CloseStatement();
    g_sink = g_sink + characters;
    return read;
}

// The same read in plain ODBC: forward-only, SQLFetch and SQLGetData of each value into a CString.
long PlainRead(orvodbc::SQLHDBC connection, PeakHeap* heap = nullptr) {
    orvodbc::SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(orvodbc::SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt))) return -1;
    orv::OdbcText sql(L"select id, name, amount, born, note from items");
    long read = -1;
    if (SQL_SUCCEEDED(orvodbc::SQLExecDirectW(stmt, sql.get(), SQL_NTS))) {
        size_t characters = 0;
        read = 0;
        orvodbc::SQLWCHAR buffer[256];
        while (SQL_SUCCEEDED(orvodbc::SQLFetch(stmt))) {
            for (orvodbc::SQLUSMALLINT column = 1; column <= 5; ++column) {
                orvodbc::SQLLEN length = 0;
                orvodbc::SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof(buffer), &length);
                CString value(orv::FromOdbcText(buffer, length > 0 ? length / 2 : 0, 255).c_str());
                characters += static_cast<size_t>(value.GetLength());
            }
            if (heap) heap->Sample(read + 1);
            ++read;
        }
        g_sink = g_sink + characters;
    }
    orvodbc::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return read;
}

// The same read as the framework's block fetch in plain ODBC: a static cursor, 50 rows per
// SQLExtendedFetch into bound column arrays of wide text, each value made a CString.
long PlainBlockRead(orvodbc::SQLHDBC connection) {
    constexpr int kRowset = 50;
    constexpr int kChars = 128;
    orvodbc::SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(orvodbc::SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt))) return -1;
    orvodbc::SQLSetStmtAttrW(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<orvodbc::SQLPOINTER>(SQL_CURSOR_STATIC),
                             SQL_IS_UINTEGER);
    orvodbc::SQLSetStmtAttrW(stmt, SQL_ROWSET_SIZE, reinterpret_cast<orvodbc::SQLPOINTER>(kRowset), SQL_IS_UINTEGER);
    orv::OdbcText sql(L"select id, name, amount, born, note from items");
    long read = -1;
    if (SQL_SUCCEEDED(orvodbc::SQLExecDirectW(stmt, sql.get(), SQL_NTS))) {
        std::vector<orvodbc::SQLWCHAR> buffers(5 * kRowset * kChars);
        std::vector<orvodbc::SQLLEN> lengths(5 * kRowset);
        for (int column = 0; column < 5; ++column)
            orvodbc::SQLBindCol(stmt, static_cast<orvodbc::SQLUSMALLINT>(column + 1), SQL_C_WCHAR,
                                &buffers[static_cast<size_t>(column) * kRowset * kChars], kChars * sizeof(orvodbc::SQLWCHAR),
                                &lengths[static_cast<size_t>(column) * kRowset]);
        orvodbc::SQLUSMALLINT status[kRowset];
        orvodbc::SQLULEN fetched = 0;
        size_t characters = 0;
        read = 0;
        while (SQL_SUCCEEDED(orvodbc::SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, status))) {
            for (orvodbc::SQLULEN row = 0; row < fetched; ++row) {
                for (int column = 0; column < 5; ++column) {
                    const size_t cell = static_cast<size_t>(column) * kRowset + row;
                    orvodbc::SQLLEN length = lengths[cell];
                    CString value(orv::FromOdbcText(&buffers[cell * kChars], length > 0 ? length / 2 : 0, kChars - 1).c_str());
                    characters += static_cast<size_t>(value.GetLength());
                }
                ++read;
            }
        }
        g_sink = g_sink + characters;
    }
    orvodbc::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return read;
}

// A connection to the database of `rows` rows, read once by each path before anything is
// timed: the first read of a new database loads its pages into the connection's cache,
// which every path shares.
struct Reader {
    CODBCObject o;
    bool ok = false;
    explicit Reader(long rows) {
        ok = MakeDatabase(rows) && Connect(o, rows);
        if (ok && g_sync) o.SetAsyncExecution(FALSE);
        ok = ok && FrameworkRead(o, DBCURSOR_STATIC) == rows && PlainRead(o.GetConnection()) == rows;
    }
};

// The framework's paths against the plain loop, in turns, and their memory.
void CheckFrameworkAgainstPlain(orvbench::Checks& checks, long rows, int rounds) {
    Reader r(rows);
    if (!r.ok) {
        checks.Fail("reading the database of " + std::to_string(rows) + " rows");
        return;
    }
    bool ok = true;
    auto framework = [&](int cursor) { ok = FrameworkRead(r.o, cursor) == rows && ok; };
    auto plain = [&] { ok = PlainRead(r.o.GetConnection()) == rows && ok; };
    orvbench::PairRounds block, forward;
    block.Run(rounds, [&] { framework(DBCURSOR_STATIC); }, plain);
    forward.Run(rounds, [&] { framework(DBCURSOR_FORWARD_ONLY); }, plain);
    std::printf("%ld rows x 5 columns, SQLite3 (StepAPI=1), %d rounds, time per read:\n", rows, rounds);
    checks.Pair("framework block fetch (static cursor) vs plain SQLFetch loop", block, 1, 1.5);
    checks.Pair("framework forward-only vs plain SQLFetch loop", forward, 1, 0);
    if (!ok) checks.Fail("a read missed rows");
}

// What one read holds at its peak (KiB): the framework's own allocations and the whole heap.
struct ReadMemory {
    double framework = 0, heap = 0;
};
ReadMemory MemoryOf(long rows, int cursor) {
    Reader r(rows);
    PeakHeap heap;
    const long read = cursor < 0 ? PlainRead(r.o.GetConnection(), &heap) : FrameworkRead(r.o, cursor, &heap);
    if (read != rows) return ReadMemory{-1, -1};
    return ReadMemory{heap.CppPeak() / 1024, static_cast<double>(heap.peak) / 1024};
}

void CheckMemory(orvbench::Checks& checks, long small, long large) {
    constexpr int kPlain = -1;
    std::printf("memory of one read at %ld and at %ld rows (KiB at the peak):\n", small, large);
    const ReadMemory blockSmall = MemoryOf(small, DBCURSOR_STATIC), block = MemoryOf(large, DBCURSOR_STATIC);
    const ReadMemory forwardSmall = MemoryOf(small, DBCURSOR_FORWARD_ONLY), forward = MemoryOf(large, DBCURSOR_FORWARD_ONLY);
    const ReadMemory plainSmall = MemoryOf(small, kPlain), plain = MemoryOf(large, kPlain);
    // rowset buffers and column bindings are the same for any row count; allow allocator noise
    char detail[160];
    std::snprintf(detail, sizeof(detail), "block fetch %.0f -> %.0f KiB, forward-only %.0f -> %.0f KiB",
                  blockSmall.framework, block.framework, forwardSmall.framework, forward.framework);
    checks.Require("framework memory does not grow with the rows", blockSmall.framework >= 0 && block.framework >= 0 &&
                   block.framework <= blockSmall.framework * 1.5 + 64 &&
                   forward.framework <= forwardSmall.framework * 1.5 + 64, detail);
    std::printf("  whole heap (driver included): block fetch %.0f -> %.0f KiB (the driver holds a static cursor's "
                "result), forward-only %.0f -> %.0f KiB, plain loop %.0f -> %.0f KiB\n",
                blockSmall.heap, block.heap, forwardSmall.heap, forward.heap, plainSmall.heap, plain.heap);
}

// The framework's block fetch against the plain block fetch over the same cursor kind, in turns.
void CheckBlockFetchAgainstPlain(orvbench::Checks& checks, long rows, int rounds) {
    Reader r(rows);
    bool ok = r.ok && PlainBlockRead(r.o.GetConnection()) == rows;
    orvbench::PairRounds timer;
    timer.Run(
        rounds, [&] { ok = FrameworkRead(r.o, DBCURSOR_STATIC) == rows && ok; },
        [&] { ok = PlainBlockRead(r.o.GetConnection()) == rows && ok; });
    checks.Pair("block fetch, " + std::to_string(rows) + " rows, static cursor: framework vs plain", timer, 1, 1.2);
    if (!ok) checks.Fail("a read failed or missed rows");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) g_rows = std::max(10L, std::atol(argv[i] + 7));
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strcmp(argv[i], "--sync") == 0) g_sync = true;
    }
    g_dir = orvbench::UsePrivateOdbcIni();
    orvbench::Checks checks;
    CheckFrameworkAgainstPlain(checks, g_rows, rounds);
    CheckMemory(checks, std::max(10L, g_rows / 10), g_rows);
    std::printf("\nblock fetch against plain ODBC over the same (static) cursor, time per read:\n");
    for (long rows : {10000L, 300000L}) CheckBlockFetchAgainstPlain(checks, rows, rows > 100000 ? 4 : 16);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return checks.Finish();
}
