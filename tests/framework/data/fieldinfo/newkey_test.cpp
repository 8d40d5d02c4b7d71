// New key values of an INSERT, on a real SQLite3 database through the application's
// registered connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "framework/data/sqlite_connection.h"

namespace {

class NewKeyOnSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"NewKeyTest");
        ASSERT_TRUE(orvtest::RegisterSqliteConnection(*m_app, "newkey" + std::to_string(++counter_)));
        m_owner.SetRawTableName(L"Contacts");
        CSQLObject* sql = m_owner.GetSQLObject();
        ASSERT_NE(sql, nullptr);
        ASSERT_TRUE(sql->ExecDirect(L"CREATE TABLE Contacts (Id INTEGER, Code VARCHAR(20))", FALSE));
        m_field.SetAttributes(0, 0, DBFT_INT, 4, TRUE, TRUE, 0, 0, 0);
        m_field.SetName(L"Id");
        m_field.SetOwner(&m_owner);
    }
    void TearDown() override {
        m_owner.ReleaseSQLObject();
        if (m_app) m_app->ExitInstance();
    }
    BOOL Run(const wchar_t* sql) { return m_owner.GetSQLObject()->ExecDirect(sql, FALSE); }

    std::unique_ptr<COVApp> m_app;
    CSuperPersistentObject m_owner;
    CODBCFieldInformation m_field;
    static inline int counter_ = 0;
};

TEST_F(NewKeyOnSqlite, MaxPlusOneStartsAtOneAndFollowsTheLargestKey) {
    CString key = L"unset";
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"1"));  // empty table: NULL
    ASSERT_TRUE(Run(L"INSERT INTO Contacts (Id) VALUES (-1)"));
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"1"));  // MAX+1 is 0
    ASSERT_TRUE(Run(L"INSERT INTO Contacts (Id) VALUES (41)"));
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"42"));

    // quoted identifiers reach the query
    m_owner.SetQuoteIdentifiers(TRUE);
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"42"));
    // the owner's statement is left alone
    EXPECT_FALSE(m_owner.HasSQLError());
}

TEST_F(NewKeyOnSqlite, RefusedWithoutOwnerStorageOrAQueryTheServerKnows) {
    CString key = L"unset";
    m_field.SetType(DBFT_VARCHAR);  // SELECT NEWID(): SQL Server only
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    m_field.SetType(DBFT_INT);
    m_field.SetName(L"Missing");
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    m_field.SetName(L"Id");
    m_field.SetNotStored(TRUE);
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    m_field.SetNotStored(FALSE);
    m_field.SetOwner(nullptr);
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"unset"));
}

// The fragments run as statements: a value with quotes and backslashes is stored as it is,
// and an ill-formed number builds no statement.
TEST_F(NewKeyOnSqlite, FragmentsRoundTripThroughTheDriver) {
    CODBCFieldInformation code;
    code.SetAttributes(0, 0, DBFT_VARCHAR, 20, FALSE, FALSE, 0, 0, 0);
    code.SetName(L"Code");
    code.SetOwner(&m_owner);
    const CString tricky = L"O'Br\\ien'; --";
    code.SetNewValue(tricky);
    m_field.SetNewValue(L"7");
    CString idName, idLiteral, codeName, codeLiteral;
    ASSERT_TRUE(m_field.GetInsertPair(idName, idLiteral, FALSE));
    ASSERT_TRUE(code.GetInsertPair(codeName, codeLiteral, FALSE));
    ASSERT_TRUE(Run(L"INSERT INTO Contacts (" + idName + L"," + codeName + L") VALUES(" + idLiteral + L"," +
                    codeLiteral + L")"));
    code.AcceptNewValue();
    CString condition;
    ASSERT_TRUE(code.GetCondition(condition, nullptr, L"=", TRUE));
    CSQLObject* sql = m_owner.GetSQLObject();
    ASSERT_TRUE(sql->ExecDirect(L"SELECT Id, Code FROM Contacts WHERE " + condition));
    ASSERT_TRUE(sql->FetchNext());
    CString id, value;
    ASSERT_TRUE(sql->GetColumnText(1, id, DBFT_VARCHAR));
    ASSERT_TRUE(sql->GetColumnText(2, value, DBFT_VARCHAR));
    EXPECT_EQ(id, CString(L"7"));
    EXPECT_EQ(value, tricky);
    sql->CloseStatement();

    m_field.SetNewValue(L"7 OR 1=1");
    CString assignment;
    EXPECT_FALSE(m_field.GetAssignment(assignment, FALSE));
    EXPECT_FALSE(m_field.GetCondition(assignment, nullptr, L"=", FALSE));
}

}  // namespace
