// Reading rows through the framework's block fetch against a plain SQLFetch/SQLGetData loop,
// on one SQLite3 file database (StepAPI=1) made for the run.
//
//   build/bench/fetch_bench [--rows=N] [--sync] [Google Benchmark options]
// (--sync: asynchronous execution off in the interleaved check, the statement on the calling thread)
//
// Both paths read every column of every row as text. After the benchmarks the program prints
// the ratio of the framework's time to the plain loop's (at most 1.5 passes) and the peak
// memory of the framework's block fetch for a tenth of the rows and for all of them: what the
// framework itself holds (its C++ allocations) must not grow with the row count. The whole
// heap is shown too: the SQLite3 driver keeps the result of a scrollable (static) cursor in
// memory, so that figure grows with the rows on this driver; the framework's forward-only
// path (one row per SQLFetch) is measured beside it. Last, the framework's block fetch runs
// in turns with a plain block fetch over the same static cursor (SQLExtendedFetch of 50 rows
// into bound arrays) at 10,000 and 300,000 rows: at most 1.2 times its time passes.
// Exits with 1 when a check fails.
#include <benchmark/benchmark.h>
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

// The framework's path: ExecDirect with column binding, FetchNext, GetColumnText. range(1) is
// the cursor kind: static (block fetch, 50 rows per driver call) or forward-only.
void BM_Framework(benchmark::State& state) {
    const long rows = state.range(0);
    const int cursor = static_cast<int>(state.range(1));
    if (!MakeDatabase(rows)) {
        state.SkipWithError("database");
        return;
    }
    CODBCObject o;
    if (!Connect(o, rows)) {
        state.SkipWithError("connect");
        return;
    }
    size_t peak = 0;
    double cppPeak = 0;
    for (auto _ : state) {
        o.SetRowsetSize(50);
        PeakHeap heap;
        size_t characters = 0;
        long read = 0;
        if (!o.ExecDirect(L"select id, name, amount, born, note from items", TRUE, cursor != 0, cursor)) {
            state.SkipWithError("select");
            return;
        }
        CString value;
        while (o.FetchNext()) {
            for (int column = 1; column <= 5; ++column) {
                o.GetColumnText(column, value, DBFT_VARCHAR);
                characters += static_cast<size_t>(value.GetLength());
            }
            heap.Sample(++read);
        }
        cppPeak = std::max(cppPeak, heap.CppPeak());
        if (o.IsScrollable() != (cursor != 0)) state.SkipWithError("cursor kind");
        o.CloseStatement();
        if (read != rows) state.SkipWithError("rows");
        peak = std::max(peak, heap.peak);
        benchmark::DoNotOptimize(characters);
    }
    state.counters["peak_heap"] = static_cast<double>(peak);
    state.counters["peak_framework"] = cppPeak;
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_PlainFetchGetData(benchmark::State& state) {
    const long rows = state.range(0);
    if (!MakeDatabase(rows)) {
        state.SkipWithError("database");
        return;
    }
    CODBCObject o;  // only for the connection handle
    if (!Connect(o, rows)) {
        state.SkipWithError("connect");
        return;
    }
    size_t peak = 0;
    for (auto _ : state) {
        PeakHeap heap;
        orvodbc::SQLHSTMT stmt = nullptr;
        orvodbc::SQLAllocHandle(SQL_HANDLE_STMT, o.GetConnection(), &stmt);
        orv::OdbcText sql(L"select id, name, amount, born, note from items");
        if (!SQL_SUCCEEDED(orvodbc::SQLExecDirectW(stmt, sql.get(), SQL_NTS))) {
            state.SkipWithError("select");
            return;
        }
        size_t characters = 0;
        long read = 0;
        orvodbc::SQLWCHAR buffer[256];
        while (SQL_SUCCEEDED(orvodbc::SQLFetch(stmt))) {
            for (orvodbc::SQLUSMALLINT column = 1; column <= 5; ++column) {
                orvodbc::SQLLEN length = 0;
                orvodbc::SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof(buffer), &length);
                CString value(orv::FromOdbcText(buffer, length > 0 ? length / 2 : 0, 255).c_str());
                characters += static_cast<size_t>(value.GetLength());
            }
            heap.Sample(++read);
        }
        orvodbc::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (read != rows) state.SkipWithError("rows");
        peak = std::max(peak, heap.peak);
        benchmark::DoNotOptimize(characters);
    }
    state.counters["peak_heap"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * rows);
}

// One read of every row through the framework's block fetch (static cursor, 50 rows per
// driver call, every value read as text). Returns the rows read.
long FrameworkBlockRead(CODBCObject& o) {
    o.SetRowsetSize(50);
    if (!o.ExecDirect(L"select id, name, amount, born, note from items", TRUE, TRUE, DBCURSOR_STATIC)) return -1;
    if (!o.IsScrollable()) return -1;
    CString value;
    size_t characters = 0;
    long read = 0;
    while (o.FetchNext()) {
        for (int column = 1; column <= 5; ++column) {
            o.GetColumnText(column, value, DBFT_VARCHAR);
            characters += static_cast<size_t>(value.GetLength());
        }
        ++read;
    }
    o.CloseStatement();
    benchmark::DoNotOptimize(characters);
    return read;
}

// The same read in plain ODBC: a static cursor, 50 rows per SQLExtendedFetch into bound
// column arrays of wide text, each value made a CString.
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
        benchmark::DoNotOptimize(characters);
    }
    orvodbc::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return read;
}

// The framework's block fetch against the plain block fetch over the same cursor kind, in
// turns; true when within the limit.
bool CheckBlockFetchAgainstPlain(long rows, int rounds) {
    if (!MakeDatabase(rows)) return false;
    CODBCObject o;
    if (!Connect(o, rows)) return false;
    if (g_sync) o.SetAsyncExecution(FALSE);
    // One read of each first, untimed: the first read of a new database loads its pages
    // into the connection's cache, which both paths share.
    bool ok = FrameworkBlockRead(o) == rows && PlainBlockRead(o.GetConnection()) == rows;
    orvbench::PairTimer timer;
    timer.Run(
        rounds, [&] { ok = FrameworkBlockRead(o) == rows && ok; },
        [&] { ok = PlainBlockRead(o.GetConnection()) == rows && ok; });
    char what[96];
    std::snprintf(what, sizeof(what), "block fetch, %ld rows, static cursor: framework vs plain", rows);
    bool within = orvbench::Report(what, timer, rounds, 1.2);
    if (!ok) std::printf("  a read FAILED or missed rows\n");
    return within && ok;
}

// Keeps what the checks need from the runs while the console shows them as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double seconds;
        double peakHeap;
        double peakFramework;
    };
    std::map<std::string, Result> results;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            auto counter = [&](const char* name) {
                auto it = run.counters.find(name);
                return it == run.counters.end() ? 0.0 : double(it->second);
            };
            results[run.benchmark_name()] = {run.real_accumulated_time / static_cast<double>(run.iterations),
                                             counter("peak_heap"), counter("peak_framework")};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            g_rows = std::max(10L, std::atol(argv[i] + 7));
        else if (std::strcmp(argv[i], "--sync") == 0)
            g_sync = true;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    g_dir = orvbench::UsePrivateOdbcIni();
    const long small = std::max(10L, g_rows / 10);
    for (long rows : {small, g_rows}) {
        benchmark::RegisterBenchmark("BM_FrameworkBlockFetch", BM_Framework)
            ->Args({rows, DBCURSOR_STATIC})
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_FrameworkForwardOnly", BM_Framework)
            ->Args({rows, DBCURSOR_FORWARD_ONLY})
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_PlainFetchGetData", BM_PlainFetchGetData)
            ->Arg(rows)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto find = [&](const char* name, long rows) -> const CollectingReporter::Result* {
        for (const auto& [key, result] : reporter.results) {
            std::string prefix = std::string(name) + "/" + std::to_string(rows) + "/";
            if (key.compare(0, prefix.size(), prefix) == 0 || key == std::string(name) + "/" + std::to_string(rows))
                return &result;
        }
        return nullptr;
    };
    int failures = 0;
    const auto* block = find("BM_FrameworkBlockFetch", g_rows);
    const auto* blockSmall = find("BM_FrameworkBlockFetch", small);
    const auto* forward = find("BM_FrameworkForwardOnly", g_rows);
    const auto* forwardSmall = find("BM_FrameworkForwardOnly", small);
    const auto* plain = find("BM_PlainFetchGetData", g_rows);
    const auto* plainSmall = find("BM_PlainFetchGetData", small);
    auto kib = [](const CollectingReporter::Result* r, double CollectingReporter::Result::*field) {
        return r ? r->*field / 1024 : -1.0;
    };
    std::printf("\n%ld rows x 5 columns, SQLite3 (StepAPI=1):\n", g_rows);
    if (block && plain && plain->seconds > 0) {
        double ratio = block->seconds / plain->seconds;
        std::printf("  time: block fetch %.1f ms, plain SQLFetch/SQLGetData %.1f ms: ratio %.2f (limit 1.50) %s\n",
                    block->seconds * 1000, plain->seconds * 1000, ratio, ratio <= 1.5 ? "ok" : "TOO SLOW");
        if (ratio > 1.5) ++failures;
        if (forward)
            std::printf("        forward-only framework path %.1f ms: ratio %.2f\n", forward->seconds * 1000,
                        forward->seconds / plain->seconds);
    } else {
        std::printf("  the time ratio could not be computed (a benchmark was filtered out or failed)\n");
    }
    if (block && blockSmall) {
        // rowset buffers and column bindings are the same for any row count; allow allocator noise
        bool flat = block->peakFramework <= blockSmall->peakFramework * 1.5 + 64 * 1024;
        std::printf("  framework memory of the block fetch: %ld rows %.0f KiB, %ld rows %.0f KiB: %s\n", small,
                    kib(blockSmall, &CollectingReporter::Result::peakFramework), g_rows,
                    kib(block, &CollectingReporter::Result::peakFramework),
                    flat ? "ok, does not grow with the row count" : "GROWS with the row count");
        if (!flat) ++failures;
        std::printf("  whole heap (driver included): block fetch %.0f -> %.0f KiB (the driver holds a static "
                    "cursor's result), forward-only %.0f -> %.0f KiB, plain loop %.0f -> %.0f KiB\n",
                    kib(blockSmall, &CollectingReporter::Result::peakHeap), kib(block, &CollectingReporter::Result::peakHeap),
                    kib(forwardSmall, &CollectingReporter::Result::peakHeap),
                    kib(forward, &CollectingReporter::Result::peakHeap),
                    kib(plainSmall, &CollectingReporter::Result::peakHeap),
                    kib(plain, &CollectingReporter::Result::peakHeap));
    }
    // The framework's block fetch against a plain block fetch over the same cursor kind
    // (per read; the two run in turns).
    std::printf("\nblock fetch against plain ODBC over the same (static) cursor:\n");
    for (long rows : {10000L, 300000L})
        if (!CheckBlockFetchAgainstPlain(rows, rows > 100000 ? 4 : 16)) ++failures;
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return failures ? 1 : 0;
}
