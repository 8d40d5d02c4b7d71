// Database change detection on every driver: a customer table whose triggers write a change
// log, a detection SQL that selects the unhandled log rows in order and leaves out the rows of
// the synchronising login ("{DB_LOGIN_USER}"), and an update SQL that marks a row handled. A
// detection worker hands the rows to a window in order as records, marks them only when the
// window took them, sends nothing for no rows, reports a wrong result format, waits while
// "ExecDBChanges" is not set and ends within about 200 ms of a stop, also in a statement, and
// holds no connection of the server between its cycles. A process killed after the update SQL
// marked a batch finds every marked change once in its queue at the next start. Two detecting
// processes with "MaxDBDetectExec" 1 take turns and never detect at once; a run in another
// process holds the cycles until it ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <limits>
#include <string>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/data/ovsqlobject.h"
#include "hookwell/dbchanges.h"
#include "hookwell/detection_window.h"
#include "hookwell/hookwellapp.h"
#include "hookwell/modulestate.h"
#include "support/child_process.h"
#include "support/db_backend_test.h"
#include "support/scoped_home.h"
#include "sync/syncapi.h"
#include "ui/msgbox.h"
#include "win/message.h"
#include "win/window.h"

namespace hookwelltest {
namespace {

using Clock = std::chrono::steady_clock;

long DetectionNumber(const CString& text) { return std::wcstol(text.GetString(), nullptr, 10); }

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class DBChangeDetection : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_home = std::make_unique<orvtest::ScopedHome>("dbdetection");
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<hookwell::CHookwellApp>();
        ASSERT_TRUE(m_app->InitInstance());
        Connect(m_db);
        ASSERT_NO_FATAL_FAILURE(MakeChangeLog());
        SetEvent(hookwell::ExecDBChangesEvent());
    }
    void TearDown() override {
        SetEvent(hookwell::ExecDBChangesEvent());
        m_db.Disconnect();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        m_home.reset();
        DbBackendTest::TearDown();
    }
    void Exec(const CString& sql) { ASSERT_TRUE(m_db.ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql.GetString()); }
    void MakeChangeLog() {
        Exec(L"create table customers (CustomerNo integer, Branch varchar(10), Name varchar(40), editor varchar(40))");
        switch (backend()) {
            case orvtest::Backend::Sqlite:
                Exec(L"create table changelog (id integer primary key autoincrement, op varchar(10), CustomerNo integer, "
                     L"Branch varchar(10), changed_by varchar(40), handled integer not null default 0)");
                for (const wchar_t* t :
                     {L"create trigger cust_ins after insert on customers begin insert into changelog (op, CustomerNo, "
                      L"Branch, changed_by) values ('I', new.CustomerNo, new.Branch, new.editor); end",
                      L"create trigger cust_upd after update on customers begin insert into changelog (op, CustomerNo, "
                      L"Branch, changed_by) values ('Update', new.CustomerNo, new.Branch, new.editor); end",
                      L"create trigger cust_del after delete on customers begin insert into changelog (op, CustomerNo, "
                      L"Branch, changed_by) values ('Delete', old.CustomerNo, old.Branch, old.editor); end"})
                    Exec(t);
                break;
            case orvtest::Backend::Pg:
                Exec(L"create table changelog (id serial primary key, op varchar(10), CustomerNo integer, "
                     L"Branch varchar(10), changed_by varchar(40), handled integer not null default 0)");
                Exec(L"create function log_customer() returns trigger as $$ begin "
                     L"if TG_OP = 'DELETE' then insert into changelog (op, CustomerNo, Branch, changed_by) "
                     L"values ('Delete', old.CustomerNo, old.Branch, old.editor); return old; "
                     L"elsif TG_OP = 'UPDATE' then insert into changelog (op, CustomerNo, Branch, changed_by) "
                     L"values ('Update', new.CustomerNo, new.Branch, new.editor); return new; "
                     L"else insert into changelog (op, CustomerNo, Branch, changed_by) "
                     L"values ('I', new.CustomerNo, new.Branch, new.editor); return new; end if; end $$ "
                     L"language plpgsql");
                Exec(L"create trigger cust_log after insert or update or delete on customers for each row "
                     L"execute procedure log_customer()");
                break;
            case orvtest::Backend::MariaDb:
                Exec(L"create table changelog (id integer auto_increment primary key, op varchar(10), "
                     L"CustomerNo integer, Branch varchar(10), changed_by varchar(40), "
                     L"handled integer not null default 0)");
                for (const wchar_t* t :
                     {L"create trigger cust_ins after insert on customers for each row insert into changelog (op, "
                      L"CustomerNo, Branch, changed_by) values ('I', new.CustomerNo, new.Branch, new.editor)",
                      L"create trigger cust_upd after update on customers for each row insert into changelog (op, "
                      L"CustomerNo, Branch, changed_by) values ('Update', new.CustomerNo, new.Branch, new.editor)",
                      L"create trigger cust_del after delete on customers for each row insert into changelog (op, "
                      L"CustomerNo, Branch, changed_by) values ('Delete', old.CustomerNo, old.Branch, old.editor)"})
                    Exec(t);
                break;
        }
    }
    // The detection SQL: unhandled rows in order, not those of the synchronising login.
    CString DetectionSql(const wchar_t* extraColumns = L"") const {
        CString sql;
        sql.Format(L"select id, op, CustomerNo as %s, Branch as %s%s from changelog where handled = 0 and "
                   L"changed_by <> '{DB_LOGIN_USER}' order by id",
                   QuotedName(L"CustomerNo").GetString(), QuotedName(L"Branch").GetString(), extraColumns);
        return sql;
    }
    hookwell::CDBChangesThreadParams Params(int seconds = 1) {
        hookwell::CDBChangesThreadParams p;
        p.folderEntryId = L"00FF01";
        p.storeId = L"STORE";
        p.dataSource = Dsn();
        p.login = User();
        p.password = Password();
        p.pollingSeconds = seconds;
        p.timeout = hookwell::CDBChangesThreadParams::TimeoutOf(seconds);
        p.detectionSql = DetectionSql();
        p.updateSql = L"update changelog set handled = 1 where id = {_DETECT_TRAN_NR}";
        p.placeholders.m_folder.m_folderPath = L"\\\\Mailbox\\Customers";
        return p;
    }
    void Change(const wchar_t* sql, const CString& editor) {
        CString text(sql);
        text.Replace(L"@EDITOR", editor);
        Exec(text);
    }
    long Count(const wchar_t* sql) {
        EXPECT_TRUE(m_db.ExecDirect(sql));
        long n = -1;
        if (m_db.FetchNext()) {
            CStringArray values;
            m_db.GetRowValues(values);
            n = DetectionNumber(values[0]);
        }
        m_db.CloseStatement();
        return n;
    }
    // Stops the worker; the milliseconds until its thread ended.
    static long long StopAndTime(hookwell::CDBChangesThread& worker) {
        const auto asked = Clock::now();
        worker.RequestStop();
        EXPECT_TRUE(worker.WaitForEnd(5000));
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    }

    // The arguments of a detection child that logs its cycles (relaychild/dbchange_child.cpp).
    std::vector<std::string> CycleChildArgs(const std::filesystem::path& log, int maxExec, int seconds) {
        const hookwell::CDBChangesThreadParams p = Params();
        return {"cycles",
                (m_home->path() / "OVOffline.ov").string(),
                orv::WideToUtf8(Dsn().GetString()),
                orv::WideToUtf8(User().GetString()),
                orv::WideToUtf8(Password().GetString()),
                orv::WideToUtf8(p.detectionSql.GetString()),
                orv::WideToUtf8(p.updateSql.GetString()),
                log.string(),
                std::to_string(maxExec),
                std::to_string(seconds)};
    }

    std::unique_ptr<orvtest::ScopedHome> m_home;
    std::unique_ptr<hookwell::CHookwellApp> m_app;
    CODBCObject m_db;
};

TEST_P(DBChangeDetection, TriggeredChangesReachTheWindowInOrderAndAreMarkedHandled) {
    Change(L"insert into customers values (42, 'B', 'Ann', '@EDITOR')", L"other");
    // the synchronising login as the connection knows it (without a login: the system user's name)
    Change(L"insert into customers values (7, 'A', 'Own', '@EDITOR')", m_db.GetLogin());
    Change(L"update customers set Name = 'Anne', editor = '@EDITOR' where CustomerNo = 42", L"other");
    Change(L"delete from customers where CustomerNo = 42", L"other");
    DetectionWindow window;
    hookwell::CDBChangesThread worker(Params(), window.Handle(), FALSE);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return window.Records().size() >= 3; }, 10000))
        << window.Records().size() << " " << (window.Errors().empty() ? std::string() : orv::WideToUtf8(window.Errors()[0]));
    ASSERT_TRUE(WaitUntil([&] { return Count(L"select count(*) from changelog where handled = 1") == 3; }, 10000))
        << (window.Errors().empty() ? std::string() : orv::WideToUtf8(window.Errors()[0]));
    EXPECT_LT(StopAndTime(worker), 1000);

    const auto records = window.Records();
    ASSERT_EQ(3u, records.size());
    const wchar_t operations[] = {L'i', L'u', L'd'};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(operations[i], records[i].operation) << i;
        EXPECT_EQ(std::wstring(L"CustomerNo\tBranch"), std::wstring(records[i].keyNames.GetString()));
        EXPECT_EQ(std::wstring(L"42\tB"), std::wstring(records[i].keyValues.GetString()));
        EXPECT_EQ(std::wstring(L"00FF01"), std::wstring(records[i].folderEntryId.GetString()));
        EXPECT_EQ(std::wstring(L"STORE"), std::wstring(records[i].folderStoreId.GetString()));
    }
    EXPECT_LT(DetectionNumber(records[0].transactionNr), DetectionNumber(records[1].transactionNr));
    EXPECT_LT(DetectionNumber(records[1].transactionNr), DetectionNumber(records[2].transactionNr));
    // The own row stays unhandled and was never sent; each change went once.
    EXPECT_EQ(1, Count(L"select count(*) from changelog where handled = 0"));
    EXPECT_TRUE(window.Errors().empty());
}

TEST_P(DBChangeDetection, NoRowsSendNothingAndAnUntakenBatchLeavesItsRowsUnmarked) {
    DetectionWindow window;
    {
        hookwell::CDBChangesThread worker(Params(), window.Handle(), FALSE);
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(WaitUntil([&] { return worker.ConnectCount() >= 2; }, 10000));
        StopAndTime(worker);
    }
    EXPECT_EQ(0, window.Batches());

    window.answer = 0;
    Change(L"insert into customers values (1, 'A', 'X', '@EDITOR')", L"other");
    hookwell::CDBChangesThread worker(Params(), window.Handle(), FALSE);
    ASSERT_TRUE(worker.Start());
    // Not taken: found again in the next cycle, never marked.
    ASSERT_TRUE(WaitUntil([&] { return window.Batches() >= 2; }, 10000));
    StopAndTime(worker);
    EXPECT_EQ(0, Count(L"select count(*) from changelog where handled = 1"));
    EXPECT_TRUE(window.Records().empty());
}

TEST_P(DBChangeDetection, EachCycleClosesItsConnectionSoNoneIsHeldBetweenCycles) {
    // Only the cycles that run hold a connection of the server ("MaxDBDetectExec" bounds them),
    // and a changed link counts from the next cycle on.
    // The sessions of the test's data source but this one.
    CString otherSessions;
    switch (backend()) {
        case orvtest::Backend::Sqlite: GTEST_SKIP() << "a file database has no sessions";
        case orvtest::Backend::Pg:
            otherSessions = L"select count(*) from pg_stat_activity where application_name = current_setting("
                            L"'application_name') and pid <> pg_backend_pid()";
            break;
        case orvtest::Backend::MariaDb:
            otherSessions = L"select count(*) from information_schema.processlist where db = database() and "
                            L"id <> connection_id()";
            break;
    }
    Change(L"insert into customers values (1, 'A', 'X', '@EDITOR')", L"other");
    DetectionWindow window;
    hookwell::CDBChangesThread worker(Params(30), window.Handle(), FALSE);  // the next cycle in 30 s
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return Count(L"select count(*) from changelog where handled = 1") == 1; }, 10000))
        << (window.Errors().empty() ? std::string() : orv::WideToUtf8(window.Errors()[0]));
    // The server ends the session of a closed connection a moment after the client left.
    EXPECT_TRUE(WaitUntil([&] { return Count(otherSessions.GetString()) == 0; }, 10000))
        << Count(otherSessions.GetString());
    EXPECT_EQ(1, worker.ConnectCount());
    StopAndTime(worker);
}

TEST_P(DBChangeDetection, ResultRowsBecomeRecordsAndAWrongFormatIsReported) {
    Exec(L"create table results (id varchar(20), op varchar(20), CustomerNo integer, Branch varchar(10), seq integer)");
    for (const wchar_t* row : {L"('17', 'Update', 42, 'B', 1)", L"('18', 'I', 1, 'A', 2)", L"('19', 'insert', 2, 'A', 3)",
                               L"('20', 'Delete', 3, 'A', 4)", L"('21', '', 4, 'A', 5)", L"('22', 'X', 5, 'A', 6)",
                               L"('O''Neil', 'r', 6, 'A', 7)"}) {
        CString sql(L"insert into results values ");
        Exec(sql + row);
    }
    DetectionWindow window;
    hookwell::CDBChangesThread worker(Params(), window.Handle(), FALSE);
    COVSQLObject sql(FALSE);
    Connect(sql);
    CString query;
    query.Format(L"select id, op, CustomerNo as %s, Branch as %s from results order by seq",
                 QuotedName(L"CustomerNo").GetString(), QuotedName(L"Branch").GetString());
    ASSERT_TRUE(sql.ExecDirect(query));
    hookwell::CDBChangeRecordArray records;
    CString error;
    BOOL notStopped = FALSE;
    ASSERT_TRUE(worker.ReadChangeRecords(sql, records, error, notStopped));
    EXPECT_TRUE(notStopped);
    ASSERT_EQ(7, records.GetSize());
    EXPECT_EQ(std::wstring(L"17"), std::wstring(records[0].transactionNr.GetString()));
    EXPECT_EQ(std::wstring(L"CustomerNo\tBranch"), std::wstring(records[0].keyNames.GetString()));
    EXPECT_EQ(std::wstring(L"42\tB"), std::wstring(records[0].keyValues.GetString()));
    std::wstring operations;
    for (INT_PTR i = 0; i < records.GetSize(); ++i) operations += records[i].operation;
    EXPECT_EQ(L"uiidux" L"r", operations);
    EXPECT_EQ(std::wstring(L"O'Neil"), std::wstring(records[6].transactionNr.GetString()));
    sql.CloseStatement();

    // One column: a wrong format, reported by the worker with its folder, nothing sent.
    hookwell::CDBChangesThreadParams p = Params();
    p.detectionSql = L"select id from results";
    hookwell::CDBChangesThread wrong(p, window.Handle(), FALSE);
    ASSERT_TRUE(wrong.Start());
    ASSERT_TRUE(WaitUntil([&] { return !window.Errors().empty(); }, 10000));
    StopAndTime(wrong);
    EXPECT_EQ(std::wstring(L"DB change detection Error:Wrong result format Folder:\\\\Mailbox\\Customers"),
              window.Errors()[0]);
    EXPECT_EQ(0, window.Batches());
}

TEST_P(DBChangeDetection, UpdateSqlTakesTheTransactionNumberWithItsQuotesDoubled) {
    Exec(L"create table marks (nr varchar(20))");
    Exec(L"create table quoted (id varchar(20), op varchar(5), k integer)");
    Exec(L"insert into quoted values ('O''Neil', 'u', 1)");
    DetectionWindow window;
    hookwell::CDBChangesThreadParams p = Params();
    p.detectionSql = L"select id, op, k from quoted where id not in (select nr from marks)";
    p.updateSql = L"insert into marks values ('{_DETECT_TRAN_NR}')";
    hookwell::CDBChangesThread worker(p, window.Handle(), FALSE);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return Count(L"select count(*) from marks where nr = 'O''Neil'") == 1; }, 10000))
        << (window.Errors().empty() ? std::string() : orv::WideToUtf8(window.Errors()[0]));
    StopAndTime(worker);
    EXPECT_EQ(1u, window.Records().size());
}

TEST_P(DBChangeDetection, WithoutExecDBChangesNoConnectionOpensAndAStopEndsTheWorkerAtOnce) {
    ResetEvent(hookwell::ExecDBChangesEvent());
    DetectionWindow window;
    hookwell::CDBChangesThread worker(Params(), window.Handle(), FALSE);
    ASSERT_TRUE(worker.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(0, worker.ConnectCount());
    EXPECT_LT(StopAndTime(worker), 400);
    EXPECT_EQ(0, worker.ConnectCount());
}

TEST_P(DBChangeDetection, StopEndsAWorkerInsideItsStatement) {
    if (backend() == orvtest::Backend::MariaDb) GTEST_SKIP() << "its driver runs statements to their end";
    if (backend() == orvtest::Backend::Sqlite) GTEST_SKIP() << "its driver does a query's work in the first fetch";
    DetectionWindow window;
    hookwell::CDBChangesThreadParams p = Params();
    p.detectionSql = L"select pg_sleep(6), 'u'";
    hookwell::CDBChangesThread worker(p, window.Handle(), FALSE);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return worker.ConnectCount() >= 1; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_LT(StopAndTime(worker), 700);
}

TEST_P(DBChangeDetection, HandlerKeepsOneWorkerPerFolderAndStoreAndAnOfflineRecordingFolderStartsPaused) {
    ResetEvent(hookwell::ExecDBChangesEvent());
    DetectionWindow window;
    hookwell::CDBChangesHandler handler;
    hookwell::CDynWhereParamEx placeholders;
    EXPECT_FALSE(handler.StartDetection(L"00FF01", L"S1", placeholders, FALSE));  // no window yet
    handler.SetWindow(window.Handle());
    const CString section = L"Folders\\00FF01";
    ASSERT_TRUE(m_app->WriteProfileString(section, L"DataSource", Dsn()));
    ASSERT_TRUE(m_app->WriteProfileString(section, L"DBDetectionSQL", DetectionSql()));
    ASSERT_TRUE(m_app->WriteProfileInt(section, L"DBDetectionSeconds", 2));
    EXPECT_TRUE(handler.StartDetection(L"00FF01", L"S1", placeholders, FALSE));
    placeholders.m_folder.m_folderPath = L"\\\\Mailbox\\Renamed";
    EXPECT_TRUE(handler.StartDetection(L"00FF01", L"S1", placeholders, FALSE));
    EXPECT_EQ(1, handler.GetDetectionCount());
    hookwell::CDBChangesThread* worker = handler.FindThread(L"00FF01", L"S1");
    ASSERT_NE(nullptr, worker);
    EXPECT_EQ(std::wstring(L"\\\\Mailbox\\Renamed"),
              std::wstring(worker->GetParams().placeholders.m_folder.m_folderPath.GetString()));
    EXPECT_EQ(2000, worker->GetInterval());
    EXPECT_EQ(20, worker->GetParams().timeout);
    EXPECT_TRUE(handler.StartDetection(L"00FF01", L"S2", placeholders, TRUE));
    EXPECT_EQ(2, handler.GetDetectionCount());
    EXPECT_TRUE(handler.IsDetecting(L"00FF01", L"S2"));
    EXPECT_FALSE(handler.IsDetecting(L"00ff01", L"S2"));

    // The offline-recording folder is paused until the offline check finds Outlook online.
    hookwell::CDBChangesThread* recording = handler.FindThread(L"00FF01", L"S2");
    ASSERT_NE(nullptr, recording);
    EXPECT_TRUE(recording->IsOutlookOffline());
    EXPECT_TRUE(handler.HasOfflineRecording());
    SetEvent(hookwell::ExecDBChangesEvent());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(0, recording->ConnectCount());
    handler.SetOutlookOffline(FALSE);
    EXPECT_TRUE(WaitUntil([&] { return recording->ConnectCount() >= 1; }, 5000));
    EXPECT_FALSE(worker->IsOutlookOffline());

    EXPECT_TRUE(handler.StopDetection(L"00FF01", L"S1"));
    EXPECT_FALSE(handler.StopDetection(L"00FF01", L"S1"));
    const auto asked = Clock::now();
    handler.StopAll();
    EXPECT_EQ(0, handler.GetDetectionCount());
    EXPECT_TRUE(WaitUntil([&] { return handler.GetStoppingCount() == 0; }, 3000));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count(), 1500);
}

TEST_P(DBChangeDetection, ProcessKilledAfterTheRowsWereMarkedFindsEveryMarkedChangeOnceAtItsNextStart) {
    Change(L"insert into customers values (1, 'A', 'X', '@EDITOR')", L"other");
    Change(L"insert into customers values (2, 'A', 'Y', '@EDITOR')", L"other");
    Change(L"update customers set Name = 'Z', editor = '@EDITOR' where CustomerNo = 1", L"other");
    const std::string offline = (m_home->path() / "OVOffline.ov").string();
    const hookwell::CDBChangesThreadParams p = Params();
    {
        orvtest::ChildProcess child("orv_hookwell_dbchange_child",
                                    {"detect", offline, orv::WideToUtf8(Dsn().GetString()), orv::WideToUtf8(User().GetString()),
                                     orv::WideToUtf8(Password().GetString()), orv::WideToUtf8(p.detectionSql.GetString()),
                                     orv::WideToUtf8(p.updateSql.GetString())});
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(-1, child.Wait(30000));  // killed at the point, not ended
    }
    // Marked at the source: a worker finds nothing any more.
    EXPECT_EQ(3, Count(L"select count(*) from changelog where handled = 1"));
    // The next start begins with the three changes, each once, in order.
    const auto listed = m_home->path() / "queue.txt";
    {
        orvtest::ChildProcess child("orv_hookwell_dbchange_child", {"queue", offline, listed.string()});
        ASSERT_TRUE(child.Started());
        EXPECT_EQ(0, child.Wait(30000));
    }
    std::ifstream in(listed);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("i 1\tA\ni 2\tA\nu 1\tA\n", printed);
}

// ---- detection in two processes -----------------------------------------------------------------

// One detection cycle of a child process: from when it held its count until it gave it back (ms
// of the monotonic clock; a cycle still going on when the log was read ends at the last moment).
struct DetectionCycle {
    long long begin = 0;
    long long end = 0;
};

long long DetectionClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::vector<DetectionCycle> DetectionCyclesLogged(const std::filesystem::path& log) {
    std::vector<DetectionCycle> cycles;
    std::ifstream in(log);
    char kind = 0;
    long long ms = 0;
    while (in >> kind >> ms) {
        if (kind == 'b') cycles.push_back({ms, std::numeric_limits<long long>::max()});
        else if (kind == 'e' && !cycles.empty()) cycles.back().end = ms;
    }
    return cycles;
}

TEST_P(DBChangeDetection, MaxDBDetectExecOneSerialisesTheCyclesOfTwoProcessesAndEachTakesItsTurn) {
    // Long enough for two cycles of each process under a sanitizer on a loaded machine (a process
    // that kept its count through the interval would shut the other out however long they run).
    constexpr int kTurnSeconds = 8;
    const auto logA = m_home->path() / "cycles-a.txt", logB = m_home->path() / "cycles-b.txt";
    {
        orvtest::ChildProcess a("orv_hookwell_dbchange_child", CycleChildArgs(logA, 1, kTurnSeconds));
        orvtest::ChildProcess b("orv_hookwell_dbchange_child", CycleChildArgs(logB, 1, kTurnSeconds));
        ASSERT_TRUE(a.Started() && b.Started());
        EXPECT_EQ(0, a.Wait(30000));
        EXPECT_EQ(0, b.Wait(30000));
    }
    const std::vector<DetectionCycle> cyclesA = DetectionCyclesLogged(logA), cyclesB = DetectionCyclesLogged(logB);
    // The count is given back before the interval: neither process keeps the other out.
    EXPECT_GE(cyclesA.size(), 2u);
    EXPECT_GE(cyclesB.size(), 2u);
    for (const DetectionCycle& x : cyclesA)
        for (const DetectionCycle& y : cyclesB)
            EXPECT_TRUE(x.end <= y.begin || y.end <= x.begin)
                << "cycles [" << x.begin << ", " << x.end << "] and [" << y.begin << ", " << y.end << "] overlap";
}

TEST_P(DBChangeDetection, ARunInAnotherProcessHoldsTheDetectionCyclesUntilItEnds) {
    const auto log = m_home->path() / "cycles.txt";
    const auto marker = m_home->path() / "relay-in-run", release = m_home->path() / "relay-release";
    orvtest::ChildProcess detector("orv_hookwell_dbchange_child", CycleChildArgs(log, 3, 30));
    ASSERT_TRUE(detector.Started());
    ASSERT_TRUE(WaitUntil([&] { return !DetectionCyclesLogged(log).empty(); }, 15000));
    orvtest::ChildProcess relay("orv_hookwell_relay_child", {"hold", marker.string(), release.string()});
    ASSERT_TRUE(relay.Started());
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); }, 15000));
    const long long held = DetectionClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // more than one interval
    for (const DetectionCycle& cycle : DetectionCyclesLogged(log)) EXPECT_LT(cycle.begin, held);
    std::ofstream(release) << "end the run\n";
    const long long released = DetectionClockMs();
    EXPECT_EQ(0, relay.Wait(20000));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<DetectionCycle> cycles = DetectionCyclesLogged(log);
            return !cycles.empty() && cycles.back().begin >= released;
        },
        5000));
}

ORV_DB_SUITE(DBChangeDetection);

}  // namespace
}  // namespace hookwelltest
