// The sample values of a column on every driver: at most 25 distinct values, the cache for the
// same column, and a failed fetch answered as a failure and never kept as the column's values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/odbcobject.h"
#include "ledgerlane/config/linkdefinition.h"
#include "ledgerlane/config/samplevalues.h"
#include "support/db_backend_test.h"
#include "support/recording_link_errors.h"
#include "ui/msgbox.h"

namespace {

using SampleHandler = orvtest::RecordingLinkErrors;

class SampleValuesDb : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        orvtest::DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<COVApp>(L"SampleValues");
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
        orvtest::DbBackendTest::TearDown();
    }
    std::unique_ptr<COVApp> m_app;
};

TEST_P(SampleValuesDb, DistinctValuesCachedPerColumnAndFailuresNotKept) {
    CODBCObject o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"create table " + QuotedName(L"Sample Rows") + L" (" + QuotedName(L"Code Name") +
                                 L" varchar(10), n int)",
                             FALSE));
    for (int i = 0; i < 40; ++i) {
        CString sql;
        sql.Format(L"insert into %s values ('v%d', %d)", QuotedName(L"Sample Rows").GetString(), i % 30, i % 3);
        ASSERT_TRUE(o.ExecDirect(sql, FALSE));
    }
    SampleHandler handler;
    CDBConnection link(&handler);
    CSampleValues samples;
    CRowsArray rows;
    ASSERT_EQ(S_OK, samples.Fetch(link, Dsn(), User(), Password(), L"Sample Rows", L"Code Name", TRUE, rows, TRUE));
    EXPECT_EQ(25, rows.GetSize());
    EXPECT_EQ(25, samples.GetRowCount());

    // The same column again from the cache: nothing fetched, the rows as they were.
    CRowsArray again;
    EXPECT_EQ(S_FALSE, samples.Fetch(link, Dsn(), User(), Password(), L"Sample Rows", L"Code Name", TRUE, again, TRUE));
    EXPECT_EQ(0, again.GetSize());
    ASSERT_EQ(S_OK, samples.Fetch(link, Dsn(), User(), Password(), L"Sample Rows", L"n", TRUE, again, TRUE));
    EXPECT_EQ(3, again.GetSize());
    EXPECT_EQ(S_FALSE, samples.Fetch(link, Dsn(), User(), Password(), L"Sample Rows", nullptr, TRUE, again, TRUE));

    // A data source that cannot be reached: the failure is answered and the cache forgotten.
    CDBConnection elsewhere(&handler, L"D_SAMPLE_ELSEWHERE");
    CRowsArray none;
    const HRESULT failed =
        samples.Fetch(elsewhere, L"NoSuchDataSource", User(), Password(), L"Sample Rows", L"n", TRUE, none, FALSE);
    EXPECT_TRUE(FAILED(failed)) << std::hex << failed << " rows " << none.GetSize() << " reports "
                                << handler.reports.size();
    EXPECT_EQ(0, samples.GetRowCount());
    EXPECT_TRUE(samples.GetColumn().IsEmpty());
}

TEST_P(SampleValuesDb, AnsiQuotingKeptOnlyWhereTheDataSourceQuotes) {
    SampleHandler handler;
    CDBConnection link(&handler);
    CString dsn = Dsn(), login = User(), password = Password();
    ASSERT_EQ(S_OK, link.Connect(dsn, login, password, FALSE, FALSE));
    EXPECT_TRUE(CheckAnsiQuoting(TRUE, link, TRUE));
    EXPECT_FALSE(CheckAnsiQuoting(FALSE, link, TRUE));
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
    // No quote to be had (no connection): the flag goes, and the page says so once.
    CDBConnection unconnected(&handler, L"D_SAMPLE_NONE");
    EXPECT_FALSE(CheckAnsiQuoting(TRUE, unconnected, TRUE));
    ASSERT_EQ(1u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(0u, orv::MessageBoxSink::Shown()[0].text.find(L"\"Use ANSI quoted identifiers\" check box has been"));
    EXPECT_FALSE(CheckAnsiQuoting(TRUE, unconnected, FALSE));
    EXPECT_EQ(1u, orv::MessageBoxSink::ShownCount());
}

ORV_DB_SUITE(SampleValuesDb);

}  // namespace
