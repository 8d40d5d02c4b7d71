// A statement of the connection module's detection kind stops at the abort of its thread's
// stop event: at once where the statement can be cancelled while it runs (SQLite3 and
// PostgreSQL), with status 0 and FALSE, also through a clone; a long-data read stops with
// status 9. MariaDB's driver runs statements synchronously: the stop is seen when the
// statement returns. (A long value is stopped between its pieces: SQLite3's driver hands a
// value over in one piece, MariaDB's with an unknown length, so PostgreSQL shows it.)
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "framework/data/blob.h"
#include "framework/data/ovsqlobject.h"
#include "hookwell/hookwellapp.h"
#include "support/db_backend_test.h"
#include "sync/syncapi.h"
#include "ui/msgbox.h"

namespace hookwelltest {
namespace {

// The abort object of a worker: aborted exactly while its stop event is signalled (tested
// without waiting).
class StopEventAbort : public CAbortObject {
public:
    StopEventAbort() : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~StopEventAbort() override { CloseHandle(m_stop); }
    BOOL IsAborted() override { return WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }
    void Stop() { SetEvent(m_stop); }

private:
    HANDLE m_stop;
};

class StatementAbort : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<hookwell::CHookwellApp>();
        ASSERT_TRUE(m_app->InitInstance());
        DbBackendTest::SetUp();
    }
    void TearDown() override {
        DbBackendTest::TearDown();
        m_app->ExitInstance();
        m_app.reset();
    }
    // A statement that runs for several seconds on the backend.
    const wchar_t* LongStatement() const {
        switch (backend()) {
            case orvtest::Backend::Pg: return L"select pg_sleep(6)";
            case orvtest::Backend::MariaDb: return L"select sleep(2)";
            default:
                // (a query's work is done at its first fetch; a table made from it does it at once)
                return L"create temp table slow as select count(*) as n from (with recursive c(x) as "
                       L"(select 1 union all select x + 1 from c where x < 400000000) select x from c)";
        }
    }
    // Runs the long statement on `object` with the stop set 300 ms after it began; the
    // milliseconds from the stop to the statement's return.
    long long RunStopped(CODBCObject& object, StopEventAbort& abort, BOOL& executed) {
        std::chrono::steady_clock::time_point stoppedAt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stoppedAt = std::chrono::steady_clock::now();
            abort.Stop();
        });
        executed = object.ExecDirect(LongStatement(), FALSE);
        const auto returned = std::chrono::steady_clock::now();
        stopper.join();
        return std::chrono::duration_cast<std::chrono::milliseconds>(returned - stoppedAt).count();
    }

    std::unique_ptr<hookwell::CHookwellApp> m_app;
};

TEST_P(StatementAbort, RunningStatementStopsSoonAfterTheStopAlsoThroughAClone) {
    StopEventAbort abort;
    COVSQLObject object(FALSE);
    object.SetBreakChecker(&abort);
    Connect(object);
    object.SetAsyncMode(TRUE);
    BOOL executed = TRUE;
    const long long afterStop = RunStopped(object, abort, executed);
    if (backend() == orvtest::Backend::MariaDb) {
        // The driver takes the asynchronous mode but runs the statement to its end: the stop
        // is seen when it returns, with the statement's own outcome.
        EXPECT_LT(afterStop, 2500);
        return;
    }
    EXPECT_FALSE(executed);
    EXPECT_EQ(0, object.GetStatus());
    EXPECT_LT(afterStop, 500);

    StopEventAbort cloneAbort;
    object.SetBreakChecker(&cloneAbort);
    std::unique_ptr<CSQLObject> clone(object.Clone());
    auto* cloned = dynamic_cast<COVSQLObject*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(&cloneAbort, cloned->GetBreakChecker());
    cloned->SetAsyncMode(TRUE);
    const long long cloneAfterStop = RunStopped(*cloned, cloneAbort, executed);
    EXPECT_FALSE(executed);
    EXPECT_EQ(0, cloned->GetStatus());
    EXPECT_LT(cloneAfterStop, 500);
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

TEST_P(StatementAbort, LongValueReadStopsWithStatusNine) {
    if (backend() == orvtest::Backend::MariaDb) GTEST_SKIP() << "its driver gives long values of unknown length";
    if (backend() == orvtest::Backend::Sqlite) GTEST_SKIP() << "its driver hands the whole value over in one piece";
    StopEventAbort abort;
    COVSQLObject object(FALSE);
    object.SetBreakChecker(&abort);
    Connect(object);
    const bool pg = backend() == orvtest::Backend::Pg;
    ASSERT_TRUE(object.ExecDirect(pg ? L"create table lv (id integer, body bytea)" : L"create table lv (id integer, body blob)",
                                  FALSE));
    ASSERT_TRUE(object.ExecDirect(pg ? L"insert into lv values (1, decode(repeat('00', 400000), 'hex'))"
                                     : L"insert into lv values (1, zeroblob(400000))",
                                  FALSE));
    ASSERT_TRUE(object.ExecDirect(L"select body from lv"));
    ASSERT_TRUE(object.FetchNext());
    abort.Stop();
    CBlob value;
    int outcome = -1;
    EXPECT_EQ(nullptr, object.GetLongData(1, &value, &outcome));
    EXPECT_EQ(9, outcome);
    EXPECT_FALSE(value.HasBlock());
}

TEST_P(StatementAbort, StatementWithoutStopRunsToItsEnd) {
    StopEventAbort abort;
    COVSQLObject object(FALSE);
    object.SetBreakChecker(&abort);
    Connect(object);
    object.SetAsyncMode(TRUE);
    EXPECT_TRUE(object.ExecDirect(L"select 1", FALSE));
}

ORV_DB_SUITE(StatementAbort);

}  // namespace
}  // namespace hookwelltest
