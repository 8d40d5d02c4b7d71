// New keys and fragments on every driver: quoted identifiers keep the case of a table and
// column name, and values with quotes and backslashes are stored as they are.
#include <gtest/gtest.h>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcapi.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"

namespace {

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
