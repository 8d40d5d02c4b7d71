// Saving and loading rows through the persistent objects against plain prepared ODBC
// statements with bound parameters on the same connection, on a SQLite3 file database and
// (when scripts/pg-test-server.sh runs one) on PostgreSQL.
//
//   build/bench/persist_bench [--ops=N] [--rounds=R] [--sync] [--breakable] [--only=sqlite|pg]
//                             [--mode=autocommit|transaction]
// (--sync: asynchronous execution off, the statements run on the calling thread;
// --breakable: the persistent objects' connection can be stopped by the user, as in the
// configuration program, so their statements go through the statement worker; --only:
// one database; --mode: one transaction mode, for instance to profile the framework's own
// work in the open transaction, where the disk does not hide it)
//
// Each pair of paths runs in turns (R rounds of N operations each), so that machine noise
// falls on both; each ratio is shown as the min, median and max of its rounds and judged by
// the median. Checked in autocommit, where each statement is its own transaction:
//   - a persistent object's INSERT (SaveRecord of a new row) and UPDATE (SaveRecord of a
//     changed row) at most 1.3 times a prepared INSERT / UPDATE;
//   - LoadRecord by key + a change + SaveRecord at most 2 times a prepared SELECT by key
//     (fetch and read every column) plus a prepared UPDATE.
// Checked within one open transaction, where no commit hides the framework's own work: the
// same three at most 1.5 times their plain statements.
// Shown as well: a new dynamic persistent object per row (made, filled, saved, destroyed).
// The framework's own memory (its C++ allocations) must stay flat: after 10 times the
// operations it may not hold more than after the first ones. Exits with 1 when a check fails.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "alloc_count.h"
#include "bench_odbc.h"
#include "rounds.h"
#include "framework/core/ovapp.h"
#include "framework/core/records.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/superpersistent.h"

namespace {

using namespace orvbench;
namespace odbc = orvodbc;

int g_ops = 300;
int g_rounds = 6;
bool g_sync = false;  // --sync: asynchronous execution off (statements on the calling thread)
bool g_breakable = false;  // --breakable: a user stop is possible (statements on the worker)
std::string g_only;   // --only=sqlite|pg: that database alone
std::string g_mode;   // --mode=autocommit|transaction: that transaction mode alone

// The application; with --breakable it asks a break question when a key is pressed during a
// statement, as the configuration program does.
class BenchApp : public COVApp {
public:
    BenchApp() : COVApp(L"PersistBench") {
        if (g_breakable) m_breakQuestionId = IDS_ASK_ABORT;
    }
};

// The orders table: Id (key), Name, Amount, CustomerId.
enum : WORD { kOrders = 601, kId = 1, kName = 2, kAmount = 3, kCustomer = 4 };

void DefineOrder(CSuperPersistentObject& row) {
    row.SetDefinitionId(kOrders);
    row.SetRawTableName(L"Orders");
    row.AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE);
    row.AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row.AddField(kAmount, DBFT_DOUBLE, 8, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row.AddField(kCustomer, DBFT_INT, 4, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row.GetField(kId)->SetName(L"Id");
    row.GetField(kName)->SetName(L"Name");
    row.GetField(kAmount)->SetName(L"Amount");
    row.GetField(kCustomer)->SetName(L"CustomerId");
    row.SetPermission(DBRIGHT_ALL, TRUE);
}

// The first failure of a persistent object, with the database's text.
bool Failed(CPersistentObject& row, const char* what) {
    static int shown = 0;
    if (shown++ < 3) {
        CString text;
        if (CSQLObject* sql = row.GetSQLObject()) sql->GetDiagnosticText(text, nullptr, FALSE);
        std::printf("  %s FAILED: %s\n", what, orv::WideToUtf8(text.GetString()).c_str());
    }
    return false;
}

void DefineDynamic(CDynamicPersistentObject& row) {
    row.SetRawTableName(L"Orders");
    row.SetPermission(DBRIGHT_ALL, TRUE);
    struct Column {
        WORD id;
        UINT type;
        BOOL key;
        const wchar_t* name;
    };
    for (const Column& c : {Column{kId, DBFT_INT, TRUE, L"Id"}, Column{kName, DBFT_VARCHAR, FALSE, L"Name"},
                            Column{kAmount, DBFT_DOUBLE, FALSE, L"Amount"},
                            Column{kCustomer, DBFT_INT, FALSE, L"CustomerId"}}) {
        row.AddField(c.id, c.type, 40, FALSE, c.key, 0, 0, FALSE, FALSE);
        row.GetField(c.id)->SetName(c.name);
    }
}

// A number's decimal text, as a caller that has numbers makes it for the persistent object
// (digit by digit: a formatted print would weigh more here than the framework's own work).
CString Text(long long n) {
    wchar_t digits[24];
    wchar_t* p = digits + 24;
    *--p = 0;
    const bool negative = n < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        *--p = static_cast<wchar_t>(L'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) *--p = L'-';
    return CString(p);
}

// A plain statement handle of the connection with one prepared statement and its
// parameters bound to the members.
struct Prepared {
    odbc::SQLHSTMT stmt = nullptr;
    long id = 0;
    long customer = 0;
    double amount = 0;
    odbc::SQLWCHAR name[41] = {};
    odbc::SQLLEN nameLength = SQL_NTS;
    bool ok = false;

    Prepared(odbc::SQLHDBC connection, const wchar_t* sql) {
        odbc::SQLAllocHandle(SQL_HANDLE_STMT, connection, &stmt);
        orv::OdbcText text(sql);
        ok = SQL_SUCCEEDED(odbc::SQLPrepareW(stmt, text.get(), SQL_NTS));
    }
    ~Prepared() { odbc::SQLFreeHandle(SQL_HANDLE_STMT, stmt); }
    void BindLong(int n, long* value) {
        ok = ok && SQL_SUCCEEDED(odbc::SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                                        value, 0, nullptr));
    }
    void BindDouble(int n) {
        ok = ok && SQL_SUCCEEDED(odbc::SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                                        &amount, 0, nullptr));
    }
    void BindName(int n) {
        ok = ok && SQL_SUCCEEDED(odbc::SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0,
                                                        name, sizeof(name), &nameLength));
    }
    void SetName(const CString& text) {
        std::u16string wide(text.GetString(), text.GetString() + text.GetLength());
        std::memset(name, 0, sizeof(name));
        std::memcpy(name, wide.data(), std::min<size_t>(wide.size(), 40) * sizeof(odbc::SQLWCHAR));
    }
    bool Execute() {
        bool done = SQL_SUCCEEDED(odbc::SQLExecute(stmt));
        if (!done) ok = false;
        return done;
    }
};

class Database {
public:
    Database(const char* name, const CString& connectString) : m_name(name) {
        auto* connection = new COVSQLObject(FALSE);
        connection->SetFormatValues(TRUE);
        if (g_sync) connection->SetAsyncExecution(FALSE);
        CString error;
        if (!connection->ConnectWithString(connectString, 10, FALSE, &error)) {
            std::fprintf(stderr, "%s: connect failed: %s\n", name, orv::WideToUtf8(error.GetString()).c_str());
            delete connection;
            return;
        }
        m_sql = connection;
        GetSuperApp()->RegisterConnection(L"D_CONNECT", connection);
        Run(L"DROP TABLE IF EXISTS Orders");
        m_ready = Run(L"CREATE TABLE Orders (Id INTEGER, Name VARCHAR(40), Amount DOUBLE PRECISION, CustomerId INTEGER)") &&
                  Run(L"CREATE UNIQUE INDEX OrdersId ON Orders (Id)");
    }
    ~Database() {
        if (m_sql) Run(L"DROP TABLE IF EXISTS Orders");
        if (m_sql) GetSuperApp()->RemoveConnection(L"D_CONNECT");
    }
    bool Ready() const { return m_ready; }
    bool Run(const wchar_t* sql) { return m_sql->ExecDirect(sql, FALSE) != FALSE; }
    odbc::SQLHDBC Connection() const { return static_cast<odbc::SQLHDBC>(m_sql->GetConnectionHandle()); }

    void Measure(Checks& checks, bool transaction);
    // Both transaction modes, or the one --mode names.
    void MeasureModes(Checks& checks) {
        if (g_mode != "transaction") Measure(checks, false);
        if (g_mode != "autocommit") Measure(checks, true);
    }

private:
    const char* m_name;
    CSQLObject* m_sql = nullptr;
    bool m_ready = false;
    long m_nextId = 1;
};

void Database::Measure(Checks& checks, bool transaction) {
    // Within one transaction an operation takes microseconds: ten times the operations per
    // round and twice the rounds, so that a round is not shorter than the machine's hiccups.
    const int ops = transaction ? 10 * g_ops : g_ops;
    const int rounds = transaction ? 2 * g_rounds : g_rounds;
    std::printf("%s, %s (%d rounds of %d operations per path):\n", m_name, transaction ? "one transaction" : "autocommit",
                rounds, ops);
    if (transaction) m_sql->BeginTransaction(nullptr);
    // In autocommit the commit of each statement is part of both sides' time; within one
    // open transaction the driver's own work per row is a few microseconds, so the limit
    // there is the one for the framework's own work.
    auto limit = [transaction](double autocommit) { return transaction ? 1.5 : autocommit; };

    // INSERT: a persistent object saving new rows against a prepared INSERT.
    CSuperPersistentObject row;
    DefineOrder(row);
    Prepared insert(Connection(), L"INSERT INTO Orders (Id, Name, Amount, CustomerId) VALUES (?, ?, ?, ?)");
    insert.BindLong(1, &insert.id);
    insert.BindName(2);
    insert.BindDouble(3);
    insert.BindLong(4, &insert.customer);
    bool ok = insert.ok;
    PairRounds inserts;
    inserts.Run(
        rounds,
        [&] {
            for (int i = 0; i < ops; ++i) {
                const long id = m_nextId++;
                row.SetRecordState(PORECORD_NEW);
                row.SetFieldCurrentText(kId, Text(id));
                row.SetFieldCurrentText(kName, L"Order " + Text(id));
                row.SetFieldCurrentText(kAmount, Text(id % 1000));
                row.SetFieldCurrentText(kCustomer, Text(id % 7));
                ok = (row.SaveRecord(nullptr, nullptr) || Failed(row, "insert")) && ok;
            }
        },
        [&] {
            for (int i = 0; i < ops; ++i) {
                insert.id = m_nextId++;
                insert.SetName(L"Order " + Text(insert.id));
                insert.amount = static_cast<double>(insert.id % 1000);
                insert.customer = insert.id % 7;
                insert.Execute();
            }
        });
    checks.Pair("persistent INSERT vs prepared INSERT", inserts, ops, limit(1.3));

    // UPDATE: a persistent object saving a changed row against a prepared UPDATE.
    CSuperPersistentObject edited;
    DefineOrder(edited);
    CMapWordToString key;
    key.SetAt(kId, L"1");
    ok = edited.LoadRecord(&key) && ok;
    edited.SetRecordState(PORECORD_EDIT_DELETE);
    Prepared update(Connection(), L"UPDATE Orders SET Name = ? WHERE Id = ?");
    update.BindName(1);
    update.BindLong(2, &update.id);
    update.id = 2;
    long long changes = 0;
    PairRounds updates;
    updates.Run(
        rounds,
        [&] {
            for (int i = 0; i < ops; ++i) {
                edited.SetFieldCurrentText(kName, L"Changed " + Text(++changes));
                long long rows = 0;
                ok = ((edited.SaveRecord(&key, &rows) && rows == 1) || Failed(edited, "update")) && ok;
            }
        },
        [&] {
            for (int i = 0; i < ops; ++i) {
                update.SetName(L"Changed " + Text(++changes));
                update.Execute();
            }
        });
    checks.Pair("persistent UPDATE vs prepared UPDATE", updates, ops, limit(1.3));

    // LoadRecord by key + change + SaveRecord against a prepared SELECT by key (every column
    // read) plus the prepared UPDATE.
    Prepared select(Connection(), L"SELECT Id, Name, Amount, CustomerId FROM Orders WHERE Id = ?");
    select.BindLong(1, &select.id);
    const long rows = m_nextId - 1;
    PairRounds loads;
    long next = 0;
    loads.Run(
        rounds,
        [&] {
            for (int i = 0; i < ops; ++i) {
                CMapWordToString lookup;
                lookup.SetAt(kId, Text(1 + (next++ * 7919) % rows));
                CSuperPersistentObject& r = edited;
                ok = (r.LoadRecord(&lookup) || Failed(r, "load")) && ok;
                r.SetRecordState(PORECORD_EDIT_DELETE);
                r.SetFieldCurrentText(kName, L"Loaded " + Text(++changes));
                ok = (r.SaveRecord(&lookup, nullptr) || Failed(r, "save")) && ok;
            }
        },
        [&] {
            for (int i = 0; i < ops; ++i) {
                select.id = 1 + (next++ * 7919) % rows;
                if (select.Execute() && SQL_SUCCEEDED(odbc::SQLFetch(select.stmt))) {
                    odbc::SQLWCHAR buffer[64];
                    for (odbc::SQLUSMALLINT column = 1; column <= 4; ++column) {
                        odbc::SQLLEN length = 0;
                        odbc::SQLGetData(select.stmt, column, SQL_C_WCHAR, buffer, sizeof(buffer), &length);
                        CString value(orv::FromOdbcText(buffer, length > 0 ? length / 2 : 0, 63).c_str());
                    }
                }
                odbc::SQLCloseCursor(select.stmt);
                update.id = select.id;
                update.SetName(L"Loaded " + Text(++changes));
                update.Execute();
            }
        });
    checks.Pair("LoadRecord + change + SaveRecord vs SELECT by key + UPDATE", loads, ops, limit(2.0));

    // A new dynamic persistent object per row.
    PairRounds dynamics;
    dynamics.Run(
        rounds,
        [&] {
            for (int i = 0; i < ops; ++i) {
                CDynamicPersistentObject fresh;
                DefineDynamic(fresh);
                const long id = m_nextId++;
                fresh.SetRecordState(PORECORD_NEW);
                fresh.SetFieldCurrentText(kId, Text(id));
                fresh.SetFieldCurrentText(kName, L"Dynamic " + Text(id));
                fresh.SetFieldCurrentText(kAmount, Text(id % 1000));
                fresh.SetFieldCurrentText(kCustomer, Text(id % 7));
                ok = (fresh.SaveRecord(nullptr, nullptr) || Failed(fresh, "dynamic insert")) && ok;
            }
        },
        [&] {
            for (int i = 0; i < ops; ++i) {
                insert.id = m_nextId++;
                insert.SetName(L"Order " + Text(insert.id));
                insert.Execute();
            }
        });
    checks.Pair("new dynamic persistent object per row vs prepared INSERT", dynamics, ops, 0);
    if (!ok || !insert.ok || !update.ok || !select.ok) checks.Fail("a persistent-object or plain operation");

    // The framework's own memory: what it holds after one more batch of saves and lookups
    // and after ten more.
    auto batch = [&](int count) {
        for (int i = 0; i < count; ++i) {
            CMapWordToString lookup;
            lookup.SetAt(kId, Text(1 + i % rows));
            edited.LoadRecord(&lookup);
            edited.SetRecordState(PORECORD_EDIT_DELETE);
            edited.SetFieldCurrentText(kName, L"Memory " + Text(++changes));
            edited.SaveRecord(&lookup, nullptr);
        }
    };
    batch(ops);
    const long long before = CppBytes();
    batch(ops);
    const long long afterOne = CppBytes();
    batch(10 * ops);
    const long long afterTen = CppBytes();
    checks.Require("framework memory stays flat", afterTen - afterOne <= 16 * 1024,
                   std::to_string(afterOne - before) + " bytes more after " + std::to_string(ops) +
                       " more operations, " + std::to_string(afterTen - before) + " after " +
                       std::to_string(11 * ops));

    if (transaction) m_sql->CommitTransaction(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ops=", 6) == 0) g_ops = std::max(10, std::atoi(argv[i] + 6));
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::max(2, std::atoi(argv[i] + 9));
        if (std::strcmp(argv[i], "--sync") == 0) g_sync = true;
        if (std::strcmp(argv[i], "--breakable") == 0) g_breakable = true;
        if (std::strncmp(argv[i], "--only=", 7) == 0) g_only = argv[i] + 7;
        if (std::strncmp(argv[i], "--mode=", 7) == 0) g_mode = argv[i] + 7;
    }
    const fs::path dir = UsePrivateOdbcIni();
    ::setenv("ORVANTIS_HOME", (dir / "home").c_str(), 1);
    Checks checks;
    {
        BenchApp app;
        if (g_only.empty() || g_only == "sqlite") {
            Database sqlite("SQLite3 file database", SqliteConnectString(dir / "bench.db"));
            if (!sqlite.Ready()) return 1;
            sqlite.MeasureModes(checks);
        }
        if (g_only == "sqlite") {
        } else if (auto pg = PgConnectString()) {
            Database postgres("PostgreSQL", *pg);
            if (!postgres.Ready()) return 1;
            postgres.MeasureModes(checks);
        } else {
            std::printf("PostgreSQL: no test server (scripts/pg-test-server.sh start), not measured\n");
        }
        app.ExitInstance();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return checks.Finish();
}
