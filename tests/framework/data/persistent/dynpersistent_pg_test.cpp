// The dynamic persistent object on the PostgreSQL test server: user commands keep quotes
// and backslashes of a row's values inside their literals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "framework/core/ovapp.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "support/odbc_test_env.h"
#include "persistent_rows.h"
#include "support/text.h"

namespace {

using namespace persisttest;

using orvtest::Wide;

class DynamicPg : public ::testing::Test {
protected:
    void SetUp() override {
        ORV_REQUIRE_PG(pg);
        orvtest::AddPgDsn("pgdynamic", pg);
        m_app = std::make_unique<COVApp>(L"DynamicPgTest");
        auto* connection = new CODBCObject();
        CString error;
        ASSERT_TRUE(connection->ConnectDataSource(L"pgdynamic", Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE,
                                                  &error, FALSE))
            << Narrow(error);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        m_table = Wide("dyn_people_" + std::to_string(getpid()) + "_" + std::to_string(++counter_));
        Run(L"CREATE TABLE " + m_table + L" (Id INTEGER, Name VARCHAR(60))");
        Run(L"INSERT INTO " + m_table + L" VALUES (1, 'Ann')");
    }
    void TearDown() override {
        if (m_sql) m_sql->ExecDirect(L"DROP TABLE IF EXISTS " + m_table, FALSE);
        if (m_app) m_app->ExitInstance();
    }
    void Run(const CString& sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    void Define(CDynamicPersistentObject& row) {
        row.SetRawTableName(m_table);
        row.SetPermission(DBRIGHT_ALL, TRUE);
        ASSERT_TRUE(row.AddField(1, DBFT_INT, 4, FALSE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(row.AddField(2, DBFT_VARCHAR, 60, FALSE, FALSE, 0, 0, FALSE, FALSE));
        row.GetField(1)->SetName(L"Id");
        row.GetField(2)->SetName(L"Name");
    }
    CString NameOf(const wchar_t* id) {
        CString text;
        EXPECT_TRUE(m_sql->ExecDirect(L"SELECT Name FROM " + m_table + L" WHERE Id=" + id));
        if (m_sql->FetchNext()) m_sql->GetColumnText(1, text, DBFT_VARCHAR);
        m_sql->CloseStatement();
        return text;
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
    CString m_table;
    static inline int counter_ = 0;
};

TEST_F(DynamicPg, UserCommandLiteralsKeepQuotesAndBackslashes) {
    CDynamicPersistentObject row;
    Define(row);
    row.SetUpdateCommand(L"UPDATE " + m_table + L" SET Name='@Name' WHERE Id='@Id'");
    CMapWordToString key;
    key.SetAt(1, L"1");
    ASSERT_TRUE(row.LoadRecord(&key));
    row.SetRecordState(PORECORD_EDIT);
    const wchar_t* tricky = L"a\\' OR 1=1 -- \\";
    row.SetFieldCurrentText(2, tricky);
    long long rows = 0;
    ASSERT_TRUE(row.SaveRecord(nullptr, &rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(NameOf(L"1"), CString(tricky));
}

}  // namespace
