// The statement workers: the long-lived threads that run a connection's statements while
// the calling thread stays free to stop them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "framework/data/hndusers.h"
#include "framework/data/stmtworker.h"
#include "stmt_cases.h"
#include "sync/afxmt.h"
#include "sync/syncapi.h"
#include "sync/thread.h"

namespace {

using StatementWorkers = stmtcases::SqliteTest;

// Records the thread each direct execution runs on; optionally holds one execution until
// released.
class ThreadProbe : public stmtcases::ProbeObject {
public:
    std::set<DWORD> threads;
    std::atomic<int> executions{0};
    CEvent* started = nullptr;  // set when an execution begins
    CEvent* release = nullptr;  // waited for (at most 20 s) before it goes on
    orvodbc::SQLRETURN OdbcExecDirect(LPCWSTR sql) override {
        threads.insert(GetCurrentThreadId());
        ++executions;
        if (started) started->SetEvent();
        if (release) ::WaitForSingleObject(release->m_hObject, 20000);
        return CODBCObject::OdbcExecDirect(sql);
    }
    CSQLObject* Clone() override {
        auto* clone = new ThreadProbe;
        clone->CopySettings(*this);
        return clone;
    }
    int WorkerCount() { return m_connectionUsers ? m_connectionUsers->GetStatementWorkers().GetWorkerCount() : -1; }
    BOOL IsBreakPossible() override { return breakPossible; }
    BOOL breakPossible = FALSE;
};

// The hand-over to a worker buys the wait's elapsed-time text and the stop test: a statement
// with neither runs on the calling thread, and no worker is made for it.
TEST_F(StatementWorkers, AStatementNothingCouldStopRunsOnTheCallingThread) {
    struct Case {
        BOOL showText;
        BOOL breakPossible;
        bool onCallingThread;
    } cases[] = {{FALSE, FALSE, true}, {TRUE, FALSE, false}, {FALSE, TRUE, false}, {TRUE, TRUE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text " << c.showText << ", break possible " << c.breakPossible);
        ThreadProbe o;
        Connect(o);
        ASSERT_TRUE(o.UsesAsyncExecution());
        o.ShowExecutingText(c.showText);
        o.breakPossible = c.breakPossible;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(o.ExecDirect(L"select 1"));
            ASSERT_TRUE(o.FetchNext());
            o.CloseStatement();
        }
        ASSERT_EQ(o.threads.size(), 1u);
        EXPECT_EQ(o.threads.count(GetCurrentThreadId()) == 1, c.onCallingThread);
        EXPECT_EQ(o.WorkerCount(), c.onCallingThread ? 0 : 1);
    }
}

TEST_F(StatementWorkers, AConnectionsStatementsShareOneLongLivedThread) {
    ThreadProbe o;
    Connect(o);
    ASSERT_TRUE(o.UsesAsyncExecution());
    std::unique_ptr<ThreadProbe> clone(static_cast<ThreadProbe*>(o.Clone()));
    for (int i = 0; i < 20; ++i) {
        ThreadProbe& object = i % 2 ? *clone : o;
        ASSERT_TRUE(object.ExecDirect(L"select 1"));
        ASSERT_TRUE(object.FetchNext());
        object.CloseStatement();
    }
    // Every statement ran away from the calling thread, all of them on the same thread.
    EXPECT_EQ(o.executions + clone->executions, 20);
    std::set<DWORD> all = o.threads;
    all.insert(clone->threads.begin(), clone->threads.end());
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(all.count(GetCurrentThreadId()), 0u);
    EXPECT_EQ(o.WorkerCount(), 1);
    // Synchronous statements stay on the calling thread.
    o.SetAsyncExecution(FALSE);
    ASSERT_TRUE(o.ExecDirect(L"select 2", FALSE));
    EXPECT_EQ(o.threads.count(GetCurrentThreadId()), 1u);
}

TEST_F(StatementWorkers, StatementsRunningAtOnceOnClonesGetAWorkerEach) {
    ThreadProbe o;
    Connect(o);
    std::unique_ptr<ThreadProbe> clone(static_cast<ThreadProbe*>(o.Clone()));
    CEvent started(FALSE, TRUE), release(FALSE, TRUE);
    clone->started = &started;
    clone->release = &release;
    std::atomic<bool> otherDone{false};
    std::thread other([&] {
        EXPECT_TRUE(clone->ExecDirect(L"select 1", FALSE));
        otherDone = true;
    });
    ASSERT_EQ(::WaitForSingleObject(started.m_hObject, 20000), WAIT_OBJECT_0);
    // The clone's statement is held on its worker: this one needs a second worker.
    EXPECT_TRUE(o.ExecDirect(L"select 2", FALSE));
    EXPECT_FALSE(otherDone);
    release.SetEvent();
    other.join();
    EXPECT_TRUE(otherDone);
    EXPECT_EQ(o.WorkerCount(), 2);
    ASSERT_EQ(o.threads.size(), 1u);
    ASSERT_EQ(clone->threads.size(), 1u);
    EXPECT_NE(*o.threads.begin(), *clone->threads.begin());
}

// A call handed to a worker, held until released.
class HeldCall : public CStatementCall {
public:
    CEvent release{FALSE, TRUE};
    DWORD thread = 0;
    int Run() override {
        thread = GetCurrentThreadId();
        ::WaitForSingleObject(release.m_hObject, 20000);
        return 42;
    }
};

TEST(StatementWorker, RunsEachPostedCallOnItsThreadAndSignalsTheEnd) {
    CStatementWorker worker;
    HeldCall first;
    ASSERT_TRUE(worker.Post(&first));
    EXPECT_FALSE(worker.WaitDone(0));
    EXPECT_FALSE(worker.WaitDone(20));
    EXPECT_EQ(::WaitForSingleObject(worker.GetDoneEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    first.release.SetEvent();
    ASSERT_TRUE(worker.WaitDone(20000));
    EXPECT_EQ(::WaitForSingleObject(worker.GetDoneEvent(), 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(worker.GetCallResult(), 42);
    EXPECT_NE(first.thread, GetCurrentThreadId());

    HeldCall second;
    second.release.SetEvent();
    ASSERT_TRUE(worker.Post(&second));
    ASSERT_TRUE(worker.WaitDone(20000));
    EXPECT_EQ(second.thread, first.thread);  // the same thread serves the next call
}

TEST(StatementWorker, TheDoneEventAskedForAfterTheCallReturnedIsSetAndTheNextPostResetsIt) {
    CStatementWorker worker;
    HeldCall first;
    first.release.SetEvent();
    ASSERT_TRUE(worker.Post(&first));
    ASSERT_TRUE(worker.WaitDone(20000));  // seen without the event
    EXPECT_EQ(::WaitForSingleObject(worker.GetDoneEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));

    HeldCall second;
    ASSERT_TRUE(worker.Post(&second));
    HANDLE done = worker.GetDoneEvent();  // asked for before the call returns
    EXPECT_EQ(::WaitForSingleObject(done, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(worker.WaitDone(0));
    second.release.SetEvent();
    EXPECT_EQ(::WaitForSingleObject(done, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(worker.WaitDone(0));
    EXPECT_EQ(worker.GetCallResult(), 42);
}

// Counts its runs.
class CountingCall : public CStatementCall {
public:
    std::atomic<int> runs{0};
    int Run() override { return ++runs; }
};

TEST(StatementWorker, NoCallIsLostWhetherTheThreadSpinsOrHasGoneToSleep) {
    CStatementWorker worker;
    CountingCall call;
    for (int i = 1; i <= 300; ++i) {
        // Now and then the thread is left idle long enough to stop spinning and block, so
        // that posts meet it both spinning and asleep.
        if (i % 30 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(worker.Post(&call));
        // Alternately the owner spins and blocks on the event.
        if (i % 2) {
            ASSERT_TRUE(worker.WaitDone(20000)) << "call " << i;
        } else {
            ASSERT_EQ(::WaitForSingleObject(worker.GetDoneEvent(), 20000), static_cast<DWORD>(WAIT_OBJECT_0))
                << "call " << i;
        }
        ASSERT_EQ(worker.GetCallResult(), i);
    }
}

TEST(StatementWorker, ALeaseWithoutAPoolHasAWorkerOfItsOwn) {
    CStatementWorkers pool;
    {
        CStatementWorkerLease a(&pool), b(&pool);
        EXPECT_NE(&*a, &*b);
        EXPECT_EQ(pool.GetWorkerCount(), 2);
    }
    {
        CStatementWorkerLease again(&pool);  // an idle worker is lent again
        EXPECT_EQ(pool.GetWorkerCount(), 2);
    }
    CStatementWorkerLease own(nullptr);
    HeldCall call;
    call.release.SetEvent();
    ASSERT_TRUE(own->Post(&call));
    EXPECT_TRUE(own->WaitDone(20000));
    EXPECT_EQ(own->GetCallResult(), 42);
}

}  // namespace
