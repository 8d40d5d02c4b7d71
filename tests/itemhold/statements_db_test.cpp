// Statements of the item module on every driver: the module's SQL object (made by its
// factory, statements on the connection's long-lived statement worker) keeps dispatching the
// calling thread's messages while a statement waits for a lock, and the module's trace file
// holds the statements.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "base/textconv.h"
#include "framework/core/adminoptions.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/ovsqlobject/ovsql_test_util.h"
#include "framework/data/sqltrace.h"
#include "support/db_backend_test.h"

namespace {

class ItemholdStatements : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        orvtest::DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<orvtest::CTestItemholdApp>();
        ASSERT_TRUE(m_app->InitInstance());
        orv::trace::CloseTraceFile();
        std::filesystem::remove(TracePath());
    }
    void TearDown() override {
        SetTraceMode(TRACE_OFF);
        orv::trace::CloseTraceFile();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        orvtest::DbBackendTest::TearDown();
    }
    static std::string TracePath() { return orv::WideToUtf8(orv::trace::GetTraceFilePath().GetString()); }
    void SetAdmin(LPCWSTR entry, int value) {
        ASSERT_TRUE(m_app->WriteProfileInt(GetAdminOptionsSection(), entry, value));
    }

    std::unique_ptr<orvtest::CTestItemholdApp> m_app;
};

TEST_P(ItemholdStatements, WorkerRunsTheStatementWhileMessagesAreDispatchedAndTheTraceHoldsIt) {
    SetAdmin(L"SQLTrace", 1);
    SetAdmin(L"ExecInThread", 1);
    std::unique_ptr<CSQLObject> made(m_app->GetObjectFactory()->CreateSQLObject(nullptr));
    auto* object = dynamic_cast<COVSQLObject*>(made.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->GetExecInThread());
    EXPECT_EQ(GetTraceMode(), TRACE_FILE);
    object->SetAsyncExecution(FALSE);  // the worker runs statements that are not asynchronous
    ASSERT_NO_FATAL_FAILURE(Connect(*object));

    const CString table = L"ih_worker";
    CODBCObject holder;
    ASSERT_NO_FATAL_FAILURE(Connect(holder));
    ASSERT_TRUE(holder.ExecDirect(L"create table " + table + L"(x integer)", FALSE));
    ASSERT_TRUE(holder.BeginTransaction(nullptr));
    switch (backend()) {
    case orvtest::Backend::Sqlite:  // the writer's lock holds off the other connection's insert
        ASSERT_TRUE(holder.ExecDirect(L"insert into " + table + L" values(1)", FALSE));
        break;
    case orvtest::Backend::Pg:
        ASSERT_TRUE(holder.ExecDirect(L"lock table " + table + L" in access exclusive mode", FALSE));
        break;
    case orvtest::Backend::MariaDb:  // a locking read of the (empty) table holds off inserts
        ASSERT_TRUE(holder.ExecDirect(L"select x from " + table + L" for update", FALSE));
        holder.CloseStatement();
        break;
    }

    const CString insert = L"insert into " + table + L" values(2)";
    const ovsqltest::PumpOutcome outcome = ovsqltest::RunWhileLocked(holder, *object, insert);
    EXPECT_TRUE(outcome.executed);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.handledOnOwner, 2);  // the posted and the sent message, on this thread
    EXPECT_EQ(outcome.handledElsewhere, 0);

    const CString select = L"select count(*) from " + table;
    ASSERT_TRUE(object->ExecDirect(select));
    ASSERT_TRUE(object->FetchNext());
    EXPECT_EQ(ovsqltest::ColumnText(*object, 1), backend() == orvtest::Backend::Sqlite ? L"2" : L"1");
    object->CloseStatement();

    // The module's own trace file in the user's temporary directory holds both statements.
    orv::trace::CloseTraceFile();
    EXPECT_EQ(std::filesystem::path(TracePath()).filename(), "Itemhold.TRC");
    std::ifstream in(TracePath(), std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_NE(file.str().find(orv::WideToUtf8(insert.GetString())), std::string::npos) << file.str();
    EXPECT_NE(file.str().find(orv::WideToUtf8(select.GetString())), std::string::npos) << file.str();
}

ORV_DB_SUITE(ItemholdStatements);

}  // namespace
