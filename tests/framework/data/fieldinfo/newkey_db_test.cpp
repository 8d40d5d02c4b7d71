// New key values of an INSERT and fragments on every driver, through the application's
// registered connection: quoted identifiers keep the case of a table and column name, and
// values with quotes and backslashes are stored as they are.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcapi.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"

namespace {

class NewKey : public orvtest::DbBackendTest {
protected:
    // (names in lower case: PostgreSQL folds unquoted names to it, and a quoted name must
    // still find the table)
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<COVApp>(L"NewKeyTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_owner.SetRawTableName(L"contacts");
        CSQLObject* sql = m_owner.GetSQLObject();
        ASSERT_NE(sql, nullptr);
        ASSERT_TRUE(sql->ExecDirect(L"CREATE TABLE contacts (id INTEGER, code VARCHAR(20))", FALSE));
        m_field.SetAttributes(0, 0, DBFT_INT, 4, TRUE, TRUE, 0, 0, 0);
        m_field.SetName(L"id");
        m_field.SetOwner(&m_owner);
    }
    void TearDown() override {
        m_owner.ReleaseSQLObject();
        if (m_app) m_app->ExitInstance();
        DbBackendTest::TearDown();
    }
    BOOL Run(const wchar_t* sql) { return m_owner.GetSQLObject()->ExecDirect(sql, FALSE); }
    // The driver's identifier quote ("`" on MariaDB).
    CString Quote() {
        CString q;
        auto* odbc = dynamic_cast<CODBCObject*>(m_owner.GetSQLObject());
        if (odbc && odbc->GetInfoString(SQL_IDENTIFIER_QUOTE_CHAR, q)) q.Trim();
        return q;
    }

    std::unique_ptr<COVApp> m_app;
    CSuperPersistentObject m_owner;
    CODBCFieldInformation m_field;
};

TEST_P(NewKey, MaxPlusOneStartsAtOneAndFollowsTheLargestKey) {
    CString key = L"unset";
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"1"));  // empty table: NULL
    ASSERT_TRUE(Run(L"INSERT INTO contacts (id) VALUES (-1)"));
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"1"));  // MAX+1 is 0
    ASSERT_TRUE(Run(L"INSERT INTO contacts (id) VALUES (41)"));
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"42"));

    // quoted identifiers (the driver's quote) reach the query
    m_owner.SetQuoteIdentifiers(TRUE);
    m_owner.SetQuoteString(Quote());
    ASSERT_TRUE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"42"));
    // the owner's statement is left alone
    EXPECT_FALSE(m_owner.HasSQLError());
}

TEST_P(NewKey, RefusedWithoutOwnerStorageOrAQueryTheServerKnows) {
    CString key = L"unset";
    m_field.SetType(DBFT_VARCHAR);  // SELECT NEWID(): SQL Server only
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    m_field.SetType(DBFT_INT);
    m_field.SetName(L"Missing");
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    m_field.SetName(L"id");
    m_field.SetNotStored(TRUE);
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    m_field.SetNotStored(FALSE);
    m_field.SetOwner(nullptr);
    EXPECT_FALSE(m_field.GetNewKeyValue(key));
    EXPECT_EQ(key, CString(L"unset"));
}

// The fragments run as statements: a value with quotes and backslashes is stored as it is,
// and an ill-formed number builds no statement.
TEST_P(NewKey, FragmentsRoundTripThroughTheDriver) {
    CODBCFieldInformation code;
    code.SetAttributes(0, 0, DBFT_VARCHAR, 20, FALSE, FALSE, 0, 0, 0);
    code.SetName(L"code");
    code.SetOwner(&m_owner);
    const CString tricky = L"O'Br\\ien'; --";
    code.SetNewValue(tricky);
    m_field.SetNewValue(L"7");
    CString idName, idLiteral, codeName, codeLiteral;
    ASSERT_TRUE(m_field.GetInsertPair(idName, idLiteral, FALSE));
    ASSERT_TRUE(code.GetInsertPair(codeName, codeLiteral, FALSE));
    ASSERT_TRUE(Run(L"INSERT INTO contacts (" + idName + L"," + codeName + L") VALUES(" + idLiteral + L"," +
                    codeLiteral + L")"));
    code.AcceptNewValue();
    CString condition;
    ASSERT_TRUE(code.GetCondition(condition, nullptr, L"=", TRUE));
    CSQLObject* sql = m_owner.GetSQLObject();
    ASSERT_TRUE(sql->ExecDirect(L"SELECT id, code FROM contacts WHERE " + condition));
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

ORV_DB_SUITE(NewKey);

class FieldInformationDb : public orvtest::DbBackendTest {};

TEST_P(FieldInformationDb, MaxPlusOneAndRoundTripWithQuotedIdentifiers) {
    COVApp app(L"FieldInfoDbTest");
    auto* connection = new CODBCObject();
    Connect(*connection);
    ASSERT_TRUE(app.RegisterConnection(L"D_CONNECT", connection));
    // the driver's identifier quote ("`" on MariaDB)
    CString q;
    ASSERT_TRUE(connection->GetInfoString(SQL_IDENTIFIER_QUOTE_CHAR, q));
    q.Trim();
    {
        const CString table = L"NewKey_Table";
        CSuperPersistentObject owner;
        owner.SetRawTableName(table);
        owner.SetQuoteIdentifiers(TRUE);
        owner.SetQuoteString(q);  // as the link connection does with the driver's quote
        CSQLObject* sql = owner.GetSQLObject();
        ASSERT_NE(sql, nullptr);
        ASSERT_TRUE(sql->ExecDirect(L"CREATE TABLE " + q + table + q + L" (" + q + L"Id" + q + L" INTEGER, " + q +
                                        L"Code" + q + L" VARCHAR(40))",
                                    FALSE));

        CODBCFieldInformation id;
        id.SetAttributes(0, 0, DBFT_INT, 4, TRUE, TRUE, 0, 0, 0);
        id.SetName(L"Id");
        id.SetOwner(&owner);
        CODBCFieldInformation code;
        code.SetAttributes(0, 0, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, 0);
        code.SetName(L"Code");
        code.SetOwner(&owner);

        CString key;
        EXPECT_TRUE(id.GetNewKeyValue(key));
        EXPECT_EQ(key, CString(L"1"));
        const CString tricky = L"a\\' OR 1=1 -- \\";
        id.SetNewValue(L"9");
        code.SetNewValue(tricky);
        CString tableName, idName, idLiteral, codeName, codeLiteral;
        owner.GetTableName(tableName);
        ASSERT_TRUE(id.GetInsertPair(idName, idLiteral, FALSE));
        ASSERT_TRUE(code.GetInsertPair(codeName, codeLiteral, FALSE));
        EXPECT_TRUE(sql->ExecDirect(L"INSERT INTO " + tableName + L" (" + idName + L"," + codeName + L") VALUES(" +
                                        idLiteral + L"," + codeLiteral + L")",
                                    FALSE));
        EXPECT_TRUE(id.GetNewKeyValue(key));
        EXPECT_EQ(key, CString(L"10"));

        code.AcceptNewValue();
        CString condition;
        ASSERT_TRUE(code.GetCondition(condition, L"T0", L"=", TRUE));
        EXPECT_TRUE(sql->ExecDirect(L"SELECT T0." + q + L"Id" + q + L" FROM " + tableName + L" T0 WHERE " + condition));
        EXPECT_TRUE(sql->FetchNext());
        CString found;
        EXPECT_TRUE(sql->GetColumnText(1, found, DBFT_VARCHAR));
        EXPECT_EQ(found, CString(L"9"));
        sql->CloseStatement();
        EXPECT_TRUE(sql->ExecDirect(L"DROP TABLE " + tableName, FALSE));
    }
    app.ExitInstance();
}

ORV_DB_SUITE(FieldInformationDb);

}  // namespace
